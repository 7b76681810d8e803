#include "batch/BatchWords.h"

#include <algorithm>
#include <array>
#include <vector>

#include "batch/Renderers.h"
#include "commands/BlockTables.h"
#include "commands/BubbleMap.h"
#include "commands/OpenAndParameterize.h"
#include "commands/Compare.h"
#include "commands/DataMatrixDialog.h"
#include "commands/Import.h"
#include "commands/ParamDialog.h"
#include "commands/Profiles.h"
#include "commands/PrototypesTable.h"
#include "commands/ReadPrototypes.h"
#include "commands/Refine.h"
#include "commands/SubtClus.h"
#include "commands/Train.h"
#include "commands/TrimGraph.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

namespace volmar::batch {

namespace {

// The chart a profiles line asks for: absolute= and relative= set the
// marker thresholds and centre= what the markers compare (the prototypes or
// the segments' means); they stay chosen for later lines (the description
// file follows them, as it follows the window's); order= is the line's own.
std::optional<ProfileChart> profileChartFor(Session& s, const ScriptLine& l) {
  std::optional<ProfileChart> chart;
  const bool ran = s.run([&](Context& ctx) {
    MarkerThresholds t = ctx.profileThresholds;
    if (l.has("absolute")) t.absolute = static_cast<double>(*parseRealEntry(l.answer("absolute")));
    if (l.has("relative")) t.relative = static_cast<double>(*parseRealEntry(l.answer("relative")));
    if (l.has("centre")) t.bySegmentMeans = l.answer("centre") == "mean";
    chart = profileChart(ctx);
    ctx.profileThresholds = t;
    chart->thresholds = t;
    chart->bySimilarity = l.answer("order", "file") == "similarity";
  });
  if (!ran) chart.reset();
  return chart;
}

}  // namespace

std::optional<std::string> checkProfileSettings(const ScriptLine& l) {
  for (const char* key : {"absolute", "relative"})
    if (l.has(key)) {
      const auto v = parseRealEntry(l.answer(key));
      if (!v || *v < 0) return std::string(key) + "= must be a number of 0 or more";
    }
  return std::nullopt;
}

std::optional<std::string> checkProfiles(const ScriptLine& l) {
  if (!chartFileKind(l.arguments[0]))
    return "profiles " + l.arguments[0] + ": the chart is saved as FILE.png, FILE.svg or FILE.pdf";
  return checkProfileSettings(l);
}

// "show profiles": one line per segment and variable.
bool showProfiles(Session& s, const ScriptLine& l) {
  const auto chart = profileChartFor(s, l);
  if (!chart) return false;
  for (const std::string& line : profileLines(*chart)) s.shell().print(line);
  return true;
}

// "profiles FILE": the window's "Save chart..." with the file from the line.
bool profiles(Session& s, const ScriptLine& l) {
  const auto chart = profileChartFor(s, l);
  if (!chart) return false;
  if (!renderers().profileFile)
    return s.fail(l, "profiles needs the desktop program's libraries, which this build of volmar-batch lacks");
  BatchShell& sh = s.shell();
  auto& a = sh.answers();
  a.saveFiles.push_back(l.arguments[0]);
  if (l.answer("replace") == "yes") {
    a.questions = Answer::Yes;
    a.questionsReason = "replace=yes";
  }
  if (renderers().profileFile(sh, *chart)) return true;
  if (sh.questionDeclined())
    return s.fail(l, l.arguments[0] + " exists and was not replaced; add replace=yes to overwrite it");
  return s.fail(l, "the chart was not written (see the message above)");
}

}  // namespace volmar::batch
