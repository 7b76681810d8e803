/*
 * Imports a survey file, CSV or (through an external reader process) Stata and SPSS, into the
 * workspace in two passes. scanSurveyFile first reads the whole file once to learn each column's
 * name, whether it holds numbers or text, its missing cells and a tally of its texts; the chooser
 * and defaultImportChoice work from that SurveyFile. importSurveyData then checks the chosen names
 * against it and reads only the chosen columns into a ChosenData, keeping complete cases (and, for
 * k-blocks, dropping whole respondents). Only after the reading and its count checks have passed
 * does it overwrite the Workspace fields and ctx.names and report what was read.
 */
#include "commands/Import.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "commands/ReaderAnswer.h"
#include "commands/RowIds.h"
#include "commands/SafeFiles.h"
#include "commands/Profiles.h"
#include "commands/SaveFiles.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "io/CsvReader.h"
#include "io/FileKind.h"
#include "io/SurveyReader.h"

namespace volmar {

namespace {

// Gives a view without leading and trailing spaces, tabs, CR and LF, so "  1,5 \r" becomes "1,5";
// a cell of only such characters gives an empty view, which read() takes as missing.
std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string quoted(std::string_view s) { return quoteToken(s); }

// What a cell holds. Mark: a number but for a thousands or decimal mark
// the file's number format does not take ("1.234" where the decimal mark
// is the comma), which must not be read as something else.
enum class Cell { Missing, Number, Text, OutOfRange, Mark };

// "1.234.567,5" with mark '.' and decimal ',': the digits before the
// decimal mark stand in groups of three after the first group of one to
// three.
bool groupedRight(std::string_view t, char mark, char decimal) {
  // The sign is dropped so that "-1.234.567" is checked by its digits alone.
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  // Only the whole part is checked; with no decimal mark, find gives npos and the whole text is
  // taken.
  const std::string_view whole = t.substr(0, t.find(decimal));
  std::size_t group = 0;
  bool first = true;
  for (char c : whole) {
    if (c == mark) {
      // The first group may hold one to three digits and every later one exactly three; a leading
      // mark or two marks side by side make an empty group and fail.
      if (group == 0 || group > 3 || (!first && group != 3)) return false;
      group = 0;
      first = false;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++group;
    } else {
      return false;
    }
  }
  // At least one mark is needed and the last group must be complete. Traced with mark '.':
  // "1.234.567" passes (groups 1, 3, 3), "12.34" fails (last group 2), "1234" fails (no mark).
  return !first && group == 3;
}

// Reads cells by the program's number rules, with the file's decimal mark
// and thousands mark, and tells missing values apart: a blank cell, "NA"
// and the user's missing codes (numbers compared by value, other codes by
// text).
class CellReader {
 public:
  // decimal_ and other_ are the two marks in opposite order; thousands_ is 0 for no thousands
  // mark. Each nonblank code that number() reads becomes a value (with the decimal comma, "9,5" is
  // 9.5), any other code a text, so codes {"-9", "n/a"} give the value -9 and the text "n/a".
  CellReader(bool decimalComma, char thousands, const std::vector<std::string>& codes)
      : decimal_(decimalComma ? ',' : '.'), other_(decimalComma ? '.' : ','), thousands_(thousands) {
    for (const std::string& c : codes) {
      const std::string_view t = trimmed(c);
      if (t.empty()) continue;
      bool mark = false;
      if (const auto v = number(t, mark))
        codeValues_.push_back(static_cast<double>(*v));
      else
        codeTexts_.emplace_back(t);
    }
  }

  // The order matters: blank and "NA" first; text codes only for cells that are no number; numeric
  // codes by value, so "-9.0" matches the code "-9"; Mark before the other non-numbers, so a
  // misplaced mark is reported as such.
  Cell read(std::string_view cell, double& value) const {
    const std::string_view t = trimmed(cell);
    if (t.empty() || t == "NA") return Cell::Missing;
    bool mark = false;
    const auto v = number(t, mark);
    if (!v) {
      if (std::find(codeTexts_.begin(), codeTexts_.end(), t) != codeTexts_.end()) return Cell::Missing;
      if (mark) return Cell::Mark;
      // A text that isRealToken accepts once rewritten with a point, though number() gave no value
      // for it, is reported as out of range rather than as text.
      return isRealToken(withPoint(t)) ? Cell::OutOfRange : Cell::Text;
    }
    if (std::find(codeValues_.begin(), codeValues_.end(), static_cast<double>(*v)) != codeValues_.end())
      return Cell::Missing;
    // The data are stored as float, so a value beyond FLT_MAX is refused here; a numeric missing
    // code was matched before this test, so even a huge code still counts as missing.
    if (std::fabs(*v) > static_cast<long double>(FLT_MAX)) return Cell::OutOfRange;
    value = static_cast<double>(*v);
    return Cell::Number;
  }

  // What read() would say of the cell, without its value: most cells are
  // plain numbers, told apart here without converting them.
  Cell kind(std::string_view cell) const {
    const std::string_view t = trimmed(cell);
    // The shortcut needs no numeric missing codes (any number might be one), at most 64 characters
    // (the buffer) and no other_ mark (which needs number()'s grouping and Mark rules); everything
    // else goes through read().
    if (codeValues_.empty() && !t.empty() && t.size() <= 64 && t.find(other_) == std::string_view::npos) {
      char buffer[64];
      std::size_t n = 0;
      for (char c : t)
        if (c != thousands_ || thousands_ == 0) buffer[n++] = c == decimal_ ? '.' : c;
      // A second decimal mark, or a text isModestReal does not accept, falls through to read()
      // below.
      if (std::count(t.begin(), t.end(), decimal_) <= 1 && isModestReal(std::string_view(buffer, n))) {
        // Debug builds (and so the fuzz targets) check it against read().
        assert([&] {
          double x = 0;
          return read(cell, x) == Cell::Number;
        }());
        return Cell::Number;
      }
    }
    double ignored = 0;
    return read(cell, ignored);
  }

  // Why a Mark cell is no number, for messages.
  std::string markReason() const {
    // Two messages: when the other mark is the thousands mark, the grouping was wrong; otherwise
    // the user is told how to import it as a thousands mark. Decimal comma, no thousands mark,
    // cell "1.5": "has a point, but the decimal mark is the comma; if points group thousands,
    // import with thousands=point".
    const std::string mark = other_ == '.' ? "a point" : "a comma";
    const std::string decimal = decimal_ == '.' ? "the point" : "the comma";
    if (thousands_ == other_) return "has " + mark + " that does not group thousands";
    return "has " + mark + ", but the decimal mark is " + decimal + "; if " + (other_ == '.' ? "points" : "commas") +
           " group thousands, import with thousands=" + (other_ == '.' ? "point" : "comma");
  }

 private:
  // The text with the decimal mark as a point and no thousands marks.
  std::string withPoint(std::string_view t) const {
    // With thousands '.' and decimal ',', "1.234,5" becomes "1234.5".
    std::string s;
    for (char c : t)
      if (c != thousands_ || thousands_ == 0) s += c == decimal_ ? '.' : c;
    return s;
  }

