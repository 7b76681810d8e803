#pragma once

#include <string>

#include "commands/Context.h"

namespace volmar {

// Segments with IDs: the files that take the segments back to the data
// they came from, one row per row of that file.

// The text of the segments file: a header (the ID's heading, then
// "segment" for one replication or "segment_r1" ...), then one row per row
// of the file the data came from, in its order: the ID and the label of each
// replication, blank for rows left out. CR LF line ends.
std::string segmentsCsvText(const Context& ctx);

// The same as an SPSS .sav file: the ID (numeric when every ID is a
// number), then the segments with value labels "Segment 1" ... and
// variable labels naming the prototypes and the replication,
// system-missing for rows left out.
std::string segmentsSavBytes(const Context& ctx);

// A variable name SPSS takes for `name`: letters (UTF-8 ones too), digits
// and "_" (every other run of characters becomes one "_"), at most 64
// bytes, starting with a letter (else "ID_" goes before it), and none of
// SPSS's reserved words nor a name of the segment variables.
std::string spssVariableName(const std::string& name);

// File > Save > "Segments with IDs...": a name ending in ".sav" gives the
// SPSS file, any other the CSV file.
void saveSegmentsClick(Context& ctx);

}  // namespace volmar
