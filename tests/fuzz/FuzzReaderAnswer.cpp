// The program's side of the survey reader's answers: any text as the answer
// to "scan" and any bytes as the records of "read" either give variables and
// rows within the bounds or a short message, never a crash; and the records
// give the same rows however the pipe cuts them into pieces.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "commands/ReaderAnswer.h"

using namespace volmar;

namespace {

struct Outcome {
  std::vector<std::string> ids;
  std::vector<double> values;
  std::string error;
  bool operator==(const Outcome& o) const {
    // NaN compares by its bits: the values pass through unchanged.
    return ids == o.ids && error == o.error && values.size() == o.values.size() &&
           (values.empty() || std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0);
  }
};

Outcome readAll(std::string_view bytes, std::size_t columns, const std::vector<std::size_t>& cuts) {
  Outcome out;
  ReadAnswer answer("f.sav", columns, [&](std::string_view id, const double* v) {
    fuzz::require(id.size() <= (1u << 20), "IDs within their bound");
    out.ids.emplace_back(id);
    out.values.insert(out.values.end(), v, v + columns);
  });
  try {
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
      if (cut <= at || cut > bytes.size()) continue;
      answer.feed(bytes.substr(at, cut - at));
      at = cut;
    }
    answer.feed(bytes.substr(at));
    answer.finish();
  } catch (const CommandError& e) {
    out.error = e.what();
    fuzz::require(out.error.size() < 600, "refusals are short");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool scan = in.pick(0, 1) == 0;
  const auto columns = static_cast<std::size_t>(in.pick(0, 4));
  std::vector<std::size_t> cuts;
  for (int k = in.pick(0, 4); k > 0; --k) cuts.push_back(static_cast<std::size_t>(in.pick(0, 255)));
  const std::string_view bytes = in.rest();
  if (scan) {
    try {
      const SurveyFile file = parseScanAnswer(bytes, "f.sav");
      fuzz::require(file.rows >= 0 && file.rows <= MaxFileRows, "rows within the bound");
      fuzz::require(file.headerRows <= file.rows, "a header that counts more rows is refused");
      fuzz::require(file.variables.size() <= bytes.size(), "no variable without its line");
    } catch (const CommandError& e) {
      fuzz::require(std::string(e.what()).size() < 600, "refusals are short");
    }
    return 0;
  }
  const Outcome whole = readAll(bytes, columns, {});
  const Outcome pieces = readAll(bytes, columns, cuts);
  fuzz::require(whole == pieces, "the same rows however the answer comes in pieces");
  fuzz::require(whole.ids.size() * (4 + 8 * columns) <= bytes.size(), "no row without its bytes");
  return 0;
}
