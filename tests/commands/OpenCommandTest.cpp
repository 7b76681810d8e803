/*
 * Tests File > Open (open1Click) and its data-matrix dialog through a scripted shell. Each test
 * queues dialog answers and file paths, runs the command, then checks the workspace's counts and
 * matrix cells, the messages and statuses the shell recorded, and whether Parameterize is enabled.
 * Reading stops at the cases asked for, drops numbers left on a line, lets a row span lines, and
 * leaves the workspace as it was when a read fails or keeps no row. The dialog tests cover how its
 * controls switch each other and which entries it refuses.
 */
#include <gtest/gtest.h>

#include "commands/OpenAndParameterize.h"
#include "commands/DataMatrixDialog.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

// Members initialise in declaration order, so ws and shell must stay declared above ctx, which is
// built from both.
class OpenCommand : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  // Opens `contents` as the data file with the dialog entries given.
  void open(const std::string& contents, const std::string& cases, const std::string& vars) {
    const std::string path = dir.write("data.dat", contents);
    // The queued callback fills cases and variables and returns what ok() gives, so a refused
    // entry is passed back as the dialog's answer.
    shell.dataDialogs.push_back([cases, vars](DataMatrixDialog& d) {
      d.edit1 = cases;
      d.edit2 = vars;
      return d.ok();
    });
    // Each file dialog the command shows takes the next path from openFiles.
    shell.openFiles.push_back(path);
    runCommand(ctx, open1Click);
  }
};

}  // namespace

// With 2 variables each line gives 1 and 2 and drops its 3; if numbers carried over, the nine
// numbers would fill 4 rows and leave one over, not 3 rows of (1, 2).
TEST_F(OpenCommand, DropsTheRestOfALineAfterTheLastNumberOfARow) {
  open("1 2 3\r\n1 2 3\r\n1 2 3\r\n", "30000", "2");
  EXPECT_EQ(ws->NumCases, 3);
  EXPECT_EQ(ws->NumVars, 2);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ws->DataMatrix(i, 1), 1.0f);
    EXPECT_EQ(ws->DataMatrix(i, 2), 2.0f);
  }
  // The count comes first, then the note that lines hold more numbers than variables asked for.
  EXPECT_EQ(shell.messages,
            (std::vector<std::string>{"3 records read.",
                                      "The lines of this file hold 3 numbers each; 2 variables were asked for."}));
  EXPECT_TRUE(shell.enabled(MenuItem::Parameterize1));
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Read data...", "Done."}));
}

// Four variables over lines of two numbers: the second line completes row 1, so cells (1,3) and
// (1,4) hold 3 and 4.
TEST_F(OpenCommand, ARowMaySpanLines) {
  open("1 2\n3 4\n", "30000", "4");
  EXPECT_EQ(ws->NumCases, 1);
  EXPECT_EQ(ws->DataMatrix(1, 3), 3.0f);
  EXPECT_EQ(ws->DataMatrix(1, 4), 4.0f);
}

// Earlier counts, a cell and a disabled menu item are planted so the test can show that a failed
// read touches none of them.
TEST_F(OpenCommand, ACommaStopsTheReadAndChangesNothing) {
  ws->NumCases = 7;  // from an earlier file
  ws->NumVars = 3;
  ws->DataMatrix(2, 2) = 9;
  shell.menu[MenuItem::Parameterize1] = false;
  open("1 2\r\n3 4\r\n1,5 6\r\n", "100", "2");
  ASSERT_EQ(shell.messages.size(), 1u);
  // The message names the line and the token, and no "Done." status follows the failed read.
  EXPECT_EQ(shell.messages[0], "Invalid numeric input\r\nLine 3: '1,5' is not a number.");
  EXPECT_EQ(ws->DataMatrix(2, 2), 9.0f);
  EXPECT_EQ(ws->NumCases, 7);
  EXPECT_EQ(ws->NumVars, 3);
  EXPECT_FALSE(shell.enabled(MenuItem::Parameterize1));
  EXPECT_EQ(shell.status(), "Read data...");
}

