/*
 * Tests the Recall command. It labels every case with its nearest current prototype in column 1 of
 * ClassLabels and stores the sum of squared distances in SumDist[NumPrototypes]. It then counts
 * class sizes and appends the sum and the class shares to the listing. The helpers data and
 * prototypes fill row i from the i-th initializer list and set the case and prototype counts.
 */
#include <gtest/gtest.h>

#include "commands/ReadPrototypes.h"
#include "commands/Recall.h"
#include "core/Distances.h"
#include "core/FitMeasures.h"
#include "core/NumberFormat.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

class Recalling : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};

  // Euclidean distance makes the expected sums plain squared differences.
  void SetUp() override { ws->DistanceKind = DistEuclidean; }

  // NumVars is taken from each row's length, so the last row decides it; rows are meant to be
  // equally long.
  void data(std::initializer_list<std::initializer_list<float>> rows) {
    int i = 0;
    for (const auto& r : rows) {
      ++i;
      int v = 0;
      for (float x : r) ws->DataMatrix(i, ++v) = x;
      ws->NumVars = v;
    }
    ws->NumCases = i;
  }
  void prototypes(std::initializer_list<std::initializer_list<float>> rows) {
    int p = 0;
    for (const auto& r : rows) {
      ++p;
      int v = 0;
      for (float x : r) ws->Prototypes(p, ++v) = x;
    }
    ws->NumPrototypes = p;
  }
};

}  // namespace

TEST_F(Recalling, ListsTheSumOfDistancesAndTheClassSharesAfterWhatTheListHeld) {
  data({{0}, {1}, {10}, {12}, {11}});
  prototypes({{0.5f}, {11}});
  // Column 2 is preset to 7 to show that Recall writes column 1 only.
  for (int c = 1; c <= 5; ++c) ws->ClassLabels(c, 2) = 7;  // an earlier run's replication 2
  shell.lines.push_back("earlier output");
  runCommand(ctx, recallClick);
  // Squared distances .25 + .25 + 1 + 1 + 0; classes of 2 and 3 cases.
  EXPECT_EQ(shell.lines, (std::vector<std::string>{"earlier output", "sum(dist^2) = 2.500", " ", "   Recall:",
                                                   "   Size of classes:", "class #1: 40.00%", "class #2: 60.00%"}));
  // The sum is stored at index NumPrototypes, here 2.
  EXPECT_EQ(ws->SumDist[2], 2.5);
  EXPECT_EQ(ws->ClassSize[1], 2);
  EXPECT_EQ(ws->ClassSize[2], 3);
  const int labels[] = {1, 1, 2, 2, 2};
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(ws->ClassLabels(c, 1), labels[c - 1]);
    EXPECT_EQ(ws->ClassLabels(c, 2), 7);
  }
  EXPECT_EQ(shell.statuses, (std::vector<std::string>{"Classify...", "Done."}));
  // The recorded order of shell calls: the listed lines, with selects, repaints and status updates
  // interleaved between them.
  EXPECT_EQ(shell.events,
            (std::vector<std::string>{"line", "select", "repaint", "status", "line", "line", "line", "line", "select",
                                      "repaint", "line", "select", "repaint", "status"}));
  EXPECT_TRUE(shell.messages.empty());
}

// One prototype at 1 gives squared distances 1 + 4 + 25 = 30.
TEST_F(Recalling, OnePrototypeTakesEveryCase) {
  data({{0}, {3}, {-4}});
  prototypes({{1}});
  runCommand(ctx, recallClick);
  EXPECT_EQ(shell.lines.back(), "class #1: 100.00%");
  EXPECT_EQ(shell.lines[0], "sum(dist^2) = 30.000");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(ws->ClassLabels(c, 1), 1);
}

TEST_F(Recalling, IdenticalPrototypesGiveEveryCaseToTheLowerNumber) {
  // The distances round up to their 32-bit values, so an exact tie is
  // below the bound the first prototype leaves.
  data({{0.1f}, {0.3f}, {0.7f}, {1.1f}});
  prototypes({{0.3f}, {0.3f}});
  runCommand(ctx, recallClick);
  // end()[-2] is the next-to-last listed line.
  EXPECT_EQ(shell.lines.end()[-2], "class #1: 100.00%");
  EXPECT_EQ(shell.lines.back(), "class #2: 0.00%");
}

