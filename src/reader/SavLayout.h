#pragma once

#include <cstdint>
#include <string>

// What an SPSS system file (.sav, .zsav) holds before ReadStat reads it:
// its header's case count and, for files whose data are stored as they are
// or bytecode-compressed, the cases actually present, found by walking the
// dictionary to the data and counting 8-byte slots. ReadStat itself stops
// after the header's count, reads nothing of an uncompressed file whose
// count is -1, and passes over a file cut inside its data without a word;
// this walk tells those files apart.
struct SavLayout {
  bool known = false;     // the dictionary made sense and the data part was counted
  bool zlib = false;      // .zsav: the data are zlib blocks and were not counted
  bool swapped = false;   // the file's byte order is not the machine's
  long headerCases = -1;  // the header's count; -1 when it gives none
  long cases = 0;         // complete cases present (known only)
  bool cut = false;       // the data end inside case cases + 1
  bool over = false;      // counting stopped beyond the most cases asked for
};

// Walks the file at `path`; counts at most `maxCases` + 1 cases.
SavLayout savLayout(const std::string& path, long maxCases);

// The offset of the header's case count in an SPSS system file.
inline constexpr std::int64_t SavCaseCountOffset = 80;