  // `mark`: the text is no number only for a mark the format does not take.
  std::optional<long double> number(std::string_view t, bool& mark) const {
    // A text with the other mark is a number only where that mark is the thousands mark and groups
    // rightly; it then falls through and the marks are dropped below. Otherwise it is no number,
    // and `mark` says whether it would read with that mark as the decimal mark (one such mark and
    // no decimal mark) or as grouping thousands.
    if (t.find(other_) != std::string_view::npos) {
      if (thousands_ != other_ || !groupedRight(t, other_, decimal_)) {
        // Would it be a number with that mark as the decimal mark, or as
        // grouping thousands?
        std::string asDecimal(t), without;
        std::replace(asDecimal.begin(), asDecimal.end(), other_, decimal_);
        for (char c : t)
          if (c != other_) without += c;
        // A reader without thousands mark or codes. Neither asDecimal nor `without` holds the
        // other mark any more, so this inner call never comes back into this branch.
        const CellReader plain(decimal_ == ',', 0, {});
        bool ignored = false;
        const bool oneMark =
            std::count(t.begin(), t.end(), other_) == 1 && std::count(t.begin(), t.end(), decimal_) == 0;
        // Traced with the decimal comma and no thousands mark: "1.5" has one point and no comma,
        // "1,5" reads, so mark is true and read() gives Mark; "a.b" reads neither way and stays
        // Text.
        mark = (oneMark && plain.number(asDecimal, ignored)) ||
               (groupedRight(t, other_, decimal_) && plain.number(without, ignored));
        return std::nullopt;
      }
    }
    // At most one decimal mark; "1,2,3" is no number.
    if (std::count(t.begin(), t.end(), decimal_) > 1) return std::nullopt;
    // A point decimal and no thousands mark need no rewriting.
    if (decimal_ == '.' && thousands_ == 0) return parseReal(t);
    // Rewritten on the stack: this runs for every cell of the file.
    char buffer[64];
    // sizeof buffer is 64; a longer text is rewritten on the heap, a shorter one always fits.
    if (t.size() > sizeof buffer) return parseReal(withPoint(t));
    std::size_t n = 0;
    for (char c : t)
      if (c != thousands_ || thousands_ == 0) buffer[n++] = c == decimal_ ? '.' : c;
    return parseReal(std::string_view(buffer, n));
  }

