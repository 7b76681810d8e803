#include "commands/SegmentsFiles.h"

#include <algorithm>
#include <vector>

#include "commands/SaveFiles.h"
#include "core/Limits.h"
#include "io/CsvReader.h"
#include "io/SavWriter.h"

namespace volmar {

std::string segmentsCsvText(const Context& ctx) {
  const Workspace& ws = ctx.ws;
  const DataNames& names = ctx.names;
  const int reps = std::clamp(ws.LabelsReplications, 0, MaxReplications);
  const int cases = std::clamp(ws.NumCases, 0, MaxCases);
  std::string text = io::csvField(names.idHeading(), ',');
  for (int r = 1; r <= reps; ++r) text += reps == 1 ? ",segment" : ",segment_r" + std::to_string(r);
  text += "\r\n";
  auto caseRow = [&](int c, const std::string& id) {
    text += io::csvField(id, ',');
    for (int r = 1; r <= reps; ++r) {
      text += ',';
      if (c >= 1 && c <= cases) text += std::to_string(ws.ClassLabels(c, r));
    }
    text += "\r\n";
  };
  if (names.imported) {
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
  t.idName = names.idHeading();
  // Case numbers, or the file's own numeric IDs.
  t.numericId = !names.imported || names.idNumeric;
  t.prototypes = std::clamp(ws.LabelsPrototypes, 0, MaxPrototypes);
  t.replications = std::clamp(ws.LabelsReplications, 0, MaxReplications);
  const int cases = std::clamp(ws.NumCases, 0, MaxCases);
  auto add = [&](int c, const std::string& id) {
    t.ids.push_back(id);
    std::vector<int> labels(static_cast<std::size_t>(t.replications), 0);
    if (c >= 1 && c <= cases)
      for (int r = 1; r <= t.replications; ++r) labels[static_cast<std::size_t>(r - 1)] = ws.ClassLabels(c, r);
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
  if (ctx.ws.LabelsPrototypes < 1 || ctx.ws.LabelsReplications < 1 || !ctx.names.labelledHere)
    throw CommandError(std::string("There are no segments to save yet.") + LineBreak +
                       "Train (or recall) on the data first.");
  const auto choice = chooseSaveFile(sh, ctx.segmentsDialog, "csv", "*.csv", 1);
  if (!choice) return;
  sh.setStatus("Save segments...");
  const bool sav = choice->path.size() >= 4 && choice->path.compare(choice->path.size() - 4, 4, ".sav") == 0;
  if (!writeChosenFile(sh, ctx.segmentsDialog, *choice, sav ? segmentsSavBytes(ctx) : segmentsCsvText(ctx))) return;
  sh.message("Segments with IDs written.");
  sh.setStatus("Done.");
}

}  // namespace volmar
