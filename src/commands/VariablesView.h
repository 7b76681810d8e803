#pragma once

#include <string>

#include "commands/Context.h"

namespace volmar {

// Caption of the variables window.
inline constexpr const char* VariablesCaption = "Variables";

// The table of Show > "&Variables": a header row, then one row per variable
// of the data held: name, label, type, valid n, missing n, mean, SD (n - 1),
// minimum, maximum and the number of value labels. An imported file's
// counts are over every row of the file; opened data have names "1", "2",
// ... and no missing values. Blank where a number cannot be given.
// Weighted data end in a row for the weight variable, of this type, over
// the cases it weights (missing: the rows of the file left out).
GridCells variablesTableCells(const Context& ctx);

inline constexpr const char* WeightRowType = "number (weight)";

// The table as a CSV file (comma-separated, fields quoted where needed,
// CR LF line ends).
std::string variablesCsvText(const GridCells& cells);

// Show > "&Variables": the table in a window of its own (batch: printed).
// Refused while no data are held.
void variables1Click(Context& ctx);

// The window's "&Save as CSV...": asks for the file and writes the table.
void saveVariablesTable(Shell& shell, FileDialog& dialog, const GridCells& cells);

}  // namespace volmar
