#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Import.h"

namespace volmar {

// Most rows a survey file may have to be imported (complete cases and rows
// left out for missing values together). Every row keeps its ID and its
// place, so this bound keeps an import's memory bounded whatever the file.
inline constexpr int MaxFileRows = 1000000;
// Most bytes the IDs of a file's rows may take together.
inline constexpr std::size_t MaxIdBytes = std::size_t{64} << 20;

// The refusal of a file with more than MaxFileRows rows, with the way out.
std::string tooManyRowsMessage(const std::string& path);
// The refusal of IDs that take more than MaxIdBytes.
std::string idsTooLongMessage(const std::string& path, const std::string& idName);

// The answer of `volmar-survey-reader scan FILE MAXROWS` (the whole text):
// the variables, their labels and missing counts, and the rows. Throws
// CommandError with the message for the user when the answer says the file
// is cut or has too many rows, and when it is incomplete.
SurveyFile parseScanAnswer(std::string_view answer, const std::string& path);

// The answer of `volmar-survey-reader read ...` as it comes in pieces: one
// record per row (the ID, then `columns` doubles), closed by "end\n", or a
// refusal line in the scan's form. Each row goes to `onRow` as soon as it is
// whole; feed() throws CommandError on a damaged answer or a refusal,
// finish() when the answer is incomplete.
class ReadAnswer {
 public:
  using RowHandler = std::function<void(std::string_view id, const double* values)>;
  ReadAnswer(std::string path, std::size_t columns, RowHandler onRow);
  void feed(std::string_view piece);
  void finish() const;

 private:
  std::string path_;
  std::size_t columns_;
  RowHandler onRow_;
  std::string pending_;
  std::vector<double> row_;  // the values of the row in hand
  bool ended_ = false;
};

}  // namespace volmar
