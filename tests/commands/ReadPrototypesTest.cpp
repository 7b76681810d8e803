/*
 * Tests the Read prototypes command, run through a scripted shell. A queued path stands in for the
 * file the open dialog returns. The numbers in the file are read in order into Prototypes, row by
 * row. When no prototypes are current, the count comes from LowerLimit; otherwise the count
 * already set is kept. A mismatch in how many numbers are found gives a warning. A token that is
 * not a number cancels the whole read, and the open dialog's data filter index is restored
 * afterwards.
 */
#include <gtest/gtest.h>

#include "commands/ReadPrototypes.h"
#include "commands/SaveFiles.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

class ReadingPrototypes : public ::testing::Test {
 protected:
  // Members are built in declaration order, so ws and shell must come before ctx, which holds
  // references to both.
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  // NumTrials starts at 100 so that a successful read can be seen resetting it to 0.
  void SetUp() override {
    // Data of 2 variables are loaded and parameters entered (limits 3..5).
    ws->NumCases = 10;
    ws->NumVars = 2;
    ws->LowerLimit = 3;
    ws->UpperLimit = 5;
    ws->NumTrials = 100;
  }

  // The queued path is what the scripted open dialog hands back to the command.
  void read(const std::string& contents) {
    shell.openFiles.push_back(dir.write("p.wgt", contents));
    runCommand(ctx, readprototypesfromfile1Click);
  }
};

}  // namespace

// NumPrototypes 0 means none are current, so LowerLimit 3 sets the count: 3 x 2 = 6 numbers fill
// the rows as 1..6 in row-major order.
TEST_F(ReadingPrototypes, AfterParameterizeReadsTheLowerLimitOfPrototypes) {
  ws->NumPrototypes = 0;
  read(" 1.000 2.000 \r\n 3.000 4.000 \r\n 5.000 6.000 \r\n");
  EXPECT_EQ(ws->NumPrototypes, 3);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"3 prototypes read."}));
  float expected = 1;
  for (int p = 1; p <= 3; ++p)
    for (int v = 1; v <= 2; ++v) EXPECT_EQ(ws->Prototypes(p, v), expected++);
  EXPECT_EQ(ws->NumTrials, 0);
  EXPECT_TRUE(shell.enabled(MenuItem::Recall));
  EXPECT_EQ(shell.beeps, 1);
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Read prototypes...", "Done."}));
}

// With 5 prototypes already current, the count stays 5 even though LowerLimit is 2.
TEST_F(ReadingPrototypes, AfterATrainingRunReadsTheLastNumberTrained) {
  ws->LowerLimit = 2;
  ws->NumPrototypes = 5;
  read("1 2\n3 4\n5 6\n7 8\n9 10\n");
  EXPECT_EQ(ws->NumPrototypes, 5);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"5 prototypes read."}));
  EXPECT_EQ(ws->Prototypes(5, 2), 10.0f);
}

// The dialog opens on filter 4, the prototypes filter at zero-based index 3. Afterwards the index
// is 1, not the 2 that was set before.
TEST_F(ReadingPrototypes, ThePrototypesFilterIsShownAndTheDataFilterComesBack) {
  ctx.openDialog.filterIndex = 2;
  read("1 2 3 4 5 6");
  ASSERT_EQ(shell.openDialogsShown.size(), 1u);
  EXPECT_EQ(shell.openDialogsShown[0].filterIndex, 4);
  EXPECT_EQ(shell.openDialogsShown[0].filters[3], "Prototypes (*.wgt)|*.wgt");
  EXPECT_EQ(ctx.openDialog.filterIndex, 1);
}

// A round trip through prototypes2Click. The file keeps three decimals, so 1.23456 gives 1.235,
// -0.0625 gives -0.063 and 100.9999 gives 101.0. fill(42) first ensures the values come from the
// file.
TEST_F(ReadingPrototypes, WrittenPrototypesReadBackAsTheRoundedValues) {
  ws->NumPrototypes = 2;
  ws->Prototypes(1, 1) = 1.23456f;
  ws->Prototypes(1, 2) = -0.0625f;
  ws->Prototypes(2, 1) = 100.9999f;
  ws->Prototypes(2, 2) = -7.7777f;
  const std::string path = dir.file("round.wgt");
  shell.saveFiles.push_back(path);
  runCommand(ctx, prototypes2Click);
  ws->Prototypes.fill(42);

  shell.openFiles.push_back(path);
  runCommand(ctx, readprototypesfromfile1Click);
  EXPECT_EQ(ws->Prototypes(1, 1), 1.235f);
  EXPECT_EQ(ws->Prototypes(1, 2), -0.063f);
  EXPECT_EQ(ws->Prototypes(2, 1), 101.0f);
  EXPECT_EQ(ws->Prototypes(2, 2), -7.778f);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"Prototypes file written.", "2 prototypes read."}));
}

// Tabs, CR, LF and blank lines all separate tokens, so the six numbers fill 3 x 2 regardless of
// line layout.
TEST_F(ReadingPrototypes, LinesDoNotMatterOnlyTheOrderOfTheNumbers) {
  ws->NumPrototypes = 3;
  read("1\t2 3\r\n4\n\n5\r6");
  EXPECT_EQ(ws->Prototypes(2, 1), 3.0f);
  EXPECT_EQ(ws->Prototypes(3, 1), 5.0f);
  EXPECT_EQ(ws->Prototypes(3, 2), 6.0f);
  EXPECT_EQ(shell.messages.size(), 1u);  // the count fits: no warning
}

