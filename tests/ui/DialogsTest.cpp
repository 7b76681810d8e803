/*
 * Drives the data-matrix dialog, the parameter dialog, the about box and the help-file lookup
 * through their widgets. The tests then check what reaches the dialog logic objects, the workspace
 * and the scripted prompter. Each dialog test builds a logic object over the fixture's context,
 * wraps it in its Qt dialog, then clicks or types and reads back widget state, the logic's stored
 * values or workspace fields. Failed checks show up as messages recorded by the prompter while the
 * shown dialog stays visible. The help-file tests subclass the viewer so that whether a viewer
 * counts as installed is a plain flag.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>

#include "ScriptedPrompter.h"
#include "commands/DataMatrixDialog.h"
#include "commands/ParamDialog.h"
#include "core/Workspace.h"
#include "ui/HelpViewer.h"
#include "ui/Main.h"
#include "ui/Param.h"
#include "ui/QtPrompter.h"
#include "ui/QtShell.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

using namespace volmar;
using volmar::test::ScriptedPrompter;

namespace {

// A workspace with a window whose shell records the dialogs' messages.
class Dialogs : public ::testing::Test {
 protected:
  // Members are built in declaration order: the workspace and the prompter must exist before the
  // main window that takes both by reference, and ctx borrows the window's context, so it is valid
  // only while win lives.
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedPrompter ask;
  TFMain win{*ws, ask};
  Context& ctx = win.context();
};

}  // namespace

// A fresh dialog shows the caps of 30000 cases, 100 variables and 20 for the block size; the
// block-size edit and askforfn start disabled, and no order or sampling radio is checked until the
// user picks one.
TEST_F(Dialogs, DataMatrixDialogStartsWithTheMaximaAndNothingSelected) {
  DataMatrixDialog logic(ctx);
  TBtnRightDlg d(logic);
  EXPECT_EQ(d.windowTitle(), "Define data matrix");
  EXPECT_EQ(d.toolTip(), "use hints");
  EXPECT_EQ(d.Edit1->text(), "30000");
  EXPECT_EQ(d.Edit2->text(), "100");
  EXPECT_EQ(d.bssize->text(), "20");
  EXPECT_FALSE(d.bssize->isEnabled());
  EXPECT_FALSE(d.askforfn->isEnabled());
  for (QRadioButton* r : {d.kblock, d.ksample, d.casefirst, d.measfirst}) EXPECT_FALSE(r->isChecked());
  EXPECT_EQ(d.ksample->text(), "k-samples  (max 20 subsamples)");
  EXPECT_EQ(d.GroupBox1->title(), "Data order");
  EXPECT_EQ(d.Edit1->toolTip(), "insert # <= 30000");
  EXPECT_EQ(d.Label3->toolTip(), "You may specify less than that");
  EXPECT_EQ(d.casefirst->toolTip(), "measurements within cases");
  EXPECT_EQ(d.OKBtn->text(), "&OK");
  EXPECT_EQ(d.CancelBtn->text(), "&Cancel");
}

TEST_F(Dialogs, KBlocksSelectsCaseFirstAndTheBlockSize) {
  DataMatrixDialog logic(ctx);
  TBtnRightDlg d(logic);
  d.Edit1->setText("120");  // typed before the click: kept
  // Clicking kblock also checks casefirst, enables bssize and writes CaseFirst into logic.shape at
  // once, without waiting for OK.
  d.kblock->click();
  EXPECT_TRUE(d.kblock->isChecked());
  EXPECT_TRUE(d.casefirst->isChecked());
  EXPECT_TRUE(d.bssize->isEnabled());
  EXPECT_TRUE(logic.shape.CaseFirst);
  EXPECT_EQ(d.Edit1->text(), "120");
  d.kblock->click();  // clicking a selected button keeps it selected
  EXPECT_TRUE(d.kblock->isChecked());

  // measfirst and casefirst act as one exclusive pair: switching to measfirst clears CaseFirst in
  // the shape immediately.
  d.measfirst->click();
  EXPECT_FALSE(d.casefirst->isChecked());
  EXPECT_TRUE(d.measfirst->isChecked());
  EXPECT_FALSE(logic.shape.CaseFirst);

  // Switching to ksample unchecks kblock and enables askforfn, but bssize stays enabled from the
  // earlier block choice rather than being switched back off.
  d.ksample->click();
  EXPECT_FALSE(d.kblock->isChecked());
  EXPECT_TRUE(d.askforfn->isEnabled());
  EXPECT_TRUE(d.bssize->isEnabled());  // keeps its state
}

TEST_F(Dialogs, DataMatrixOkStoresTheEntries) {
  DataMatrixDialog logic(ctx);
  TBtnRightDlg d(logic);
  d.Edit1->setText("150");
  d.Edit2->setText("4");
  d.kblock->click();
  d.bssize->setText("3");
  // OK parses 150, 4 and block size 3 into logic.shape, and KBlocks true with KSamples false
  // follow from the radio that was clicked.
  d.OKBtn->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // Stored for the data file to come; the workspace gets them with its rows.
  EXPECT_EQ(logic.shape.NumCases, 150);
  EXPECT_EQ(logic.shape.NumVars, 4);
  EXPECT_TRUE(logic.shape.KBlocks);
  EXPECT_FALSE(logic.shape.KSamples);
  EXPECT_EQ(logic.shape.BlockSize, 3);
  EXPECT_EQ(ws->NumCases, 0);
}

TEST_F(Dialogs, DataMatrixOkWithABadEntryStaysOpen) {
  DataMatrixDialog logic(ctx);
  TBtnRightDlg d(logic);
  d.show();
  d.Edit2->setText("abc");
  // A non-integer entry makes OK report through the prompter and leaves the dialog shown and not
  // accepted; the corrected entry of 7 then accepts and hides it.
  d.OKBtn->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(ask.messages, (std::vector<std::string>{"'abc' is not a valid integer value"}));
  d.Edit2->setText("7");
  d.OKBtn->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(logic.shape.NumVars, 7);
}

TEST_F(Dialogs, DataMatrixCancelAndHelp) {
  // NumCases is preset to 11 so the test can see that Cancel leaves the workspace alone even after
  // Edit1 was changed to 5.
  ws->NumCases = 11;
  DataMatrixDialog logic(ctx);
  TBtnRightDlg d(logic);
  d.HelpBtn->click();
  EXPECT_EQ(ask.messages, (std::vector<std::string>{"Use the context-specific hints."}));
  d.Edit1->setText("5");
  d.CancelBtn->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(ws->NumCases, 11);
}

TEST_F(Dialogs, ParameterDialogShowsTheDefaultsAtFirstUse) {
  ParamDialog logic(ctx);
  TForm1 d(logic);
  EXPECT_EQ(d.windowTitle(), "Set parameters");
  EXPECT_EQ(d.toolTip(), "use the hints");
  // defaults[i - 1] pairs with edit(i) because the dialog numbers its edits from 1 to 8.
  const char* defaults[] = {"1", "4", "100", "50", "0.3", "2", "1", "1"};
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(d.edit(i)->text(), defaults[i - 1]) << "Edit" << i;
  // Neighbour update starts on, and the second radio is checked to match the Euclidean distance
  // kind in the workspace.
  EXPECT_TRUE(d.CheckBox1->isChecked());
  EXPECT_TRUE(d.RadioButton2->isChecked());
  EXPECT_FALSE(d.RadioButton1->isChecked());
  EXPECT_EQ(ws->DistanceKind, DistEuclidean);
  EXPECT_EQ(d.label(14)->text(), "(ignored  for Subtractive Clustering)");
  EXPECT_EQ(d.label(11)->text(), "(eg .1 * # of prototypes): ");
  EXPECT_EQ(d.edit(2)->toolTip(), "2 < upper <= 30");
  EXPECT_EQ(d.label(5)->toolTip(), "1 epochs is 1 cycle through your data vectors");
  EXPECT_EQ(d.CheckBox1->toolTip(), "Disable to perform ordinary k-means");
  EXPECT_EQ(d.Button1->text(), "&OK");
  EXPECT_EQ(d.Button1->toolTip(), "use these params");
}

TEST_F(Dialogs, ParameterOkStoresAndReopeningShowsTheStoredValues) {
  ws->NumCases = 150;
  {
    // The first dialog lives in its own scope and is destroyed before the reopen, so the second
    // dialog can only show what was stored in the workspace.
    ParamDialog logic(ctx);
    TForm1 d(logic);
    d.edit(1)->setText("2");
    d.edit(2)->setText("5");
    d.edit(5)->setText("0.250");
    d.CheckBox1->setChecked(false);
    d.RadioButton1->click();
    EXPECT_EQ(ws->DistanceKind, DistTanimoto);  // at once, before OK
    EXPECT_FALSE(d.RadioButton2->isChecked());
    EXPECT_EQ(d.edit(5)->text(), "0.250");  // the click keeps typed entries
    d.Button1->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(ws->LowerLimit, 2);
  EXPECT_EQ(ws->UpperLimit, 5);
  EXPECT_DOUBLE_EQ(ws->InitLearningRate, 0.25);
  EXPECT_FALSE(ws->NeighborUpdate);
  ParamDialog logic(ctx);
  TForm1 again(logic);
  // The typed 0.250 was stored as the number 0.25, so the reopened edit shows the reformatted
  // value rather than the original text.
  EXPECT_EQ(again.edit(5)->text(), "0.25");
  EXPECT_FALSE(again.CheckBox1->isChecked());
  EXPECT_TRUE(again.RadioButton1->isChecked());
}

// Lower 5 above upper 2: OK reports the rule and keeps the dialog open, and ParamsEntered stays
// false because nothing was stored.
TEST_F(Dialogs, ParameterDialogStaysOpenForLowerAboveUpper) {
  ws->NumCases = 150;
  ParamDialog logic(ctx);
  TForm1 d(logic);
  d.show();
  d.edit(1)->setText("5");
  d.edit(2)->setText("2");
  d.Button1->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(ask.messages.back(), "Lower <= upper required; re-enter.");
  EXPECT_FALSE(ws->ParamsEntered);
}

TEST_F(Dialogs, AboutBoxNamesTheProgramVersionAndTheTwoArticles) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "About Volmar2008");
  EXPECT_EQ(box.ProductName->text(), "Volmar");
  EXPECT_TRUE(box.ProductName->font().bold());
  EXPECT_EQ(box.Version->text(), "Revised Version 2009  (32 Bit) ");
  EXPECT_EQ(box.Comments->text(), "Volmar2009  implements the topology sensitive 'neural gas' ");
  // The three citation labels are joined so that each expected fragment may sit in any one of
  // them.
  const QString cites = box.Citations[0]->text() + "\n" + box.Citations[1]->text() + "\n" + box.Citations[2]->text();
  EXPECT_TRUE(cites.contains("IEEE Transactions on Neural Networks 4"));
  EXPECT_TRUE(cites.contains("(1993)"));
  EXPECT_TRUE(cites.contains("Neural Networks 7"));
  EXPECT_TRUE(cites.contains("(1994)"));
  EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
  box.show();
  // Equal minimum and maximum sizes after show() mean the box cannot be resized.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());  // fixed border
  box.OKButton->click();
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(MessageTexts, LinesJoinedByCrLfShowAsLines) {
  // messageText turns the CR LF pairs used in message strings into single newlines for display.
  EXPECT_EQ(messageText("Replication runs require\r\na constant # of prototypes!"),
            "Replication runs require\na constant # of prototypes!");
}

namespace {

// Overrides only viewerAvailable, so a test can switch between having and lacking a help viewer
// through the installed flag.
class FakeViewer : public HelpViewer {
 public:
  using HelpViewer::HelpViewer;
  bool installed = false;

 protected:
  bool viewerAvailable() const override { return installed; }
};

}  // namespace

TEST(HelpFile, LivesBesideTheProgram) {
  // helpFileIn appends the fixed help file name to the directory it is given.
  EXPECT_EQ(HelpViewer::helpFileIn("/opt/volmar/bin"), "/opt/volmar/bin/Volmar32.chm");
}

TEST(HelpFile, SaysWhereItLookedWhenTheFileIsMissing) {
  // With a viewer counted as installed but no file at the path, problem() names the path, says it
  // was not found and includes the topic number it was passed.
  FakeViewer help("/nowhere/Volmar32.chm");
  help.installed = true;
  const QString why = help.problem(5);
  EXPECT_TRUE(why.contains("/nowhere/Volmar32.chm")) << why.toStdString();
  EXPECT_TRUE(why.contains("not found"));
  EXPECT_TRUE(why.contains("5"));
}

TEST(HelpFile, SaysWhatIsMissingWhenNoViewerIsInstalled) {
  QTemporaryDir dir;
  const QString file = HelpViewer::helpFileIn(dir.path());
  QFile f(file);
  // An empty file at the expected path is enough for the file to count as present, so the only
  // problem left is the missing viewer; once installed is set, problem() returns an empty string.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  FakeViewer help(file);
  EXPECT_TRUE(help.problem(5).contains("no viewer"));
  EXPECT_TRUE(help.problem(5).contains(file));
  help.installed = true;
  EXPECT_TRUE(help.problem(5).isEmpty());
}
