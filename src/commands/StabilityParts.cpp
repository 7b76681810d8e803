#include "commands/StabilityParts.h"

#include <charconv>
#include <system_error>

#include "commands/Context.h"
#include "commands/SafeFiles.h"
#include "core/Limits.h"

namespace volmar {

namespace {

constexpr const char* PartHeading = "volmar stability part";

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

template <typename T>
std::uint64_t fnvValue(std::uint64_t h, T v) {
  return fnv(h, &v, sizeof v);
}

std::string hex(std::uint64_t v) {
  char buf[17];
  for (int i = 15; i >= 0; --i, v >>= 4) buf[i] = "0123456789abcdef"[v & 15];
  buf[16] = 0;
  return buf;
}

std::string exact(double v) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

// What identifies a study: its data, its parameters, its seed and its split.
std::uint64_t stabilityStudyHash(const Workspace& ws, const StabilitySettings& s, std::uint32_t s0, int tasks) {
  std::uint64_t h = 14695981039346656037ull;
  h = fnvValue(h, ws.NumCases);
  h = fnvValue(h, ws.NumVars);
  for (int c = 1; c <= ws.NumCases; ++c)
    h = fnv(h, ws.DataMatrix.row(c), sizeof(float) * static_cast<std::size_t>(ws.NumVars));
  for (int v : {static_cast<int>(s.kind), s.lower, s.upper, s.pairs, s.refine ? 1 : 0, ws.NumTrials, ws.NumEpochs,
                ws.DistanceKind, ws.NeighborUpdate ? 1 : 0, tasks})
    h = fnvValue(h, v);
  for (double v : {ws.InitLearningRate, ws.InitNeighborRange, ws.InitLifetime}) h = fnvValue(h, v);
  return fnvValue(h, s0);
}

std::string stabilityPartText(const StabilitySettings& s, std::uint64_t study, int tasks, int task,
                              const std::vector<StabilityPart::Value>& values) {
  std::string t;
  const auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line(PartHeading);
  line("study " + hex(study));
  line("tasks " + std::to_string(tasks));
  line("task " + std::to_string(task));
  line("lower " + std::to_string(s.lower));
  line("upper " + std::to_string(s.upper));
  line("pairs " + std::to_string(s.pairs));
  line(std::string("refine ") + (s.refine ? "yes" : "no"));
  for (const StabilityPart::Value& v : values)
    line("value " + std::to_string(v.prototypes) + " " + std::to_string(v.pair) + " " + exact(v.value));
  line("end");
  return t;
}

StabilityPart readStabilityPart(const std::string& file) {
  const std::string text = readTextFile(file);
  StabilityPart p;
  p.file = file;
  const auto bad = [&file](const std::string& why) {
    return CommandError(file + " is not a complete stability part file: " + why + ".");
  };
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(pos, e - pos);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    pos = e + 1;
  }
  if (lines.empty() || lines[0] != PartHeading) throw bad("its first line is not \"" + std::string(PartHeading) + "\"");
  bool ended = false;
  const auto integer = [&](const std::string& v) {
    int x = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), x);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size()) throw bad("'" + v + "' is not a whole number");
    return x;
  };
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (l.empty()) continue;
    if (ended) throw bad("lines follow its end");
    const std::size_t sp = l.find(' ');
    const std::string key = l.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : l.substr(sp + 1);
    if (key == "end") {
      ended = true;
    } else if (key == "study") {
      p.study = rest;
    } else if (key == "tasks") {
      p.tasks = integer(rest);
    } else if (key == "task") {
      p.task = integer(rest);
    } else if (key == "lower") {
      p.settings.lower = integer(rest);
    } else if (key == "upper") {
      p.settings.upper = integer(rest);
    } else if (key == "pairs") {
      p.settings.pairs = integer(rest);
    } else if (key == "refine") {
      p.settings.refine = rest == "yes";
    } else if (key == "value") {
      const std::size_t a = rest.find(' ');
      const std::size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
      if (b == std::string::npos) throw bad("a value line lacks its numbers");
      StabilityPart::Value v{integer(rest.substr(0, a)), integer(rest.substr(a + 1, b - a - 1)), 0.0};
      const std::string num = rest.substr(b + 1);
      const auto res = std::from_chars(num.data(), num.data() + num.size(), v.value);
      if (res.ec != std::errc() || res.ptr != num.data() + num.size()) throw bad("'" + num + "' is not a number");
      p.values.push_back(v);
    } else {
      throw bad("unknown line '" + l + "'");
    }
  }
  if (!ended) throw bad("it has no end line (it may have been cut off)");
  if (p.study.empty() || p.tasks < 1 || p.task < 1 || p.task > p.tasks) throw bad("its study or task is missing");
  const StabilitySettings& s = p.settings;
  if (s.lower < 2 || s.upper > MaxPrototypes || s.lower > s.upper || s.pairs < 1 || s.pairs > MaxStabilityPairs)
    throw bad("its settings are out of range");
  return p;
}

}  // namespace volmar
