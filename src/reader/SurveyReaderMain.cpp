// volmar-survey-reader: reads an SPSS (.sav, .zsav, .por) or Stata (.dta)
// file with ReadStat and writes what the import asks for to standard output.
//
//   volmar-survey-reader scan FILE [MAXROWS]
//     text lines, fields separated by tabs (tabs and line ends inside texts
//     become blanks):
//       rows    N                      (the rows present)
//       header  N                      (the header's count, when it differs)
//       var     NAME  LABEL  number|text|date  MISSING
//       weight  VARIABLE-INDEX          (SPSS: the file's weight variable)
//       vlabel  VARIABLE-INDEX  VALUE  LABEL    (0-based variable index)
//       end
//   volmar-survey-reader read FILE ID COL,COL,... [MAXROWS]
//     0-based column indexes (ID -1 for none); then one record per row of
//     the file: the ID as a 32-bit length and its bytes, then one 64-bit
//     float per column, NaN for a missing value (system-missing, SPSS
//     user-missing values and ranges, Stata tagged missing values). The
//     text "end\n" closes the output.
//   Instead of that answer, both write one of these lines and "end":
//       over   MAXROWS                 (the file has more rows; reading stopped)
//       cut    N                       (an SPSS file ends inside case N)
//       short  M  N                    (an SPSS file ends after case M of N)
// Exit status 0 when the whole file was read; 1 with the reason on standard
// error otherwise.
#include "core/ExactText.h"
#include <fcntl.h>
#include <readstat.h>
#include <unistd.h>

#include "SavLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

std::string clean(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

bool endsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// Display formats of dates and times: such variables are no data.
bool isDateFormat(const char* format) {
  if (!format) return false;
  const std::string f = format;
  if (f.rfind("%t", 0) == 0 || f.rfind("%d", 0) == 0) return true;  // Stata
  for (const char* p : {"DATE", "ADATE", "EDATE", "JDATE", "SDATE", "QYR", "MOYR", "WKYR", "DATETIME", "TIME", "DTIME",
                        "WKDAY", "MONTH", "YMDHMS", "MTIME"})
    if (f.rfind(p, 0) == 0) return true;
  return false;
}

struct Variable {
  std::string name, label, labelSet;
  bool text = false, date = false;
  bool ranges = false;  // the variable declares missing values or ranges
  long missing = 0;
};

struct State {
  bool scan = true;
  long rows = 0;      // the header's count (-1 none)
  long seenRows = 0;  // the rows values came for
  long maxRows = std::numeric_limits<long>::max();
  bool over = false;  // a row beyond maxRows came: reading stopped
  std::vector<Variable> vars;
  std::map<std::string, std::vector<std::pair<double, std::string>>> labelSets;
  int weightIndex = -1;  // SPSS: the file's weight variable, -1 none
  // read mode
  int idColumn = -1;
  std::vector<int> columns;
  std::vector<int> slotOf;  // per variable: its place among the columns, -1 none
  std::vector<double> row;
  std::string id;
  int currentRow = -1;
  std::FILE* out = stdout;
};

void flushRow(State& s) {
  if (s.currentRow < 0) return;
  const auto len = static_cast<std::uint32_t>(s.id.size());
  std::fwrite(&len, sizeof len, 1, s.out);
  std::fwrite(s.id.data(), 1, s.id.size(), s.out);
  std::fwrite(s.row.data(), sizeof(double), s.row.size(), s.out);
  s.id.clear();
  for (double& v : s.row) v = std::numeric_limits<double>::quiet_NaN();
}

int onMetadata(readstat_metadata_t* m, void* ctx) {
  static_cast<State*>(ctx)->rows = readstat_get_row_count(m);
  return READSTAT_HANDLER_OK;
}

int onVariable(int index, readstat_variable_t* v, const char* labels, void* ctx) {
  auto& s = *static_cast<State*>(ctx);
  Variable var;
  var.name = clean(readstat_variable_get_name(v));
  var.label = clean(readstat_variable_get_label(v));
  var.labelSet = labels ? labels : "";
  var.text = readstat_variable_get_type_class(v) == READSTAT_TYPE_CLASS_STRING;
  var.date = !var.text && isDateFormat(readstat_variable_get_format(v));
  var.ranges = readstat_variable_get_missing_ranges_count(v) > 0;
  if (static_cast<std::size_t>(index) >= s.vars.size()) s.vars.resize(static_cast<std::size_t>(index) + 1);
  s.vars[static_cast<std::size_t>(index)] = var;
  if (!s.scan) {
    const bool wanted = index == s.idColumn || (static_cast<std::size_t>(index) < s.slotOf.size() &&
                                                s.slotOf[static_cast<std::size_t>(index)] >= 0);
    if (!wanted) return READSTAT_HANDLER_SKIP_VARIABLE;
  }
  return READSTAT_HANDLER_OK;
}

// SPSS files may name a variable that weights the cases (WEIGHT BY); the
// scan passes it on so that the import can propose it.
int onWeight(readstat_variable_t* v, void* ctx) {
  static_cast<State*>(ctx)->weightIndex = readstat_variable_get_index(v);
  return READSTAT_HANDLER_OK;
}

int onValueLabel(const char* set, readstat_value_t value, const char* label, void* ctx) {
  auto& s = *static_cast<State*>(ctx);
  if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC && !readstat_value_is_missing(value, nullptr))
    s.labelSets[set ? set : ""].emplace_back(readstat_double_value(value), clean(label));
  return READSTAT_HANDLER_OK;
}