// Five numbers for six slots: the slot left over is set to 0 and does not keep the 9 from fill.
TEST_F(ReadingPrototypes, MissingNumbersReadAsZeroAndTheUserIsWarned) {
  ws->NumPrototypes = 3;
  ws->Prototypes.fill(9);
  read("1 2 3 4 5\r\n");
  EXPECT_EQ(ws->Prototypes(3, 1), 5.0f);
  EXPECT_EQ(ws->Prototypes(3, 2), 0.0f);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{
                                "3 prototypes read.",
                                "The file holds 5 numbers, but 3 prototypes of 2 variables need 6:\r\n"
                                "the missing values were read as 0.\r\n"
                                "The file was probably written for other data or another number of prototypes."}));
  EXPECT_TRUE(shell.enabled(MenuItem::Recall));
  EXPECT_EQ(shell.status(), "Done.");
}

// Only 1 x 2 numbers are taken. Row 2 keeps its 9, and the warning uses the singular form for 1
// prototype.
TEST_F(ReadingPrototypes, ExtraNumbersAreIgnoredAndTheUserIsWarned) {
  ws->NumPrototypes = 1;
  ws->Prototypes(2, 1) = 9;
  read(" 1.000 2.000 3.000 \r\n");
  EXPECT_EQ(ws->Prototypes(1, 1), 1.0f);
  EXPECT_EQ(ws->Prototypes(1, 2), 2.0f);
  EXPECT_EQ(ws->Prototypes(2, 1), 9.0f);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{
                                "1 prototypes read.",
                                "The file holds 3 numbers, but 1 prototype of 2 variables needs 2:\r\n"
                                "the numbers after the first 2 were ignored.\r\n"
                                "The file was probably written for other data or another number of prototypes."}));
}

// The bad token is reported with its line number, and even the numbers before it are not stored.
// NumTrials, the Recall item, the status and the beep count all stay as they were.
TEST_F(ReadingPrototypes, ATokenThatIsNoNumberStopsTheReadingAndChangesNothing) {
  ws->NumPrototypes = 2;
  ws->Prototypes.fill(9);
  read("1 2 3,5 4");
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"Invalid numeric input\r\nLine 1: '3,5' is not a number."}));
  EXPECT_EQ(ws->Prototypes(1, 1), 9.0f);
  EXPECT_EQ(ws->Prototypes(1, 2), 9.0f);
  EXPECT_EQ(ws->Prototypes(2, 1), 9.0f);
  EXPECT_EQ(ws->NumTrials, 100);
  EXPECT_FALSE(shell.enabled(MenuItem::Recall));
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Read prototypes..."}));
  EXPECT_EQ(shell.beeps, 0);
}

// An empty path is a cancel: nothing changes, yet the status still ends with "Done.".
TEST_F(ReadingPrototypes, CancellingTheDialogChangesNothing) {
  ws->NumPrototypes = 0;
  shell.openFiles.push_back("");
  runCommand(ctx, readprototypesfromfile1Click);
  EXPECT_EQ(ws->NumPrototypes, 0);
  EXPECT_EQ(ws->NumTrials, 100);
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_FALSE(shell.enabled(MenuItem::Recall));
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Read prototypes...", "Done."}));
}

TEST_F(ReadingPrototypes, AFileThatCannotBeOpenedIsReportedAndTheDataFilterComesBack) {
  shell.openFiles.push_back(dir.file("missing.wgt"));
  runCommand(ctx, readprototypesfromfile1Click);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0].rfind("Cannot open file", 0), 0u);
  EXPECT_EQ(ctx.openDialog.filterIndex, 1);
  EXPECT_FALSE(shell.enabled(MenuItem::Recall));
}

// LowerLimit 0 with no current prototypes leaves no count to read, so the dialog is never shown.
TEST_F(ReadingPrototypes, IsRefusedBeforeAnyParametersAreEntered) {
  ws->NumPrototypes = 0;
  ws->LowerLimit = 0;
  runCommand(ctx, readprototypesfromfile1Click);
  EXPECT_TRUE(shell.openDialogsShown.empty());
  EXPECT_EQ(shell.messages,
            (std::vector<std::string>{"The number of prototypes to read is not set yet:\r\n"
                                      "use Parameterize first; the lower limit of prototypes is read."}));
  EXPECT_EQ(ws->NumPrototypes, 0);
  EXPECT_FALSE(shell.enabled(MenuItem::Recall));
}

// With NumVars and NumCases both 0, the command is refused before the dialog.
TEST_F(ReadingPrototypes, IsRefusedWithNoDataLoaded) {
  ws->NumVars = 0;
  ws->NumCases = 0;
  runCommand(ctx, readprototypesfromfile1Click);
  EXPECT_TRUE(shell.openDialogsShown.empty());
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0].rfind("No data have been read: open a data file first.", 0), 0u);
}

// Tokens are runs of characters above blank. \x01 separates, and Ctrl+Z (\x1a) ends the count, so
// "3 4" is not counted. The literal is split so that the 2 is not taken into the \x01 hex escape.
TEST(NumberTokens, AreRunsAboveBlankUpToCtrlZ) {
  EXPECT_EQ(countNumberTokens(""), 0);
  EXPECT_EQ(countNumberTokens(" \r\n\t"), 0);
  EXPECT_EQ(countNumberTokens("1"), 1);
  EXPECT_EQ(countNumberTokens(" 1.000 -2.250\r\n10.000 \r\n"), 3);
  EXPECT_EQ(countNumberTokens("1\x01"
                              "2\x1a"
                              "3 4"),
            2);
}
