#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace volmar::io {

// One cell of a worksheet: text, a number, or a share shown as a
// percentage (0.452 shows as 45.2%). `emphasis` 1 shows a number bold,
// 2 bold and coloured (blue when it is above 0, red below).
struct SheetCell {
  enum class Kind { Empty, Text, Number, Percent };
  Kind kind = Kind::Empty;
  std::string text;
  double number = 0;
  int decimals = 2;
  int emphasis = 0;
};

struct Sheet {
  std::string name;  // made a name Excel takes (31 characters, no []:*?/\), unique
  std::vector<std::vector<SheetCell>> rows;
};

class XlsxWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of an .xlsx workbook holding the sheets in this order.
// Throws XlsxWriteError when the workbook cannot be made.
std::string xlsxBytes(const std::vector<Sheet>& sheets);

// A sheet name Excel takes: at most 31 characters (not cutting a UTF-8
// character), none of []:*?/\, not "History", unique among `taken`.
std::string sheetName(const std::string& wanted, const std::vector<std::string>& taken);

}  // namespace volmar::io
