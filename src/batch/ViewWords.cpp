/*
 * Prints what the view windows show as tab-separated lines on the batch shell: the chart's title,
 * foot, axis, bars and line points; the variables table, optionally saved as CSV; the prototypes
 * table, headed by names when there are any; and the graph's nodes and edges. Every number goes
 * through formatGeneral, so all these words print numbers the same way.
 */
#include "batch/BatchWords.h"

#include <functional>

#include <algorithm>
#include <array>
#include <vector>

#include "batch/Renderers.h"
#include "commands/VariablesView.h"
#include "commands/BlockTables.h"
#include "commands/BubbleMap.h"
#include "commands/OpenAndParameterize.h"
#include "commands/Compare.h"
#include "commands/DataMatrixDialog.h"
#include "commands/Import.h"
#include "commands/ParamDialog.h"
#include "commands/PrototypeNames.h"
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

std::string number(double v) { return formatGeneral(v); }

bool showChart(Session& s, const ScriptLine&) {
  BatchShell& sh = s.shell();
  sh.print("title\t" + sh.chartTitle());
  sh.print("foot\t" + sh.chartFoot());
  // The axis line appears only when the shell has a left axis, with the pair's two values in
  // order.
  if (const auto axis = sh.leftAxis()) sh.print("axis\t" + number(axis->first) + "\t" + number(axis->second));
  for (const auto& p : sh.bars()) sh.print("bar\t" + p.label + "\t" + number(p.value));
  for (const auto& p : sh.linePoints()) sh.print("line\t" + p.label + "\t" + number(p.value));
  return true;
}

// Show > Variables: the table printed; file= also writes it as the window's
// "Save as CSV..." does.
bool showVariables(Session& s, const ScriptLine& l) {
  if (!s.run(variables1Click)) return false;
  // The save step runs only after the table command completed.
  if (!l.has("file")) return true;
  auto& a = s.shell().answers();
  // The file is queued for the save dialog, and replace=yes answers its overwrite question in
  // advance.
  a.saveFiles.push_back(l.answer("file"));
  if (l.answer("replace") == "yes") {
    a.questions = Answer::Yes;
    a.questionsReason = "replace=yes";
  }
  const std::function<void(Context&)> save = [](Context& ctx) {
    saveVariablesTable(ctx.shell, ctx.saveDialog, variablesTableCells(ctx));
  };
  if (!s.run(save)) return false;
  // A declined overwrite still leaves the printed table; only the file is missing.
  if (s.shell().questionDeclined())
    return s.fail(l, l.answer("file") + " exists and was not replaced; add replace=yes to overwrite it");
  return true;
}

bool showPrototypes(Session& s, const ScriptLine&) {
  // The prototypes' own variables, whatever data are held now; an imported
  // file's names over their numbers.
  const Context& ctx = s.context();
  // The name row comes only when prototypesNamed holds, with variables numbered from 1 to
  // prototypeColumns.
  if (prototypesNamed(ctx)) {
    std::string line = "name:";
    for (int v = 1; v <= prototypeColumns(ctx); ++v) line += "\t" + prototypeVariable(ctx, v);
    s.shell().print(line);
  }
  for (const auto& row : prototypesTableCells(s.ws(), prototypeColumns(ctx))) {
    std::string line;
    // Cells are joined with tabs, with no tab after the last one.
    for (std::size_t c = 0; c < row.size(); ++c) line += (c > 0 ? "\t" : "") + row[c];
    s.shell().print(line);
  }
  return true;
}

// What the graph view draws: each prototype at its projected position and
// the connections of the upper triangle of the adjacency matrix.
bool showGraph(Session& s, const ScriptLine&) {
  if (!s.run(adjacencygraph1Click)) return false;
  const Workspace& ws = s.ws();
  // The clamp keeps the loops within 1..MaxPrototypes whatever NumPrototypes holds; a negative
  // count prints nothing.
  const int k = std::clamp(ws.NumPrototypes, 0, MaxPrototypes);
  // Prototypes are numbered from 1, as the workspace arrays are indexed.
  for (int p = 1; p <= k; ++p)
    s.shell().print("node\t" + std::to_string(p) + "\t" + number(ws.SammonX[p]) + "\t" + number(ws.SammonY[p]));
  // Only pairs with i < j are visited, so each connection prints once: with k=3 these are (1,2),
  // (1,3) and (2,3). Only an entry of exactly 1 counts.
  for (int i = 1; i < k; ++i)
    for (int j = i + 1; j <= k; ++j)
      if (ws.Adjacency(i, j) == 1) s.shell().print("edge\t" + std::to_string(i) + "\t" + std::to_string(j));
  return true;
}

}  // namespace volmar::batch
