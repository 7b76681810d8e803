/*
 * Tests the result-file savers. The pure text builders for prototypes, class labels, info sums and
 * the blocks table are checked first, for exact output. The save commands are then driven through
 * a scripted shell that records dialogs, questions, messages, statuses and beeps, so each test can
 * check what was shown and in which order. Later tests limit file size so that writes fail part
 * way, and check that the old file survives. The last tests run writeFileReplacing as an
 * unprivileged user in a child process, to check protected files, symbolic links and kept
 * permissions.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "commands/BubbleMap.h"
#include "commands/Compare.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "support/Child.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ChildResult;
using volmar::test::FileSizeLimit;
using volmar::test::Nobody;
using volmar::test::readFile;
using volmar::test::runInChild;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

// Records the beep among the other events, so that its place is seen.
class BeepingShell : public ScriptedShell {
 public:
  // The base call keeps the shell's own beep bookkeeping, such as the beeps count checked
  // elsewhere; the pushed entry places the beep in events next to the dialogs, statuses and
  // messages.
  void beep() override {
    ScriptedShell::beep();
    events.push_back("beep");
  }
};

// Each test gets a fresh workspace, a recording shell bound to it through ctx, and a temporary
// folder for the files it saves.
class ResultFiles : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  BeepingShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  void SetUp() override {
    // As a training run of k-blocks data leaves it.
    ctx.replicationSums = true;
    // Three-way k-blocks data with labelled prototypes and replications is the state the commands
    // accept, so the refusal tests must undo parts of it on purpose.
    ws->KBlocks = true;
    ws->LabelsPrototypes = 1;
    ws->LabelsReplications = 1;
  }

  // Fills Prototypes from a list of rows, 1-based in both prototype and variable. NumVars ends as
  // the length of the last row, so rows of unequal length would leave the earlier ones cut or
  // padded by whatever the workspace holds.
  void prototypes(std::initializer_list<std::initializer_list<float>> rows) {
    int p = 0;
    for (const auto& r : rows) {
      ++p;
      int v = 0;
      // ++v before use makes the first variable index 1; after the loop v is the row's length.
      for (float x : r) ws->Prototypes(p, ++v) = x;
      ws->NumVars = v;
    }
    ws->NumPrototypes = p;
  }

  // Names are sorted because directory_iterator yields entries in no set order.
  std::vector<std::string> filesInDir() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// ---- Contents ---------------------------------------------------------------

TEST_F(ResultFiles, PrototypesAreOneLinePerPrototypeWithBlankPrefixedValuesAndATrailingBlank) {
  // Two prototypes of three variables; 12.3456 must come out as 12.346 and 0 as 0.000.
  prototypes({{1, -2.25f, 10}, {12.3456f, -0.5f, 0}});
  // Each value is preceded by one blank and every line ends with a blank before CRLF, e.g. " 1.000
  // -2.250 10.000 \r\n".
  EXPECT_EQ(prototypesFileText(*ws), " 1.000 -2.250 10.000 \r\n 12.346 -0.500 0.000 \r\n");
  // With NumPrototypes at zero the rows written earlier stay in the workspace but are not written.
  ws->NumPrototypes = 0;  // none current: an empty file
  EXPECT_EQ(prototypesFileText(*ws), "");
}

TEST_F(ResultFiles, PrototypeValuesAreRoundedToThreeDecimalsHalvesAwayFromZero) {
  // 0.0625 and -1.0625 are exact halves at the fourth decimal; 999.99957 and
  // -0.0004 round across a digit boundary and to zero.
  prototypes({{0.0625f, -1.0625f, 999.9996f, -0.0004f, -123456.7f}});
  // Traced: 0.0625 gives 0.063 and -1.0625 gives -1.063, both away from zero; 999.9996 carries
  // over into 1000.000; -0.0004 gives 0.000 with no minus sign; -123456.7 as a float prints as
  // -123456.703.
  EXPECT_EQ(prototypesFileText(*ws), " 0.063 -1.063 1000.000 0.000 -123456.703 \r\n");
}

TEST_F(ResultFiles, ClassLabelsAreOneLinePerCaseWithNoBlankAfterTheLast) {
  ws->NumCases = 2;
  ws->NumReplications = 3;
  // Labels are indexed (case, replication), both from 1; each case becomes one line with one value
  // per replication.
  ws->ClassLabels(1, 1) = 3;
  ws->ClassLabels(1, 2) = 12;
  ws->ClassLabels(1, 3) = 3;
  ws->ClassLabels(2, 1) = 30;
  ws->ClassLabels(2, 2) = 1;
  ws->ClassLabels(2, 3) = 7;
  // Only NumReplications columns are written, so this fourth label must not appear.
  ws->ClassLabels(1, 4) = 9;  // beyond the replications in use
  // Unlike the prototypes file, the last value is followed directly by CRLF with no trailing
  // blank.
  EXPECT_EQ(classLabelsFileText(*ws), " 3 12 3\r\n 30 1 7\r\n");
}

TEST_F(ResultFiles, ClassLabelsBeforeAnyTrainingAreAllZeroAndNoDataGiveAnEmptyFile) {
  ws->NumCases = 3;
  ws->NumReplications = 1;
  // A fresh workspace holds zero labels, and the text builder writes them; refusing such a save is
  // the command's job, tested further down.
  EXPECT_EQ(classLabelsFileText(*ws), " 0\r\n 0\r\n 0\r\n");
  ws->NumCases = 0;
  EXPECT_EQ(classLabelsFileText(*ws), "");
}

// The info file holds one sum per replication; the shortest form with one to three decimals is
// used.
TEST_F(ResultFiles, InfoLinesShowOneToThreeDecimals) {
  ws->NumReplications = 3;
  ws->RepSumDist[1] = 1234.5;
  ws->RepSumDist[2] = 1234.56789;
  ws->RepSumDist[3] = 7;
  ws->RepSumDist[4] = 99;
  // 1234.5 keeps one decimal, 1234.56789 is rounded to 1234.568, and the whole number 7 is written
  // as 7.0. RepSumDist[4] lies beyond NumReplications and is left out.
  EXPECT_EQ(infoFileText(*ws), " 1234.5\r\n 1234.568\r\n 7.0\r\n");
}

// BlockSize gives the number of rows (blocks) and NumPrototypes the number of columns; cells never
// set come out as 0.
TEST_F(ResultFiles, BlocksTableIsOneLinePerBlockAndZeroIsWrittenAsZero) {
  ws->BlockSize = 2;
  ws->NumPrototypes = 3;
  ws->BlockProtoFreq(1, 1) = 5;
  ws->BlockProtoFreq(1, 3) = 12345;
  ws->BlockProtoFreq(2, 2) = 40;
  // Row 3 lies beyond BlockSize 2, so this count is not written.
  ws->BlockProtoFreq(3, 1) = 8;  // beyond the blocks in use
  EXPECT_EQ(blocksTableFileText(*ws), " 5 0 12345\r\n 0 40 0\r\n");
}

TEST_F(ResultFiles, BlocksTableBeforeItIsComputedHoldsZeros) {
  ws->BlockSize = 1;
  ws->NumPrototypes = 4;
  // One block and four prototypes give a single row of four zeros.
  EXPECT_EQ(blocksTableFileText(*ws), " 0 0 0 0\r\n");
}

// A save with nothing to save is refused before any dialog or question:
// no file is made, and an existing one is left byte for byte as it was
// (also where the answer to "Replace?" would have been Yes).
TEST_F(ResultFiles, NothingToSaveIsRefusedAndAnExistingFileIsLeftAsItWas) {
  // One refusal per command: a description for the trace, the command, a setup that leaves nothing
  // to save, and the exact message expected.
  struct Case {
    const char* what;
    void (*command)(Context&);
    std::function<void(Workspace&, Context&)> state;
    const char* message;
  };
  // Gives cases, variables and a block, so each refusal is caused by the missing result alone and
  // not by a lack of data.
  const auto data = [](Workspace& w, Context&) {
    w.NumCases = 3;
    w.NumVars = 2;
    w.BlockSize = 1;
  };
  // For labels and info the workspace counts replications but lacks the training flags; for the
  // blocks table it has prototypes but labels differ (2 against 1), so the data are not three-way.
  const Case cases[] = {
      {"prototypes before any", prototypes2Click, data,
       "No prototypes to save:\r\ntrain first, or read a prototypes file."},
      {"labels before any training", classlabels1Click,
       [&](Workspace& w, Context& c) {
         data(w, c);
         w.NumPrototypes = 2;  // read from a file, not recalled
         w.NumReplications = 1;
       },
       "No class labels to save:\r\ntrain first, or recall with prototypes read from a file."},
      {"info before any training", infooverreplications1Click,
       [&](Workspace& w, Context& c) {
         data(w, c);
         w.NumReplications = 2;
       },
       "No sums of distances of replications to save:\r\ntrain first."},
      {"blocks table of two-way data", blocksSamplesxPrototypestable2Click,
       [&](Workspace& w, Context& c) {
         data(w, c);
         w.NumPrototypes = 2;
         w.LabelsPrototypes = 2;
         w.LabelsReplications = 1;
       },
       "No blocks (samples) x prototypes table to save:\r\nthe data are not three-way (k-blocks or k-samples)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate workspace and shell per case keep one case's state and records out of the next.
    auto w = Workspace::create();
    BeepingShell sh;
    Context cx{*w, sh};
    c.state(*w, cx);
    // The file already exists and the answer queued is Yes, so the file could only change if the
    // command went on to ask and replace.
    const std::string path = dir.write(std::string(c.what) + ".txt", " 1.000 2.000 \r\n");
    sh.saveFiles.push_back(path);
    // If a refused command asked anyway, the question would be recorded and the check on questions
    // would fail.
    sh.answers = {Answer::Yes};
    // runCommand runs the command for the context with its shell, and the checks below look only
    // at what the shell recorded.
    runCommand(cx, c.command);
    EXPECT_EQ(sh.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(sh.saveDialogsShown.empty());
    EXPECT_TRUE(sh.questions.empty());
    EXPECT_EQ(readFile(path), " 1.000 2.000 \r\n");
  }
}

// ---- The four commands ------------------------------------------------------

struct Writer {
  // The command, the extension it presets, the 1-based index of its filter in the dialog's five
  // filters, its status line, its completion message, and whether it beeps.
  void (*command)(Context&);
  const char* ext;
  int filter;
  const char* status;
  const char* completion;
  bool beeps;
};

TEST_F(ResultFiles, EachCommandPresetsItsDialogAndReportsAsItWrites) {
  const Writer writers[] = {
      {prototypes2Click, "wgt", 1, "Save data...", "Prototypes file written.", false},
      {classlabels1Click, "lst", 2, "Save data...", "Class labels written.", false},
      {infooverreplications1Click, "inf", 3, "Save info measure...", "Info measure written.", true},
      {blocksSamplesxPrototypestable2Click, "bsp", 5, "Save data...", "Contingency table (abs frequencies) written.",
       false},
  };
  // One of each result is set up, so all four commands have something to write from the same
  // workspace.
  prototypes({{1.5f}});
  ws->NumCases = 1;
  ws->NumReplications = 1;
  ws->ClassLabels(1, 1) = 1;
  ws->RepSumDist[1] = 2;
  ws->BlockSize = 1;
  ws->BlockProtoFreq(1, 1) = 1;
  // The file each writer must produce, in the same order as writers; i moves through it alongside
  // the loop.
  const std::string expected[] = {" 1.500 \r\n", " 1\r\n", " 2.0\r\n", " 1\r\n"};
  int i = 0;
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.ext);
    BeepingShell sh;
    Context c{*ws, sh};
    // A new Context starts with its own defaults, so the replication-sums flag is set again for
    // each writer.
    c.replicationSums = true;
    ws->KBlocks = true;
    ws->LabelsPrototypes = 1;
    ws->LabelsReplications = 1;
    // The dialog keeps what an earlier use left; the preset replaces it.
    c.saveDialog.fileName = "/somewhere/else.txt";
    c.saveDialog.filterIndex = 4;
    // The file does not exist yet, so no Replace question is expected.
    const std::string path = dir.file(std::string("out.") + w.ext);
    sh.saveFiles.push_back(path);
    runCommand(c, w.command);
    // ASSERT stops this writer's checks if the dialog was not shown exactly once, since the next
    // line reads its first entry.
    ASSERT_EQ(sh.saveDialogsShown.size(), 1u);
    const FileDialog& shown = sh.saveDialogsShown[0];
    EXPECT_EQ(shown.defaultExt, w.ext);
    EXPECT_EQ(shown.fileName, std::string("*.") + w.ext);
    // The filter list is shared by all commands; index 4 (*.err) is not used by these four
    // writers.
    EXPECT_EQ(shown.filterIndex, w.filter);
    EXPECT_EQ(shown.filters,
              (std::vector<std::string>{"Prototypes file (*.wgt)|*.wgt", "Class labels file (*.lst)|*.lst",
                                        "Info measure file (*.inf)|*.inf", "Error hits file (*.err)|*.err",
                                        "Blocks(sample)xPrototypes|*.bsp"}));
    EXPECT_EQ(readFile(path), expected[i++]);
    EXPECT_EQ(sh.messages, (std::vector<std::string>{w.completion}));
    // A successful save sets its status first and "Done." last.
    EXPECT_EQ(sh.statuses, (std::vector<std::string>{w.status, "Done."}));
    EXPECT_TRUE(sh.questions.empty());
    if (w.beeps) {
      // Only the info command beeps, after the first status and before the completion message.
      EXPECT_EQ(sh.events, (std::vector<std::string>{"save-dialog", "status", "beep", "message", "status"}));
    } else {
      EXPECT_EQ(sh.beeps, 0);
      EXPECT_EQ(sh.events, (std::vector<std::string>{"save-dialog", "status", "message", "status"}));
    }
  }
}

TEST_F(ResultFiles, CancellingTheDialogWritesNothingAndSaysNothing) {
  prototypes({{1}});
  // An empty name from the scripted dialog plays the user cancelling it.
  shell.saveFiles.push_back("");
  runCommand(ctx, prototypes2Click);
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_TRUE(shell.statuses.empty());
  // Cancelling leaves no file behind and shows neither a status nor a message.
  EXPECT_TRUE(filesInDir().empty());
}

TEST_F(ResultFiles, AnExistingFileIsReplacedOnlyAfterYes) {
  prototypes({{4}});
  const std::string path = dir.write("p.wgt", "old contents");
  shell.saveFiles.push_back(path);
  shell.answers.push_back(Answer::Yes);
  runCommand(ctx, prototypes2Click);
  // The question names the path exactly as given here, and the old contents are then replaced by
  // the formatted prototype.
  EXPECT_EQ(shell.questions, (std::vector<std::string>{"Replace " + path + "?"}));
  EXPECT_EQ(readFile(path), " 4.000 \r\n");
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"Prototypes file written."}));
}

TEST_F(ResultFiles, TheReplaceQuestionNamesTheFullFileName) {
  std::filesystem::create_directory(dir.file("sub"));
  prototypes({{4}});
  const std::string path = dir.write("p.wgt", "old");
  // The name given has a detour through sub/..; the question must show it resolved to the plain
  // path of p.wgt.
  shell.saveFiles.push_back(dir.path() + "/sub/../p.wgt");
  // Cancel is enough here, since only the wording of the question is checked.
  shell.answers.push_back(Answer::Cancel);
  runCommand(ctx, prototypes2Click);
  EXPECT_EQ(shell.questions, (std::vector<std::string>{"Replace " + path + "?"}));
}

TEST_F(ResultFiles, NoAsksForAnotherNameAndKeepsTheFirstFile) {
  prototypes({{4}});
  const std::string first = dir.write("a.wgt", "keep me");
  const std::string second = dir.file("b.wgt");
  // The first dialog yields the existing file and, after No, a second dialog yields the new one.
  shell.saveFiles = {first, second};
  shell.answers.push_back(Answer::No);
  runCommand(ctx, prototypes2Click);
  // Only the first name existed, so only one Replace question is asked.
  EXPECT_EQ(shell.saveDialogsShown.size(), 2u);
  EXPECT_EQ(shell.questions.size(), 1u);
  EXPECT_EQ(readFile(first), "keep me");
  EXPECT_EQ(readFile(second), " 4.000 \r\n");
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"Prototypes file written."}));
}

TEST_F(ResultFiles, CancelInTheReplaceQuestionWritesNothing) {
  prototypes({{4}});
  const std::string path = dir.write("p.wgt", "keep me");
  shell.saveFiles.push_back(path);
  shell.answers.push_back(Answer::Cancel);
  runCommand(ctx, prototypes2Click);
  // Cancel ends the command without a second dialog, status or message.
  EXPECT_EQ(shell.saveDialogsShown.size(), 1u);
  EXPECT_EQ(readFile(path), "keep me");
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_TRUE(shell.statuses.empty());
}

// Every writer, with a workspace that gives it far more than the size limit
// lets through. A new writer gets a row here.
namespace {

struct FailingSave {
  void (*command)(Context&);
  const char* ext;
  std::vector<std::string> statuses;
  // Sets up just enough data for the command to produce output well past the size limit.
  void (*fill)(Workspace&);
  std::vector<std::string> messagesBefore = {};  // shown before the failure
  const char* firstLine = "";                    // the failure's own first line
};

// The bubble window's "&Save chart", with a bitmap of 16 KB.
void saveBubbleChart(Context& c) {
  // A local dialog, so nothing the other tests preset carries over into the chart save.
  FileDialog dialog;
  // The generated bitmap is 16 KB plus the two-byte header, far more than the limit.
  savechart1Click(c.shell, dialog, [] { return "BM" + std::string(16384, 'x'); });
}

}  // namespace

TEST_F(ResultFiles, AWriteThatFailsPartWayLeavesTheOldFileAsItWas) {
  const FailingSave writers[] = {
      {prototypes2Click,
       "wgt",
       {"Save data..."},
       [](Workspace& w) {
         w.NumPrototypes = 30;
         w.NumVars = 100;
       }},
      {classlabels1Click,
       "lst",
       {"Save data..."},
       [](Workspace& w) {
         w.NumCases = 3000;
         w.NumReplications = 5;
       }},
      {infooverreplications1Click,
       "inf",
       {"Save info measure..."},
       [](Workspace& w) {
         w.NumReplications = 50;
         for (int r = 1; r <= 50; ++r) w.RepSumDist[r] = 1234.5 * r;
       }},
      {blocksSamplesxPrototypestable2Click,
       "bsp",
       {"Save data..."},
       [](Workspace& w) {
         w.BlockSize = 20;
         w.NumPrototypes = 30;
       }},
      // 26 lines of relative frequencies; the folder check before the count
      // passes, the write itself fails.
      {compareoverreplications1Click,
       "err",
       {"Compare..."},
       [](Workspace& w) {
         w.NumCases = 4;
         w.NumReplications = 50;
       },
       {"You will be asked for a filename for\r\nwriting the relative frequencies of the\r\n"
        "absolute frequencies of misplaced pairs."}},
      {saveBubbleChart, "bmp", {}, [](Workspace&) {}, {}, "Could not write to file.\r\n"},
  };
  for (const FailingSave& w : writers) {
    SCOPED_TRACE(w.ext);
    auto space = Workspace::create();
    w.fill(*space);
    BeepingShell sh;
    Context c{*space, sh};
    // As a training run of k-blocks data leaves it.
    c.replicationSums = true;
    space->KBlocks = true;
    // max keeps any larger counts that fill set and raises the rest to 1, so every command finds
    // labelled results.
    space->LabelsPrototypes = std::max(space->LabelsPrototypes, 1);
    space->LabelsReplications = std::max(space->LabelsReplications, 1);
    // Existing contents that must come back byte for byte after the failed write; Yes is queued
    // for the Replace question.
    const std::string path = dir.write(std::string("old.") + w.ext, "old contents\r\n");
    sh.saveFiles.push_back(path);
    sh.answers.push_back(Answer::Yes);
    {
      // The limit is set inside this block only, around the command and nothing else, so readFile
      // below runs after the block ends.
      FileSizeLimit limit(64);
      runCommand(c, w.command);
    }
    EXPECT_EQ(readFile(path), "old contents\r\n");
    // Exactly one message after the expected ones: the failure report. ASSERT stops here, since
    // back() would otherwise point at the wrong message.
    ASSERT_EQ(sh.messages.size(), w.messagesBefore.size() + 1);
    EXPECT_TRUE(std::equal(w.messagesBefore.begin(), w.messagesBefore.end(), sh.messages.begin()));
    // rfind at position 0 returning 0 means the last message starts with the prefix; the rest of
    // the message, the system's reason, may vary.
    EXPECT_EQ(sh.messages.back().rfind(w.firstLine + ("Cannot write file \"" + path + "\": "), 0), 0u)
        << sh.messages.back();
    // A failed save leaves its opening status standing and never adds "Done."; the chart save sets
    // none.
    EXPECT_EQ(sh.statuses, w.statuses);
    // No command may leave the shell in its busy state after failing.
    EXPECT_FALSE(sh.busy);
    // Removing the old file lets the final check see whether anything else, such as a temporary,
    // was left in the folder.
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(filesInDir().empty());  // no temporary left behind
}

TEST_F(ResultFiles, AFolderOfThatNameIsReportedAndKeptAsItWas) {
  ws->NumCases = 1;
  ws->NumReplications = 1;
  const std::string folder = dir.file("labels.lst");
  std::filesystem::create_directory(folder);
  // A file inside the folder shows that the folder was neither emptied nor replaced.
  const std::string inside = dir.write("labels.lst/x", "x");
  shell.saveFiles.push_back(folder);
  runCommand(ctx, classlabels1Click);
  EXPECT_TRUE(shell.questions.empty());  // a folder is not offered for replacing
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_NE(shell.messages[0].find("Cannot write file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(readFile(inside), "x");
  // Only the opening status, as for other failures.
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Save data..."}));
}

TEST_F(ResultFiles, AFolderPathThroughAFileIsReportedWithNothingWritten) {
  ws->NumReplications = 1;
  const std::string notAFolder = dir.write("plain", "data");
  // A path that runs through an ordinary file can be neither created nor opened.
  shell.saveFiles.push_back(notAFolder + "/info.inf");
  runCommand(ctx, infooverreplications1Click);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_NE(shell.messages[0].find("Cannot write file"), std::string::npos);
  // The info command beeps only after a successful write, so a failure must not beep.
  EXPECT_EQ(shell.beeps, 0);
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Save info measure..."}));
  // The file that was treated as a folder must be left untouched.
  EXPECT_EQ(readFile(notAFolder), "data");
}

// ---- Protected files, links and permissions (as an ordinary user) -------------

namespace {

// Runs a save as an ordinary user: in a child process that has dropped to
// the unprivileged uid when the tests run as root. Returns the error text
// ("" when the save succeeded), or nullopt when no such user can be had.
std::optional<std::string> saveAsUser(const std::string& path, const std::string& contents) {
  // The child drops to Nobody only when the tests run as root; otherwise it runs as the current
  // user.
  const ChildResult r = runInChild(
      [&] {
        writeFileReplacing(path, contents);
        return std::string();
      },
      ::getuid() == 0 ? std::optional(Nobody) : std::nullopt);
  // A child that could not start, or did not exit normally, gives nullopt, which the caller treats
  // as no user available.
  if (!r.started || r.exitStatus != 0) return std::nullopt;
  // The child's reported text; the lambda returns an empty string, which stands for success.
  return r.text;
}

// A folder and files that the ordinary user owns.
void giveToUser(const std::string& path, mode_t mode) {
  // Only root can change ownership; as an ordinary user the files are already the user's own, and
  // just the mode is set.
  if (::getuid() == 0) {
    // 65534 is the uid and gid that the probe's failure message names for the child.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

}  // namespace

TEST_F(ResultFiles, ProtectedFilesAndLinksAreHandledAsTheUserExpects) {
  namespace fs = std::filesystem;
  // A probe save first, so the cases below fail with a clear reason if no unprivileged child can
  // be run.
  ASSERT_TRUE(saveAsUser(dir.file("probe"), "x"))
      << "cannot run the saves as an unprivileged user (as root they run in a child process as uid 65534)";
  // The user must own the top folder so that the child can reach and work in the case folders.
  giveToUser(dir.path(), 0755);
  struct Case {
    const char* what;
    mode_t mode;       // of the existing file
    bool throughLink;  // the save names a symbolic link to it
    bool readOnlyFolder;
    const char* error;  // part of the message; nullptr: the save succeeds
  } cases[] = {
      {"read-only file", 0444, false, false, "Permission denied"},
      {"link to a file", 0644, true, false, nullptr},
      {"link to a read-only file", 0444, true, false, "Permission denied"},
      {"permissions kept", 0640, false, false, nullptr},
      {"read-only folder", 0644, false, true, "does not allow new files"},
  };
  // Each case gets its own numbered subfolder, so what one leaves behind does not affect the next.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sub = dir.file("case" + std::to_string(++n));
    fs::create_directory(sub);
    giveToUser(sub, 0755);
    const std::string real = sub + "/real.lst";
    {
      std::FILE* f = std::fopen(real.c_str(), "w");
      std::fputs("old", f);
      std::fclose(f);
    }
    // The mode is set after writing, because a 0444 file could not have been written by the child.
    giveToUser(real, c.mode);
    std::string target = real;
    if (c.throughLink) {
      target = sub + "/link.lst";
      // A relative link target resolves inside sub, next to the link.
      fs::create_symlink("real.lst", target);
    }
    // The folder is made read-only only after its files exist, so that creating a new file there
    // fails.
    if (c.readOnlyFolder) giveToUser(sub, 0555);
    // An empty optional here would mean the child failed to run, which the probe ruled out.
    const auto error = saveAsUser(target, "new");
    ASSERT_TRUE(error.has_value());
    if (c.error) {
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
      // Errors name the path the user gave, the link, and not the file it points to.
      EXPECT_EQ(error->rfind("Cannot write file \"" + target + "\"", 0), 0u) << *error;
      EXPECT_EQ(readFile(real), "old");
    } else {
      EXPECT_EQ(*error, "");
      EXPECT_EQ(readFile(real), "new");
    }
    // A save through a link must write into the file it points to and keep the link itself in
    // place.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)), c.throughLink);
    // Both failing and successful saves must leave the real file with the mode it had.
    EXPECT_EQ(static_cast<mode_t>(fs::status(real).permissions()), c.mode);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(sub)) left.push_back(e.path().filename().string());
    // The real file, plus the link when there is one: any more entries would be a temporary left
    // behind.
    EXPECT_EQ(left.size(), c.throughLink ? 2u : 1u);  // no temporary file stays
    // Gives the folder back its write permission before the next case.
    giveToUser(sub, 0755);
  }
}
