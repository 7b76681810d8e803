/*
 * Builds the segments of the labelled cases as CSV text or as SPSS .sav bytes, and saves them
 * through the shared save procedure. Both builders walk the same rows: for imported data one row
 * per row of the source file, mapped to its case through caseOfRow, otherwise cases 1..NumCases. A
 * row's case outside 1..NumCases gets no segment. saveSegmentsClick first refuses labels made for
 * earlier data or not made at all, then picks the format from the chosen name.
 */
#include "commands/SegmentsFiles.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "commands/PrototypeNames.h"
#include "commands/SaveFiles.h"
#include "core/Limits.h"
#include "io/CsvReader.h"
#include "io/SavWriter.h"

namespace volmar {

namespace {

// The segment of case c in replication r. One prototype makes no labels:
// every case is in segment 1.
int segmentOf(const Workspace& ws, int c, int r) { return ws.LabelsPrototypes == 1 ? 1 : ws.ClassLabels(c, r); }

}  // namespace

// Example: "2nd score!" keeps "2nd", turns the blank into "_", keeps "score", turns "!" into "_",
// drops that trailing "_", and then gets "ID_" because it starts with a digit: "ID_2nd_score".
std::string spssVariableName(const std::string& name) {
  std::string out;
  for (const char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    const bool ascii = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
    if (ascii || u >= 0x80)
      out += ch;  // UTF-8 letters stay
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '_') out = "ID_" + out;
  // At most 64 bytes, not in the middle of a UTF-8 character.
  if (out.size() > 64) {
    // out[64] exists here; stepping back over continuation bytes (10xxxxxx) leaves cut on a lead
    // byte, so resize drops a split character whole.
    std::size_t cut = 64;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  // The names SPSS keeps for itself, and the segment variables' own.
  static const char* const reserved[] = {"ALL", "AND", "BY",  "EQ", "GE", "GT",  "LE",
                                         "LT",  "NE",  "NOT", "OR", "TO", "WITH"};
  // Compared in upper case byte by byte, so "and" or "With" also gets "ID_".
  std::string upper = out;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const char* r : reserved)
    if (upper == r) out = "ID_" + out;
  // Any name starting with "segment" in any case, such as "Segment2", becomes "ID_Segment2".
  if (upper.rfind("SEGMENT", 0) == 0) out = "ID_" + out;
  return out;
}

std::string segmentsCsvText(const Context& ctx) {
  const Workspace& ws = ctx.ws;
  const DataNames& names = ctx.names;
  const int reps = std::clamp(ws.LabelsReplications, 0, MaxReplications);
  const int cases = std::clamp(ws.NumCases, 0, MaxCases);
  std::string text = io::csvField(names.idHeading(), ',');
  // One replication gives ",segment"; three give ",segment_r1,segment_r2,segment_r3".
  for (int r = 1; r <= reps; ++r) text += reps == 1 ? ",segment" : ",segment_r" + std::to_string(r);
  text += "\r\n";
  auto caseRow = [&](int c, const std::string& id) {
    text += io::csvField(id, ',');
    for (int r = 1; r <= reps; ++r) {
      text += ',';
      // Out of range, only the commas are written, leaving the fields blank.
      if (c >= 1 && c <= cases) text += std::to_string(segmentOf(ws, c, r));
    }
    text += "\r\n";
  };
  if (names.imported) {
    // ids and caseOfRow are read at the same index, so caseOfRow needs at least as many entries as
    // ids.
    for (std::size_t row = 0; row < names.ids.size(); ++row) caseRow(names.caseOfRow[row], names.ids[row]);
  } else {
    for (int c = 1; c <= cases; ++c) caseRow(c, std::to_string(c));
  }
  return text;
}

std::string segmentsSavBytes(const Context& ctx) {
  const Workspace& ws = ctx.ws;
  const DataNames& names = ctx.names;
  io::SegmentsTable t;
  // A name SPSS takes; the heading as it was is the variable's label.
  t.idName = spssVariableName(names.idHeading());
  // The label is set only when the heading had to change.
  if (t.idName != names.idHeading()) t.idLabel = names.idHeading();
  // Case numbers, or the file's own numeric IDs.
  t.numericId = !names.imported || names.idNumeric;
  t.prototypes = std::clamp(ws.LabelsPrototypes, 0, MaxPrototypes);
  t.replications = std::clamp(ws.LabelsReplications, 0, MaxReplications);
  const int cases = std::clamp(ws.NumCases, 0, MaxCases);
  auto add = [&](int c, const std::string& id) {
    t.ids.push_back(id);
    // Rows out of range keep their 0s.
    std::vector<int> labels(static_cast<std::size_t>(t.replications), 0);
    if (c >= 1 && c <= cases)
      for (int r = 1; r <= t.replications; ++r) labels[static_cast<std::size_t>(r - 1)] = segmentOf(ws, c, r);
    t.labels.push_back(std::move(labels));
  };
  if (names.imported) {
    for (std::size_t row = 0; row < names.ids.size(); ++row) add(names.caseOfRow[row], names.ids[row]);
  } else {
    for (int c = 1; c <= cases; ++c) add(c, std::to_string(c));
  }
  try {
    return io::segmentsSavBytes(t);
  } catch (const io::SavWriteError& e) {
    throw CommandError(e.what());
  }
}

void saveSegmentsClick(Context& ctx) {
  Shell& sh = ctx.shell;
  refuseLabelsOfEarlierData(ctx, "segments");
  // labelledHere must also hold: counters alone do not show that labels belong to the names held.
  if (ctx.ws.LabelsPrototypes < 1 || ctx.ws.LabelsReplications < 1 || !ctx.names.labelledHere)
    throw CommandError(std::string("There are no segments to save yet.") + LineBreak +
                       "Train (or recall) on the data first.");
  const auto choice = chooseSaveFile(sh, ctx.segmentsDialog, "csv", "*.csv", 1);
  if (!choice) return;
  sh.setStatus("Save segments...");
  // The suffix test is case-sensitive: "x.SAV" is written as CSV.
  const bool sav = choice->path.size() >= 4 && choice->path.compare(choice->path.size() - 4, 4, ".sav") == 0;
  // The contents are built only after a name was chosen; a declined question returns without a
  // message.
  if (!writeChosenFile(sh, ctx.segmentsDialog, *choice, sav ? segmentsSavBytes(ctx) : segmentsCsvText(ctx))) return;
  const std::string heading = ctx.names.idHeading();
  const std::string spssName = spssVariableName(heading);
  if (sav && spssName != heading)
    sh.message(std::string("Segments with IDs written.") + LineBreak + "The ID column \"" + heading + "\" is named " +
               spssName + " in the SPSS file, with \"" + heading + "\" as its label.");
  else
    sh.message("Segments with IDs written.");
  sh.setStatus("Done.");
}

}  // namespace volmar