  // thousands_ may be either mark or 0; scanCsvAs refuses a thousands mark equal to the decimal
  // mark once the file's separator is known.
  char decimal_, other_, thousands_;
  std::vector<double> codeValues_;
  std::vector<std::string> codeTexts_;
};

// The message for a record whose field count differs from the header's.
std::string raggedMessage(int line, std::size_t fields, std::size_t header) {
  return "Line " + std::to_string(line) + " has " + std::to_string(fields) + " fields; the header line has " +
         std::to_string(header) + "." + LineBreak + "Nothing was imported.";
}

// Finds the first column of exactly that name; scanCsvAs has made CSV names distinct, so it is the
// only one there.
std::size_t indexOf(const SurveyFile& file, const std::string& name) {
  for (std::size_t i = 0; i < file.variables.size(); ++i)
    if (file.variables[i].name == name) return i;
  throw CommandError("The file has no variable " + quoted(name) + ".");
}

// The encoding's line when it was not asked for: a file that is not UTF-8
// is read as Windows-1252 and the report says so.
std::string encodingNote(io::TextEncoding e) {
  return std::string("The file is not UTF-8 text: it was read as ") + io::encodingName(e) +
         " (say encoding=utf-8, windows-1252 or latin1 to read it otherwise).";
}

// One pass over the file: the first record names the columns, every later one is counted and
// classified cell by cell with kind(), without the user's missing codes. Afterwards it checks the
// number format, drops empty trailing columns and makes names one-line and distinct, adding a note
// for each change.
SurveyFile scanCsvAs(const std::string& path, const CsvFormat& format, io::TextEncoding encoding) {
  SurveyFile file;
  file.path = path;
  file.format = "CSV";
  file.thousands = format.thousands;
  file.askedEncoding = format.encoding;
  bool header = true;
  std::vector<bool> unnamed;
  std::optional<CellReader> cells;
  io::CsvFileInfo info;
  info = io::readCsv(
      path, io::CsvReadOptions{format.separator, encoding},
      [&](const io::CsvRecord& r) {
        if (header) {
          header = false;
          // The header fixes the field count every data line must match.
          file.columns = r.fields.size();
          for (std::size_t i = 0; i < file.columns; ++i) {
            SurveyVariable v;
            v.name = std::string(trimmed(r.fields[i]));
            // Kept apart from the names, which are replaced further down.
            unnamed.push_back(v.name.empty());
            file.variables.push_back(std::move(v));
          }
          return true;
        }
        if (!cells) {
          // Known once the first lines have given the separator.
          file.decimalComma = format.decimalComma.value_or(r.separator != ',');
          // The default decimal mark follows the separator the reader found: a comma-separated
          // file reads the point, a semicolon- or tab-separated one the comma. No codes: the
          // user's text codes are counted later by codeCells.
          cells.emplace(file.decimalComma, format.thousands, std::vector<std::string>{});
        }
        if (r.fields.size() != file.columns) throw CommandError(raggedMessage(r.line, r.fields.size(), file.columns));
        // file.rows counts data lines only, not the header.
        if (++file.rows > MaxFileRows) throw CommandError(tooManyRowsMessage(path));
        for (std::size_t i = 0; i < file.columns; ++i) {
          SurveyVariable& v = file.variables[i];
          const Cell c = cells->kind(r.fields[i]);
          if (c == Cell::Missing) {
            ++v.missing;
            // A non-blank missing cell ("NA") still counts as a value, so a column of "NA" is not
            // dropped as an empty trailing column.
            if (!trimmed(r.fields[i]).empty()) v.hasValues = true;
            continue;
          }
          v.hasValues = true;
          // Only Text and Mark cells make a variable text; the first one and its line are kept for
          // the messages of defaultImportChoice.
          if (c != Cell::Text && c != Cell::Mark) continue;
          if (v.numeric) {
            v.numeric = false;
            v.type = "text";
            v.firstTextLine = r.line;
            v.firstText = std::string(trimmed(r.fields[i]));
            v.misreadMark = c == Cell::Mark;
          }
          // A misread mark stops the tally, so choosable() refuses the variable and the misread
          // value is never taken for a missing code.
          if (c == Cell::Mark) v.manyTexts = true;
          if (v.manyTexts) continue;
          const std::string_view t = trimmed(r.fields[i]);
          // Linear search over at most MaxTextsKept texts; one text beyond that marks the variable
          // as having too many.
          auto seen = std::find_if(v.texts.begin(), v.texts.end(), [&](const auto& e) { return e.first == t; });
          if (seen != v.texts.end())
            ++seen->second;
          else if (v.texts.size() < MaxTextsKept)
            v.texts.emplace_back(std::string(t), 1);
          else
            v.manyTexts = true;
        }
        return true;
      },
      MaxInputFileBytes);
  // The separator and encoding are only known once the reader has looked at the file.
  file.separator = info.separator;
  file.encoding = info.encoding;
  // A file with a header and no data lines gets its decimal mark from the separator too.
  if (!cells) file.decimalComma = format.decimalComma.value_or(file.separator != ',');
  // Checked after the scan, as the separator is only known now.
  if (file.decimalComma && file.separator == ',')
    throw CommandError("A file separated by \",\" cannot use the decimal comma.");
  // The thousands mark is the comma exactly when the decimal mark is: thousands ',' with the
  // decimal comma, or thousands '.' with the point, makes both sides equal and is refused.
  if (format.thousands != 0 && (format.thousands == ',') == file.decimalComma)
    throw CommandError(std::string("The thousands mark cannot be the decimal mark (the ") +
                       (file.decimalComma ? "comma" : "point") + ").");
  // Columns without a name or a value at the end of every line (spreadsheets
  // write them) are no variables.
  std::size_t empty = 0;
  // Only trailing columns both unnamed and without values go, and at least one column is always
  // kept.
  while (file.variables.size() > 1 && unnamed[file.variables.size() - 1] && !file.variables.back().hasValues) {
    file.variables.pop_back();
    ++empty;
  }
  if (empty > 0)
    file.notes.push_back(std::to_string(empty) + (empty == 1 ? " column" : " columns") +
                         " without a name or a value at the end of the lines " + (empty == 1 ? "was" : "were") +
                         " left out.");
  // A name is one line: every file that lists names (the prototypes' names,
  // a stability part, the batch script that picks it) has one to a line.
  for (std::size_t i = 0; i < file.variables.size(); ++i) {
    // Line breaks and tabs in a name become spaces, so the name fits on one line of those lists.
    std::string& name = file.variables[i].name;
    bool broken = false;
    for (char& ch : name)
      if (ch == '\n' || ch == '\r' || ch == '\t') {
        ch = ' ';
        broken = true;
      }
    if (broken)
      file.notes.push_back("Column " + std::to_string(i + 1) + "'s name runs over more than one line: it is called " +
                           quoted(name) + ".");
  }
  // Names must tell the columns apart.
  std::set<std::string> taken;
  // Every name is taken first, so a generated name cannot clash with any column's name, even a
  // later one.
  for (const SurveyVariable& v : file.variables) taken.insert(v.name);
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < file.variables.size(); ++i) {
    SurveyVariable& v = file.variables[i];
    const std::string column = "Column " + std::to_string(i + 1);
    // Column 3 unnamed gives "column3", or "column3_2", "column3_3" and so on while that name is
    // taken.
    if (unnamed[i]) {
      std::string name = "column" + std::to_string(i + 1);
      for (int k = 2; taken.count(name) > 0; ++k) name = "column" + std::to_string(i + 1) + "_" + std::to_string(k);
      taken.insert(name);
      v.name = name;
      file.notes.push_back(column + " has no name: it is called " + quoted(name) + ".");
      continue;
    }
    // The first column of a name keeps it; the nth repeat starts trying at suffix n, so the second
    // "age" becomes "age_2" and the third "age_3", skipping any taken name.
    if (++seen[v.name] == 1) continue;
    std::string name;
    for (int k = seen[v.name];; ++k) {
      name = v.name + "_" + std::to_string(k);
      if (taken.count(name) == 0) break;
    }
    taken.insert(name);
    file.notes.push_back(column + " repeats the name " + quoted(v.name) + ": it is called " + quoted(name) + ".");
    v.name = name;
  }
  // Put first among the notes; only an encoding found by detection is noted.
  if (format.encoding == io::TextEncoding::Detect && file.encoding != io::TextEncoding::Utf8)
    file.notes.insert(file.notes.begin(),
                      file.encoding == io::TextEncoding::Windows1252
                          ? encodingNote(file.encoding)
                          : std::string("The file is ") + io::encodingName(file.encoding) + " text.");
  return file;
}

// Two levels of handlers: with detection, a file that is not UTF-8 is scanned again as
// Windows-1252; with an encoding asked for, the user is told to pick another. The retry runs
// inside the inner handler, so its own CSV errors reach the outer one and become CommandErrors
// like every other CSV error.
SurveyFile scanCsv(const std::string& path, const CsvFormat& format) {
  try {
    try {
      return scanCsvAs(path, format, format.encoding);
    } catch (const io::CsvNotUtf8& e) {
      if (format.encoding != io::TextEncoding::Detect)
        throw CommandError(std::string(e.what()) + " Import it with another encoding (encoding=windows-1252, latin1" +
                           " or utf-8).");
      // Not UTF-8: the text of a spreadsheet saved on Windows.
      return scanCsvAs(path, format, io::TextEncoding::Windows1252);
    }
  } catch (const io::CsvError& e) {
    throw CommandError(e.what());
  }
}

// Count, mean, sum of squared deviations (Welford), least and largest value.
struct Moments {
  int n = 0;
  double mean = 0, m2 = 0, min = 0, max = 0;
  // Welford's update keeps the mean and m2 stable in one pass. Traced on 2, 4, 6: mean 2, 3, 4 and
  // m2 0, 2, 8, so the sample variance is 8 / 2 = 4 and the SD 2.
  void add(double x) {
    ++n;
    const double delta = x - mean;
    mean += delta / n;
    m2 += delta * (x - mean);
    // The first value sets both least and largest.
    if (n == 1 || x < min) min = x;
    if (n == 1 || x > max) max = x;
  }
};

// The data read from the chosen columns: the complete cases, row by row.
struct ChosenData {
  // Row-major: case c's values start at (c - 1) * NumVars.
  std::vector<float> values;  // complete cases only, NumVars each
  // One subsample number per stored case, only when a subsample column is read.
  std::vector<std::int32_t> subsample;
  DataNames names;
  // Every data row read, complete or not; caseOfRow in names holds one entry per row, 0 for a row
  // left out, else its 1-based case number.
  int rows = 0;
  // Counts on beyond MaxCases, so the refusal can say how many there were.
  int complete = 0;
  std::vector<int> missingPerVariable;
  // Every valid value of a data column counts, even in a row left out for another column.
  std::vector<Moments> moments;  // of every value read, complete case or not
  // Per row: the file's line for CSV, the row number for reader files.
  std::vector<int> lineOfRow;
  std::size_t idBytes = 0;
  // With a weight variable: every row's weight (NaN where it is missing,
  // zero, negative or not finite) and how many rows that left out.
  std::vector<double> rowWeight;
  int badWeights = 0;
};

// A usable survey weight: a finite number above 0.
bool usableWeight(double w) { return w > 0 && std::isfinite(w); }

// Keeps a row's ID within the bound on all IDs' bytes.
void keepId(ChosenData& d, std::string_view id, const SurveyFile& file, const ImportOptions& o) {
  // Bounds the sum of all IDs' bytes, not each one; the row over the bound throws.
  d.idBytes += id.size();
  if (d.idBytes > MaxIdBytes) throw CommandError(idsTooLongMessage(file.path, o.id));
  d.names.ids.emplace_back(id);
}

std::string valueMessage(int line, const std::string& variable, std::string_view value, const std::string& what) {
  return "Line " + std::to_string(line) + ": " + quoted(trimmed(value)) + " in the variable " + quoted(variable) + " " +
         what + "." + LineBreak + "Nothing was imported.";
}

// The descriptor variables chosen, empty, one per column in `dcols`.
std::vector<Descriptor> emptyDescriptors(const SurveyFile& file, const std::vector<std::size_t>& dcols) {
  // One empty descriptor per descriptor column, typed by the scan: a text column's descriptor is
  // coded by TextCodes, a numeric one keeps its numbers.
  std::vector<Descriptor> out;
  for (std::size_t c : dcols) {
    const SurveyVariable& v = file.variables[c];
    Descriptor d;
    d.name = v.name;
    d.label = v.label;
    d.type = v.numeric ? "number" : "text";
    d.valueLabels = v.valueLabels;
    d.values.reserve(static_cast<std::size_t>(file.rows));
    out.push_back(std::move(d));
  }
  return out;
}

// Keeps a descriptor's text: its number among the distinct texts.
class TextCodes {
 public:
  // Codes start at 1 in order of first appearance, so "red", "blue", "red" give 1, 2, 1; the code
  // is the text's 1-based place in d.texts. Each descriptor has its own TextCodes, so the byte
  // bound counts that descriptor's distinct texts.
  double code(Descriptor& d, std::string_view text) {
    auto [it, added] = index_.try_emplace(std::string(text), 0);
    if (added) {
      bytes_ += text.size();
      // MaxIdBytes >> 20 gives the bound in MB for the message.
      if (bytes_ > MaxIdBytes)
        throw CommandError("The descriptor variables hold more than " + std::to_string(MaxIdBytes >> 20) +
                           " MB of distinct texts." + LineBreak + "Nothing was imported.");
      d.texts.emplace_back(text);
      it->second = static_cast<int>(d.texts.size());
    }
    return it->second;
  }

