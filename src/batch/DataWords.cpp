/*
 * Runs the data words (open, import, parameterize, subtractive, readprototypes, save prototypes)
 * by loading the shell's answers before the menu command runs through Session::run. File names are
 * queued in answers().openFiles. Dialog answers are lambdas that capture the script line by
 * reference and fill in the dialog when the command shows it, so they rely on the line outliving
 * the run that happens inside each handler. The check functions refuse bad combinations of answers
 * before anything runs and return the reason; the first failing test decides the message.
 */
#include "batch/BatchWords.h"

#include <algorithm>
#include <array>
#include <vector>

#include "batch/Renderers.h"
#include "commands/BlockTables.h"
#include "commands/BubbleMap.h"
#include "commands/OpenAndParameterize.h"
#include "commands/Compare.h"
#include "commands/DataMatrixDialog.h"
#include "commands/Import.h"
#include "commands/ParamDialog.h"
#include "commands/Profiles.h"
#include "commands/PrototypesTable.h"
#include "commands/ReadPrototypes.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "commands/Refine.h"
#include "commands/SubtClus.h"
#include "commands/Train.h"
#include "commands/TrimGraph.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

namespace volmar::batch {

namespace {

// The parameter dialog's edits, Edit1..Edit8, by answer key.
constexpr std::array<const char*, 8> ParamEditKeys = {"lower", "upper", "trials",   "epochs",
                                                      "rate",  "range", "lifetime", "reps"};

// Caption of the input box in which subtractive clustering asks its radius.
constexpr const char* RadiusCaption = "Input the radius parameter";

}  // namespace

bool openData(Session& s, const ScriptLine& l) {
  auto& a = s.shell().answers();
  a.openFiles.push_back(l.arguments[0]);
  if (l.has("subsamples")) a.openFiles.push_back(l.answer("subsamples"));
  // Only answers present on the line touch the dialog; any other field keeps the value the dialog
  // gives it.
  a.dataMatrix = [&l](DataMatrixDialog& d) {
    if (l.has("cases")) d.edit1 = l.answer("cases");
    if (l.has("vars")) d.edit2 = l.answer("vars");
    const std::string kind = l.answer("kind");
    // Only kblocks and ksamples change the kind, so kind=none leaves the dialog's selection as it
    // is.
    if (kind == "kblocks") d.selectKBlock();
    if (kind == "ksamples") d.selectKSample();
    if (l.has("blocksize")) d.bssize = l.answer("blocksize");
    // After the kind: choosing k-blocks selects "case first" by itself.
    const std::string order = l.answer("order");
    if (order == "casefirst") d.selectCaseFirst();
    if (order == "measfirst") d.selectMeasFirst();
  };
  return s.run(open1Click);
}

// Checks run in order and report only the first failure. Example: "open d.txt blocksize=4" gives
// "blocksize= needs kind=kblocks" because kind defaults to "none".
std::optional<std::string> checkOpen(const ScriptLine& l) {
  const std::string kind = l.answer("kind", "none");
  // The block size edit is disabled unless k-blocks is chosen.
  if (l.has("blocksize") && kind != "kblocks") return "blocksize= needs kind=kblocks";
  if (kind == "ksamples" && !l.has("subsamples"))
    return "kind=ksamples needs subsamples=FILE, the file of subsample indicators";
  if (l.has("subsamples") && kind != "ksamples") return "subsamples= needs kind=ksamples";
  return std::nullopt;
}

// ParamEditKeys maps each key to its edit by position; for example reps=5 sets edits[7] to "5" and
// lifetime= sets edits[6]. neighbor= sets the checkbox only when it is given.
bool parameterize(Session& s, const ScriptLine& l) {
  s.shell().answers().params = [&l](ParamDialog& d) {
    for (std::size_t k = 0; k < ParamEditKeys.size(); ++k)
      if (l.has(ParamEditKeys[k])) d.edits[k] = l.answer(ParamEditKeys[k]);
    if (l.has("neighbor")) d.checkBox1 = l.answer("neighbor") == "on";
    const std::string distance = l.answer("distance");
    if (distance == "tanimoto") d.selectTanimoto();
    if (distance == "euclidean") d.selectEuclidean();
  };
  return s.run(parameterize1Click);
}

// The preset is filed under the input box's caption. Without radius= it is filed as nullopt.
bool subtractive(Session& s, const ScriptLine& l) {
  // The radius is asked later, when the training run seeds from the centres.
  s.shell().presetInput(RadiusCaption, l.has("radius") ? std::optional(l.answer("radius")) : std::nullopt);
  return s.run(subtractiveclustering1Click);
}

bool readPrototypes(Session& s, const ScriptLine& l) {
  s.shell().answers().openFiles.push_back(l.arguments[0]);
  return s.run(readprototypesfromfile1Click);
}

// File > Save > Prototypes. The names file beside the prototypes file
// follows its replace rule: one left beside a new prototypes file is named
// in the refusal, as the prototypes file would be.
bool savePrototypes(Session& s, const ScriptLine& l) {
  // The save template refuses only when the command declines to replace an existing file. This
  // extra test covers a prototypes file that does not exist yet whose names file already does,
  // when at least one prototype exists and replace=yes is absent. In that case the names file is
  // refused before the save runs.
  const std::string& path = l.arguments[0];
  const std::string names = namesFileOf(path);
  if (l.answer("replace") != "yes" && !fileExists(path) && fileExists(names) && s.ws().NumPrototypes >= 1)
    return s.fail(l, names + " exists and was not replaced; add replace=yes to overwrite it");
  return save<prototypes2Click>(s, l);
}

// A comma-separated list of an answer: "q1,q2,q3".
std::vector<std::string> listOf(const std::string& text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = text.find(',', pos);
    items.push_back(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) return items;
    pos = comma + 1;
  }
}

