/*
 * Reads prototype values from a text file chosen in the open dialog into the workspace's prototype
 * rows. With imported data and a names file beside the prototypes, the file's column names are
 * matched against the data's variables. Every needed number is parsed before anything changes.
 * Only then are the count and the rows set, the columns reordered when the match asks for it, and
 * the user warned when the file's token count differs from the count needed.
 */
#include "commands/ReadPrototypes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/PrototypeNames.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "core/Limits.h"
#include "core/NumberReader.h"

namespace volmar {

namespace {

constexpr int PrototypesOpenFilter = 4;

// Count with its noun, singular only for exactly 1: count(0, "number", "numbers") gives "0
// numbers".
std::string count(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Before anything is read or changed: the shape of the file comes from the
// workspace, so data and a number of prototypes must be there.
void checkReadable(const Workspace& ws) {
  if (ws.NumVars < 1 || ws.NumCases < 1)
    throw CommandError(std::string("No data have been read: open a data file first.") + LineBreak +
                       "Each prototype holds one value per variable of the data.");
  // The count to read is the current one or, while none is current (0), the lower limit:
  // NumPrototypes 0 and LowerLimit 3 give 3.
  const int n = ws.NumPrototypes != 0 ? ws.NumPrototypes : ws.LowerLimit;
  if (n < 1)
    throw CommandError(std::string("The number of prototypes to read is not set yet:") + LineBreak +
                       "use Parameterize first; the lower limit of prototypes is read.");
  if (n > MaxPrototypes || ws.NumVars > MaxVars)
    throw CommandError("At most " + std::to_string(MaxPrototypes) + " prototypes of " + std::to_string(MaxVars) +
                       " variables can be read.");
}

// The names file beside a prototypes file, one name a line (LF or CR LF,
// a byte order mark at the start ignored); nothing when there is none.
std::optional<std::vector<std::string>> readNamesBeside(const std::string& prototypesFile) {
  const std::string path = namesFileOf(prototypesFile);
  if (!fileExists(path)) return std::nullopt;
  std::string text = readTextFile(path);
  // rfind at position 0 only tests whether the text starts with these three bytes; when it does
  // they are dropped, so the first name does not carry them.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(pos, end - pos);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    names.push_back(std::move(name));
    // After a last line with no newline end is the text's size, so pos passes it and the loop
    // ends; a text ending in a newline adds no empty last name.
    pos = end + 1;
  }
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

}  // namespace

int countNumberTokens(std::string_view text) {
  const std::size_t z = text.find('\x1a');
  if (z != std::string_view::npos) text = text.substr(0, z);
  int tokens = 0;
  bool inToken = false;
  for (const char ch : text) {
    // A token starts at each non-separator after a separator or the start: "1.5  2\n3" gives 3.
    const bool sep = static_cast<unsigned char>(ch) <= 32;
    if (!sep && !inToken) ++tokens;
    inToken = !sep;
  }
  return tokens;
}

std::vector<float> readPrototypeValues(std::string_view text, int numPrototypes, int numVars) {
  NumberReader in(text);
  // Sized in size_t before multiplying, so the product cannot overflow int; the slots are read in
  // turn, prototype by prototype.
  std::vector<float> values(static_cast<std::size_t>(numPrototypes) * static_cast<std::size_t>(numVars));
  for (float& v : values) v = in.readFloat();
  return values;
}

void readprototypesfromfile1Click(Context& ctx) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  checkReadable(ws);
  sh.setStatus("Read prototypes...");
  ctx.openDialog.filterIndex = PrototypesOpenFilter;
  if (sh.executeOpenDialog(ctx.openDialog)) {
    std::string text;
    try {
      text = readTextFile(ctx.openDialog.fileName);
    } catch (...) {
      ctx.openDialog.filterIndex = 1;  // the data files' filter for the next Open
      throw;
    }
    ctx.openDialog.filterIndex = 1;
    // Read apart first: a file that cannot be read completely leaves the
    // prototypes, their number and Recall as they were. Imported data take
    // prototypes of their own variables only: a names file beside them says
    // which, and their columns are put in the data's order.
    const int wanted = ws.NumPrototypes != 0 ? ws.NumPrototypes : ws.LowerLimit;
    std::optional<ColumnMatch> match;
    std::vector<std::string> fileNames;
    // Names files are looked for only with imported data; otherwise the values are taken in the
    // file's column order.
    if (ctx.names.imported) {
      if (auto beside = readNamesBeside(ctx.openDialog.fileName)) {
        fileNames = std::move(*beside);
        match = matchColumns(fileNames, dataVariableNames(ctx));
        if (!match->same && !match->reorderable)
          throw CommandError(mismatchText("The prototypes in " + fullFileName(ctx.openDialog.fileName) +
                                              " were formed with other variables than the data held" +
                                              " (their names are in " +
                                              fullFileName(namesFileOf(ctx.openDialog.fileName)) + "):",
                                          *match) +
                             LineBreak + "Nothing was read.");
      }
    }
    const std::vector<float> values = readPrototypeValues(text, wanted, ws.NumVars);
    // Reached only when parsing did not throw, so a bad token leaves the count and the rows
    // untouched.
    ws.NumPrototypes = wanted;
    const auto vars = static_cast<std::size_t>(ws.NumVars);
    for (int p = 1; p <= wanted; ++p)
      std::copy_n(values.data() + static_cast<std::size_t>(p - 1) * vars, vars, ws.Prototypes.row(p));
    if (match && match->reorderable) {
      reorderPrototypeColumns(ws, match->fromColumn);
      sh.appendLine(reorderedLine(fileNames));
      sh.selectLastLine();
    }
    givePrototypesDataNames(ctx);
    sh.beep();
    sh.message(std::to_string(ws.NumPrototypes) + " prototypes read.");
    // Counted in long long so the product of two ints cannot overflow; with 3 prototypes of 4
    // variables, a file of 10 numbers leaves 2 values read as 0 and one of 14 leaves 2 numbers
    // unread.
    const long long needed = static_cast<long long>(ws.NumPrototypes) * ws.NumVars;
    const int found = countNumberTokens(text);
    if (found != needed) {
      sh.message("The file holds " + count(found, "number", "numbers") + ", but " +
                 count(ws.NumPrototypes, "prototype", "prototypes") + " of " +
                 count(ws.NumVars, "variable", "variables") + (ws.NumPrototypes == 1 ? " needs " : " need ") +
                 std::to_string(needed) + ":" + LineBreak +
                 (found < needed ? "the missing values were read as 0."
                                 : "the numbers after the first " + std::to_string(needed) + " were ignored.") +
                 LineBreak + "The file was probably written for other data or another number of prototypes.");
    }
    ws.NumTrials = 0;
    sh.enableMenu(MenuItem::Recall, true);
    sh.enableMenu(MenuItem::Refineprototypes1, true);
  }
  // Also reached when the dialog is cancelled, which leaves everything but the dialog's filter as
  // it was.
  sh.setStatus("Done.");
}

}  // namespace volmar