std::string idText(readstat_value_t value, readstat_variable_t* v) {
  if (readstat_value_is_missing(value, v)) return "";
  if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
    const char* t = readstat_string_value(value);
    return t ? t : "";
  }
  return volmar::exactNumberText(readstat_double_value(value));
}

// readstat_value_is_missing, without asking the variable's declared
// missing values where it has none: this runs for every value of the file.
bool isMissing(const State& s, int index, readstat_value_t value, readstat_variable_t* v) {
  if (value.is_system_missing || value.is_tagged_missing) return true;
  const auto i = static_cast<std::size_t>(index);
  return (i >= s.vars.size() || s.vars[i].ranges) && readstat_value_is_defined_missing(value, v);
}

int onValue(int obs, readstat_variable_t* v, readstat_value_t value, void* ctx) {
  auto& s = *static_cast<State*>(ctx);
  const int index = readstat_variable_get_index(v);
  if (obs >= s.maxRows) {
    s.over = true;
    return READSTAT_HANDLER_ABORT;
  }
  if (obs >= s.seenRows) s.seenRows = static_cast<long>(obs) + 1;
  if (s.scan) {
    if (isMissing(s, index, value, v) || (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING &&
                                          (!readstat_string_value(value) || !*readstat_string_value(value))))
      ++s.vars[static_cast<std::size_t>(index)].missing;
    return READSTAT_HANDLER_OK;
  }
  if (obs != s.currentRow) {
    flushRow(s);
    s.currentRow = obs;
  }
  if (index == s.idColumn) s.id = idText(value, v);
  const int slot = static_cast<std::size_t>(index) < s.slotOf.size() ? s.slotOf[static_cast<std::size_t>(index)] : -1;
  if (slot >= 0 && readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC && !isMissing(s, index, value, v))
    s.row[static_cast<std::size_t>(slot)] = readstat_double_value(value);
  return READSTAT_HANDLER_OK;
}

// ReadStat's file access for SPSS system files, with the header's case count
// replaced as it is read: ReadStat reads as many cases as the header says
// (and none of an uncompressed file that says -1), so it is told the count
// the data hold.
struct PatchedFile {
  int fd = -1;
  off_t pos = 0;
  bool patch = false;
  unsigned char count[4] = {};
};

int patchedOpen(const char* path, void* io) {
  auto& f = *static_cast<PatchedFile*>(io);
  f.fd = ::open(path, O_RDONLY | O_CLOEXEC);
  f.pos = 0;
  return f.fd;
}

int patchedClose(void* io) {
  auto& f = *static_cast<PatchedFile*>(io);
  const int r = f.fd >= 0 ? ::close(f.fd) : 0;
  f.fd = -1;
  return r;
}

readstat_off_t patchedSeek(readstat_off_t offset, readstat_io_flags_t whence, void* io) {
  auto& f = *static_cast<PatchedFile*>(io);
  const int w = whence == READSTAT_SEEK_SET ? SEEK_SET : whence == READSTAT_SEEK_CUR ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(f.fd, offset, w);
  if (at >= 0) f.pos = at;
  return at;
}

ssize_t patchedRead(void* buf, size_t n, void* io) {
  auto& f = *static_cast<PatchedFile*>(io);
  const ssize_t got = ::read(f.fd, buf, n);
  if (got <= 0) return got;
  if (f.patch)
    for (off_t k = 0; k < 4; ++k) {
      const off_t at = SavCaseCountOffset + k - f.pos;
      if (at >= 0 && at < got) static_cast<unsigned char*>(buf)[at] = f.count[k];
    }
  f.pos += got;
  return got;
}

readstat_error_t patchedUpdate(long, readstat_progress_handler, void*, void*) { return READSTAT_OK; }

readstat_error_t parse(readstat_parser_t* p, const std::string& path, State& s, PatchedFile& file) {
  if (endsWith(path, ".dta")) return readstat_parse_dta(p, path.c_str(), &s);
  if (endsWith(path, ".por")) return readstat_parse_por(p, path.c_str(), &s);
  readstat_set_open_handler(p, patchedOpen);
  readstat_set_close_handler(p, patchedClose);
  readstat_set_seek_handler(p, patchedSeek);
  readstat_set_read_handler(p, patchedRead);
  readstat_set_update_handler(p, patchedUpdate);
  readstat_set_io_ctx(p, &file);
  return readstat_parse_sav(p, path.c_str(), &s);  // .sav and .zsav
}

