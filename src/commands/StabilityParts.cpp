/*
 * Gives a split stability study an identity, writes one task's part text, and reads a part file
 * back. The identity is a SHA-256 over the data matrix, the study settings, the training
 * parameters, the seed, the number of tasks and, for weighted data, the case weights.
 * stabilityPartText writes the heading, the setting lines and a value line per pair, then an end
 * line carrying the digest of every byte before it. readStabilityPart checks the size, the
 * heading, the end line and that digest before it parses a single setting or value line. It then
 * checks ranges, repeats and that the values are exactly its task's pairs.
 */
#include "commands/StabilityParts.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "commands/Context.h"
#include "commands/SafeFiles.h"
#include "core/Limits.h"
#include "io/Digest.h"

namespace volmar {

namespace {

constexpr const char* PartHeading = "volmar stability part";
constexpr const char* EndWord = "end";
constexpr const char* DigestWord = "sha256 ";

template <typename T>
void addValue(Sha256& h, T v) {
  // Hashes the raw bytes of v's object representation, so the identity follows how ints and
  // doubles are laid out in memory; the order of the addValue calls is part of the identity too.
  h.add(&v, sizeof v);
}

std::string exact(double v) {
  char buf[40];
  // With no format given, to_chars writes the shortest text that reads back to the same double; 40
  // bytes hold any double in that form.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// The lines of a text with where each starts; CR LF or LF ends, the CR
// taken off.
struct Line {
  std::size_t start;
  std::size_t next;  // where the following line starts
  std::string text;
};

// Example: "a\r\nb" gives {0, 3, "a"} and {3, 4, "b"}; a final LF opens no empty last line, and an
// empty text gives no lines.
std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find('\n', pos);
    const std::size_t next = e == std::string::npos ? text.size() : e + 1;
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(pos, e - pos);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back({pos, next, std::move(l)});
    pos = next;
  }
  return lines;
}

}  // namespace

std::string stabilityStudyId(const Workspace& ws, const StabilitySettings& s, std::uint32_t s0, int tasks) {
  Sha256 h;
  addValue(h, ws.NumCases);
  addValue(h, ws.NumVars);
  for (int c = 1; c <= ws.NumCases; ++c)
    h.add(ws.DataMatrix.row(c), sizeof(float) * static_cast<std::size_t>(ws.NumVars));
  for (int v : {static_cast<int>(s.kind), s.lower, s.upper, s.pairs, s.refine ? 1 : 0, ws.NumTrials, ws.NumEpochs,
                ws.DistanceKind, ws.NeighborUpdate ? 1 : 0, tasks})
    addValue(h, v);
  for (double v : {ws.InitLearningRate, ws.InitNeighborRange, ws.InitLifetime}) addValue(h, v);
  addValue(h, s0);
  // Weighted data: the weights are part of the data (unweighted studies
  // keep the identity they always had).
  if (ws.Weighted)
    for (int c = 1; c <= ws.NumCases; ++c) addValue(h, ws.CaseWeight[c]);
  return h.hex();
}

std::string stabilityPartText(const StabilitySettings& s, const std::string& study, int tasks, int task,
                              const std::vector<StabilityPart::Value>& values) {
  std::string t;
  // Every line, CR LF included, goes into t before the digest is taken, so the digest covers
  // exactly the bytes readStabilityPart hashes: everything before the start of the end line.
  const auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line(PartHeading);
  line("study " + study);
  line("tasks " + std::to_string(tasks));
  line("task " + std::to_string(task));
  line("lower " + std::to_string(s.lower));
  line("upper " + std::to_string(s.upper));
  line("pairs " + std::to_string(s.pairs));
  line(std::string("refine ") + (s.refine ? "yes" : "no"));
  if (!s.weightName.empty()) line("weight " + s.weightName);
  for (const StabilityPart::Value& v : values)
    line("value " + std::to_string(v.prototypes) + " " + std::to_string(v.pair) + " " + exact(v.value));
  line(std::string(EndWord) + " " + DigestWord + sha256Hex(t));
  return t;
}

