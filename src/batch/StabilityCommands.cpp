/*
 * Runs the stability words of a batch script. A study first checks that its values and chart files
 * can be written. It then stores the dialog answers, discards any chart left in the shell, runs
 * the menu action, and saves the values through the save dialog and the chart through the Qt
 * renderer. A split study instead runs one task into its part file, and stability merge combines
 * part files. The check functions judge the answers when the script is read.
 */
#include "batch/StabilityCommands.h"

#include "batch/Session.h"
#include "batch/Renderers.h"
#include <algorithm>

#include "commands/AcrossSolutions.h"
#include "commands/SafeFiles.h"
#include "commands/Stability.h"
#include "core/NumberReader.h"

namespace volmar::batch {

namespace {

// Any value other than "yes", or none at all, means no file is replaced.
bool replacing(const ScriptLine& l) { return l.answer("replace") == "yes"; }

// The results a study leaves: the values file and the chart file the
// script names.
bool saveResults(Session& s, const ScriptLine& l) {
  BatchShell& sh = s.shell();
  // The chart this study drew is held here before the values are saved; it is empty when none was
  // drawn.
  const auto chart = sh.takeStabilityChart();
  if (l.has("values")) {
    auto& a = sh.answers();
    a.saveFiles.push_back(l.answer("values"));
    // A yes answer to questions lets the save dialog's overwrite question pass; otherwise a
    // decline is caught through questionDeclined below.
    if (replacing(l)) {
      a.questions = Answer::Yes;
      a.questionsReason = "replace=yes";
    }
    if (!s.run(saveStabilityValuesClick)) return false;
    if (sh.questionDeclined())
      return s.fail(l, l.answer("values") + " exists and was not replaced; add replace=yes to overwrite it");
  }
  if (!l.has("chart")) return true;
  // A chart asked for but not drawn fails the line, even after the values file was written.
  if (!chart) return s.fail(l, "no chart was drawn (see the message above)");
  if (!renderers().stabilityFile)
    return s.fail(l, "chart= needs the desktop program's libraries, which this build of volmar-batch lacks");
  // A returned reason means nothing was written.
  if (const auto why = renderers().stabilityFile(*chart, l.answer("chart"), replacing(l))) return s.fail(l, *why);
  return true;
}

// What would refuse the study's results, found before the study runs: a
// values or chart file that exists without replace=yes, one that cannot be
// written, a chart this build cannot draw. Found after the fits, the
// computed values would be lost.
bool resultsCanBeSaved(Session& s, const ScriptLine& l) {
  for (const char* key : {"values", "chart"}) {
    if (!l.has(key)) continue;
    const std::string file = l.answer(key);
    // replace=yes skips only the existence check; checkFileWritable still runs for each named
    // file.
    if (!replacing(l) && fileExists(file))
      return s.fail(l, file + " exists and was not replaced; add replace=yes to overwrite it");
    try {
      checkFileWritable(file);
    } catch (const FileWriteError& e) {
      return s.fail(l, e.what());
    }
  }
  if (l.has("chart") && !renderers().stabilityFile)
    return s.fail(l, "chart= needs the desktop program's libraries, which this build of volmar-batch lacks");
  return true;
}

void dialogAnswers(Session& s, const ScriptLine& l) {
  // The lambda holds l by reference, so it must not be called once this script line is done.
  s.shell().answers().stability = [&l](StabilityDialog& d) {
    // lower, upper and pairs are passed as raw text, so the dialog's own reading judges their
    // range; any refine value other than "yes" means no.
    if (l.has("lower")) d.lower = l.answer("lower");
    if (l.has("upper")) d.upper = l.answer("upper");
    if (l.has("pairs")) d.pairs = l.answer("pairs");
    if (l.has("refine")) d.refine = l.answer("refine") == "yes";
  };
}

// A missing or unreadable value gives 0, which the range checks below refuse for tasks= and task=.
int whole(const ScriptLine& l, const char* key) { return parseIntegerEntry(l.answer(key)).value_or(0); }

}  // namespace

bool stabilityGlobal(Session& s, const ScriptLine& l) {
  if (l.has("tasks")) {
    // One task of a split study: only its pairs, into its part file.
    StabilitySplit split;
    split.tasks = whole(l, "tasks");
    split.task = whole(l, "task");
    split.partFile = l.answer("part");
    split.replacePart = replacing(l);
    // Only the part file is checked here, since a split task writes no values or chart file.
    if (!split.replacePart && fileExists(split.partFile))
      return s.fail(l, split.partFile + " exists and was not replaced; add replace=yes to overwrite it");
    dialogAnswers(s, l);
    // Builds the global dialog, hands it to the shell as the window would show it, then reads it
    // and runs only this task's share.
    return s.run([&](Context& ctx) {
      StabilityDialog d = stabilityDialogFor(ctx.ws, StabilityKind::Global);
      ctx.shell.showStabilityDialog(d);
      runStability(ctx, readStabilityDialog(d), split);
    });
  }
  if (!resultsCanBeSaved(s, l)) return false;
  dialogAnswers(s, l);
  BatchShell& sh = s.shell();
  // Discards any chart left from an earlier line, so saveResults finds only one this study drew.
  sh.takeStabilityChart();
  if (!s.run(globalStabilityClick)) return false;
  return saveResults(s, l);
}

bool stabilitySegments(Session& s, const ScriptLine& l) {
  if (!resultsCanBeSaved(s, l)) return false;
  dialogAnswers(s, l);
  s.shell().takeStabilityChart();
  if (!s.run(segmentStabilityClick)) return false;
  return saveResults(s, l);
}

bool stabilityMerge(Session& s, const ScriptLine& l) {
  if (!resultsCanBeSaved(s, l)) return false;
  s.shell().takeStabilityChart();
  if (!s.run([&](Context& ctx) { mergeStabilityParts(ctx, l.arguments); })) return false;
  return saveResults(s, l);
}

bool stabilityAcross(Session& s, const ScriptLine& l) {
  if (!resultsCanBeSaved(s, l)) return false;
  s.shell().takeStabilityChart();
  const bool ran = s.run([&](Context& ctx) {
    // Without lower=, the workspace's lower limit is used but never below 2: a limit of 1 gives 2,
    // a limit of 5 gives 5.
    const int lower = l.has("lower") ? whole(l, "lower") : std::max(ctx.ws.LowerLimit, 2);
    const int upper = l.has("upper") ? whole(l, "upper") : ctx.ws.UpperLimit;
    runAcrossSolutions(ctx, lower, upper);
  });
  // saveResults runs only when the study completed.
  return ran && saveResults(s, l);
}

std::optional<std::string> checkStabilityGlobal(const ScriptLine& l) {
  // Any one of tasks=, task= or part= makes the line a split task, which then needs all three.
  const bool split = l.has("tasks") || l.has("task") || l.has("part");
  if (split) {
    if (!l.has("tasks") || !l.has("task") || !l.has("part"))
      return "a task of a split study needs tasks=T, task=I and part=FILE together";
    const int tasks = whole(l, "tasks");
    const int task = whole(l, "task");
    if (tasks < 1 || tasks > 100000) return "tasks= must be from 1 to 100000";
    // tasks=4 allows task=1 to task=4; task=0 or task=5 is refused.
    if (task < 1 || task > tasks) return "task= must be from 1 to tasks=";
    if (l.has("values") || l.has("chart"))
      return "a task writes only its part file: values= and chart= belong to 'stability merge'";
    // Returns before checkStabilityResults, so the chart extension check does not apply here.
    return std::nullopt;
  }
  return checkStabilityResults(l);
}

std::optional<std::string> checkStabilityResults(const ScriptLine& l) {
  // replace= alone would change nothing, so it needs a values, chart or part file.
  if (l.has("replace") && !l.has("values") && !l.has("chart") && !l.has("part"))
    return "replace= needs values=FILE or chart=FILE";
  if (l.has("chart")) {
    const std::string c = l.answer("chart");
    const auto dot = c.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : c.substr(dot + 1);
    // The extension is compared exactly: chart=out.PNG, or a name with no dot, is refused.
    if (ext != "png" && ext != "svg" && ext != "pdf") return "chart= must name a .png, .svg or .pdf file";
  }
  return std::nullopt;
}

}  // namespace volmar::batch