// The end of the file adds no data: blank lines after the last row add no
// row, and a row the end cuts short is left out and said so; the matrix
// beyond the rows read keeps what it held.
TEST_F(OpenCommand, TheEndOfTheFileAddsNoRowAndACutShortRowIsLeftOut) {
  // Each case gives the text, the two dialog entries, the rows expected and the exact messages.
  struct Case {
    const char* name;
    std::string text;
    const char* cases;
    const char* vars;
    int rows;
    std::vector<std::string> messages;
  };
  const std::string twoRows = "1 2\r\n3 4";
  const std::vector<std::string> two{"2 records read."};
  // The Ctrl-Z string is split from "5 6" because "\x1a5" would be read as one longer hex escape;
  // the 2 rows expected show that nothing after Ctrl-Z is read.
  const Case cases[] = {
      {"line end after the last row", twoRows + "\r\n", "30000", "2", 2, two},
      {"no line end after the last row", twoRows, "30000", "2", 2, two},
      {"blank lines", twoRows + "\r\n\r\n\r\n", "30000", "2", 2, two},
      {"lines of blanks and tabs", twoRows + "\r\n \t \r\n\t\n   ", "30000", "2", 2, two},
      {"blank lines before a Ctrl-Z", twoRows + "\r\n\r\n\x1a" + "5 6\r\n", "30000", "2", 2, two},
      {"last row cut short",
       "1 2 3\n4",
       "30000",
       "3",
       1,
       {"1 records read.\r\nThe last row held only 1 of 3 values and was left out."}},
      {"cut short, then blank lines",
       "1 2 3\n4 5\n\n  \n",
       "30000",
       "3",
       1,
       {"1 records read.\r\nThe last row held only 2 of 3 values and was left out."}},
      {"a row over two lines cut short",
       "1 2\n3 4\n5 6\n7\n",
       "30000",
       "4",
       1,
       {"1 records read.\r\nThe last row held only 3 of 4 values and was left out."}},
      {"a short row beyond the cases asked for",
       twoRows + "\r\n5\r\n",
       "2",
       "2",
       2,
       {"2 records read.",
        "The file holds more numbers after case 2, the last of the 2 cases asked for; "
        "they were not read."}},
      {"a short row within the cases asked for",
       twoRows + "\r\n5\r\n",
       "3",
       "2",
       2,
       {"2 records read.\r\nThe last row held only 1 of 2 values and was left out."}},
  };
  // Rows 1 to 4 are refilled with 9 before each case so a row written in part would show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 1; i <= 4; ++i)
      for (int v = 1; v <= 4; ++v) ws->DataMatrix(i, v) = 9;
    shell.messages.clear();
    open(c.text, c.cases, c.vars);
    EXPECT_EQ(ws->NumCases, c.rows);
    EXPECT_EQ(shell.messages, c.messages);
    EXPECT_EQ(ws->DataMatrix(1, 1), 1.0f);
    // For "1 2 3\n4" row 2 is left out, so cell (2,1) keeps 9 rather than taking the 4.
    for (int v = 1; v <= 4; ++v) EXPECT_EQ(ws->DataMatrix(c.rows + 1, v), 9.0f) << v;
  }
}

// A file whose only row is cut short holds no data: nothing is taken.
TEST_F(OpenCommand, AFileOfOneCutShortRowHoldsNoData) {
  // Planted counts that must survive a file yielding no row.
  ws->NumCases = 5;
  ws->NumVars = 2;
  // One line of 2 numbers with 3 variables: its only row is short, so 0 rows are kept and a second
  // message says the file holds no data.
  open("1 2\r\n", "30000", "3");
  EXPECT_EQ(shell.messages,
            (std::vector<std::string>{"0 records read.\r\nThe last row held only 2 of 3 values and was left out.",
                                      "The file holds no data.\r\nOpen a file with at least one row of numbers."}));
  EXPECT_EQ(ws->NumCases, 5);
  EXPECT_EQ(ws->NumVars, 2);
  EXPECT_FALSE(shell.enabled(MenuItem::Parameterize1));
}

TEST_F(OpenCommand, ReadsNoMoreRowsThanCasesEntered) {
  std::string text;
  for (int i = 1; i <= 250; ++i) text += std::to_string(i) + "\r\n";
  // A sentinel one row past the cases asked for.
  ws->DataMatrix(101, 1) = -1;
  open(text, "100", "1");
  EXPECT_EQ(ws->NumCases, 100);
  EXPECT_EQ(ws->DataMatrix(100, 1), 100.0f);
  EXPECT_EQ(ws->DataMatrix(101, 1), -1.0f);  // untouched
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"100 records read.",
                                                      "The file holds more numbers after case 100, the last "
                                                      "of the 100 cases asked for; they were not read."}));
}

