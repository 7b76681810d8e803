/*
 * Implements the test prompter: each override first records what the window asked, then takes the
 * next scripted reply from its own queue. Yes/no questions, file dialogs and print dialogs add a
 * test failure when their queue is empty, while input boxes fall back to the default text. The
 * data, parameter, stability and import dialogs are built as real widgets and never executed: a
 * queued script works their controls, or an OK press stands in, and the widget's resulting state
 * is returned. Prototype-table scripts instead run inside the table's modal loop.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>

#include "ui/StabilityWindow.h"
#include "ui/ImportDialog.h"
#include "ui/Param.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

#include <QTimer>

namespace volmar::test {

void ScriptedPrompter::message(QWidget*, const std::string& text) { messages.push_back(text); }

// The question is recorded before the queue is checked, so an unexpected one still appears in
// questions; the fallback (No or Cancel) is what a dismissed box would give.
Answer ScriptedPrompter::nextAnswer(const std::string& text, Answer fallback) {
  questions.push_back(text);
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return fallback;
  }
  const Answer a = answers.front();
  answers.pop_front();
  return a;
}

Answer ScriptedPrompter::askYesNo(QWidget*, const std::string& text) { return nextAnswer(text, Answer::No); }

Answer ScriptedPrompter::askYesNoCancel(QWidget*, const std::string& text) { return nextAnswer(text, Answer::Cancel); }

std::string ScriptedPrompter::inputBox(QWidget*, const std::string& caption, const std::string& prompt,
                                       const std::string& defaultText) {
  // Input boxes are recorded in the same questions list, as caption|prompt|default.
  questions.push_back(caption + "|" + prompt + "|" + defaultText);
  if (inputs.empty()) return defaultText;
  std::string s = inputs.front();
  inputs.pop_front();
  return s;
}

bool ScriptedPrompter::openFile(QWidget*, FileDialog& dialog) {
  // The dialog is stored by value before the reply is written, so the record shows the filters and
  // presets the window offered, not the chosen name.
  openDialogsShown.push_back(dialog);
  if (openFiles.empty()) {
    ADD_FAILURE() << "unexpected open dialog";
    return false;
  }
  const std::string f = openFiles.front();
  openFiles.pop_front();
  // An empty scripted name means cancel: the dialog's fileName is left as the window set it.
  if (f.empty()) return false;
  dialog.fileName = f;
  return true;
}

bool ScriptedPrompter::saveFile(QWidget*, FileDialog& dialog) {
  saveDialogsShown.push_back(dialog);
  if (saveFiles.empty()) {
    ADD_FAILURE() << "unexpected save dialog";
    return false;
  }
  const std::string f = saveFiles.front();
  saveFiles.pop_front();
  if (f.empty()) return false;
  dialog.fileName = f;
  return true;
}

// The dialog is built on the window's data but never executed, so its result is whatever the
// scripted clicks left it: a script that never accepts makes this return false.
bool ScriptedPrompter::dataMatrixDialog(QWidget* parent, DataMatrixDialog& dialog) {
  ++dataDialogsShown;
  TBtnRightDlg dlg(dialog, parent);
  if (dataDialogs.empty()) {
    dlg.OKBtn->click();
  } else {
    auto script = dataDialogs.front();
    dataDialogs.pop_front();
    script(dlg);
  }
  return dlg.result() == QDialog::Accepted;
}

std::optional<ImportOptions> ScriptedPrompter::importDialog(QWidget* parent, const SurveyFile& file,
                                                            const ImportOptions* earlier) {
  ++importDialogsShown;
  ImportDialog dlg(file, parent);
  // Earlier options are carried into the dialog before any script runs, so a script sees and may
  // change them.
  if (earlier) dlg.carry(*earlier);
  bool ok = true;
  if (!importDialogs.empty()) {
    auto script = importDialogs.front();
    importDialogs.pop_front();
    ok = script(dlg);
  }
  // A script returning false stands for cancel; with no script ok stays true and the dialog's own
  // options are returned.
  if (!ok) return std::nullopt;
  return dlg.options();
}

void ScriptedPrompter::paramDialog(QWidget* parent, ParamDialog& dialog) {
  ++paramDialogsShown;
  TForm1 dlg(dialog, parent);
  if (paramDialogs.empty()) {
    dlg.Button1->click();
  } else {
    auto script = paramDialogs.front();
    paramDialogs.pop_front();
    script(dlg);
  }
  // A dialog the script leaves open is closed by its close box.
}

// Stability by bootstrap.
bool ScriptedPrompter::stabilityDialog(QWidget* parent, StabilityDialog& dialog) {
  ++stabilityDialogsShown;
  // The box validates on okClick; a refused click leaves the result not Accepted, so a script must
  // end with a click that passes.
  StabilityDialogBox box(dialog, parent);
  if (stabilityDialogs.empty()) {
    box.okClick();
  } else {
    auto script = stabilityDialogs.front();
    stabilityDialogs.pop_front();
    script(box);
  }
  return box.result() == QDialog::Accepted;
}

void ScriptedPrompter::aboutBox(QWidget*) { ++aboutBoxes; }

void ScriptedPrompter::openHelp(QWidget*, int topic) { helpTopics.push_back(topic); }

void ScriptedPrompter::prototypesTable(QWidget* parent, const GridCells& cells) {
  // The cells are always recorded; a window is built and run only when a script is queued.
  prototypesTables.push_back(cells);
  if (prototypesTableScripts.empty()) return;
  auto script = prototypesTableScripts.front();
  prototypesTableScripts.pop_front();
  TPrTable table(cells, parent);
  // Runs once the modal loop has started, then closes the window as its
  // close box would.
  QTimer::singleShot(0, &table, [&table, script] {
    script(table);
    table.close();
  });
  table.exec();
}

bool ScriptedPrompter::printDialog(QWidget*, QPrinter& printer) {
  ++printDialogsShown;
  // Print dialogs follow the file dialogs: an empty queue fails, an empty name cancels.
  if (printFiles.empty()) {
    ADD_FAILURE() << "unexpected print dialog";
    return false;
  }
  const std::string f = printFiles.front();
  printFiles.pop_front();
  if (f.empty()) return false;
  // What choosing "Print to File (PDF)" in the dialog does.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(f));
  return true;
}

void ScriptedPrompter::printerSetupDialog(QWidget*, QPrinter&) { ++printerSetups; }

}  // namespace volmar::test
