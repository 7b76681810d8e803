/*
 * Builds an .xlsx workbook with libxlsxwriter and returns its bytes. The library writes to a file,
 * so the workbook goes to book.xlsx in a fresh private temporary folder and is read back once
 * closed. The folder is removed as the function leaves, on success or throw. Sheet names are made
 * acceptable and unique in order, each checked against the names given before it. Number formats
 * are created once per kind, decimals and emphasis, and reused across all sheets.
 */
#include "io/XlsxWriter.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>

namespace volmar::io {

namespace {

// A folder of its own for the workbook the library writes, removed with
// what it holds when the writing is done.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR when it is set and non-empty, else /tmp; mkdtemp replaces the six X's in place, so
    // pattern becomes the folder's path.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/volmar-xlsx-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw XlsxWriteError("No temporary folder for the workbook.");
    path_ = pattern;
  }
  // The file goes first, since rmdir removes only an empty folder.
  ~PrivateFolder() {
    std::remove(file().c_str());
    ::rmdir(path_.c_str());
  }
  // Not copyable, so a single owner removes the folder.
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  std::string file() const { return path_ + "/book.xlsx"; }

 private:
  std::string path_;
};

// Byte length of the first `chars` UTF-8 characters: each step takes one lead byte and the
// 10xxxxxx continuation bytes after it, so "éa" with 1 gives 2.
std::size_t utf8Cut(const std::string& s, std::size_t chars) {
  std::size_t i = 0, n = 0;
  while (i < s.size() && n < chars) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  return i;
}

}  // namespace

std::string sheetName(const std::string& wanted, const std::vector<std::string>& taken) {
  std::string base;
  for (const char c : wanted) base += std::string("[]:*?/\\").find(c) == std::string::npos ? c : '_';
  while (!base.empty() && base.front() == '\'') base.erase(base.begin());
  while (!base.empty() && base.back() == '\'') base.pop_back();
  // Apostrophes are stripped from both ends; a name left empty becomes "Sheet".
  if (base.empty()) base = "Sheet";
  // Folds ASCII letters only, byte by byte; names are compared without case.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  if (lower(base) == "history") base += "_";
  auto isTaken = [&](const std::string& name) {
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return lower(t) == lower(name); });
  };
  std::string name = base.substr(0, utf8Cut(base, 31));
  // On a clash the base is cut shorter to make room for the suffix: a 31-character base with "_2"
  // keeps 29 characters, and k rises until a name is free.
  for (int k = 2; isTaken(name); ++k) {
    const std::string suffix = "_" + std::to_string(k);
    name = base.substr(0, utf8Cut(base, 31 - suffix.size())) + suffix;
  }
  return name;
}

std::string xlsxBytes(const std::vector<Sheet>& sheets) {
  const PrivateFolder folder;
  const std::string path = folder.file();
  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) throw XlsxWriteError("The workbook could not be started.");
  // Formats by kind, decimals and emphasis.
  std::map<std::tuple<int, int, int>, lxw_format*> formats;
  auto formatOf = [&](const SheetCell& c) -> lxw_format* {
    // Fewer than 0 decimals: the general format (p values, which may be tiny).
    const int decimals = std::clamp(c.decimals, -1, 10);
    // The sign of the number is kept, so emphasis 2 gives key 2 (blue) at or above 0 and key -2
    // (red) below it.
    const int emphasis = c.kind == SheetCell::Kind::Number ? std::clamp(c.emphasis, 0, 2) * (c.number < 0 ? -1 : 1) : 0;
    const auto key = std::make_tuple(static_cast<int>(c.kind), decimals, emphasis);
    if (auto it = formats.find(key); it != formats.end()) return it->second;
    lxw_format* f = workbook_add_format(book);
    // A percent always gets a picture; with decimals -1 it shows as "0%".
    if (c.kind == SheetCell::Kind::Percent || (c.kind == SheetCell::Kind::Number && decimals >= 0)) {
      // Decimals 3 give "0.000"; a percent with 1 decimal gives "0.0%".
      std::string picture = decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
      if (c.kind == SheetCell::Kind::Percent) picture += "%";
      format_set_num_format(f, picture.c_str());
    }
    if (emphasis != 0) format_set_bold(f);
    if (emphasis == 2) format_set_font_color(f, LXW_COLOR_BLUE);
    if (emphasis == -2) format_set_font_color(f, LXW_COLOR_RED);
    formats.emplace(key, f);
    return f;
  };
  std::vector<std::string> names;
  for (const Sheet& sheet : sheets) {
    // Checked against the names already given, so two sheets both wanting "Results" become Results
    // and Results_2.
    names.push_back(sheetName(sheet.name, names));
    lxw_worksheet* ws = workbook_add_worksheet(book, names.back().c_str());
    if (ws == nullptr) {
      // The workbook is closed before the throw; the folder is removed as the function unwinds.
      workbook_close(book);
      throw XlsxWriteError("The sheet " + names.back() + " could not be added.");
    }
    // Rows past 1048576 and columns past 16384, the worksheet bounds, are left out.
    for (std::size_t r = 0; r < sheet.rows.size() && r < 1048576; ++r)
      for (std::size_t c = 0; c < sheet.rows[r].size() && c < 16384; ++c) {
        const SheetCell& cell = sheet.rows[r][c];
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        switch (cell.kind) {
          case SheetCell::Kind::Empty:
            break;
          case SheetCell::Kind::Text:
            // Empty text, like a non-finite number below, writes no cell at all.
            if (!cell.text.empty()) worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
            break;
          case SheetCell::Kind::Number:
          case SheetCell::Kind::Percent:
            if (std::isfinite(cell.number)) worksheet_write_number(ws, row, col, cell.number, formatOf(cell));
            break;
        }
      }
    // Only the first column is widened, to 28.
    worksheet_set_column(ws, 0, 0, 28, nullptr);
  }
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR)
    throw XlsxWriteError(std::string("The workbook could not be written: ") + lxw_strerror(closed) + ".");
  // Read only after workbook_close has written the file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw XlsxWriteError("The workbook written could not be read back.");
  return bytes.str();
}

}  // namespace volmar::io
