/*
 * Holds the batch script's vocabulary in one table and decides whether a word's menu command may
 * run yet. Each entry gives the word (some are two words, such as "save prototypes"), its argument
 * placeholders, its answer keys with their value kinds and choices or hints, the menu item and the
 * submenu it lies in, the menu path used in messages, the handler from BatchWords.h and, for some
 * words, a check. commandTable hands the table out as a span. unavailable tests an entry's item
 * and submenu against the shell's menu state and words the refusal with the condition enabledBy
 * gives.
 */
#include "batch/CommandTable.h"

#include <algorithm>
#include <array>
#include <vector>

#include "batch/BatchWords.h"
#include "batch/Session.h"
#include "batch/StabilityCommands.h"
#include "commands/Profiles.h"
#include "commands/BlockTables.h"
#include "commands/BubbleMap.h"
#include "commands/OpenAndParameterize.h"
#include "commands/Compare.h"
#include "commands/DataMatrixDialog.h"
#include "commands/Import.h"
#include "commands/SegmentsFiles.h"
#include "commands/ParamDialog.h"
#include "commands/Printing.h"
#include "commands/PrototypesTable.h"
#include "commands/ReadPrototypes.h"
#include "commands/Recall.h"
#include "commands/Refine.h"
#include "commands/SaveFiles.h"
#include "commands/Similarity.h"
#include "commands/SubtClus.h"
#include "commands/Train.h"
#include "commands/TrimGraph.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

