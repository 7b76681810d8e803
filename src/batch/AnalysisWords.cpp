#include "batch/BatchWords.h"

#include <algorithm>
#include <array>
#include <vector>

#include "batch/Renderers.h"
#include "commands/BlockTables.h"
#include "commands/BubbleMap.h"
#include "commands/OpenAndParameterize.h"
#include "commands/Compare.h"
#include "commands/Describe.h"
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

// Caption of the input box in which the pair of blocks is typed.
constexpr const char* PairCaption = "Prepare crosstabulation";

// Caption of the input box in which trimming asks its cutoff.
constexpr const char* CutoffCaption = "Input a minimum cutoff value...";

}  // namespace

// "refine [iterations=N] [replications=last|all]": replications= answers
// the question whether to refine every replication of the last run (asked
// only after a run with several).
bool refine(Session& s, const ScriptLine& l) {
  s.shell().presetInput("Refine prototypes",
                        l.has("iterations") ? std::optional(l.answer("iterations")) : std::nullopt);
  auto& a = s.shell().answers();
  const std::string replications = l.answer("replications", "last");
  a.questions = replications == "all" ? Answer::Yes : Answer::No;
  a.questionsReason = l.has("replications") ? "replications=" + replications : "replications=last, the default";
  return s.run(refineClick);
}

// "crosstab PAIR abs|dev": the display's menu item, with PAIR typed into
// the input box; "crosstab abs" alone cancels the box (its default pair).
bool crosstab(Session& s, const ScriptLine& l) {
  const bool withPair = l.arguments.size() == 2;
  const std::string mode =
      withPair ? l.arguments[1] : std::string(l.spec->phrase.substr(l.spec->phrase.rfind(' ') + 1));
  BatchShell& sh = s.shell();
  if (mode == "abs" && !sh.menuEnabled(MenuItem::absfrequencies1))
    return s.fail(l,
                  "Analysis > Crosstabulate blocks pairwise > abs. frequencies is disabled in the menu "
                  "until a training run on k-blocks data has ended");
  sh.presetInput(PairCaption, withPair ? std::optional(l.arguments[0]) : std::nullopt);
  return s.run(mode == "abs" ? absfrequencies1Click : standardizeddeviations1Click);
}

std::optional<std::string> checkCrosstab(const ScriptLine& l) {
  if (l.arguments[1] != "abs" && l.arguments[1] != "dev")
    return "crosstab " + l.arguments[1] + ": expected 'abs' (abs. frequencies) or 'dev' (standardized deviations)";
  return std::nullopt;
}

bool bubbles(Session& s, const ScriptLine& l) {
  BatchShell& sh = s.shell();
  sh.presetInput("Determine block or sample", l.arguments[0]);
  sh.presetInput("Rescale bubble size?", l.has("factor") ? std::optional(l.answer("factor")) : std::nullopt);
  if (!s.run(adjgraphforselectedblockssamples1Click)) return false;
  const auto chart = sh.takeBubbleChart();
  if (!chart) return s.fail(l, "no chart was drawn (see the message above)");
  sh.print("title\t" + chart->title);
  sh.print("foot\t" + chart->foot);
  for (const Bubble& b : chart->bubbles)
    sh.print("bubble\t" + number(b.x) + "\t" + number(b.y) + "\t" + number(b.radius) + "\t" + b.label);
  if (!l.has("bmp")) return true;
  if (!renderers().bubbleBitmap)
    return s.fail(l, "bmp= needs the desktop program's libraries, which this build of volmar-batch lacks");
  auto& a = sh.answers();
  a.saveFiles.push_back(l.answer("bmp"));
  if (l.answer("replace") == "yes") {
    a.questions = Answer::Yes;
    a.questionsReason = "replace=yes";
  }
  if (renderers().bubbleBitmap(sh, *chart)) return true;
  if (sh.questionDeclined())
    return s.fail(l, l.answer("bmp") + " exists and was not replaced; add replace=yes to overwrite it");
  return s.fail(l, "the chart bitmap was not written");
}

std::optional<std::string> checkBubbles(const ScriptLine& l) {
  if (l.has("replace") && !l.has("bmp")) return "replace= needs bmp=FILE";
  return std::nullopt;
}