// File > Import...: FILE answers the open dialog, the other answers fill in
// the import dialog; vars= left out (or "all") takes every numeric variable
// but the ID, the subsample variable and the weight.
bool importData(Session& s, const ScriptLine& l) {
  s.shell().answers().openFiles.push_back(l.arguments[0]);
  // Answers that are absent leave CsvFormat's own defaults. thousands= maps every value but
  // "comma" to '.'.
  CsvFormat format;
  const std::string sep = l.answer("sep");
  if (sep == "comma") format.separator = ',';
  if (sep == "semicolon") format.separator = ';';
  if (sep == "tab") format.separator = '\t';
  if (l.has("decimal")) format.decimalComma = l.answer("decimal") == "comma";
  if (l.has("thousands")) format.thousands = l.answer("thousands") == "comma" ? ',' : '.';
  const std::string encoding = l.answer("encoding");
  if (encoding == "utf-8") format.encoding = io::TextEncoding::Utf8;
  if (encoding == "windows-1252") format.encoding = io::TextEncoding::Windows1252;
  if (encoding == "latin1") format.encoding = io::TextEncoding::Latin1;
  // The chooser receives the file that was read. A refusal from the default choice is thrown as
  // CommandError from inside it, so the import stops with that text.
  const ImportChooser choose = [&l](const SurveyFile& file) {
    ImportOptions o;
    o.id = l.answer("id");
    o.subsamples = l.answer("subsamples");
    o.weight = l.answer("weight");
    if (l.has("missing")) o.missingCodes = listOf(l.answer("missing"));
    const std::string vars = l.answer("vars", "all");
    if (vars == "all") {
      DefaultChoice choice = defaultImportChoice(file, o.id, o.subsamples, o.missingCodes, o.weight);
      if (!choice.refusal.empty()) throw CommandError(choice.refusal);
      o.variables = std::move(choice.variables);
      o.notes = std::move(choice.notes);
    } else {
      o.variables = listOf(vars);
    }
    if (l.has("descriptors")) o.descriptors = listOf(l.answer("descriptors"));
    if (l.answer("kind") == "kblocks") {
      o.kBlocks = true;
      // Falls back to 1 when the size is missing or does not parse; checkImport has already
      // required blocksize= from 1 to MaxBlocks whenever kind=kblocks.
      o.blockSize = parseIntegerEntry(l.answer("blocksize", "1")).value_or(1);
      o.caseFirst = l.answer("order", "casefirst") == "casefirst";
    }
    return std::optional<ImportOptions>(o);
  };
  // Wrapped in a lambda because the command takes the format and the chooser besides the Context
  // that run supplies.
  return s.run([&](Context& ctx) { importClick(ctx, format, choose); });
}

std::optional<std::string> checkImport(const ScriptLine& l) {
  const std::string kind = l.answer("kind", "none");
  if (l.has("blocksize") && kind != "kblocks") return "blocksize= needs kind=kblocks";
  if (l.has("order") && kind != "kblocks") return "order= needs kind=kblocks";
  if (kind == "kblocks" && !l.has("blocksize")) return "kind=kblocks needs blocksize=K";
  if (kind == "kblocks" && l.has("subsamples")) return "kind=kblocks and subsamples= exclude each other";
  // A comma separator cannot also be the decimal mark, so decimal=comma needs another separator.
  if (l.answer("sep") == "comma" && l.answer("decimal") == "comma")
    return "decimal=comma needs sep=semicolon or sep=tab";
  if (l.has("thousands") && l.answer("thousands") == l.answer("decimal"))
    return "thousands= cannot be the decimal mark";
  if (l.has("blocksize")) {
    const std::string b = l.answer("blocksize");
    const auto k = parseIntegerEntry(b);
    if (!k || *k < 1 || *k > MaxBlocks) return "blocksize= must be from 1 to 20";
  }
  return std::nullopt;
}

}  // namespace volmar::batch
