/*
 * Implements the test Shell: most calls add one word to events and keep their arguments in public
 * fields, and dialogs take their answers from the front of queues the test fills beforehand. Each
 * queued answer is used once. When a queue is empty, a yes/no question, a file dialog or a print
 * dialog fails the test. Input boxes, data, parameter and stability dialogs instead act as if OK
 * were pressed. Print jobs draw on a canvas that records text page by page, and a non-empty
 * printFailure makes every print call throw.
 */
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

#include "commands/Context.h"
#include "commands/Printing.h"

namespace volmar::test {

// An item never passed to enableMenu counts as disabled.
bool ScriptedShell::enabled(MenuItem item) const {
  auto it = menu.find(item);
  return it != menu.end() && it->second;
}

void ScriptedShell::appendLine(const std::string& line) {
  lines.push_back(line);
  events.push_back("line");
}
void ScriptedShell::selectLastLine() {
  ++selectCount;
  events.push_back("select");
}
void ScriptedShell::clearLines() {
  lines.clear();
  events.push_back("clear");
}
void ScriptedShell::repaintList() { events.push_back("repaint"); }
void ScriptedShell::setStatus(const std::string& text) {
  statuses.push_back(text);
  events.push_back("status");
}
void ScriptedShell::message(const std::string& text) {
  messages.push_back(text);
  events.push_back("message");
}

// The question is recorded before the queue is checked, so a failure message and questions both
// show what was asked.
Answer ScriptedShell::askYesNo(const std::string& text) {
  questions.push_back(text);
  events.push_back("question");
  // Returns No when nothing is scripted, so the command goes on as if declined.
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return Answer::No;
  }
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

Answer ScriptedShell::askYesNoCancel(const std::string& text) {
  questions.push_back(text);
  events.push_back("question");
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    // Cancel is the fallback here, so an unscripted question aborts the command.
    return Answer::Cancel;
  }
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

std::string ScriptedShell::inputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& defaultText) {
  // The three texts are kept as one entry joined by "|", e.g. caption "Pair", prompt "blocks",
  // default "1 & 2" gives "Pair|blocks|1 & 2".
  questions.push_back(caption + "|" + prompt + "|" + defaultText);
  events.push_back("input");
  // An empty queue is not a failure: the default comes back as if accepted unchanged.
  if (inputs.empty()) return defaultText;
  std::string s = inputs.front();
  inputs.pop_front();
  return s;
}

bool ScriptedShell::executeOpenDialog(FileDialog& dialog) {
  // The dialog is copied before fileName is set, so the record holds what the command prepared.
  openDialogsShown.push_back(dialog);
  events.push_back("open-dialog");
  if (openFiles.empty()) {
    ADD_FAILURE() << "unexpected open dialog";
    return false;
  }
  std::string f = openFiles.front();
  openFiles.pop_front();
  // A queued empty string stands for Cancel: false is returned and fileName is left as it was.
  if (f.empty()) return false;
  dialog.fileName = f;
  return true;
}

bool ScriptedShell::executeSaveDialog(FileDialog& dialog) {
  saveDialogsShown.push_back(dialog);
  events.push_back("save-dialog");
  if (saveFiles.empty()) {
    ADD_FAILURE() << "unexpected save dialog";
    return false;
  }
  std::string f = saveFiles.front();
  saveFiles.pop_front();
  if (f.empty()) return false;
  dialog.fileName = f;
  return true;
}

bool ScriptedShell::showDataMatrixDialog(DataMatrixDialog& dialog) {
  events.push_back("data-dialog");
  // With nothing scripted, the dialog's own ok() decides the result.
  if (dataDialogs.empty()) return dialog.ok();
  auto fn = dataDialogs.front();
  dataDialogs.pop_front();
  return fn(dialog);
}

void ScriptedShell::showParamDialog(ParamDialog& dialog) {
  events.push_back("param-dialog");
  if (paramDialogs.empty()) {
    // Presses OK; since the call returns nothing, any outcome of ok() is not passed on.
    dialog.ok();
    return;
  }
  auto fn = paramDialogs.front();
  paramDialogs.pop_front();
  fn(dialog);
}

void ScriptedShell::setChartTitle(const std::string& text) { chartTitle = text; }
void ScriptedShell::setChartFoot(const std::string& text) { chartFoot = text; }
// Every series other than Bars goes to linePoints.
void ScriptedShell::clearSeries(Series s) { (s == Series::Bars ? bars : linePoints).clear(); }
void ScriptedShell::addPoint(Series s, double value, const std::string& label) {
  (s == Series::Bars ? bars : linePoints).push_back({value, label});
}
void ScriptedShell::setPointValue(Series s, int position, double value) {
  auto& v = s == Series::Bars ? bars : linePoints;
  // A position outside the series fails the test and changes nothing.
  if (position < 0 || position >= static_cast<int>(v.size())) {
    ADD_FAILURE() << "chart point " << position << " out of range";
    return;
  }
  v[static_cast<std::size_t>(position)].value = value;
}
void ScriptedShell::setLeftAxis(double minimum, double maximum) {
  axisMin = minimum;
  axisMax = maximum;
}
void ScriptedShell::refreshChart() { events.push_back("chart-refresh"); }
// Creating the view does not show it; graphVisible stays false until showGraphView.
void ScriptedShell::createGraphView() {
  ++graphCreated;
  graphVisible = false;
}
void ScriptedShell::showGraphView() {
  ++graphShown;
  graphVisible = true;
  events.push_back("show-graph");
}
void ScriptedShell::enableMenu(MenuItem item, bool en) { menu[item] = en; }
void ScriptedShell::setBusyCursor(bool b) { busy = b; }
void ScriptedShell::beep() { ++beeps; }
void ScriptedShell::openHelp(int topic) { helpTopics.push_back(topic); }