// Ten cases with block size 3 leave 10 mod 3 = 1, so a warning follows the count message, yet the
// 10 cases and the k-block shape are still stored.
TEST_F(OpenCommand, KBlocksWarnsWhenCasesAreNoMultipleOfTheBlockSize) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "1\n";
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit2 = "1";
    d.selectKBlock();
    d.bssize = "3";
    return d.ok();
  });
  shell.openFiles.push_back(dir.write("k.dat", text));
  runCommand(ctx, open1Click);
  EXPECT_EQ(ws->NumCases, 10);
  EXPECT_TRUE(ws->KBlocks);
  EXPECT_TRUE(ws->CaseFirst);  // selected with k-blocks
  EXPECT_EQ(ws->BlockSize, 3);
  ASSERT_EQ(shell.messages.size(), 2u);
  EXPECT_EQ(shell.messages[1], "#ofVars modulo BlockSize must be 0!\r\nRepeat input.");
}

// A first open leaves 3 cases; a fresh shell clears the recorded messages, statuses and menu state
// while the workspace keeps its data.
TEST_F(OpenCommand, KSamplesAsksForTheSubsampleFileEvenAfterACancelledDataFile) {
  open("1\n2\n3\n", "30000", "1");
  shell = ScriptedShell();
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit1 = "2";  // describes no file: the 3 cases held stay
    d.selectKSample();
    return d.ok();
  });
  // An empty path is the cancelled data file; the next path answers the subsample dialog.
  shell.openFiles.push_back("");  // data file cancelled
  shell.openFiles.push_back(dir.write("sub.txt", "1 2\r\n2\r\n"));
  // The subsample file's numbers 1, 2, 2 go to cases 1 to 3 in order, one per case, across its two
  // lines.
  runCommand(ctx, open1Click);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{
                                "A filename for reading the subsample\r\naffiliation of each case will be asked next.",
                                "Subsample indicator read."}));
  EXPECT_EQ(ws->SubsampleOf[1], 1);
  EXPECT_EQ(ws->SubsampleOf[2], 2);
  EXPECT_EQ(ws->SubsampleOf[3], 2);
  EXPECT_EQ(ws->NumCases, 3);
  EXPECT_TRUE(ws->KSamples);
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Read data...", "Done.", "Read subsample info...", "Done."}));
  ASSERT_EQ(shell.openDialogsShown.size(), 2u);
  // The second file dialog opens on filter 5 with the name "*.*".
  EXPECT_EQ(shell.openDialogsShown[1].filterIndex, 5);
  EXPECT_EQ(shell.openDialogsShown[1].fileName, "*.*");
  EXPECT_FALSE(shell.enabled(MenuItem::Parameterize1));
}

// Two cases with one variable; the subsample file gives case 2 the number 21, which is refused, so
// KSamples stays off.
TEST_F(OpenCommand, SubsampleNumbersOutsideTheBlockRangeAreRefused) {
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit1 = "2";
    d.edit2 = "1";
    d.selectKSample();
    return d.ok();
  });
  shell.openFiles.push_back(dir.write("d.dat", "1\n2\n"));
  shell.openFiles.push_back(dir.write("s.txt", "1 21"));
  runCommand(ctx, open1Click);
  EXPECT_FALSE(ws->KSamples);
  ASSERT_EQ(shell.messages.size(), 4u);
  // The refusal is the fourth message and names the case and its number.
  EXPECT_NE(shell.messages[3].find("Case 2 has the subsample number 21"), std::string::npos);
}

// The message carries both the path and the reason the system gave.
TEST_F(OpenCommand, AFileThatCannotBeOpenedIsReportedWithItsReason) {
  shell.openFiles.push_back(dir.file("missing.dat"));
  runCommand(ctx, open1Click);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_NE(shell.messages[0].find("missing.dat"), std::string::npos);
  EXPECT_NE(shell.messages[0].find("No such file"), std::string::npos);
  EXPECT_FALSE(shell.enabled(MenuItem::Parameterize1));
}