 private:
  // Text to code; the transparent comparator lets the map be searched without a std::string.
  std::map<std::string, int, std::less<>> index_;
  std::size_t bytes_ = 0;
};

// The second pass over a CSV file, with the separator, encoding and number format settled by the
// scan and, now, the user's missing codes. Per row: field count, row count, ID, descriptors, data
// columns, weight and subsample; a row is complete when no data value, weight or subsample is
// missing or unusable, and only complete rows reach the values.
ChosenData readCsvColumns(const SurveyFile& file, const ImportOptions& o, const std::vector<std::size_t>& cols,
                          const std::vector<std::size_t>& dcols, std::optional<std::size_t> idCol,
                          std::optional<std::size_t> subCol, std::optional<std::size_t> weightCol) {
  ChosenData d;
  d.names.descriptors = emptyDescriptors(file, dcols);
  std::vector<TextCodes> codes(dcols.size());
  const CellReader cells(file.decimalComma, file.thousands, o.missingCodes);
  const std::size_t nv = cols.size();
  d.missingPerVariable.assign(nv, 0);
  d.moments.assign(nv, {});
  // At most MaxCases rows are reserved: values beyond them are never stored.
  d.values.reserve(std::min<std::size_t>(static_cast<std::size_t>(file.rows), MaxCases) * nv);
  // Reused for each row; a row left out may leave stale values here, but they are never appended.
  std::vector<float> row(nv);
  bool header = true;
  try {
    io::readCsv(
        file.path, io::CsvReadOptions{file.separator, file.encoding},
        [&](const io::CsvRecord& r) {
          if (header) {
            header = false;
            return true;
          }
          if (r.fields.size() != file.columns) throw CommandError(raggedMessage(r.line, r.fields.size(), file.columns));
          if (++d.rows > MaxFileRows) throw CommandError(tooManyRowsMessage(file.path));
          d.lineOfRow.push_back(r.line);
          if (idCol) keepId(d, trimmed(r.fields[*idCol]), file, o);
          for (std::size_t k = 0; k < dcols.size(); ++k) {
            Descriptor& desc = d.names.descriptors[k];
            const std::string& cell = r.fields[dcols[k]];
            double x = std::numeric_limits<double>::quiet_NaN();
            // Descriptors never make a case incomplete: a missing one is stored as NaN and
            // counted.
            switch (cells.read(cell, x)) {
              case Cell::Missing:
                x = std::numeric_limits<double>::quiet_NaN();
                break;
              case Cell::Number:
                // A text variable's numbers are texts like its others.
                if (desc.isText()) x = codes[k].code(desc, trimmed(cell));
                break;
              case Cell::Text:
              case Cell::Mark:
              case Cell::OutOfRange:
                // A numeric descriptor refuses text, and also an out-of-range number, which the
                // scan had not made text.
                if (!desc.isText()) throw CommandError(valueMessage(r.line, desc.name, cell, "is no number"));
                x = codes[k].code(desc, trimmed(cell));
                break;
            }
            if (std::isnan(x)) ++desc.missing;
            desc.values.push_back(x);
          }
          bool complete = true;
          for (std::size_t k = 0; k < nv; ++k) {
            const std::string& cell = r.fields[cols[k]];
            const std::string& name = file.variables[cols[k]].name;
            double x = 0;
            // Any data cell that is neither a number nor missing stops the import: a text variable
            // chosen because all its texts are missing codes reads only Missing cells here.
            switch (cells.read(cell, x)) {
              case Cell::Missing:
                complete = false;
                ++d.missingPerVariable[k];
                break;
              case Cell::Text:
                throw CommandError(valueMessage(r.line, name, cell, "is neither a number nor a missing code"));
              case Cell::Mark:
                throw CommandError(valueMessage(r.line, name, cell, cells.markReason().c_str()));
              case Cell::OutOfRange:
                throw CommandError(valueMessage(r.line, name, cell, "is out of range"));
              case Cell::Number:
                row[k] = static_cast<float>(x);
                // Moments take every valid value, also of rows later left out.
                d.moments[k].add(x);
                break;
            }
          }
          if (weightCol) {
            const std::string& cell = r.fields[*weightCol];
            double w = 0;
            switch (cells.read(cell, w)) {
              case Cell::Number:
                break;
              case Cell::Missing:
                w = std::numeric_limits<double>::quiet_NaN();
                break;
              case Cell::Text:
              case Cell::Mark:
                throw CommandError(valueMessage(r.line, o.weight, cell, "is no weight (not a number)"));
              case Cell::OutOfRange:
                throw CommandError(valueMessage(r.line, o.weight, cell, "is out of range"));
            }
            // A missing, zero, negative or infinite weight makes the row incomplete and is counted
            // in badWeights; the row still gets a NaN entry so rowWeight keeps one entry per row.
            if (!usableWeight(w)) {
              complete = false;
              ++d.badWeights;
              w = std::numeric_limits<double>::quiet_NaN();
            }
            d.rowWeight.push_back(w);
          }
          std::int32_t group = 0;
          if (subCol) {
            const std::string& cell = r.fields[*subCol];
            double s = 0;
            const Cell c = cells.read(cell, s);
            if (c == Cell::Missing) {
              complete = false;
            } else if (c != Cell::Number || s < 1 || s > MaxBlocks || s != std::floor(s)) {
              throw CommandError(valueMessage(r.line, o.subsamples, cell,
                                              "is no subsample number; subsample numbers must be whole numbers "
                                              "from 1 to 20"));
            } else {
              group = static_cast<std::int32_t>(s);
            }
          }
          // Left-out rows keep their place in caseOfRow with 0, so IDs and descriptors still line
          // up with the file's rows.
          if (!complete) {
            d.names.caseOfRow.push_back(0);
            return true;
          }
          ++d.complete;
          d.names.caseOfRow.push_back(d.complete);
          // Beyond the limit only the count goes on: the import is refused.
          if (d.complete <= MaxCases) {
            d.values.insert(d.values.end(), row.begin(), row.end());
            if (subCol) d.subsample.push_back(group);
          }
          return true;
        },
        MaxInputFileBytes);
  } catch (const io::CsvError& e) {
    throw CommandError(e.what());
  }
  return d;
}

// Any name formatOfName does not take for CSV goes to the external reader.
bool isReaderFormat(const std::string& path) { return io::formatOfName(path) != io::SurveyFormat::Csv; }

// Collects the reader's scan answer, refused beyond 64 MB (64 << 20 bytes), and parses it; the
// format's name follows the file name, Stata or else SPSS.
SurveyFile scanWithReader(const std::string& path) {
  std::string text;
  try {
    io::runSurveyReader({"scan", path, std::to_string(MaxFileRows)}, "\"" + path + "\"", [&](std::string_view piece) {
      if (text.size() + piece.size() > (std::size_t{64} << 20))
        throw CommandError("The file describes too many variables.");
      text.append(piece);
    });
  } catch (const io::SurveyReaderError& e) {
    throw CommandError(e.what());
  }
  SurveyFile file = parseScanAnswer(text, path);
  file.format = io::formatOfName(path) == io::SurveyFormat::Stata ? "Stata" : "SPSS";
  return file;
}

// The chosen columns through the reader: the same rules as for CSV, with the
// case number where CSV names the line.
ChosenData readWithReader(const SurveyFile& file, const ImportOptions& o, const std::vector<std::size_t>& cols,
                          const std::vector<std::size_t>& dcols, std::optional<std::size_t> idCol,
                          std::optional<std::size_t> subCol, std::optional<std::size_t> weightCol) {
  // The reader passes numbers only: text descriptors come from CSV files.
  for (std::size_t c : dcols)
    if (!file.variables[c].numeric)
      throw CommandError("The variable " + quoted(file.variables[c].name) + " holds " +
                         (file.variables[c].type == "date" ? "dates" : "text") + "; descriptors of " + file.format +
                         " files must be numeric or value-labelled variables (text descriptors can come from a CSV " +
                         "file).");
  // Data columns must be numeric; value-labelled variables are numeric here too.
  for (std::size_t c : cols)
    if (!file.variables[c].numeric)
      throw CommandError("The variable " + quoted(file.variables[c].name) + " holds " +
                         (file.variables[c].type == "date" ? "dates" : "text") + " and cannot be data.");
  if (subCol && !file.variables[*subCol].numeric)
    throw CommandError("The variable " + quoted(o.subsamples) + " holds no numbers and cannot give subsamples.");
  // Codes are read with parseRealEntry, not the CSV number format; a code that is no number cannot
  // match the reader's numbers and is skipped.
  std::vector<double> codes;
  for (const std::string& c : o.missingCodes)
    if (const auto v = parseRealEntry(c)) codes.push_back(static_cast<double>(*v));
  // The columns asked for: the data, the descriptors, then the weight and
  // the subsample variable (the last one).
  std::vector<std::size_t> asked = cols;
  // With 3 data columns, 2 descriptors, a weight and a subsample variable, asked holds data at 0
  // to 2, descriptors at 3 and 4, the weight at 5 (weightAt) and the subsample at 6, the last.
  asked.insert(asked.end(), dcols.begin(), dcols.end());
  const std::size_t weightAt = asked.size();
  if (weightCol) asked.push_back(*weightCol);
  if (subCol) asked.push_back(*subCol);
  std::string list;
  // The 0-based column numbers, comma-separated, for the reader's command line.
  for (std::size_t c : asked) list += (list.empty() ? "" : ",") + std::to_string(c);
  ChosenData d;
  d.names.descriptors = emptyDescriptors(file, dcols);
  const std::size_t nv = cols.size();
  const std::size_t nd = dcols.size();
  d.missingPerVariable.assign(nv, 0);
  d.moments.assign(nv, {});
  std::vector<float> values(nv);
  // Called once per row with one value per asked column, in asked's order; a value is missing when
  // NaN or equal to a missing code.
  auto takeRow = [&](std::string_view id, const double* row) {
    if (++d.rows > MaxFileRows) throw CommandError(tooManyRowsMessage(file.path));
    d.lineOfRow.push_back(d.rows);
    if (idCol) keepId(d, id, file, o);
    bool complete = true;
    for (std::size_t k = 0; k < asked.size(); ++k) {
      const double v = row[k];
      // Without a weight column weightAt is never reached as a weight, so the check needs
      // weightCol.
      if (weightCol && k == weightAt) {
        // Missing codes mark a missing weight as they mark a missing value.
        const bool missing = std::isnan(v) || std::find(codes.begin(), codes.end(), v) != codes.end();
        if (missing || !usableWeight(v)) {
          complete = false;
          ++d.badWeights;
          d.rowWeight.push_back(std::numeric_limits<double>::quiet_NaN());
        } else {
          d.rowWeight.push_back(v);
        }
        continue;
      }
      const bool missing = std::isnan(v) || std::find(codes.begin(), codes.end(), v) != codes.end();
      const std::string& name = file.variables[asked[k]].name;
      // Descriptors keep their values whether or not the case is complete.
      if (k >= nv && k < nv + nd) {
        Descriptor& desc = d.names.descriptors[k - nv];
        desc.values.push_back(missing ? std::numeric_limits<double>::quiet_NaN() : v);
        if (missing) ++desc.missing;
      } else if (k < nv) {
        if (missing) {
          complete = false;
          ++d.missingPerVariable[k];
        } else if (std::fabs(v) > FLT_MAX) {
          throw CommandError("Case " + std::to_string(d.rows) + ": the value of " + quoted(name) + " is out of range." +
                             LineBreak + "Nothing was imported.");
        } else {
          values[k] = static_cast<float>(v);
          d.moments[k].add(v);
        }
      } else if (missing) {
        complete = false;
      } else if (v < 1 || v > MaxBlocks || v != std::floor(v)) {
        throw CommandError("Case " + std::to_string(d.rows) + ": " + quoted(formatGeneral(v)) + " in the variable " +
                           quoted(name) +
                           " is no subsample number; subsample numbers must be whole numbers from 1 to 20." +
                           LineBreak + "Nothing was imported.");
      }
    }
    if (!complete) {
      d.names.caseOfRow.push_back(0);
      return;
    }
    ++d.complete;
    d.names.caseOfRow.push_back(d.complete);
    if (d.complete <= MaxCases) {
      d.values.insert(d.values.end(), values.begin(), values.end());
      // The subsample is the last asked column and was checked above to be whole and in range.
      if (subCol) d.subsample.push_back(static_cast<std::int32_t>(row[asked.size() - 1]));
    }
  };
  ReadAnswer answer(file.path, asked.size(), takeRow);
  try {
    // "-1" tells the reader there is no ID column; the row limit is passed on too.
    io::runSurveyReader({"read", file.path, idCol ? std::to_string(*idCol) : "-1", list, std::to_string(MaxFileRows)},
                        "\"" + file.path + "\"", [&](std::string_view piece) { answer.feed(piece); });
  } catch (const io::SurveyReaderError& e) {
    throw CommandError(e.what());
  }
  // Called after the reader's output has ended.
  answer.finish();
  return d;
}

// k-blocks data: a respondent's rows stand together (measurements within
// cases) or at the same place in every block (cases within measurements).
// Leaving out single rows would shift every later row into another
// respondent or block, so a respondent missing any value is left out with
// all of their rows, and the rows kept keep the layout. Returns the number
// of respondents left out.
int leaveOutWholeRespondents(ChosenData& d, int blockSize, bool caseFirst, std::size_t nv) {
  // Nothing to do for blocks of one row or when every row is complete.
  if (blockSize <= 1 || d.complete == d.rows) return 0;
  // Beyond the case limit the values were not kept: the import is refused.
  if (d.complete > MaxCases) return 0;
  // The layout needs whole blocks; otherwise a row's respondent is not known.
  if (d.rows % blockSize != 0)
    throw CommandError("The file's " + std::to_string(d.rows) + " rows are no whole number of blocks of " +
                       std::to_string(blockSize) + ", so the respondents with missing values cannot be left out " +
                       "with all their rows." + LineBreak + "Nothing was imported.");
  const int respondents = d.rows / blockSize;
  // Rows 0 to 5 in blocks of 3 make 2 respondents: case first, rows 0-2 are respondent 0 and 3-5
  // respondent 1; otherwise rows 0, 2, 4 are respondent 0 and 1, 3, 5 respondent 1.
  auto respondentOf = [&](int row) { return caseFirst ? row / blockSize : row % respondents; };
  std::vector<char> whole(static_cast<std::size_t>(respondents), 1);
  // One incomplete row marks its respondent as not whole.
  for (int row = 0; row < d.rows; ++row)
    if (d.names.caseOfRow[static_cast<std::size_t>(row)] == 0) whole[static_cast<std::size_t>(respondentOf(row))] = 0;
  std::vector<float> kept;
  kept.reserve(d.values.size());
  int cases = 0;
  for (int row = 0; row < d.rows; ++row) {
    int& c = d.names.caseOfRow[static_cast<std::size_t>(row)];
    if (c == 0) continue;
    // Complete rows of a respondent left out are taken out too, their case number set to 0.
    if (!whole[static_cast<std::size_t>(respondentOf(row))]) {
      c = 0;
      continue;
    }
    // c is the row's old case number: its nv values start at (c - 1) * nv in the old values; the
    // row gets the next new number.
    const auto from = d.values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(c - 1) * nv);
    kept.insert(kept.end(), from, from + static_cast<std::ptrdiff_t>(nv));
    c = ++cases;
  }
  d.values = std::move(kept);
  d.complete = cases;
  // Respondents left out: those not marked whole.
  return respondents - static_cast<int>(std::count(whole.begin(), whole.end(), 1));
}