// The expected output is built with the core steps Recall uses: the sum from SumOfMinDistances,
// then Classify and CountClassSizes on column 2, formatted with the same pictures. Recall must
// match this text, and its column 1 must equal column 2.
TEST_F(Recalling, RightAfterTrainingReproducesTheLastReplicationsSumAndShares) {
  // A small data set and a set of trained prototypes, as the training run
  // leaves them after its last replication (column 2 of two).
  for (int c = 1; c <= 60; ++c) {
    ws->DataMatrix(c, 1) = static_cast<float>((c * 37) % 23) / 7.0f;
    ws->DataMatrix(c, 2) = static_cast<float>((c * 11) % 17) / 3.0f;
  }
  ws->NumCases = 60;
  ws->NumVars = 2;
  prototypes({{0.5f, 1}, {2.5f, 4.5f}, {1.7f, 2.2f}});
  ws->NumReplications = 2;
  ws->SumDist[3] = SumOfMinDistances(*ws);
  const std::string trainedSum = "sum(dist^2) = " + formatPicture(ws->SumDist[3], "######.000");
  Classify(*ws, 2);
  CountClassSizes(*ws, 2);
  std::vector<std::string> trainedShares;
  for (int k = 1; k <= 3; ++k)
    trainedShares.push_back("class #" + std::to_string(k) + ": " +
                            formatPicture(ClassShare(ws->ClassSize[k], 60), "##0.00") + "%");

  runCommand(ctx, recallClick);
  ASSERT_EQ(shell.lines.size(), 7u);
  EXPECT_EQ(shell.lines[0], trainedSum);
  EXPECT_EQ(std::vector<std::string>(shell.lines.begin() + 4, shell.lines.end()), trainedShares);
  for (int c = 1; c <= 60; ++c) EXPECT_EQ(ws->ClassLabels(c, 1), ws->ClassLabels(c, 2));
}

// Each case lies 0.5 from its prototype: 4 x 0.25 = 1.000, with 2 of 4 cases per class.
TEST_F(Recalling, ClassifiesNewDataWithPrototypesReadFromAFile) {
  TempDir dir;
  data({{0, 0}, {0, 1}, {5, 5}, {6, 5}});
  ws->LowerLimit = 2;
  ws->NumPrototypes = 0;  // as after Parameterize
  shell.openFiles.push_back(dir.write("p.wgt", " 0.000 0.500 \r\n 5.500 5.000 \r\n"));
  runCommand(ctx, readprototypesfromfile1Click);
  ASSERT_TRUE(shell.enabled(MenuItem::Recall));
  runCommand(ctx, recallClick);
  EXPECT_EQ(std::vector<std::string>(shell.lines.begin(), shell.lines.end()),
            (std::vector<std::string>{"sum(dist^2) = 1.000", " ",
                                      "   Recall:", "   Size of classes:", "class #1: 50.00%", "class #2: 50.00%"}));
}

// The refusal leaves no lines and no status, and the preset label 5 stays.
TEST_F(Recalling, IsRefusedWhileNoPrototypesAreCurrent) {
  data({{0}, {1}});
  prototypes({{0.5f}});
  ws->NumPrototypes = 0;  // Parameterize was used after reading them
  ws->ClassLabels(1, 1) = 5;
  runCommand(ctx, recallClick);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"No prototypes are current to classify with:\r\n"
                                                      "read a prototypes file (Initialize > Read prototypes "
                                                      "from file)\r\nor train first."}));
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_TRUE(shell.statuses.empty());
  EXPECT_EQ(ws->ClassLabels(1, 1), 5);
}

// NumVars is 1 but NumCases is 0, which is still treated as no data.
TEST_F(Recalling, IsRefusedWithNoDataLoaded) {
  prototypes({{0.5f}});
  ws->NumVars = 1;
  runCommand(ctx, recallClick);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"No data have been read: open a data file first."}));
  EXPECT_TRUE(shell.lines.empty());
}

// Case 2e5 against prototype 1 gives (200000 - 1)^2 = 39999600001, which the message quotes.
// SumDist[1] keeps its 7 because nothing is classified.
TEST_F(Recalling, IsRefusedWhenTheDistancesAreBeyondTheWinnerSearch) {
  data({{0}, {2e5f}});
  prototypes({{1}});
  ws->SumDist[1] = 7;
  runCommand(ctx, recallClick);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(
      shell.messages[0].rfind("The squared distances between the data and the prototypes can reach 39999600001,", 0),
      0u)
      << shell.messages[0];
  EXPECT_NE(shell.messages[0].find("The prototypes do not fit these data"), std::string::npos);
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_EQ(ws->SumDist[1], 7);
}
