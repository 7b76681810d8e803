#pragma once

#include <string>
#include <vector>

#include "commands/Context.h"

namespace volmar {

// The prototypes held and the variables they were formed with. Prototypes
// stay held when other data are opened or imported (so that a later wave
// can be recalled with them); their names stay theirs until they are made
// the new data's prototypes: by a training run, by reading them for the
// data, by a recall or a refine on the data.

// The data's variable names 1..NumVars: the imported names, or "1", "2", ...
std::vector<std::string> dataVariableNames(const Context& ctx);

// The prototypes become the data's: they take the data's names.
void givePrototypesDataNames(Context& ctx);

// The number of variables of the prototypes held: as many as their names,
// or the data's while they have none.
int prototypeColumns(const Context& ctx);

// The name of the prototypes' variable v (1-based), and whether the
// prototypes have names of an imported file's variables (not "1", "2", ...).
// Prototypes without names of their own go by the data's.
std::string prototypeVariable(const Context& ctx, int v);
bool prototypesNamed(const Context& ctx);

// How the columns of prototypes named `theirs` are found among the data's
// variables `data`.
struct ColumnMatch {
  bool same = false;                  // the same names in the same order
  bool reorderable = false;           // the same names, each once, in another order
  std::vector<int> fromColumn;        // reorderable: data variable v is their column fromColumn[v - 1] (1-based)
  std::vector<std::string> missing;   // the data's names they lack
  std::vector<std::string> extra;     // their names the data lack
  std::vector<std::string> repeated;  // names given twice on either side
};
ColumnMatch matchColumns(const std::vector<std::string>& theirs, const std::vector<std::string>& data);

// The lines that refuse prototypes of other variables than the data's:
// `what` first, then the names missing, extra or repeated.
std::string mismatchText(const std::string& what, const ColumnMatch& m);

// The line that says the prototypes' columns were put in the data's order.
std::string reorderedLine(const std::vector<std::string>& theirs);

// Puts the columns of prototypes 1..NumPrototypes in the data's order.
void reorderPrototypeColumns(Workspace& ws, const std::vector<int>& fromColumn);

// Before a recall or a refine classifies the data held with the prototypes
// held: prototypes of an imported file's variables, on imported data, are
// matched by name (the same names in another order are put in the data's
// order, with a line saying so; other names are refused, listed); otherwise
// their number of variables must be the data's. Then the prototypes are the
// data's and take their names. Throws CommandError, changing nothing, when
// they do not fit; its last line is `advice`.
void alignPrototypesWithData(Context& ctx, const std::string& advice);
// The advice of a command that classifies with the prototypes held.
std::string needsDataPrototypes(const std::string& command);

// The labels held were given to data read before the data held: the
// commands that write or describe segments refuse them with this text.
bool labelsOfEarlierData(const Context& ctx);
void refuseLabelsOfEarlierData(const Context& ctx, const std::string& what);

}  // namespace volmar