// plural(1, "case", "cases") gives "1 case", plural(3, ...) "3 cases".
std::string plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

namespace {

// The scan's texts are already trimmed; the codes are trimmed here before comparing.
bool isCode(std::string_view text, const std::vector<std::string>& codes) {
  return std::any_of(codes.begin(), codes.end(), [&](const std::string& c) { return trimmed(c) == text; });
}

// Cells of the variable that are these missing codes (texts only: the scan
// counted blank cells and "NA" already).
int codeCells(const SurveyVariable& v, const std::vector<std::string>& codes) {
  // Only the tallied texts are counted, so this is exact only while the tally was complete.
  int n = 0;
  for (const auto& [text, count] : v.texts)
    if (isCode(text, codes)) n += count;
  return n;
}

}  // namespace

// A numeric variable can always be data; a text one only when its tally is complete, not empty,
// and every text in it is a missing code, which makes every cell missing or numeric.
bool choosable(const SurveyVariable& v, const std::vector<std::string>& missingCodes) {
  if (v.numeric) return true;
  if (v.manyTexts || v.texts.empty()) return false;
  return std::all_of(v.texts.begin(), v.texts.end(), [&](const auto& t) { return isCode(t.first, missingCodes); });
}

// The ID and subsample variables are skipped without a note; the weight, text variables and
// variables without values are skipped with one.
DefaultChoice defaultImportChoice(const SurveyFile& file, const std::string& id, const std::string& subsamples,
                                  const std::vector<std::string>& missingCodes, const std::string& weight) {
  DefaultChoice choice;
  for (const SurveyVariable& v : file.variables) {
    if (v.name == id || v.name == subsamples) continue;
    if (!weight.empty() && v.name == weight) {
      choice.notes.push_back("Left out: " + quoted(v.name) + " is the weight.");
      continue;
    }
    const std::string left = "Left out: " + quoted(v.name);
    if (!choosable(v, missingCodes)) {
      if (v.misreadMark)
        choice.notes.push_back(left + " holds " + quoted(v.firstText) + " (line " + std::to_string(v.firstTextLine) +
                               "), which " + CellReader(file.decimalComma, file.thousands, {}).markReason() + ".");
      else if (v.firstTextLine > 0)
        choice.notes.push_back(left + " holds text (" + quoted(v.firstText) + " on line " +
                               std::to_string(v.firstTextLine) + ").");
      else
        choice.notes.push_back(left + " holds " + (v.type == "date" ? "dates." : "text."));
      continue;
    }
    // Missing cells and cells holding a text code together cover every row; with no rows nothing
    // is left out for this.
    if (v.missing + codeCells(v, missingCodes) >= file.rows && file.rows > 0) {
      choice.notes.push_back(left + " has no values.");
      continue;
    }
    choice.variables.push_back(v.name);
  }
  // Over the limit the choice is kept whole with a refusal; defaultImportVariables cuts it
  // instead.
  if (static_cast<int>(choice.variables.size()) > MaxImportVariables)
    choice.refusal = "The file has " + std::to_string(choice.variables.size()) +
                     " variables that can be data; at most " + std::to_string(MaxImportVariables) +
                     " can be imported." + LineBreak + "Name the ones to import with vars=NAME,NAME,...";
  return choice;
}

