/*
 * Builds the segment profile chart from the workspace and turns it into the window's heading,
 * tab-separated listing lines and the CSV segment description, and saves chart image files.
 * requireProfileLabels gates every command here, profileChart gathers the numbers, names, both
 * variable orders and thresholds, and the text builders then read only that chart.
 * saveProfileChart lets the person pick a file, takes the format from the chosen extension, asks
 * `render` for the bytes and writes them through writeChosenFile.
 */
#include "commands/Profiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "commands/BlockTables.h"
#include "commands/PrototypeNames.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "core/NumberFormat.h"
#include "io/CsvReader.h"

namespace volmar {

void requireProfileLabels(const Context& ctx) {
  // Labels of earlier data are refused first, so that case gets its own message before the general
  // "no segments" one.
  refuseLabelsOfEarlierData(ctx, "segments");
  if (ctx.ws.LabelsPrototypes < 1 || ctx.ws.LabelsReplications < 1 || !ctx.names.labelledHere)
    throw CommandError(std::string("There are no segments to describe yet.") + LineBreak +
                       "Train (or recall) on the data first.");
  requireCurrentLabels(ctx.ws);
}

ProfileChart profileChart(const Context& ctx) {
  requireProfileLabels(ctx);
  ProfileChart chart;
  // Profiles come from the labels of replication NumReplications, the last column trained.
  chart.numbers = ComputeSegmentProfiles(ctx.ws, ctx.ws.NumReplications);
  const int V = chart.numbers.numVars;
  // Variables are 1-based: names[v - 1] holds variable v, and fileOrder is 1..V.
  for (int v = 1; v <= V; ++v) {
    chart.names.push_back(ctx.names.variable(v));
    chart.fileOrder.push_back(v);
  }
  // The similarity order is computed now, but bySimilarity stays false, so order() starts out in
  // file order.
  chart.similarityOrder = CompleteLinkageOrder(VariableDistances(ctx.ws), V);
  chart.thresholds = ctx.profileThresholds;
  chart.prototypes = ctx.ws.NumPrototypes;
  chart.replication = ctx.ws.NumReplications;
  chart.weightName = dataWeightName(ctx);
  return chart;
}

std::string weightedByText(const std::string& weightName) {
  return weightName.empty() ? std::string() : ", weighted by '" + weightName + "'";
}

std::string dataWeightName(const Context& ctx) {
  if (!ctx.ws.Weighted) return "";
  // Data marked weighted whose weight variable has no recorded name still get a label: "weight".
  return ctx.names.weightName.empty() ? std::string("weight") : ctx.names.weightName;
}

std::string weightText(double w) {
  // 412.0 is whole and gives "412"; 398.25 gives "398.25". Non-finite values and whole values of
  // 1e15 or more take the two-decimal picture.
  if (std::isfinite(w) && w == std::round(w) && std::fabs(w) < 1e15) return formatPicture(w, "0");
  return formatPicture(w, "0.00");
}

std::string segmentTitle(const SegmentProfiles& p, int s) {
  // s is 1-based, so segment s is at index s - 1 in size, weightedSize and share.
  const int n = p.size[static_cast<std::size_t>(s - 1)];
  const std::string weighted =
      p.weighted ? ", weighted " + weightText(p.weightedSize[static_cast<std::size_t>(s - 1)]) : std::string();
  return "Segment " + std::to_string(s) + ": " + std::to_string(n) + (n == 1 ? " case" : " cases") + weighted + " (" +
         formatPicture(p.share[static_cast<std::size_t>(s - 1)], "##0.0") + " %)";
}

std::string profileNumber(double v) { return formatPicture(v, "0.0000;-0.0000"); }

std::string profileHeading(const ProfileChart& chart) {
  return "Segment profiles of " + std::to_string(chart.prototypes) +
         (chart.prototypes == 1 ? " prototype" : " prototypes") + ", replication " + std::to_string(chart.replication) +
         (chart.thresholds.bySegmentMeans ? ", by the segments' means" : ", by the prototypes") +
         weightedByText(chart.weightName);
}

std::string markerRuleText(const MarkerThresholds& t) {
  return "Marker variable: " + formatGeneral(t.absolute) +
         " SD or more from the sample mean, or for a variable of two values a difference of " +
         formatGeneral(t.relative) + " % of its rarer answer's share";
}

std::vector<std::string> profileLines(const ProfileChart& chart) {
  std::vector<std::string> lines{profileHeading(chart), markerRuleText(chart.thresholds)};
  const SegmentProfiles& p = chart.numbers;
  for (int s = 1; s <= p.numSegments; ++s) {
    lines.push_back(segmentTitle(p, s));
    // A segment without cases has no mean, so its value is blank only when markers go by means; by
    // prototypes, its prototype value is still printed.
    const bool empty = chart.thresholds.bySegmentMeans && p.size[static_cast<std::size_t>(s - 1)] == 0;
    for (int v : chart.order())
      lines.push_back(std::to_string(s) + "\t" + chart.name(v) + "\t" +
                      (empty ? std::string() : profileNumber(chart.centre(s, v))) + "\t" +
                      profileNumber(p.variables[static_cast<std::size_t>(v - 1)].mean) + "\t" +
                      (chart.marker(s, v) ? "yes" : "no"));
  }
  return lines;
}

std::string descriptionCsvText(const ProfileChart& chart) {
  const SegmentProfiles& p = chart.numbers;
  const char* crlf = "\r\n";
  std::string text = "variable,sample mean,sample sd";
  for (int s = 1; s <= p.numSegments; ++s) {
    const std::string seg = "segment " + std::to_string(s);
    text += "," + seg + " prototype," + seg + " mean," + seg + " sd," + seg + " marker";
  }
  text += crlf;
  // After the first two fields each row gives every segment four fields (prototype, mean, SD,
  // marker). The count goes under the prototype column: with segment sizes 120 and 180 the row is
  // "cases,300,,120,,,,180,,,".
  text += "cases," + std::to_string(p.numCases) + ",";
  for (int s = 1; s <= p.numSegments; ++s)
    text += "," + std::to_string(p.size[static_cast<std::size_t>(s - 1)]) + ",,,";
  text += crlf;
  text += std::string("share %,") + (p.numCases > 0 ? "100.0" : "0.0") + ",";
  for (int s = 1; s <= p.numSegments; ++s)
    text += "," + formatPicture(p.share[static_cast<std::size_t>(s - 1)], "##0.0") + ",,,";
  text += crlf;
  // What is profiled, each in a row of the same number of fields.
  const std::string rest(static_cast<std::size_t>(4 * p.numSegments + 1), ',');
  text += "prototypes," + std::to_string(chart.prototypes) + rest + crlf;
  text += "replication," + std::to_string(chart.replication) + rest + crlf;
  text += std::string("markers by,") + (chart.thresholds.bySegmentMeans ? "mean" : "prototype") + rest + crlf;
  if (p.weighted) {
    text += "weighted by," + io::csvField(chart.weightName, ',') + rest + crlf;
    text += "weighted cases," + weightText(p.totalWeight) + ",";
    for (int s = 1; s <= p.numSegments; ++s)
      text += "," + weightText(p.weightedSize[static_cast<std::size_t>(s - 1)]) + ",,,";
    text += crlf;
  }
  for (int v = 1; v <= p.numVars; ++v) {
    const VariableSpread& var = p.variables[static_cast<std::size_t>(v - 1)];
    text += io::csvField(chart.name(v), ',') + "," + profileNumber(var.mean) + "," + profileNumber(var.sd);
    for (int s = 1; s <= p.numSegments; ++s) {
      // Here the mean and SD are blank for any segment without cases, whatever the marker setting;
      // the prototype value is always written.
      const bool empty = p.size[static_cast<std::size_t>(s - 1)] == 0;
      text += "," + profileNumber(p.prototypeValue(s, v));
      text += "," + (empty ? std::string() : profileNumber(p.segmentMean(s, v)));
      text += "," + (empty ? std::string() : profileNumber(p.segmentSd(s, v)));
      text += chart.marker(s, v) ? ",yes" : ",no";
    }
    text += crlf;
  }
  return text;
}

void enableSegmentItems(Shell& sh, bool on) {
  sh.enableMenu(MenuItem::Segmentprofiles1, on);
  sh.enableMenu(MenuItem::Segmentdescription1, on);
  sh.enableMenu(MenuItem::Describesegments1, on);
}

void showProfilesClick(Context& ctx) { ctx.shell.showSegmentProfiles(profileChart(ctx), ctx.profileThresholds); }

void saveDescriptionClick(Context& ctx) {
  Shell& sh = ctx.shell;
  const ProfileChart chart = profileChart(ctx);
  // The description dialog opens on its first filter, the CSV one.
  const auto choice = chooseSaveFile(sh, ctx.descriptionDialog, "csv", "*.csv", 1);
  if (!choice) return;
  sh.setStatus("Save segment description...");
  // On a failed write, writeChosenFile returns false and neither the success message nor "Done."
  // is shown.
  if (!writeChosenFile(sh, ctx.descriptionDialog, *choice, descriptionCsvText(chart))) return;
  sh.message("Segment description written.");
  sh.setStatus("Done.");
}

std::optional<ChartFileKind> chartFileKind(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // A '/' after the last dot means the dot is in a directory name: "out.d/chart" has no extension
  // and is refused.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  // The extension is lowercased first, so "Chart.PNG" counts as PNG.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return ChartFileKind::Png;
  if (ext == "svg") return ChartFileKind::Svg;
  if (ext == "pdf") return ChartFileKind::Pdf;
  return std::nullopt;
}

std::vector<std::string> profileChartFilters() {
  return {"PNG image (*.png)|*.png", "SVG drawing (*.svg)|*.svg", "PDF document (*.pdf)|*.pdf"};
}

bool saveProfileChart(Shell& shell, FileDialog& dialog, const std::function<std::string(ChartFileKind)>& render) {
  dialog.filters = profileChartFilters();
  try {
    // The dialog's own filterIndex is passed back, so the filter chosen last time is offered
    // again.
    const auto choice = chooseSaveFile(shell, dialog, "png", "*.png", dialog.filterIndex);
    if (!choice) return false;
    const auto kind = chartFileKind(choice->path);
    // An unknown extension is refused before render runs, so no bytes are produced for it.
    if (!kind) {
      shell.message("The chart is saved as a PNG, SVG or PDF file:" + std::string(LineBreak) +
                    "end the file name in .png, .svg or .pdf.");
      return false;
    }
    if (!writeChosenFile(shell, dialog, *choice, render(*kind))) return false;
  } catch (const FileWriteError& e) {
    shell.message(std::string("Could not write to file.") + LineBreak + e.what());
    return false;
  } catch (const std::exception& e) {
    shell.message(std::string("Could not write to file.") + LineBreak + e.what());
    return false;
  }
  shell.message("Chart file written.");
  return true;
}

}  // namespace volmar
