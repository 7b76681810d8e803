/*
 * Implements the batch Shell: each window operation writes text to the output or error stream,
 * keeps something for a later command, or does nothing. A script line's answers (files, question
 * answer, dialog setters, print targets) live in answers_, reset by beginLine and consumed as the
 * command opens its dialogs. A question without a scripted answer gets its safe answer and sets
 * declined_, which commands read to explain a refused replace. Input box answers are kept by
 * caption and used once. Printing calls the renderers, which a build without Qt lacks, and keeps
 * the reason of a failure.
 */
#include "batch/BatchShell.h"

#include "batch/Renderers.h"
#include "commands/DataMatrixDialog.h"
#include "commands/SafeFiles.h"
#include "commands/ParamDialog.h"

namespace volmar::batch {

namespace {

// Names an answer for the "answer:" line; "?" is returned only for a value outside the four
// enumerators.
const char* answerText(Answer a) {
  switch (a) {
    case Answer::Ok:
      return "OK";
    case Answer::Yes:
      return "Yes";
    case Answer::No:
      return "No";
    case Answer::Cancel:
      return "Cancel";
  }
  return "?";
}

}  // namespace

DialogRefused::DialogRefused(const std::string& caption)
    : CommandError("The \"" + caption + "\" dialog did not accept these answers.") {}

BatchShell::BatchShell(std::FILE* out, std::FILE* err, bool showStatus)
    : out_(out), err_(err), showStatus_(showStatus) {
  // As designed every item is enabled; the main window's creation disables
  // those that wait for an earlier step.
  menu_.fill(true);
}

// Clears only per-line state: answers, the declined flag and the last print failure. Preset
// inputs, the menu, the chart series and the output list carry over from one line to the next.
BatchShell::LineAnswers& BatchShell::beginLine() {
  answers_ = LineAnswers{};
  declined_ = false;
  printFailure_.reset();
  return answers_;
}

// A nullopt erases a preset left for this caption, so that box then takes its default.
void BatchShell::presetInput(const std::string& caption, std::optional<std::string> text) {
  if (text)
    inputs_[caption] = *text;
  else
    inputs_.erase(caption);
}

void BatchShell::print(const std::string& line) {
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
}

void BatchShell::keepResponsive() { std::fflush(out_); }

void BatchShell::note(const std::string& text) { errLines("volmar-batch", text); }

bool BatchShell::outputOk() const { return std::ferror(out_) == 0; }

// Splits at '\n' and prints each piece with the kind in front, dropping a trailing '\r': "a\r\nb"
// gives "message: a" and "message: b", and an empty text still prints "message: ".
void BatchShell::errLines(const char* kind, const std::string& text) {
  // Keep the two streams in order when they go to the same place.
  std::fflush(out_);
  std::size_t pos = 0;
  while (true) {
    const std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::fprintf(err_, "%s: %s\n", kind, line.c_str());
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  std::fflush(err_);
}

// Kept in lines_ for listLines as well as printed.
void BatchShell::appendLine(const std::string& line) {
  lines_.push_back(line);
  print(line);
}

// Printed only with --status, and a repeat of the last text is skipped; lastStatus_ starts empty,
// so even an empty first status is printed.
void BatchShell::setStatus(const std::string& text) {
  if (!showStatus_ || lastStatus_ == text) return;
  lastStatus_ = text;
  errLines("status", text);
}

void BatchShell::message(const std::string& text) { errLines("message", text); }

// A scripted answer is returned for every question of the line; without one the safe answer is
// returned and declined_ is set.
Answer BatchShell::ask(const std::string& text, Answer safe) {
  errLines("question", text);
  if (answers_.questions) {
    errLines("answer", std::string(answerText(*answers_.questions)) + " (" + answers_.questionsReason + ")");
    return *answers_.questions;
  }
  declined_ = true;
  errLines("answer", std::string(answerText(safe)) + " (the safe answer; the script gave none)");
  return safe;
}

// No is the safe answer to a yes/no question, Cancel to one with three buttons.
Answer BatchShell::askYesNo(const std::string& text) { return ask(text, Answer::No); }

Answer BatchShell::askYesNoCancel(const std::string& text) { return ask(text, Answer::Cancel); }

// A preset for the caption wins and is erased, so a second box with the same caption falls back to
// its default; either way the answer and its source go to the error stream.
std::string BatchShell::inputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) {
  const auto it = inputs_.find(caption);
  std::string text = defaultText;
  std::string how = "the default";
  if (it != inputs_.end()) {
    text = it->second;
    how = "from the script";
    inputs_.erase(it);
  }
  errLines("input", caption + " (" + prompt + "): " + text + " (" + how + ")");
  return text;
}

// Takes the next scripted file in dialog order; with none left the dialog counts as cancelled and
// a note says so.
bool BatchShell::fileDialog(std::deque<std::string>& files, FileDialog& dialog, const char* which) {
  if (files.empty()) {
    note(std::string("the ") + which + " dialog was cancelled: the script names no file for it");
    return false;
  }
  dialog.fileName = files.front();
  files.pop_front();
  return true;
}

bool BatchShell::executeOpenDialog(FileDialog& dialog) { return fileDialog(answers_.openFiles, dialog, "file-open"); }

bool BatchShell::executeSaveDialog(FileDialog& dialog) { return fileDialog(answers_.saveFiles, dialog, "save"); }

// The scripted setter, if any, fills the controls; a dialog that rejects them throws
// DialogRefused, ending the command, rather than returning false.
bool BatchShell::showDataMatrixDialog(DataMatrixDialog& dialog) {
  if (answers_.dataMatrix) answers_.dataMatrix(dialog);
  if (!dialog.ok()) throw DialogRefused("Define data matrix");
  return true;
}

void BatchShell::showParamDialog(ParamDialog& dialog) {
  if (answers_.params) answers_.params(dialog);
  if (!dialog.ok()) throw DialogRefused("Set parameters");
}

// Stability by bootstrap.
bool BatchShell::showStabilityDialog(StabilityDialog& dialog) {
  // Returns true even without a setter, so the dialog's own texts stand.
  if (answers_.stability) answers_.stability(dialog);
  return true;
}

std::optional<StabilityChart> BatchShell::takeStabilityChart() {
  std::optional<StabilityChart> chart;
  // The swap empties the member, so a second take returns nothing until the window is shown again.
  chart.swap(stabilityChart_);
  return chart;
}

void BatchShell::clearSeries(Series s) { (s == Series::Bars ? bars_ : line_).clear(); }

void BatchShell::addPoint(Series s, double value, const std::string& label) {
  (s == Series::Bars ? bars_ : line_).push_back({value, label});
}

void BatchShell::setPointValue(Series s, int position, double value) {
  auto& points = s == Series::Bars ? bars_ : line_;
  // A position outside the series is ignored.
  if (position >= 0 && position < static_cast<int>(points.size()))
    points[static_cast<std::size_t>(position)].value = value;
}

void BatchShell::enableMenu(MenuItem item, bool enabled) {
  if (item != MenuItem::Count_) menu_[static_cast<std::size_t>(item)] = enabled;
}

void BatchShell::openHelp(int topic) { note("help topic " + std::to_string(topic) + " is not shown in a batch run"); }

void BatchShell::printCells(const GridCells& cells) {
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) line += (c > 0 ? "\t" : "") + row[c];
    print(line);
  }
}

