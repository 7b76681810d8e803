/*
 * Keeps the prototypes' variable names in the context beside the data's names, and reconciles the
 * two before prototypes classify the data held. An empty prototypeNames means the prototypes
 * follow the data's names and count. matchColumns compares two name lists, and
 * alignPrototypesWithData uses its result to accept, reorder or refuse the prototypes.
 * reorderPrototypeColumns permutes the workspace matrix, and givePrototypesDataNames then copies
 * the data's names over. The last two functions refuse segment labels that were given to data read
 * earlier.
 */
#include "commands/PrototypeNames.h"

#include <algorithm>
#include <map>

#include "core/Limits.h"

namespace volmar {

namespace {

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  // Joins names with ", ": {"a","b"} gives "a, b", and an empty list gives "".
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

std::string needsDataPrototypes(const std::string& command) {
  return command + " needs prototypes of the data's variables: train on these data, or read prototypes made for them.";
}

std::vector<std::string> dataVariableNames(const Context& ctx) {
  std::vector<std::string> names;
  // NumVars is clamped to 0..MaxVars, so a counter out of range never asks for more names than the
  // arrays can hold.
  const int vars = std::clamp(ctx.ws.NumVars, 0, MaxVars);
  for (int v = 1; v <= vars; ++v) names.push_back(ctx.names.variable(v));
  return names;
}

void givePrototypesDataNames(Context& ctx) {
  ctx.prototypeNames = dataVariableNames(ctx);
  ctx.prototypeNamesImported = ctx.names.imported;
}

int prototypeColumns(const Context& ctx) {
  const int vars = ctx.prototypeNames.empty() ? ctx.ws.NumVars : static_cast<int>(ctx.prototypeNames.size());
  return std::clamp(vars, 0, MaxVars);
}

std::string prototypeVariable(const Context& ctx, int v) {
  if (ctx.prototypeNames.empty()) return ctx.names.variable(v);
  if (v >= 1 && static_cast<std::size_t>(v) <= ctx.prototypeNames.size())
    return ctx.prototypeNames[static_cast<std::size_t>(v - 1)];
  // A column beyond their names is shown by its number as text.
  return std::to_string(v);
}

bool prototypesNamed(const Context& ctx) {
  return ctx.prototypeNames.empty() ? ctx.names.imported : ctx.prototypeNamesImported;
}

ColumnMatch matchColumns(const std::vector<std::string>& theirs, const std::vector<std::string>& data) {
  ColumnMatch m;
  m.same = theirs == data;
  // Identical lists return at once, with reorderable false and every list empty.
  if (m.same) return m;
  std::map<std::string, int> theirColumn, dataCount;
  for (std::size_t j = 0; j < theirs.size(); ++j) {
    // emplace keeps the first 1-based column of a name. A later duplicate is added to repeated,
    // but only once.
    const auto [it, fresh] = theirColumn.emplace(theirs[j], static_cast<int>(j) + 1);
    if (!fresh && std::find(m.repeated.begin(), m.repeated.end(), theirs[j]) == m.repeated.end())
      m.repeated.push_back(theirs[j]);
  }
  for (const auto& name : data)
    if (++dataCount[name] == 2 && std::find(m.repeated.begin(), m.repeated.end(), name) == m.repeated.end())
      m.repeated.push_back(name);
  for (const auto& name : data)
    if (!theirColumn.contains(name)) m.missing.push_back(name);
  for (const auto& name : theirs)
    if (!dataCount.contains(name) && std::find(m.extra.begin(), m.extra.end(), name) == m.extra.end())
      m.extra.push_back(name);
  // Theirs {"b","a"} against data {"a","b"} is reorderable with fromColumn {2,1}.
  m.reorderable = m.missing.empty() && m.extra.empty() && m.repeated.empty() && theirs.size() == data.size();
  if (m.reorderable)
    for (const auto& name : data) m.fromColumn.push_back(theirColumn[name]);
  return m;
}

std::string mismatchText(const std::string& what, const ColumnMatch& m) {
  std::string text = what;
  if (!m.missing.empty())
    text += LineBreak + std::string("Not among the prototypes' variables: ") + listed(m.missing) + ".";
  if (!m.extra.empty()) text += LineBreak + std::string("Not among the data's variables: ") + listed(m.extra) + ".";
  if (!m.repeated.empty()) text += LineBreak + std::string("Named more than once: ") + listed(m.repeated) + ".";
  return text;
}

std::string reorderedLine(const std::vector<std::string>& theirs) {
  return "Prototype columns put in the order of the data's variables (they were " + listed(theirs) + ").";
}

void reorderPrototypeColumns(Workspace& ws, const std::vector<int>& fromColumn) {
  const int protos = std::clamp(ws.NumPrototypes, 0, MaxPrototypes);
  std::vector<float> row;
  for (int p = 1; p <= protos; ++p) {
    const float* values = ws.Prototypes.row(p);
    // The whole old row is copied first, since writing in place would overwrite values still to be
    // read; with fromColumn {2,1}, new column 1 takes old column 2.
    row.assign(values, values + MaxVars);
    for (std::size_t v = 0; v < fromColumn.size(); ++v)
      ws.Prototypes(p, static_cast<int>(v) + 1) = row[static_cast<std::size_t>(fromColumn[v] - 1)];
  }
}

void alignPrototypesWithData(Context& ctx, const std::string& advice) {
  Workspace& ws = ctx.ws;
  if (ctx.prototypeNames.empty()) {
    // Formed before names were kept (or set from outside): as they are.
    givePrototypesDataNames(ctx);
    return;
  }
  // Names are matched only when both sides come from imported files; otherwise "1", "2", ... say
  // nothing, and only the count is checked.
  if (ctx.prototypeNamesImported && ctx.names.imported) {
    const std::vector<std::string> data = dataVariableNames(ctx);
    const ColumnMatch m = matchColumns(ctx.prototypeNames, data);
    if (m.same) return;
    if (!m.reorderable)
      throw CommandError(mismatchText("The prototypes were formed with other variables than the data held:", m) +
                         LineBreak + advice);
    // The columns are reordered and the line is written while prototypeNames still holds the old
    // names, which the line lists; the names are replaced only afterwards.
    reorderPrototypeColumns(ws, m.fromColumn);
    ctx.shell.appendLine(reorderedLine(ctx.prototypeNames));
    ctx.shell.selectLastLine();
    givePrototypesDataNames(ctx);
    return;
  }
  const int theirs = static_cast<int>(ctx.prototypeNames.size());
  // A count mismatch throws before anything has changed.
  if (theirs != ws.NumVars)
    throw CommandError("The prototypes hold " + std::to_string(theirs) + " variables, the data held " +
                       std::to_string(ws.NumVars) + "." + LineBreak + advice);
  // Data without names keep the prototypes' own; named data give theirs.
  if (ctx.names.imported) givePrototypesDataNames(ctx);
}

// True when these data were not labelled here but labels from earlier data are still held.
bool labelsOfEarlierData(const Context& ctx) { return !ctx.names.labelledHere && ctx.names.earlierLabels; }

void refuseLabelsOfEarlierData(const Context& ctx, const std::string& what) {
  if (labelsOfEarlierData(ctx))
    throw CommandError("The " + what + " held belong to the data read before;" + std::string(LineBreak) +
                       "train or recall first.");
}

}  // namespace volmar