// Analysis > Compare over replications: FILE answers the save dialog for
// the error-hits file; without it the dialog is cancelled and only the
// analysis runs. An existing file is replaced only with replace=yes.
bool compare(Session& s, const ScriptLine& l) {
  auto& a = s.shell().answers();
  if (!l.arguments.empty()) a.saveFiles.push_back(l.arguments[0]);
  if (l.answer("replace") == "yes") {
    a.questions = Answer::Yes;
    a.questionsReason = "replace=yes";
  }
  if (!s.run(compareoverreplications1Click)) return false;
  if (s.shell().questionDeclined())
    return s.fail(l, l.arguments[0] + " exists and was not replaced; add replace=yes to overwrite it");
  return true;
}

std::optional<std::string> checkCompare(const ScriptLine& l) {
  if (l.has("replace") && l.arguments.empty()) return "replace= needs a FILE to replace";
  return std::nullopt;
}

// Analysis > Trim adjacency graph: CUTOFF is typed into the input box;
// without it the box is cancelled (its default "0", which changes nothing).
bool trim(Session& s, const ScriptLine& l) {
  s.shell().presetInput(CutoffCaption, l.arguments.empty() ? std::nullopt : std::optional(l.arguments[0]));
  return s.run(trimadjacencygraph1Click);
}

}  // namespace volmar::batch

namespace volmar::batch {

// Analysis > Describe segments...: vars= names the variables (left out:
// every descriptor); the summary lines are printed, chart= writes the
// charts as the window's "Save chart..." does (.png, .svg or .pdf), and
// tables= writes the tables as its "Save tables..." does (.csv or .xlsx).
bool describe(Session& s, const ScriptLine& l) {
  std::vector<std::string> names;
  if (l.has("vars")) {
    const std::string vars = l.answer("vars");
    std::size_t pos = 0;
    for (;;) {
      const std::size_t comma = vars.find(',', pos);
      names.push_back(vars.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }
  SegmentDescription description;
  if (!s.run([&](Context& ctx) { description = describeAndList(ctx, names); })) return false;
  if (l.has("chart")) {
    if (!renderers().descriptionChartFile)
      return s.fail(l, "chart= needs the desktop program's libraries, which this build of volmar-batch lacks");
    auto& a = s.shell().answers();
    a.saveFiles.push_back(l.answer("chart"));
    if (l.answer("replace") == "yes") {
      a.questions = Answer::Yes;
      a.questionsReason = "replace=yes";
    }
    if (!renderers().descriptionChartFile(s.shell(), description)) {
      if (s.shell().questionDeclined())
        return s.fail(l, l.answer("chart") + " exists and was not replaced; add replace=yes to overwrite it");
      return s.fail(l, "the chart was not written (see the message above)");
    }
  }
  if (!l.has("tables")) return true;
  auto& a = s.shell().answers();
  a.saveFiles.push_back(l.answer("tables"));
  if (l.answer("replace") == "yes") {
    a.questions = Answer::Yes;
    a.questionsReason = "replace=yes";
  }
  if (!s.run([&](Context& ctx) { saveDescriptionTables(ctx.shell, ctx.saveDialog, description); })) return false;
  if (s.shell().questionDeclined())
    return s.fail(l, l.answer("tables") + " exists and was not replaced; add replace=yes to overwrite it");
  return true;
}

std::optional<std::string> checkDescribe(const ScriptLine& l) {
  if (l.has("vars")) {
    const std::string vars = l.answer("vars");
    if (vars.empty() || vars.front() == ',' || vars.back() == ',' || vars.find(",,") != std::string::npos)
      return "vars= names variables separated by commas: vars=NAME,NAME,...";
  }
  if (l.has("tables")) {
    const std::string f = l.answer("tables");
    auto ends = [&](const std::string& e) {
      return f.size() > e.size() && f.compare(f.size() - e.size(), e.size(), e) == 0;
    };
    if (!ends(".csv") && !ends(".xlsx")) return "tables= names a FILE.csv or a FILE.xlsx";
  }
  if (l.has("chart") && !chartFileKind(l.answer("chart"))) return "chart= names a FILE.png, a FILE.svg or a FILE.pdf";
  if (l.has("replace") && !l.has("tables") && !l.has("chart")) return "replace= needs tables=FILE or chart=FILE";
  return std::nullopt;
}

}  // namespace volmar::batch
