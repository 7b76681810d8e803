#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "commands/Shell.h"
#include "core/SegmentProfiles.h"
#include "core/Workspace.h"

namespace volmar {

// One variable as the view of what came in shows it: its values over every
// row of the file (complete case or not). Mean, SD (n - 1), least and
// largest value are NaN when there are too few values.
struct VariableSummary {
  std::string name;
  std::string label;
  std::string type = "number";
  int valid = 0;
  int missing = 0;
  double mean = 0, sd = 0, min = 0, max = 0;
  int valueLabels = 0;
};

// A variable that describes the segments without forming them (age,
// gender, brand used): kept for every row of the file, as the IDs are, and
// never part of the data the segments are formed from. A row missing its
// value is kept; it is missing for this variable only.
struct Descriptor {
  std::string name;
  std::string label;
  // "number", or "text": then a row's value is the number of its text in
  // `texts` (1-based), the distinct texts in the order they came.
  std::string type = "number";
  std::vector<double> values;  // one per row of the file, NaN = missing
  std::vector<std::string> texts;
  std::vector<std::pair<double, std::string>> valueLabels;  // value, label
  int missing = 0;

  bool isText() const { return type == "text"; }
};

// Most descriptor variables an import takes.
inline constexpr int MaxDescriptors = 200;

// The names that go with the data held: the variables' names and, for every
// row of the file the data came from, its ID and the case it became. An
// imported file sets them; File > Open and the start leave none, and then
// the variables are "1", "2", ... and the case number is the ID.
struct DataNames {
  bool imported = false;
  std::string idName;  // the ID variable's name; "" = none chosen
  // The ID variable is numeric in the file it came from (an SPSS or Stata
  // number); CSV IDs and SPSS/Stata strings are text and stay text.
  bool idNumeric = false;
  std::vector<std::string> variables;      // one per data column, 1..NumVars
  std::vector<std::string> ids;            // one per row of the file
  std::vector<int> caseOfRow;              // one per row of the file: its case, 0 = left out
  std::vector<VariableSummary> summaries;  // imported: one per data variable
  std::vector<Descriptor> descriptors;     // imported: the variables chosen to describe
  // The survey weight variable chosen at import ("" = none) and its value
  // for every row of the file (NaN where it is missing, zero or negative,
  // whether or not the row was left out for other reasons). The cases'
  // weights are in the workspace's CaseWeight.
  std::string weightName;
  std::vector<double> weights;
  // The class labels held were given to these data by a training run or a
  // recall (not to data read before them).
  bool labelledHere = false;
  // Labels of data read before were held when these data came: they were
  // put aside, and the commands that would write them refuse them by name.
  bool earlierLabels = false;

  // Name of variable v (1-based) of data with `numVars` variables.
  std::string variable(int v) const;
  // Heading of the ID column of files written for the data.
  std::string idHeading() const;
};

struct StabilityResult;

// What the menu commands share besides the workspace: the shell they talk
// through and the file dialog components whose filter and name persist from
// one use to the next (as the main window's dialogs would).
struct Context {
  Context(Workspace& workspace, Shell& sh);

  Workspace& ws;
  Shell& shell;
  FileDialog openDialog;      // data, subsample and prototypes files
  FileDialog saveDialog;      // every file written
  FileDialog importDialog;    // survey files (CSV, SPSS, Stata)
  FileDialog segmentsDialog;  // segments with IDs
  DataNames names;
  // The variables the prototypes held were formed with, one per prototype
  // column ("1", "2", ... when the data had no names); empty while no
  // prototypes were formed. They stay with the prototypes across File >
  // Open and Import (see PrototypeNames.h).
  std::vector<std::string> prototypeNames;
  bool prototypeNamesImported = false;  // an imported file's names
  // Segment profiles: the description's save dialog, and the marker
  // thresholds and centre (prototypes or segment means) last chosen (in a
  // profiles window or a batch line), which the description file's marker
  // columns follow.
  FileDialog descriptionDialog;
  MarkerThresholds profileThresholds;
  // Stability by bootstrap.
  FileDialog stabilityDialog;                        // stability values files
  std::shared_ptr<const StabilityResult> stability;  // the last study
  // A training run has left the sums of distances of its replications
  // (RepSumDist) for File > Save > Info over replications.
  bool replicationSums = false;
  // A training run with neighbour update has projected the graph, so the
  // graph view has a picture to print.
  bool graphProjected = false;
  // Set (from the window's thread) to ask a long command to stop at its
  // next safe point; the command then throws CommandStopped.
  std::atomic<bool> stopRequested{false};
};

// An error that ends a command; its text is shown in a message box.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command that stopped because it was asked to (the window was closed):
// nothing to report.
class CommandStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "The command was stopped."; }
};

// Runs one menu command: an error raised inside it ends the command and is
// reported with its text; the cursor is put back to normal so that a failed
// command never leaves the hourglass on.
// An allocation failure ends the command like any other error.
inline constexpr const char* OutOfMemoryText = "Not enough memory to complete the command.";

template <typename Fn>
void runCommand(Context& ctx, Fn&& fn) {
  try {
    fn(ctx);
  } catch (const CommandStopped&) {
    ctx.shell.setBusyCursor(false);
  } catch (const std::bad_alloc&) {
    ctx.shell.setBusyCursor(false);
    ctx.shell.message(OutOfMemoryText);
  } catch (const std::exception& e) {
    ctx.shell.setBusyCursor(false);
    ctx.shell.message(e.what());
  }
}

// The main window was created: menu states, flags, status text, chart
// captions, and the hidden parameter dialog whose creation sets DistanceKind.
void mainWindowCreated(Context& ctx);

}  // namespace volmar