void ScriptedShell::showBlocksTable(const GridCells& cells) {
  blocksTables.push_back(cells);
  events.push_back("blocksTable");
}
void ScriptedShell::showPairTable(const GridCells& cells) {
  pairTables.push_back(cells);
  events.push_back("pairTable");
}
// Stability by bootstrap.
bool ScriptedShell::showStabilityDialog(StabilityDialog& dialog) {
  events.push_back("stabilityDialog");
  // With no scripted answer the dialog is accepted with what it shows.
  if (stabilityDialogs.empty()) return true;
  // Moved out before the pop, because pop_front destroys the front element.
  auto answer = std::move(stabilityDialogs.front());
  stabilityDialogs.pop_front();
  return answer(dialog);
}
void ScriptedShell::showStabilityChart(const StabilityChart& chart) {
  stabilityCharts.push_back(chart);
  events.push_back("stabilityChart");
}
void ScriptedShell::showProgress(int done, int total, double, const std::string& where) {
  ++progressShown;
  // Places are kept only when given; secondsLeft is ignored, and onProgress lets a test act while
  // a command is still running.
  if (!where.empty()) progressPlaces.push_back(where);
  if (onProgress) onProgress(done, total);
}

void ScriptedShell::showBubbleChart(const BubbleChart& chart) {
  bubbleCharts.push_back(chart);
  events.push_back("bubbleChart");
}
void ScriptedShell::showPrototypesTable(const GridCells& cells) {
  prototypesTables.push_back(cells);
  events.push_back("prototypesTable");
}
void ScriptedShell::showSegmentProfiles(const ProfileChart& chart, MarkerThresholds&) {
  profileCharts.push_back(chart);
  events.push_back("segmentProfiles");
}

namespace {

// Records what a print job draws, page by page.
class RecordingCanvas : public PrintCanvas {
 public:
  RecordingCanvas(const ScriptedShell& shell, std::vector<std::vector<ScriptedShell::PrintedLine>>& pages)
      : shell_(shell), pages_(pages) {
    // Opens the first page, so text drawn before any newPage lands on page one of the job.
    pages_.emplace_back();
  }
  // Heights are read from the shell on each call, and every text has the same height whatever its
  // content.
  int pageHeight() const override { return shell_.printPageHeight; }
  int textHeight(const std::string&) const override { return shell_.printTextHeight; }
  void drawText(int x, int y, const std::string& text) override { pages_.back().push_back({x, y, text}); }
  void newPage() override { pages_.emplace_back(); }

 private:
  const ScriptedShell& shell_;
  std::vector<std::vector<ScriptedShell::PrintedLine>>& pages_;
};

}  // namespace

void ScriptedShell::executePrinterSetupDialog() {
  ++printerSetups;
  events.push_back("printer-setup");
}

bool ScriptedShell::executePrintDialog() {
  ++printDialogsShown;
  events.push_back("print-dialog");
  if (printDialogs.empty()) {
    ADD_FAILURE() << "unexpected print dialog";
    return false;
  }
  // An empty queue fails the test and returns false, as a cancelled dialog would.
  const bool ok = printDialogs.front();
  printDialogs.pop_front();
  return ok;
}

std::vector<std::string> ScriptedShell::listLines() { return lines; }

void ScriptedShell::printJob(const std::function<void(PrintCanvas&)>& draw) {
  events.push_back("print-job");
  // The throw comes before a job is added, so a failed print leaves printJobs as it was while the
  // event is still recorded.
  if (!printFailure.empty()) throw CommandError(printFailure);
  printJobs.emplace_back();
  // The canvas appends pages to the job just added at the back of printJobs.
  RecordingCanvas canvas(*this, printJobs.back());
  draw(canvas);
}

void ScriptedShell::printChart() {
  events.push_back("print-chart");
  if (!printFailure.empty()) throw CommandError(printFailure);
  ++chartsPrinted;
}

void ScriptedShell::printGraphView() {
  events.push_back("print-graph");
  if (!printFailure.empty()) throw CommandError(printFailure);
  ++graphsPrinted;
}

void ScriptedShell::hideGraphView() {
  ++graphHidden;
  // Hiding clears graphVisible, so graphViewShown reports false until the next showGraphView.
  graphVisible = false;
  events.push_back("hide-graph");
}

}  // namespace volmar::test