std::vector<std::string> defaultImportVariables(const SurveyFile& file, const std::string& id,
                                                const std::vector<std::string>& missingCodes,
                                                const std::string& weight) {
  // No subsample name is passed, so a subsample variable is not left out here.
  std::vector<std::string> names = defaultImportChoice(file, id, "", missingCodes, weight).variables;
  if (static_cast<int>(names.size()) > MaxImportVariables) names.resize(MaxImportVariables);
  return names;
}

SurveyFile scanSurveyFile(const std::string& path, const CsvFormat& format) {
  // Pipes, devices, folders and files that are not what their name says
  // are refused before anything reads them.
  if (const auto why = io::refusedFileKind(path)) throw CommandError(*why);
  // Names the external reader handles go to it; every other file is read as CSV.
  if (isReaderFormat(path)) return scanWithReader(path);
  return scanCsv(path, format);
}

// Checks every name against the file before reading, reads the chosen columns, applies the count
// checks and only then writes the workspace and ctx.names and reports.
void importSurveyData(Context& ctx, const SurveyFile& file, const ImportOptions& o) {
  Shell& sh = ctx.shell;
  Workspace& ws = ctx.ws;
  // The choice first: everything it names must be in the file.
  if (o.variables.empty()) throw CommandError("Choose at least one variable to import.");
  if (static_cast<int>(o.variables.size()) > MaxImportVariables)
    throw CommandError("At most " + std::to_string(MaxImportVariables) + " variables can be imported; " +
                       std::to_string(o.variables.size()) + " were chosen.");
  std::vector<std::size_t> cols;
  for (const std::string& name : o.variables) {
    const std::size_t c = indexOf(file, name);
    // Compared by column, so a name is caught even when chosen twice.
    if (std::find(cols.begin(), cols.end(), c) != cols.end())
      throw CommandError("The variable " + quoted(name) + " is chosen twice.");
    if (name == o.id) throw CommandError(quoted(name) + " is the ID and cannot also be a data variable.");
    if (name == o.subsamples)
      throw CommandError(quoted(name) + " gives the subsamples and cannot also be a data variable.");
    if (name == o.weight)
      throw CommandError(quoted(name) + " is the weight and cannot also be a data variable." + LineBreak +
                         "Take it out of the data, or choose no weight.");
    cols.push_back(c);
  }
  if (static_cast<int>(o.descriptors.size()) > MaxDescriptors)
    throw CommandError("At most " + std::to_string(MaxDescriptors) + " descriptor variables can be imported; " +
                       std::to_string(o.descriptors.size()) + " were chosen.");
  std::vector<std::size_t> dcols;
  for (const std::string& name : o.descriptors) {
    const std::size_t c = indexOf(file, name);
    if (std::find(dcols.begin(), dcols.end(), c) != dcols.end())
      throw CommandError("The descriptor variable " + quoted(name) + " is chosen twice.");
    // A descriptor may not also be data; the message points to describing a data variable by name.
    if (std::find(cols.begin(), cols.end(), c) != cols.end())
      throw CommandError(quoted(name) + " is a data variable and cannot also be a descriptor; describe it by name " +
                         "(describe vars=" + name + ").");
    dcols.push_back(c);
  }
  std::optional<std::size_t> idCol, subCol;
  if (!o.id.empty()) idCol = indexOf(file, o.id);
  if (!o.subsamples.empty()) subCol = indexOf(file, o.subsamples);
  std::optional<std::size_t> weightCol;
  if (!o.weight.empty()) {
    weightCol = indexOf(file, o.weight);
    const SurveyVariable& wv = file.variables[*weightCol];
    // The weight must be numeric and of type "number": dates and text are refused.
    if (!wv.numeric || wv.type != "number")
      throw CommandError("The variable " + quoted(o.weight) + " holds " + (wv.type == "date" ? "dates" : "text") +
                         " and cannot be the weight: survey weights are positive numbers.");
    if (o.weight == o.id) throw CommandError(quoted(o.weight) + " is the ID and cannot also be the weight.");
    if (o.weight == o.subsamples)
      throw CommandError(quoted(o.weight) + " gives the subsamples and cannot also be the weight.");
  }
  // The block size is checked only without subsamples, as k-blocks with subsamples is refused on
  // the next line anyway.
  if (o.kBlocks && !subCol.has_value() && (o.blockSize < 1 || o.blockSize > MaxBlocks))
    throw CommandError("The block size must be from 1 to " + std::to_string(MaxBlocks) + ".");
  if (o.kBlocks && subCol) throw CommandError("Data cannot be k-blocks and k-samples at once.");

  sh.setStatus("Import data...");
  ChosenData d = file.format == "CSV" ? readCsvColumns(file, o, cols, dcols, idCol, subCol, weightCol)
                                      : readWithReader(file, o, cols, dcols, idCol, subCol, weightCol);
  // After this the counts below see the respondents left out.
  const int respondentsLeftOut = o.kBlocks ? leaveOutWholeRespondents(d, o.blockSize, o.caseFirst, cols.size()) : 0;
  if (d.rows == 0)
    throw CommandError(std::string("The file holds no data.") + LineBreak +
                       "Import a file with a header line and at least one row of values.");
  if (d.complete == 0)
    throw CommandError("No case is complete: every row lacks a value of the chosen variables." +
                       std::string(LineBreak) + "Nothing was imported.");
  // The refusal uses the complete count, which went on beyond MaxCases while values stopped being
  // stored.
  if (d.complete > MaxCases)
    throw CommandError("The file holds " + std::to_string(d.complete) + " complete cases; at most " +
                       std::to_string(MaxCases) + " can be imported." + LineBreak +
                       "Nothing was imported. Cut the file into parts of at most " + std::to_string(MaxCases) +
                       " cases (for example by region or wave) and import them one by one.");
  // Only numeric reader IDs are checked; CSV IDs are kept as the text written.
  const bool idNumeric =
      idCol && file.format != "CSV" && file.variables[*idCol].numeric && file.variables[*idCol].type == "number";
  if (idNumeric) {
    // A number beyond 2^53 may stand for several whole numbers: such an ID
    // could match other respondents on the way back.
    constexpr double Exact = 9007199254740992.0;
    for (std::size_t r = 0; r < d.names.ids.size(); ++r) {
      const std::string& id = d.names.ids[r];
      // Blank IDs are skipped; the ID text is read back as a number to compare.
      if (id.empty() || std::fabs(std::strtod(id.c_str(), nullptr)) <= Exact) continue;
      throw CommandError("Case " + std::to_string(r + 1) + ": the ID " + id + " of " + quoted(o.id) +
                         " is beyond 2^53 = 9007199254740992, where a number cannot keep every digit, so it " +
                         "cannot be merged back exactly." + LineBreak +
                         "Nothing was imported. Store the ID as text (a string variable) in the file.");
    }
  }

  // Everything is read: now the workspace takes it.
  const auto nv = static_cast<int>(cols.size());
  // Everything that can refuse the data has run; the workspace is changed from here on.
  ws.NumCases = d.complete;
  ws.NumVars = nv;
  ws.KBlocks = o.kBlocks;
  ws.KSamples = subCol.has_value();
  ws.BlockSize = o.kBlocks ? o.blockSize : 1;
  // Without k-blocks CaseFirst keeps its earlier value.
  ws.CaseFirst = o.kBlocks ? o.caseFirst : ws.CaseFirst;
  // DataMatrix rows and SubsampleOf are 1-based; case c copies NumVars floats from d.values.
  for (int c = 1; c <= d.complete; ++c) {
    std::copy_n(d.values.data() + static_cast<std::size_t>(c - 1) * cols.size(), cols.size(), ws.DataMatrix.row(c));
    if (subCol) ws.SubsampleOf[c] = d.subsample[static_cast<std::size_t>(c - 1)];
  }
  // The weights of the complete cases. Every row keeps its own (NaN where
  // it was unusable), so that the variables view describes the weight over
  // the whole file as it does every other column.
  ws.Weighted = weightCol.has_value();
  double totalWeight = 0;
  if (weightCol) {
    // Weights go to cases by caseOfRow; rows left out have 0 and are skipped, so totalWeight sums
    // usable weights only.
    for (std::size_t row = 0; row < d.names.caseOfRow.size(); ++row) {
      const int c = d.names.caseOfRow[row];
      if (c == 0) continue;
      ws.CaseWeight[c] = d.rowWeight[row];
      totalWeight += d.rowWeight[row];
    }
    d.names.weightName = o.weight;
    // names.weights keeps every row's weight, NaN included.
    d.names.weights = std::move(d.rowWeight);
  }
  // Labels of earlier data say nothing about these cases.
  d.names.earlierLabels = ws.LabelsPrototypes >= 1 || ctx.names.earlierLabels;
  ws.LabelsPrototypes = 0;
  ws.LabelsReplications = 0;
  d.names.imported = true;
  // Without an ID column the IDs are the row numbers 1 to rows, named "row", and count as numeric.
  d.names.idName = o.id.empty() ? "row" : o.id;
  d.names.idNumeric = !idCol || idNumeric;
  if (!idCol)
    for (int r = 1; r <= d.rows; ++r) d.names.ids.push_back(std::to_string(r));
  for (std::size_t k = 0; k < cols.size(); ++k) {
    const SurveyVariable& v = file.variables[cols[k]];
    d.names.variables.push_back(v.name);
    const Moments& m = d.moments[k];
    VariableSummary sum;
    sum.name = v.name;
    sum.label = v.label;
    sum.valid = m.n;
    sum.missing = d.missingPerVariable[k];
    const double none = std::numeric_limits<double>::quiet_NaN();
    sum.mean = m.n > 0 ? m.mean : none;
    // The sample SD divides by n - 1; fewer than two values give NaN.
    sum.sd = m.n > 1 ? std::sqrt(m.m2 / (m.n - 1)) : none;
    sum.min = m.n > 0 ? m.min : none;
    sum.max = m.n > 0 ? m.max : none;
    sum.valueLabels = static_cast<int>(v.valueLabels.size());
    d.names.summaries.push_back(std::move(sum));
  }

  // The report: cases read and left out, and the IDs' troubles.
  const int left = d.rows - d.complete;
  std::string report = plural(d.complete, "case", "cases") + " read, " + std::to_string(left) +
                       " left out for missing values (" + plural(d.rows, "row", "rows") + " in the file).";
  if (left > 0) {
    std::vector<std::size_t> order(cols.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Columns by missing count, most first, ties in column order; up to three with any missing
    // values are named.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return d.missingPerVariable[a] > d.missingPerVariable[b]; });
    std::string most;
    for (std::size_t k = 0; k < order.size() && k < 3 && d.missingPerVariable[order[k]] > 0; ++k)
      most += (most.empty() ? "" : ", ") + d.names.variables[order[k]] + " (" +
              std::to_string(d.missingPerVariable[order[k]]) + ")";
    if (!most.empty()) report += LineBreak + std::string("Missing most often: ") + most + ".";
  }
  if (weightCol) {
    if (d.badWeights > 0)
      report += LineBreak + std::string("Of the cases left out, ") + std::to_string(d.badWeights) +
                " had a missing, zero or negative weight in " + quoted(o.weight) + ".";
    report += LineBreak + std::string("The data are weighted by ") + quoted(o.weight) + " (sum of weights " +
              formatGeneral(totalWeight) + ").";
  }
  if (respondentsLeftOut > 0)
    report += LineBreak + std::string("Blocks of ") + std::to_string(o.blockSize) + ": " +
              plural(respondentsLeftOut, "respondent", "respondents") + " with a missing value " +
              (respondentsLeftOut == 1 ? "was" : "were") + " left out with all their rows.";
  if (!d.names.descriptors.empty()) {
    std::string list;
    for (const Descriptor& desc : d.names.descriptors)
      list += (list.empty() ? "" : ", ") + desc.name +
              (desc.missing > 0 ? " (" + std::to_string(desc.missing) + " missing)" : std::string());
    report += LineBreak + plural(static_cast<int>(d.names.descriptors.size()), "descriptor", "descriptors") +
              " kept beside the data (cases missing one stay in): " + list + ".";
  }
  for (const std::string& note : file.notes) report += LineBreak + note;
  for (const std::string& note : o.notes) report += LineBreak + note;
  sh.message(report);
  // A negative headerRows is not compared.
  if (file.headerRows >= 0 && file.headerRows != file.rows)
    sh.message("The file's header gives " + plural(file.headerRows, "case", "cases") + "; " + std::to_string(d.rows) +
               " were read.");
  if (idCol) {
    const std::string where = file.format == "CSV" ? "line" : "case";
    // lineOfRow holds the file's line for CSV and the row number otherwise, matching the word
    // used.
    auto lineOf = [&](std::size_t r) { return where + " " + std::to_string(d.lineOfRow[r]); };
    const IdRepeats found = findIdRepeats(d.names.ids);
    const int repeats = found.repeats, blanks = found.blanks;
    const std::string firstBlank = blanks > 0 ? lineOf(found.firstBlank) : "";
    const std::string firstRepeat = repeats > 0 ? "The ID " + quoted(d.names.ids[found.firstRepeat]) + " of " +
                                                      lineOf(found.firstRepeat) + " repeats that of " +
                                                      lineOf(found.repeated) + "."
                                                : "";
    if (repeats > 0)
      sh.message(firstRepeat + LineBreak + plural(repeats, "row repeats", "rows repeat") +
                 " an earlier ID: segments cannot be merged back by " + quoted(o.id) + " alone.");
    if (blanks > 0) sh.message(plural(blanks, "row has", "rows have") + " no ID (the first on " + firstBlank + ").");
  }
  // Only a message: the data stay imported.
  if (ws.NumCases % ws.BlockSize != 0)
    sh.message(std::string("#ofVars modulo BlockSize must be 0!") + LineBreak + "Repeat input.");
  // The names move last, after the report has used them.
  ctx.names = std::move(d.names);
  sh.enableMenu(MenuItem::Parameterize1, true);
  sh.enableMenu(MenuItem::Variables1, true);
  // The segments held belong to the data before.
  enableSegmentItems(sh, false);
  sh.setStatus("Done.");
}

// Cancelling the file dialog or the chooser ends with "Done." and nothing imported. While the
// chooser asks to reread with another format or encoding, the file is scanned again and the
// chooser asked again.
void importClick(Context& ctx, const CsvFormat& format, const ImportChooser& choose) {
  Shell& sh = ctx.shell;
  sh.setStatus("Import data...");
  if (!sh.executeOpenDialog(ctx.importDialog)) {
    sh.setStatus("Done.");
    return;
  }
  SurveyFile file = scanSurveyFile(ctx.importDialog.fileName, format);
  auto options = choose(file);
  // The dialog may ask to read the file in another encoding or number format.
  while (options && options->reread) {
    file = scanSurveyFile(ctx.importDialog.fileName, *options->reread);
    options = choose(file);
  }
  if (!options) {
    sh.setStatus("Done.");
    return;
  }
  importSurveyData(ctx, file, *options);
}

}  // namespace volmar