// An answer that replaces the file's contents: the reason it is refused.
int refuse(const std::string& line) {
  std::printf("%s\nend\n", line.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool scan = argc >= 2 && std::strcmp(argv[1], "scan") == 0;
  const bool read = argc >= 2 && std::strcmp(argv[1], "read") == 0;
  if (!(scan && (argc == 3 || argc == 4)) && !(read && (argc == 5 || argc == 6))) {
    std::fprintf(stderr, "usage: volmar-survey-reader scan FILE [MAXROWS] | read FILE ID COL,COL,... [MAXROWS]\n");
    return 2;
  }
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  State s;
  s.scan = std::strcmp(argv[1], "scan") == 0;
  const std::string path = argv[2];
  if (!s.scan) {
    s.idColumn = std::atoi(argv[3]);
    for (const char* p = argv[4]; *p;) {
      char* end = nullptr;
      const long c = std::strtol(p, &end, 10);
      if (end == p || c < 0 || c > 100000) return 2;
      s.columns.push_back(static_cast<int>(c));
      p = *end == ',' ? end + 1 : end;
    }
    int maxCol = s.idColumn;
    for (int c : s.columns) maxCol = std::max(maxCol, c);
    s.slotOf.assign(static_cast<std::size_t>(maxCol) + 1, -1);
    for (std::size_t k = 0; k < s.columns.size(); ++k)
      s.slotOf[static_cast<std::size_t>(s.columns[k])] = static_cast<int>(k);
    s.row.assign(s.columns.size(), std::numeric_limits<double>::quiet_NaN());
  }
  const int maxArg = s.scan ? 3 : 5;
  if (argc > maxArg) {
    char* end = nullptr;
    s.maxRows = std::strtol(argv[maxArg], &end, 10);
    if (*end || s.maxRows < 1) return 2;
  }
  // SPSS system files: cut data and the cases truly present are found
  // before ReadStat reads, as it does not tell them.
  PatchedFile file;
  long headerRows = -1;
  if (!endsWith(path, ".dta") && !endsWith(path, ".por")) {
    const SavLayout layout = savLayout(path, s.maxRows);
    headerRows = layout.headerCases;
    if (layout.known) {
      if (layout.over) return refuse("over\t" + std::to_string(s.maxRows));
      if (layout.cut) return refuse("cut\t" + std::to_string(layout.cases + 1));
      if (layout.headerCases > layout.cases)
        return refuse("short\t" + std::to_string(layout.cases) + "\t" + std::to_string(layout.headerCases));
    }
    // zlib data cannot be counted before: ReadStat reads them to their end
    // (-1), and the row limit stops it.
    if (layout.known || layout.zlib) {
      auto count = static_cast<std::int32_t>(layout.known ? layout.cases : -1);
      if (layout.swapped) count = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(count)));
      std::memcpy(file.count, &count, 4);
      file.patch = true;
    }
  }
  readstat_parser_t* p = readstat_parser_init();
  readstat_set_metadata_handler(p, onMetadata);
  readstat_set_variable_handler(p, onVariable);
  readstat_set_value_label_handler(p, onValueLabel);
  readstat_set_value_handler(p, onValue);
  if (s.scan) readstat_set_fweight_handler(p, onWeight);
  const readstat_error_t error = parse(p, path, s, file);
  readstat_parser_free(p);
  if (s.over) return refuse("over\t" + std::to_string(s.maxRows));
  if (error != READSTAT_OK) {
    std::fprintf(stderr, "%s\n", readstat_error_message(error));
    return 1;
  }
  if (s.scan) {
    // The rows present: those values came for, else the count of a file
    // without variables to give values.
    const long rows = s.seenRows > 0 || s.vars.size() > 0 ? s.seenRows : std::max(s.rows, 0L);
    std::printf("rows\t%ld\n", rows);
    if (headerRows >= 0 && headerRows != rows) std::printf("header\t%ld\n", headerRows);
    for (const Variable& v : s.vars)
      std::printf("var\t%s\t%s\t%s\t%ld\n", v.name.c_str(), v.label.c_str(),
                  v.text   ? "text"
                  : v.date ? "date"
                           : "number",
                  v.missing);
    if (s.weightIndex >= 0 && static_cast<std::size_t>(s.weightIndex) < s.vars.size())
      std::printf("weight\t%d\n", s.weightIndex);
    for (std::size_t i = 0; i < s.vars.size(); ++i) {
      const auto set = s.labelSets.find(s.vars[i].labelSet);
      if (s.vars[i].labelSet.empty() || set == s.labelSets.end()) continue;
      for (const auto& [value, label] : set->second) std::printf("vlabel\t%zu\t%.17g\t%s\n", i, value, label.c_str());
    }
  } else {
    flushRow(s);
  }
  std::fputs("end\n", stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