std::optional<BubbleChart> BatchShell::takeBubbleChart() {
  std::optional<BubbleChart> chart;
  chart.swap(bubbleChart_);
  return chart;
}

void BatchShell::executePrinterSetupDialog() {
  note("the printer setup dialog is not shown in a batch run; PDF files are printed on A4");
}

// Takes the next scripted PDF file. An existing one without printReplace cancels the dialog and
// sets declined_, as a declined replace question would; otherwise the file is kept in printFile_
// for the print call that follows.
bool BatchShell::executePrintDialog() {
  auto& files = answers_.printFiles;
  if (files.empty()) {
    note("the print dialog was cancelled: the script names no PDF file for it");
    return false;
  }
  const std::string file = files.front();
  files.pop_front();
  if (fileExists(file) && !answers_.printReplace) {
    declined_ = true;
    note("the print dialog was cancelled: " + file + " exists");
    return false;
  }
  printFile_ = file;
  return true;
}

namespace {

// A printer this build has, or the refusal of one it lacks.
template <typename Fn>
const Fn& printer(const Fn& fn) {
  // Returns the renderer function for an immediate call; a null one throws so the command fails
  // with this message.
  if (!fn) throw CommandError("Printing failed: this volmar-batch was built without Qt.");
  return fn;
}

}  // namespace

// Every exception is rethrown; FileExistsError only sets declined_, and any other std::exception
// leaves its text in printFailure_.
void BatchShell::printing(const std::function<void()>& print) {
  try {
    print();
  } catch (const FileExistsError&) {
    // Another program made the file after the dialog: not replaced, as
    // for a file that existed before.
    declined_ = true;
    throw;
  } catch (const std::exception& e) {
    printFailure_ = e.what();
    throw;
  }
}

void BatchShell::printJob(const std::function<void(PrintCanvas&)>& draw) {
  // printFile_ and printReplace are those chosen by executePrintDialog for the current line.
  printing([&] { printer(renderers().printJob)(printFile_, answers_.printReplace, draw); });
}

void BatchShell::printChart() {
  // Copies the series gathered through addPoint and setPointValue, with title, foot and left axis,
  // into the renderer's ChartContents.
  printing([&] {
    ChartContents chart;
    chart.title = chartTitle_;
    chart.foot = chartFoot_;
    for (const auto& p : bars_) chart.bars.push_back({p.value, p.label});
    for (const auto& p : line_) chart.line.push_back({p.value, p.label});
    chart.leftAxis = leftAxis_;
    printer(renderers().printChart)(printFile_, answers_.printReplace, chart);
  });
}

void BatchShell::printGraphView() {
  printing([&] {
    // ws_ is set only by attachWorkspace; without it the graph cannot be printed.
    if (!ws_) throw CommandError("Printing failed: no workspace to draw the graph from.");
    printer(renderers().printGraph)(printFile_, answers_.printReplace, *ws_);
  });
}

}  // namespace volmar::batch
