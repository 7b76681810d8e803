/*
 * Builds an SPSS .sav file in memory with ReadStat's writer and returns its bytes; the writer's
 * data callback appends every piece of output to one string. A first pass over all IDs decides
 * whether the ID variable is numeric or a string. After that the ID and one int32 variable per
 * replication are declared, all sharing one value-label set, and only then may writing begin. Each
 * row then inserts its values in that same variable order, and any ReadStat error becomes a
 * SavWriteError.
 */
#include "io/SavWriter.h"

#include <readstat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "core/ExactText.h"

namespace volmar::io {

namespace {

// The data writer ReadStat calls with each piece of the file: ctx is the string passed to
// readstat_begin_writing_sav, and reporting all len bytes as written tells ReadStat the write went
// through.
ssize_t append(const void* data, size_t len, void* ctx) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), len);
  return static_cast<ssize_t>(len);
}

// Every non-OK status stops the whole write with ReadStat's own message.
void check(readstat_error_t e) {
  if (e != READSTAT_OK)
    throw SavWriteError(std::string("The SPSS file cannot be written: ") + readstat_error_message(e));
}

// The double a text stands for when the shortest text of that double is the
// text itself (so that nothing changes on the way), else nothing.
std::optional<double> exactNumber(const std::string& text) {
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used and the value must be finite, so "12 ", "1e3x", "inf" and "nan"
  // give nothing.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  if (exactNumberText(v) != text) return std::nullopt;
  return v;
}

}  // namespace

std::string segmentsSavBytes(const SegmentsTable& t) {
  std::unique_ptr<readstat_writer_t, void (*)(readstat_writer_t*)> w(readstat_writer_init(), readstat_writer_free);
  std::string bytes;
  check(readstat_set_data_writer(w.get(), append));
  readstat_writer_set_file_label(w.get(), "Segments");
  // A numeric ID stays numeric only when every one reads back to the same
  // text: "00123" or a 19-digit number would change on the way.
  bool numericId = t.numericId && !t.ids.empty();
  bool integers = true;
  // The longest ID in bytes, at least 1; it is both the string width and the numeric display
  // width.
  std::size_t width = 1;
  for (const std::string& id : t.ids) {
    width = std::max(width, id.size());
    // Empty IDs do not decide the type; in a numeric column they are written system-missing.
    if (id.empty() || !numericId) continue;
    // One ID that does not read back exactly, e.g. "00123", makes the whole column a string; a
    // fraction such as "12.5" keeps it numeric but drops the whole-number format.
    const auto v = exactNumber(id);
    if (!v)
      numericId = false;
    else if (*v != std::trunc(*v))
      integers = false;
  }
  // The string width is the longest ID, capped at 32767 bytes; numeric variables take width 0.
  readstat_variable_t* id =
      readstat_add_variable(w.get(), t.idName.c_str(), numericId ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_STRING,
                            numericId ? 0 : std::min<std::size_t>(width, 32767));
  if (!t.idLabel.empty()) readstat_variable_set_label(id, t.idLabel.c_str());
  // Whole numbers are shown in full (the default F8.2 would show a long
  // panel ID rounded).
  if (numericId && integers) {
    // "12345" as the longest ID gives F5.0; the width is capped at 40.
    const std::string format = "F" + std::to_string(std::min<std::size_t>(width, 40)) + ".0";
    readstat_variable_set_format(id, format.c_str());
  }
  readstat_label_set_t* names = readstat_add_label_set(w.get(), READSTAT_TYPE_INT32, "segments");
  for (int p = 1; p <= t.prototypes; ++p)
    readstat_label_int32_value(names, p, ("Segment " + std::to_string(p)).c_str());
  std::vector<readstat_variable_t*> segs;
  for (int r = 1; r <= t.replications; ++r) {
    // One replication gives a single variable "segment"; three give segment_r1, segment_r2 and
    // segment_r3.
    const std::string name = t.replications == 1 ? "segment" : "segment_r" + std::to_string(r);
    readstat_variable_t* v = readstat_add_variable(w.get(), name.c_str(), READSTAT_TYPE_INT32, 0);
    const std::string label = "Segment of " + std::to_string(t.prototypes) + " prototypes, replication " +
                              std::to_string(r) + " of " + std::to_string(t.replications);
    readstat_variable_set_label(v, label.c_str());
    readstat_variable_set_label_set(v, names);
    readstat_variable_set_measure(v, READSTAT_MEASURE_NOMINAL);
    segs.push_back(v);
  }
  // All variables must be declared before this call, and the row count is given up front.
  check(readstat_begin_writing_sav(w.get(), &bytes, static_cast<long>(t.ids.size())));
  for (std::size_t row = 0; row < t.ids.size(); ++row) {
    check(readstat_begin_row(w.get()));
    const std::string& text = t.ids[row];
    if (numericId) {
      // With a numeric ID only an empty text fails here, and it is written system-missing.
      const auto v = exactNumber(text);
      check(v ? readstat_insert_double_value(w.get(), id, *v) : readstat_insert_missing_value(w.get(), id));
    } else {
      check(readstat_insert_string_value(w.get(), id, text.c_str()));
    }
    for (std::size_t r = 0; r < segs.size(); ++r) {
      // labels[row] needs an entry for every replication; 0 or less marks a row left out of that
      // replication, written system-missing.
      const int label = t.labels[row][r];
      check(label > 0 ? readstat_insert_int32_value(w.get(), segs[r], label)
                      : readstat_insert_missing_value(w.get(), segs[r]));
    }
    check(readstat_end_row(w.get()));
  }
  check(readstat_end_writing(w.get()));
  return bytes;
}

}  // namespace volmar::io
