/*
 * Turns the text answers of an external file reader into survey data or user errors.
 * parseScanAnswer reads a whole scan answer as tab-separated lines and requires a closing "end"
 * line. ReadAnswer takes a read answer in arbitrary pieces, buffers them and passes each complete
 * binary row record to its handler. Both recognise the same refusal lines through refusal(), so a
 * cut file gives the same message either way.
 */
#include "commands/ReaderAnswer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/NumberReader.h"
#include "core/Workspace.h"

namespace volmar {

namespace {

std::string quotedPath(const std::string& path) { return "\"" + path + "\""; }

// Always gives at least one field, so f[0] is safe: "cut\t12" gives {"cut", "12"}, "" gives {""}.
std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> f;
  for (;;) {
    const std::size_t t = line.find('\t');
    f.push_back(line.substr(0, t));
    if (t == std::string_view::npos) return f;
    line.remove_prefix(t + 1);
  }
}

std::string incomplete(const std::string& path) {
  return "The file reader gave an incomplete answer for " + quotedPath(path) + ".";
}

// The refusal a line of the reader gives, or "" when it is none.
std::string refusal(const std::vector<std::string_view>& f, const std::string& path) {
  // A number that does not parse fails its test through value_or, so the line is no refusal and ""
  // comes back.
  const std::string nothing = std::string(LineBreak) + "Nothing was imported.";
  if (f[0] == "over" && f.size() == 2) return tooManyRowsMessage(path);
  if (f[0] == "cut" && f.size() == 2 && parseInteger(f[1]).value_or(0) > 0)
    return "The file " + quotedPath(path) + " ends in the middle of case " + std::string(f[1]) + "." + nothing;
  if (f[0] == "short" && f.size() == 3 && parseInteger(f[1]).value_or(-1) >= 0 && parseInteger(f[2]).value_or(0) > 0)
    return "The file " + quotedPath(path) + " ends after case " + std::string(f[1]) + ", but its header gives " +
           std::string(f[2]) + " cases." + nothing;
  return "";
}

// The longest refusal line the reader writes is far shorter than this.
constexpr std::size_t MaxRefusalLine = 64;

bool startsWithRefusalWord(std::string_view s) {
  for (std::string_view w : {"over\t", "cut\t", "short\t"})
    if (s.substr(0, w.size()) == w.substr(0, std::min(w.size(), s.size()))) return true;
  return false;
}

}  // namespace

std::string tooManyRowsMessage(const std::string& path) {
  const std::string n = std::to_string(MaxFileRows);
  return "The file " + quotedPath(path) + " has more than " + n + " rows; at most " + n + " rows (of which at most " +
         std::to_string(MaxCases) + " complete cases) can be imported." + LineBreak +
         "Nothing was imported. Cut the file into parts of at most " + n +
         " rows (for example by region or wave) and import them one by one.";
}

std::string idsTooLongMessage(const std::string& path, const std::string& idName) {
  // Shifting by 20 gives whole MB: 64 << 20 bytes shows as 64.
  return "The IDs in '" + idName + "' of " + quotedPath(path) + " take more than " + std::to_string(MaxIdBytes >> 20) +
         " MB together." + LineBreak +
         "Nothing was imported. Choose a shorter ID variable, or none (the row number is then the ID).";
}