namespace volmar::batch {

namespace {

using K = ValueKind;

// The second MenuItem field is the submenu, and Count_ there means the item is tested only on its
// own. "show chart" and "stability merge" give Count_ in both fields, so unavailable never refuses
// them. The handlers are either named functions or the menu, save and printTo templates
// instantiated with a menu command. "crosstab abs" and "crosstab dev" reuse the crosstab handler
// under their own submenu items, with no arguments of their own.
const std::vector<CommandSpec>& table() {
  // A function-local static: it is built on the first call, initialized only once even if threads
  // race (as C++ guarantees), and kept until the program ends. That is why commandTable can return
  // a span into it. Entries that list no check function leave that field value-initialized.
  static const std::vector<CommandSpec> t = {
      {"open",
       {"FILE"},
       {{"cases", K::Integer},
        {"vars", K::Integer},
        {"kind", K::Choice, {"none", "kblocks", "ksamples"}},
        {"blocksize", K::Integer},
        {"order", K::Choice, {"casefirst", "measfirst"}},
        {"subsamples", K::Text}},
       MenuItem::Open1,
       MenuItem::Count_,
       "File > Open",
       openData,
       checkOpen},
      {"import",
       {"FILE"},
       {{"vars", K::Text, {}, "NAME,NAME,..."},
        {"id", K::Text, {}, "NAME"},
        {"descriptors", K::Text, {}, "NAME,NAME,..."},
        {"missing", K::Text, {}, "CODE,CODE,..."},
        {"sep", K::Choice, {"comma", "semicolon", "tab"}},
        {"decimal", K::Choice, {"point", "comma"}},
        {"thousands", K::Choice, {"point", "comma"}},
        {"encoding", K::Choice, {"utf-8", "windows-1252", "latin1"}},
        {"subsamples", K::Text, {}, "NAME"},
        {"weight", K::Text, {}, "NAME"},
        {"kind", K::Choice, {"none", "kblocks"}},
        {"blocksize", K::Integer},
        {"order", K::Choice, {"casefirst", "measfirst"}}},
       MenuItem::Import1,
       MenuItem::Count_,
       "File > Import...",
       importData,
       checkImport},
      {"parameterize",
       {},
       {{"lower", K::Integer},
        {"upper", K::Integer},
        {"trials", K::Integer},
        {"epochs", K::Integer},
        {"rate", K::Real},
        {"range", K::Real},
        {"lifetime", K::Real},
        {"reps", K::Integer},
        {"neighbor", K::Choice, {"on", "off"}},
        {"distance", K::Choice, {"euclidean", "tanimoto"}}},
       MenuItem::Parameterize1,
       MenuItem::Count_,
       "Analysis > Parameterize",
       parameterize},
      {"subtractive",
       {},
       {{"radius", K::Real}},
       MenuItem::Subtractiveclustering1,
       MenuItem::Initialize1,
       "Analysis > Initialize > Subtractive clustering",
       subtractive},
      {"readprototypes",
       {"FILE"},
       {},
       MenuItem::Readprototypesfromfile1,
       MenuItem::Initialize1,
       "Analysis > Initialize > Read prototypes from file",
       readPrototypes},
      {"train", {}, {}, MenuItem::Run1, MenuItem::Count_, "Analysis > Train", menu<run1Click>},
      {"recall", {}, {}, MenuItem::Recall, MenuItem::Count_, "Analysis > Recall", menu<recallClick>},
      {"refine",
       {},
       {{"iterations", K::Integer}, {"replications", K::Choice, {"last", "all"}}},
       MenuItem::Refineprototypes1,
       MenuItem::Count_,
       "Analysis > Refine prototypes (batch k-means)",
       refine},
      {"save prototypes",
       {"FILE"},
       ReplaceKey,
       MenuItem::Prototypes2,
       MenuItem::SaveAs1,
       "File > Save > Prototypes",
       savePrototypes},
      {"save labels",
       {"FILE"},
       ReplaceKey,
       MenuItem::Classlabels1,
       MenuItem::SaveAs1,
       "File > Save > Class labels",
       save<classlabels1Click>},
      {"save info",
       {"FILE"},
       ReplaceKey,
       MenuItem::Infooverreplications1,
       MenuItem::SaveAs1,
       "File > Save > Info over replications",
       save<infooverreplications1Click>},
      {"save blocks",
       {"FILE"},
       ReplaceKey,
       MenuItem::BlocksSamplesxPrototypestable2,
       MenuItem::SaveAs1,
       "File > Save > Blocks (Samples) x Prototypes table",
       save<blocksSamplesxPrototypestable2Click>},
      {"save segments",
       {"FILE.csv|FILE.sav"},
       ReplaceKey,
       MenuItem::SegmentswithIDs1,
       MenuItem::SaveAs1,
       "File > Save > Segments with IDs...",
       save<saveSegmentsClick>},
      {"compare",
       {"[FILE]"},
       ReplaceKey,
       MenuItem::Compareoverreplications1,
       MenuItem::Count_,
       "Analysis > Compare over replications",
       compare,
       checkCompare},
      {"similarity neighborhood",
       {},
       {},
       MenuItem::statNeighborhood1,
       MenuItem::Similarityofprototypes1,
       "Analysis > Similarity of prototypes > stat. Neighborhood",
       menu<statNeighborhood1Click>},
      {"similarity distance",
       {},
       {},
       MenuItem::squEuclDist1,
       MenuItem::Similarityofprototypes1,
       "Analysis > Similarity of prototypes > - squ.Eucl. Dist.",
       menu<squEuclDist1Click>},
      {"similarity ratio",
       {},
       {},
       MenuItem::statNbhdsquEucD1,
       MenuItem::Similarityofprototypes1,
       "Analysis > Similarity of prototypes > statNbhd / squEucD",
       menu<statNbhdsquEucD1Click>},
      {"trim",
       {"[CUTOFF]"},
       {},
       MenuItem::Trimadjacencygraph1,
       MenuItem::Count_,
       "Analysis > Trim adjacency graph",
       trim},
      {"restore",
       {},
       {},
       MenuItem::Restoreadjacencygraph1,
       MenuItem::Count_,
       "Analysis > Restore adjacency graph",
       menu<restoreadjacencygraph1Click>},
      {"print listbox",
       {"FILE.pdf"},
       ReplaceKey,
       MenuItem::Print1,
       MenuItem::Count_,
       "File > Print Listbox",
       printTo<print1Click>},
      {"print chart",
       {"FILE.pdf"},
       ReplaceKey,
       MenuItem::PrintChart1,
       MenuItem::Count_,
       "File > Print Chart",
       printTo<printChart1Click>},
      {"print graph",
       {"FILE.pdf"},
       ReplaceKey,
       MenuItem::PrintAdjacencygraph1,
       MenuItem::Count_,
       "File > Print Adjacency graph",
       printTo<printAdjacencygraph1Click>},
      {"show chart", {}, {}, MenuItem::Count_, MenuItem::Count_, "", showChart},
      {"show prototypes", {}, {}, MenuItem::Prototypes1, MenuItem::Count_, "Show > Prototypes Table", showPrototypes},
      {"show variables",
       {},
       {{"file", K::Text, {}, "FILE.csv"}, {"replace", K::Choice, {"yes", "no"}}},
       MenuItem::Variables1,
       MenuItem::Count_,
       "Show > Variables",
       showVariables},
      {"show graph", {}, {}, MenuItem::Adjacencygraph1, MenuItem::Count_, "Show > Adjacency Graph", showGraph},
      {"contingency",
       {},
       {},
       MenuItem::BlockssamplesxPrototypescontingencytable1,
       MenuItem::Count_,
       "Analysis > Blocks(samples)xPrototypes contingency table",
       menu<blockssamplesxPrototypescontingencytable1Click>},
      {"show blocks",
       {},
       {},
       MenuItem::BlockssamplesxPrototypestable1,
       MenuItem::Count_,
       "Show > Blocks (samples) x Prototypes table",
       menu<blockssamplesxPrototypestable1Click>},
      {"crosstab",
       {"PAIR", "abs|dev"},
       {},
       MenuItem::Crosstabulateblockspairwise1,
       MenuItem::Count_,
       "Analysis > Crosstabulate blocks pairwise > abs. frequencies | standardized deviations",
       crosstab,
       checkCrosstab},
      {"crosstab abs",
       {},
       {},
       MenuItem::absfrequencies1,
       MenuItem::Crosstabulateblockspairwise1,
       "the same with the input box cancelled (pair 1&2)",
       crosstab},
      {"crosstab dev",
       {},
       {},
       MenuItem::standardizeddeviations1,
       MenuItem::Crosstabulateblockspairwise1,
       "the same with the input box cancelled (pair 1&2)",
       crosstab},
      {"show pair",
       {},
       {},
       MenuItem::Frequencyofprototypesforpairofblocks1,
       MenuItem::Count_,
       "Show > Frequency of prototypes for current pair of blocks",
       menu<frequencyofprototypesforpairofblocks1Click>},
      {"bubbles",
       {"BLOCK"},
       {{"factor", K::Real}, {"bmp", K::Text}, {"replace", K::Choice, {"yes", "no"}}},
       MenuItem::Adjgraphforselectedblockssamples1,
       MenuItem::Count_,
       "Show > Frequency of prototypes for selected blocks (samples)",
       bubbles,
       checkBubbles},
      // Segment profiles.
      {"save description",
       {"FILE.csv"},
       ReplaceKey,
       MenuItem::Segmentdescription1,
       MenuItem::SaveAs1,
       "File > Save > Segment description...",
       save<saveDescriptionClick>},
      {"show profiles",
       {},
       ProfileKeys,
       MenuItem::Segmentprofiles1,
       MenuItem::Count_,
       "Show > Segment profiles",
       showProfiles,
       checkProfileSettings},
      {"profiles",
       {"FILE.png|FILE.svg|FILE.pdf"},
       ProfileFileKeys,
       MenuItem::Segmentprofiles1,
       MenuItem::Count_,
       "Show > Segment profiles > Save chart...",
       profiles,
       checkProfiles},
      // The segments described by other variables.
      {"describe",
       {},
       {{"vars", K::Text, {}, "NAME,NAME,..."},
        {"tables", K::Text, {}, "FILE.csv|FILE.xlsx"},
        {"chart", K::Text, {}, "FILE.png|FILE.svg|FILE.pdf"},
        {"replace", K::Choice, {"yes", "no"}}},
       MenuItem::Describesegments1,
       MenuItem::Count_,
       "Analysis > Describe segments...",
       describe,
       checkDescribe},
      // Stability by bootstrap.
      {"stability global",
       {},
       {{"lower", K::Integer},
        {"upper", K::Integer},
        {"pairs", K::Integer},
        {"refine", K::Choice, {"yes", "no"}},
        {"values", K::Text},
        {"chart", K::Text},
        {"replace", K::Choice, {"yes", "no"}},
        {"tasks", K::Integer},
        {"task", K::Integer},
        {"part", K::Text}},
       MenuItem::Globalbootstrap1,
       MenuItem::Stability1,
       "Analysis > Stability > Global (bootstrap)...",
       stabilityGlobal,
       checkStabilityGlobal},
      {"stability segments",
       {},
       {{"pairs", K::Integer},
        {"refine", K::Choice, {"yes", "no"}},
        {"values", K::Text},
        {"chart", K::Text},
        {"replace", K::Choice, {"yes", "no"}}},
       MenuItem::Segmentsbootstrap1,
       MenuItem::Stability1,
       "Analysis > Stability > Segments (bootstrap)...",
       stabilitySegments,
       checkStabilityResults},
      {"stability merge",
       {"FILE..."},
       {{"values", K::Text}, {"chart", K::Text}, {"replace", K::Choice, {"yes", "no"}}},
       MenuItem::Count_,
       MenuItem::Count_,
       "the parts of a split 'stability global' as one study",
       stabilityMerge,
       checkStabilityResults},
      {"stability across",
       {},
       {{"lower", K::Integer}, {"upper", K::Integer}, {"chart", K::Text}, {"replace", K::Choice, {"yes", "no"}}},
       MenuItem::Acrosssolutions1,
       MenuItem::Stability1,
       "Analysis > Stability > Across solutions...",
       stabilityAcross,
       checkStabilityResults},
  };
  return t;
}

// What enables a menu item that starts disabled.
const char* enabledBy(MenuItem item) {
  // Gives the condition, worded to follow "until", under which a disabled item becomes enabled;
  // items that share a condition fall through to one return. Example: a 'recall' line before any
  // prototypes file has been read yields "Analysis > Recall is disabled in the menu until a
  // prototypes file has been read ('readprototypes')".
  switch (item) {
    case MenuItem::Parameterize1:
      return "a data file has been read ('open')";
    // Initialize1 is only ever a submenu in the table, so this text shows in the submenu form of
    // the refusal, for both 'subtractive' and 'readprototypes'.
    case MenuItem::Initialize1:
      return "the parameter dialog has been used ('parameterize')";
    case MenuItem::Subtractiveclustering1:
    case MenuItem::Run1:
      return "parameters have been accepted ('parameterize')";
    case MenuItem::Recall:
      return "a prototypes file has been read ('readprototypes')";
    case MenuItem::Refineprototypes1:
      return "prototypes exist ('train' or 'readprototypes')";
    case MenuItem::Adjacencygraph1:
      // The graph, contingency and crosstab items depend on choices made earlier: neighbor= of
      // 'parameterize' here, and kind= of 'open' or 'import' in the next two cases.
      return "a training run with neighbor=on has ended";
    case MenuItem::BlockssamplesxPrototypescontingencytable1:
      return "a training run on k-blocks or k-samples data has ended";
    case MenuItem::Crosstabulateblockspairwise1:
    case MenuItem::absfrequencies1:
      // absfrequencies1 shares its parent's condition, since both open after the same kind of run.
      // standardizeddeviations1 has no case and gets the default text.
      return "a training run on k-blocks data has ended";
    case MenuItem::BlockssamplesxPrototypestable1:
    case MenuItem::Adjgraphforselectedblockssamples1:
      return "the contingency table has been counted ('contingency')";
    case MenuItem::Frequencyofprototypesforpairofblocks1:
      return "a pair of blocks has been cross-tabulated ('crosstab')";
    case MenuItem::Compareoverreplications1:
      // reps= of 'parameterize' sets the replication count this condition speaks of.
      return "a training run with reps=2 or more has ended";
    case MenuItem::Similarityofprototypes1:
      return "a training run has ended ('train')";
    case MenuItem::Trimadjacencygraph1:
      return "the statistical neighborhood has been listed ('similarity neighborhood')";
    case MenuItem::Restoreadjacencygraph1:
      // The text names the argument as 'trim CUTOFF' because the table lists it as "[CUTOFF]".
      return "the graph has been trimmed with a cutoff above 0 ('trim CUTOFF')";
    case MenuItem::Segmentprofiles1:
    case MenuItem::Segmentdescription1:
    case MenuItem::Describesegments1:
      // The three segment items share one condition, so 'show profiles', 'profiles', 'save
      // description' and 'describe' are all refused in the same words before any segments exist.
      return "a training run, a recall or a refinement has given the data segments ('train')";
    // Stability by bootstrap.
    case MenuItem::Stability1:
    // The Stability submenu and its global item give the same text as Run1. A 'stability global'
    // line before 'parameterize' is therefore reported through the submenu test with this
    // condition.
    case MenuItem::Globalbootstrap1:
      return "parameters have been accepted ('parameterize')";
    case MenuItem::Acrosssolutions1:
      return "a training run has ended ('train')";
    case MenuItem::Segmentsbootstrap1:
      return "a training run of 2 or more prototypes, a recall or a refine has ended";
    // Reached by every item without a case here, among them SaveAs1, the submenu of all the save
    // words, and the Show items Prototypes1 and Variables1.
    default:
      return "an earlier command enables it";
  }
}

}  // namespace

// The span views the static vector inside table(), so it stays valid for the rest of the program.
std::span<const CommandSpec> commandTable() { return table(); }

// Returns the refusal text, or nullopt when the word may run now. The submenu is tested before the
// item, so a word inside a disabled submenu is reported by the submenu's condition. Example:
// 'subtractive' before 'parameterize' reads "Analysis > Initialize > Subtractive clustering lies
// in a submenu that is disabled until the parameter dialog has been used ('parameterize')".
std::optional<std::string> unavailable(const CommandSpec& spec, const BatchShell& shell) {
  // A word with no menu item is never refused here, whatever state the shell is in.
  if (spec.item == MenuItem::Count_) return std::nullopt;
  // Taken into a std::string so that both refusals can be joined with +.
  const std::string path(spec.menuPath);
  if (spec.submenu != MenuItem::Count_ && !shell.menuEnabled(spec.submenu))
    return path + " lies in a submenu that is disabled until " + enabledBy(spec.submenu);
  // Reached only when the submenu is absent or enabled; the item's own enabled state decides last.
  if (!shell.menuEnabled(spec.item)) return path + " is disabled in the menu until " + enabledBy(spec.item);
  return std::nullopt;
}

}  // namespace volmar::batch