StabilityPart readStabilityPart(const std::string& file) {
  // Measured before anything is read: a part cannot be larger than the
  // largest study needs, whatever fills it.
  std::error_code ec;
  // If the size cannot be measured, ec is set and the check is skipped; the read below is still
  // given the same byte limit.
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size > MaxStabilityPartBytes)
    throw CommandError(file + " is not a stability part file: it holds " + std::to_string(size) +
                       " bytes, and a part holds at most " + std::to_string(MaxStabilityPartBytes) + ".");
  const std::string text = readTextFile(file, MaxStabilityPartBytes);
  StabilityPart p;
  p.file = file;
  const auto bad = [&file](const std::string& why) {
    return CommandError(file + " is not a complete stability part file: " + why + ".");
  };
  const auto atLine = [&file](std::size_t line, const std::string& why) {
    return CommandError(file + ", line " + std::to_string(line) + ": " + why + ".");
  };
  const std::vector<Line> lines = linesOf(text);
  if (lines.empty() || lines[0].text != PartHeading)
    throw bad("its first line is not \"" + std::string(PartHeading) + "\"");

  // The end line first: its digest must match before any line is believed.
  std::size_t end = 0;
  while (end < lines.size() && lines[end].text.rfind(EndWord, 0) != 0) ++end;
  if (end == lines.size()) throw bad("it has no end line (it may have been cut off)");
  const std::string& endLine = lines[end].text;
  if (endLine == EndWord)
    throw CommandError(file +
                       " was written by an earlier version of Volmar, whose parts carry no digest to show them "
                       "unchanged: run its task again with this version.");
  const std::string prefix = std::string(EndWord) + " " + DigestWord;
  if (endLine.rfind(prefix, 0) != 0) throw bad("its end line is not \"" + prefix + "DIGEST\"");
  // The digest is over the file's bytes as they are, so a file whose CR LF ends were turned into
  // LF no longer matches, even though linesOf reads it the same way.
  if (sha256Hex(std::string_view(text).substr(0, lines[end].start)) != endLine.substr(prefix.size()))
    throw CommandError(file +
                       " was changed after it was written (its lines do not match the digest on its end "
                       "line): run its task again.");
  // end is 0-based, so end + 2 is the 1-based number of the line after the end line.
  if (lines[end].next < text.size()) throw atLine(end + 2, "something follows the end line; a part ends with it");

  const auto integer = [&](std::size_t line, const std::string& v) {
    int x = 0;
    // from_chars takes no leading spaces or '+', gives an error on an empty string or a number too
    // large for int, and must use up the whole string.
    const auto res = std::from_chars(v.data(), v.data() + v.size(), x);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size())
      throw atLine(line, "'" + v + "' is not a whole number");
    return x;
  };
  std::map<std::string, std::size_t> settingLines;
  std::map<std::pair<int, int>, std::size_t> valueLines;
  for (std::size_t k = 1; k < end; ++k) {
    const std::size_t no = k + 1;
    const std::string& l = lines[k].text;
    if (l.empty()) throw atLine(no, "the line is blank");
    const std::size_t sp = l.find(' ');
    const std::string key = l.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : l.substr(sp + 1);
    if (key == "value") {
      const std::size_t a = rest.find(' ');
      // Example: "value 3 17 0.82" has rest "3 17 0.82", a = 1 and b = 4, giving 3 prototypes,
      // pair 17 and the number "0.82"; everything after the second space is the number.
      const std::size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
      if (b == std::string::npos) throw atLine(no, "the value line lacks its numbers");
      StabilityPart::Value v{integer(no, rest.substr(0, a)), integer(no, rest.substr(a + 1, b - a - 1)), 0.0,
                             static_cast<int>(no)};
      const std::string num = rest.substr(b + 1);
      const auto res = std::from_chars(num.data(), num.data() + num.size(), v.value);
      if (res.ec != std::errc() || res.ptr != num.data() + num.size())
        throw atLine(no, "'" + num + "' is not a number");
      // from_chars also reads "inf" and "nan", which is why finiteness is checked on its own.
      if (!std::isfinite(v.value)) throw atLine(no, "the value '" + num + "' is not a finite number");
      if (v.value < -1 || v.value > 1)
        throw atLine(no, "the value " + num + " lies outside [-1, 1], where every adjusted Rand index lies");
      // Keyed by (prototypes, pair), so the same pair written twice is refused and names the line
      // where it first appeared.
      const auto [it, fresh] = valueLines.emplace(std::make_pair(v.prototypes, v.pair), no);
      if (!fresh)
        throw atLine(no, "pair " + std::to_string(v.pair) + " of " + std::to_string(v.prototypes) +
                             " segments is repeated (first on line " + std::to_string(it->second) + ")");
      p.values.push_back(v);
      continue;
    }
    if (key != "study" && key != "tasks" && key != "task" && key != "lower" && key != "upper" && key != "pairs" &&
        key != "refine" && key != "weight")
      throw atLine(no, "unknown line '" + l + "'");
    const auto [it, fresh] = settingLines.emplace(key, no);
    if (!fresh)
      throw atLine(no, "the '" + key + "' line is repeated (first on line " + std::to_string(it->second) + ")");
    if (key == "study") {
      p.study = rest;
    } else if (key == "tasks") {
      p.tasks = integer(no, rest);
    } else if (key == "task") {
      p.task = integer(no, rest);
    } else if (key == "lower") {
      p.settings.lower = integer(no, rest);
    } else if (key == "upper") {
      p.settings.upper = integer(no, rest);
    } else if (key == "pairs") {
      p.settings.pairs = integer(no, rest);
    } else if (key == "weight") {
      if (rest.empty()) throw atLine(no, "the weight line names no variable");
      p.settings.weightName = rest;
    } else {
      if (rest != "yes" && rest != "no") throw atLine(no, "refine is '" + rest + "' instead of yes or no");
      p.settings.refine = rest == "yes";
    }
  }
  // A missing study, tasks or task line leaves its default (empty or 0), so the part is refused
  // here.
  if (p.study.empty() || p.tasks < 1 || p.task < 1 || p.task > p.tasks) throw bad("its study or task is missing");
  const StabilitySettings& s = p.settings;
  if (s.lower < 2 || s.upper > MaxPrototypes || s.lower > s.upper || s.pairs < 1 || s.pairs > MaxStabilityPairs)
    throw bad("its settings are out of range");
  // Pair b of N segments is the study's pair (N - lower) * pairs + b in
  // serial order; task I of T takes those with number mod T = I - 1.
  std::size_t expected = 0;
  const long long all = static_cast<long long>(s.upper - s.lower + 1) * s.pairs;
  // Counts the serial numbers task - 1, task - 1 + tasks, ... below all. Example: lower 2, upper 4
  // and 100 pairs give 300; task 2 of 4 takes 1, 5, ..., 297, so 75 values.
  for (long long q = p.task - 1; q < all; q += p.tasks) ++expected;
  for (const StabilityPart::Value& v : p.values) {
    if (v.prototypes < s.lower || v.prototypes > s.upper || v.pair < 1 || v.pair > s.pairs)
      throw atLine(static_cast<std::size_t>(v.line), "the pair lies outside the study");
    // Example: with lower 2 and 100 pairs, pair 2 of 3 prototypes is q = 101; 101 mod 4 = 1, so it
    // belongs to task 2 of 4.
    const long long q = static_cast<long long>(v.prototypes - s.lower) * s.pairs + (v.pair - 1);
    if (q % p.tasks != p.task - 1) throw atLine(static_cast<std::size_t>(v.line), "the pair belongs to another task");
  }
  // The values are distinct and each lies in the task's set, so a count equal to that set's size
  // means every pair of the task is present exactly once.
  if (p.values.size() != expected)
    throw bad("it holds " + std::to_string(p.values.size()) + " values, and task " + std::to_string(p.task) + " of " +
              std::to_string(p.tasks) + " has " + std::to_string(expected));
  return p;
}

}  // namespace volmar