SurveyFile parseScanAnswer(std::string_view answer, const std::string& path) {
  SurveyFile file;
  file.path = path;
  bool ended = false;
  long long weightIndex = -1;
  for (std::string_view rest = answer; !rest.empty() && !ended;) {
    const std::size_t nl = rest.find('\n');
    // A last line with no newline is dropped, so an answer ending in "end" without its newline is
    // incomplete.
    if (nl == std::string_view::npos) break;  // a line without its end is not whole
    const std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    const auto f = splitTabs(line);
    // Each line is checked for a refusal first; lines of unknown kind or field count are skipped.
    if (const std::string why = refusal(f, path); !why.empty()) throw CommandError(why);
    if (f[0] == "rows" && f.size() == 2) {
      const auto n = parseInteger(f[1]);
      if (!n || *n < 0) throw CommandError(incomplete(path));
      if (*n > MaxFileRows) throw CommandError(tooManyRowsMessage(path));
      file.rows = *n;
    } else if (f[0] == "header" && f.size() == 2) {
      file.headerRows = parseInteger(f[1]).value_or(-1);
    } else if (f[0] == "var" && f.size() == 5) {
      SurveyVariable v;
      v.name = std::string(f[1]);
      v.label = std::string(f[2]);
      v.type = std::string(f[3]);
      v.numeric = v.type == "number";
      v.missing = parseInteger(f[4]).value_or(0);
      file.variables.push_back(std::move(v));
    } else if (f[0] == "vlabel" && f.size() == 4) {
      const auto i = parseInteger(f[1]);
      const auto value = parseReal(f[2]);
      // A value label counts only for a variable already listed, so it must follow its var line;
      // bad indexes are dropped.
      if (i && value && *i >= 0 && static_cast<std::size_t>(*i) < file.variables.size())
        file.variables[static_cast<std::size_t>(*i)].valueLabels.emplace_back(static_cast<double>(*value),
                                                                              std::string(f[3]));
    } else if (f[0] == "weight" && f.size() == 2) {
      weightIndex = parseInteger(f[1]).value_or(-1);
    } else if (line == "end") {
      ended = true;
    }
  }
  if (!ended) throw CommandError(incomplete(path));
  // Resolved after all lines, so the weight line may come before the variables.
  if (weightIndex >= 0 && static_cast<std::size_t>(weightIndex) < file.variables.size())
    file.weightVariable = file.variables[static_cast<std::size_t>(weightIndex)].name;
  // A header that counts more cases than the data hold: the file was cut
  // at a case's end (zlib files, whose data are only counted by reading).
  if (file.headerRows > file.rows)
    throw CommandError(refusal({"short", std::to_string(file.rows), std::to_string(file.headerRows)}, path));
  return file;
}

ReadAnswer::ReadAnswer(std::string path, std::size_t columns, RowHandler onRow)
    : path_(std::move(path)), columns_(columns), onRow_(std::move(onRow)), row_(columns) {}

void ReadAnswer::feed(std::string_view piece) {
  if (ended_) {
    if (!piece.empty()) throw CommandError("The file reader gave a damaged answer.");
    return;
  }
  pending_.append(piece);
  const std::size_t rowBytes = columns_ * sizeof(double);
  std::size_t pos = 0;
  for (;;) {
    const std::string_view rest = std::string_view(pending_).substr(pos);
    if (rest.empty()) break;
    // A partial "end\n" at the buffer's end waits for more; the full one must be the last bytes
    // held.
    if (rest.substr(0, 4) == std::string_view("end\n").substr(0, std::min<std::size_t>(4, rest.size()))) {
      if (rest.size() < 4) break;
      if (rest.size() > 4) throw CommandError("The file reader gave a damaged answer.");
      ended_ = true;
      pos += 4;
      break;
    }
    if (startsWithRefusalWord(rest)) {
      // A refusal is one short line: its end is looked for only within the
      // line's bound, so that the answer is judged alike however the pipe
      // cut it.
      const std::size_t nl = rest.substr(0, MaxRefusalLine + 1).find('\n');
      if (nl == std::string_view::npos) {
        // No newline within the bound: more than MaxRefusalLine bytes is damage, fewer means wait
        // for the rest.
        if (rest.size() > MaxRefusalLine) throw CommandError("The file reader gave a damaged answer.");
        break;
      }
      const std::string why = refusal(splitTabs(rest.substr(0, nl)), path_);
      throw CommandError(why.empty() ? std::string("The file reader gave a damaged answer.") : why);
    }
    if (rest.size() < 4) break;
    std::uint32_t len = 0;
    // A record is a 4-byte ID length in the machine's byte order, the ID, then columns_ doubles: 3
    // columns and a 5-byte ID take 4 + 5 + 24 = 33 bytes.
    std::memcpy(&len, rest.data(), 4);
    if (len > (1u << 20)) throw CommandError("The file reader gave a damaged answer.");
    if (rest.size() < 4 + std::size_t{len} + rowBytes) break;
    // Copied into row_ rather than read in place, since the doubles sit at any byte offset in
    // pending_.
    if (rowBytes > 0) std::memcpy(row_.data(), rest.data() + 4 + len, rowBytes);
    pos += 4 + len + rowBytes;
    // The ID view points into pending_ and the values into row_, both changed by later rows, so
    // the handler must copy what it keeps.
    onRow_(rest.substr(4, len), row_.data());
  }
  // Only whole records are erased; a partial one stays at the front for the next piece.
  pending_.erase(0, pos);
}

void ReadAnswer::finish() const {
  // Complete only when "end\n" came and no bytes are left over.
  if (!ended_ || !pending_.empty()) throw CommandError(incomplete(path_));
}

}  // namespace volmar