TEST_F(OpenCommand, AnEmptyFileDoesNotEnableParameters) {
  // An empty file reads 0 records and leaves Parameterize disabled.
  open("", "30000", "2");
  EXPECT_EQ(ws->NumCases, 0);
  EXPECT_EQ(shell.messages[0], "0 records read.");
  EXPECT_FALSE(shell.enabled(MenuItem::Parameterize1));
}

TEST_F(OpenCommand, ReadsTheShippedSampleData) {
  // VOLMAR_SAMPLE_DATA_DIR comes from outside this file; four variables per row give 150 cases.
  shell.openFiles.push_back(std::string(VOLMAR_SAMPLE_DATA_DIR) + "/iris.dat");
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit2 = "4";
    return d.ok();
  });
  runCommand(ctx, open1Click);
  EXPECT_EQ(ws->NumCases, 150);
  EXPECT_EQ(shell.messages[0], "150 records read.");
}

TEST(DataMatrixDialogLogic, ControlsFollowEachOther) {
  auto ws = Workspace::create();
  ScriptedShell shell;
  Context ctx(*ws, shell);
  DataMatrixDialog d(ctx);
  // Defaults: 30000 cases, 100 variables, block size 20, with the block size and file-name
  // controls off.
  EXPECT_EQ(d.edit1, "30000");
  EXPECT_EQ(d.edit2, "100");
  EXPECT_EQ(d.bssize, "20");
  EXPECT_FALSE(d.bssizeEnabled);
  EXPECT_FALSE(d.askforfnEnabled);
  d.selectKSample();
  EXPECT_TRUE(d.askforfnEnabled);
  EXPECT_FALSE(d.bssizeEnabled);
  // Choosing k-blocks turns k-sample off and sets case-first both in the control and in the shape.
  d.selectKBlock();
  EXPECT_FALSE(d.ksample);
  EXPECT_FALSE(d.askforfnEnabled);
  EXPECT_TRUE(d.bssizeEnabled);
  EXPECT_TRUE(d.casefirst);
  EXPECT_TRUE(d.shape.CaseFirst);
  d.selectMeasFirst();
  EXPECT_FALSE(d.casefirst);
  EXPECT_FALSE(d.shape.CaseFirst);
  // Going back to k-sample leaves the block-size control enabled as it was.
  d.selectKSample();
  EXPECT_TRUE(d.bssizeEnabled);  // keeps its state
  d.help();
  EXPECT_EQ(shell.messages.back(), "Use the context-specific hints.");
}

TEST(DataMatrixDialogLogic, RefusesEntriesTheWorkspaceCannotHold) {
  auto ws = Workspace::create();
  ScriptedShell shell;
  Context ctx(*ws, shell);
  DataMatrixDialog d(ctx);
  d.edit1 = "abc";
  EXPECT_FALSE(d.ok());
  EXPECT_EQ(shell.messages.back(), "'abc' is not a valid integer value");
  // Cases must lie from 1 to 30000: 0, 30001 and -5 are each refused.
  for (const char* bad : {"0", "30001", "-5"}) {
    d.edit1 = bad;
    EXPECT_FALSE(d.ok()) << bad;
  }
  d.edit1 = "30000";
  d.edit2 = "101";
  EXPECT_FALSE(d.ok());
  EXPECT_NE(shell.messages.back().find("number of variables must be from 1 to 100"), std::string::npos);
  d.edit2 = "100";
  d.selectKBlock();
  // For k-blocks the block size must lie from 1 to 20.
  d.bssize = "0";
  EXPECT_FALSE(d.ok());
  d.bssize = "21";
  EXPECT_FALSE(d.ok());
  // The shape takes values only when ok() accepts every entry.
  EXPECT_EQ(d.shape.NumCases, 0);  // nothing stored by a refused entry
  d.bssize = "20";
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(d.shape.NumCases, 30000);
  EXPECT_EQ(d.shape.BlockSize, 20);
  // ok() fills only the dialog's shape; the workspace changes when a data file is read.
  EXPECT_EQ(ws->NumCases, 0);  // the workspace gets the shape with a data file
  // The block size counts only for k-blocks data.
  d.selectKSample();
  // Outside k-blocks a block size of 0 is accepted and stored as 1.
  d.bssize = "0";
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(d.shape.BlockSize, 1);
}
