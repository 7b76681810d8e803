#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace volmar::io {

// A CSV file that cannot be read: what() is the whole message.
class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The separators a CSV file may use.
inline constexpr char CsvSeparators[] = {',', ';', '\t'};

// The separator of a file that starts with `head` (its first lines): the
// one of ",", ";" and tab that splits the header and the data lines there
// into the same number of fields (more than one; quotes respected, and a
// quoted field may span lines). When several do, the one giving the most
// fields; when none does (a file of one column, or ragged lines), the one
// occurring most often outside quotes in the header line. Ties go to the
// first in that order.
char detectSeparator(std::string_view head);

// How the bytes of a CSV file are text. Detect takes a byte order mark
// (UTF-8 or UTF-16) when there is one, else UTF-8 as long as the bytes are
// valid UTF-8 (readCsv throws CsvNotUtf8 at the first line that is not).
enum class TextEncoding { Detect, Utf8, Windows1252, Latin1, Utf16LE, Utf16BE };

// The name the program gives an encoding in messages: "UTF-8",
// "Windows-1252", "Latin-1", "UTF-16LE", "UTF-16BE".
const char* encodingName(TextEncoding e);

// A file read as UTF-8 (detected or asked for) holds bytes that are not
// UTF-8; line() is where the first stands.
class CsvNotUtf8 : public CsvError {
 public:
  CsvNotUtf8(const std::string& what, int line) : CsvError(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct CsvReadOptions {
  char separator = 0;  // 0: detected
  TextEncoding encoding = TextEncoding::Detect;
};

// What reading found out about the file.
struct CsvFileInfo {
  char separator = ',';
  TextEncoding encoding = TextEncoding::Utf8;  // never Detect
};

// One record of the file: its fields (quotes removed, doubled quotes made
// single) and the line of the file on which it starts (1-based, the header
// being line 1).
struct CsvRecord {
  int line = 0;
  char separator = ',';
  std::vector<std::string> fields;
};

// Reads a CSV file record by record (RFC 4180: fields in double quotes may
// hold separators, quotes written twice and line ends). The text is turned
// into UTF-8 from the file's encoding; a byte order mark at the start is
// dropped; lines end in LF or CR LF; empty lines are skipped. `onRecord`
// gets every record in file order, the header first, and returns false to
// stop reading. Throws CsvError when the file cannot be read (it names the
// file and the reason), is larger than `limit` bytes or is not valid CSV or
// not valid text of its encoding (it names the line).
CsvFileInfo readCsv(const std::string& path, const CsvReadOptions& options,
                    const std::function<bool(const CsvRecord&)>& onRecord, std::size_t limit);

// The same with the encoding detected; returns the separator used.
char readCsv(const std::string& path, char separator, const std::function<bool(const CsvRecord&)>& onRecord,
             std::size_t limit);

// The same over the bytes of a file held in memory (no size limit).
char readCsvText(std::string_view text, char separator, const std::function<bool(const CsvRecord&)>& onRecord);

// A field as a CSV file writes it: in double quotes (quotes doubled) when
// it holds the separator, a quote, a line end or leading or trailing blanks.
std::string csvField(std::string_view text, char separator);

}  // namespace volmar::io
