#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace volmar {

// The blank and repeated IDs among a file's rows (0-based row indexes).
struct IdRepeats {
  int blanks = 0;               // rows without an ID
  std::size_t firstBlank = 0;   // the first of them (blanks > 0)
  int repeats = 0;              // rows whose ID an earlier row has
  std::size_t firstRepeat = 0;  // the first of them (repeats > 0)
  std::size_t repeated = 0;     // the earlier row it repeats
};

// Finds them by sorting row numbers, not by a table of every ID: the
// memory it takes is a few bytes a row, however long the IDs.
IdRepeats findIdRepeats(const std::vector<std::string>& ids);

}  // namespace volmar
