#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace volmar::io {

// The formats the import reads, as a file's name says.
enum class SurveyFormat { Csv, Spss, SpssPortable, Stata };

// The format a file's name says: .sav, .zsav, .por, .dta (any case); CSV
// for every other name.
SurveyFormat formatOfName(const std::string& path);

// Why a file cannot be imported as its name says, found without reading
// more than its first bytes and without waiting: it is missing, a folder, a
// device, a pipe or a socket, it is empty, or its first bytes show another
// kind of file (a spreadsheet, an SPSS or Stata file named .csv, text named
// .sav or .dta). The whole message names the file; nothing when the file
// looks like what its name says.
std::optional<std::string> refusedFileKind(const std::string& path);

// What a file that is not a regular one is, in the words `ls` and `file`
// use ("Is a pipe (FIFO), not a regular file"), for messages that name it.
const char* notRegularFileKind(mode_t mode);

}  // namespace volmar::io
