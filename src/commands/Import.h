#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/Context.h"
#include "io/CsvReader.h"

namespace volmar {

// One variable of a survey file, as the import dialog lists it.
struct SurveyVariable {
  std::string name;
  std::string label;            // "" when the file has none
  bool numeric = true;          // every value that is not missing is a number
  std::string type = "number";  // "number", "text" or "date"
  int missing = 0;              // blank cells, "NA", the file's own missing values
  // Where the first value that is not a number stands (numeric false).
  int firstTextLine = 0;
  std::string firstText;
  // CSV: the first value has a thousands or decimal mark the file's number
  // format does not take ("1.234" where the decimal mark is the comma).
  bool misreadMark = false;
  // CSV: the distinct texts that are not numbers, with their counts (at
  // most MaxTextsKept; `manyTexts` when there were more). When every one
  // is declared a missing code, the variable is numeric after all.
  std::vector<std::pair<std::string, int>> texts;
  bool manyTexts = false;
  bool hasValues = false;                                   // some cell is neither blank nor "NA"
  std::vector<std::pair<double, std::string>> valueLabels;  // value, label
};

// What a survey file holds, as far as the choice of variables needs it.
struct SurveyFile {
  std::string path;
  std::string format;  // "CSV", "SPSS", "Stata"
  std::vector<SurveyVariable> variables;
  int rows = 0;          // data rows (cases of the file)
  int headerRows = -1;   // SPSS: the header's case count where it differs from the rows
  char separator = ',';  // CSV: the separator used
  bool decimalComma = false;
  char thousands = 0;                                         // CSV: the thousands mark taken ('.' or ','), 0 none
  io::TextEncoding encoding = io::TextEncoding::Utf8;         // CSV: the text's encoding
  io::TextEncoding askedEncoding = io::TextEncoding::Detect;  // CSV: as the format said
  std::size_t columns = 0;                                    // CSV: fields of every line
  // SPSS: the file's own weight variable (its weight-by setting), "" none.
  std::string weightVariable;
  // What the reading changed and the report says: the encoding detected,
  // names made unique, empty columns at the end left out.
  std::vector<std::string> notes;
};

// Most distinct texts of a CSV column the scan keeps.
inline constexpr std::size_t MaxTextsKept = 16;

// Most variables the import dialog lets the user choose.
inline constexpr int MaxImportVariables = MaxVars;

// How a CSV file is read: 0 / nothing detects the separator from the first
// lines and takes the decimal comma when the separator is not ","; the
// encoding is detected; no thousands mark unless one is given.
struct CsvFormat {
  char separator = 0;
  std::optional<bool> decimalComma;
  io::TextEncoding encoding = io::TextEncoding::Detect;
  char thousands = 0;
};

// What the user chose in the import dialog (or the batch line).
struct ImportOptions {
  std::vector<std::string> variables;  // the data, in this order
  std::string id;                      // "" = none: the row number is the ID
  // Variables kept beside the data to describe the segments (any type;
  // at most MaxDescriptors). They never decide whether a case is complete.
  std::vector<std::string> descriptors;
  std::vector<std::string> missingCodes;
  std::string subsamples;  // k-samples: the subsample variable
  // The survey weight variable ("" = none): numeric, not a data variable;
  // a row whose weight is missing, zero, negative or not finite is left out.
  std::string weight;
  bool kBlocks = false;
  int blockSize = 1;
  bool caseFirst = true;
  // Lines for the report: what the default choice left out, and why.
  std::vector<std::string> notes;
  // The dialog asks to read the file again in another format (encoding,
  // thousands mark); the rest of the choice is then not used.
  std::optional<CsvFormat> reread;
};

// A variable can be data with these missing codes: it is numeric, or every
// text it holds is one of the codes.
bool choosable(const SurveyVariable& v, const std::vector<std::string>& missingCodes);

// The default choice: every variable that can be data but the ID, the
// subsample variable and the weight (a note says it was left out), with a report line for each one left out (holding
// text, or no values). More than MaxImportVariables candidates give no
// choice but `refusal`, which says how to choose.
struct DefaultChoice {
  std::vector<std::string> variables;
  std::vector<std::string> notes;
  std::string refusal;
};
DefaultChoice defaultImportChoice(const SurveyFile& file, const std::string& id, const std::string& subsamples,
                                  const std::vector<std::string>& missingCodes, const std::string& weight = "");

// The import dialog's ticks: the default choice's variables, or the first
// MaxImportVariables candidates when there are more.
std::vector<std::string> defaultImportVariables(const SurveyFile& file, const std::string& id,
                                                const std::vector<std::string>& missingCodes = {},
                                                const std::string& weight = "");

// Reads the header and every row of a survey file to list its variables.
// Throws CommandError with the reason when the file cannot be read.
SurveyFile scanSurveyFile(const std::string& path, const CsvFormat& format = {});

// Reads the chosen columns and puts the complete cases into the workspace,
// with their names and IDs; reports what was read. A choice that does not
// fit the file, a value that is not a number, or too many cases end the
// import with a CommandError and change nothing.
void importSurveyData(Context& ctx, const SurveyFile& file, const ImportOptions& options);

// Shows the import dialog on the scanned file; nothing = Cancel. A choice
// with `reread` reads the file again in that format and asks again.
using ImportChooser = std::function<std::optional<ImportOptions>(const SurveyFile&)>;

// File > "&Import...": asks for the file, lists its variables, lets the
// user choose and imports.
void importClick(Context& ctx, const CsvFormat& format, const ImportChooser& choose);

}  // namespace volmar
