/*
 * Tests the training command on a fixture workspace of 80 cases in two groups of two variables.
 * Each test stores parameters through the same dialog a user fills in, may change the data or
 * workspace arrays, then runs training through the scripted shell. That shell records the listing
 * lines, message boxes, status, chart bars and line points, and menu states, and the tests check
 * these against the workspace's sums, wSSI values, prototypes and class labels. A fixed seed
 * source makes the random trials repeat. The one test that changes the engine's thread count sets
 * it back to 0 when it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/ParamDialog.h"
#include "commands/SubtClus.h"
#include "commands/Train.h"
#include "core/NumberReader.h"
#include "core/Parallel.h"
#include "support/ScriptedShell.h"
#include "support/Weights.h"

using namespace volmar;
using volmar::test::ScriptedShell;

namespace {

class Training : public ::testing::Test {
 protected:
  // The data come from a linear congruential step, s = s * 134775813 + 1 (mod 2^32), whose top 24
  // bits over 2^24 give an offset in [0, 1). The first step from s = 3 gives 404327440, and
  // 404327440 >> 8 = 1579404, so case 1 has about 0.094 in variable 1. Group one thus lies in [0,
  // 1)² and group two in [5, 6)².
  Training() {
    // Seed 7 fixes every draw of the seeding trials; the repeatability test installs a fresh
    // source with the same seed to replay them.
    ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(7));
    // Two groups of cases in two variables: 40 around (0, 0), 40 around (5, 5).
    ws->NumCases = 80;
    ws->NumVars = 2;
    std::uint32_t s = 3;
    for (int i = 1; i <= 80; ++i) {
      const float centre = i <= 40 ? 0.0f : 5.0f;
      for (int v = 1; v <= 2; ++v) {
        s = s * 134775813u + 1u;
        ws->DataMatrix(i, v) = centre + static_cast<float>(s >> 8) / 16777216.0f;
      }
    }
    ws->BlockSize = 1;
  }

  // Parameters as the dialog would store them.
  void params(int lower, int upper, int reps = 1, bool neighbor = true, int trials = 5, int epochs = 3) {
    ParamDialog d(ctx);
    d.edits = {
        std::to_string(lower), std::to_string(upper), std::to_string(trials), std::to_string(epochs), "0.3", "2", "1",
        std::to_string(reps)};
    d.checkBox1 = neighbor;
    ASSERT_TRUE(d.ok());
  }

  void train() { runCommand(ctx, run1Click); }

  // Counts listing lines equal to the whole string, while countPrefix counts lines that start with
  // the prefix (rfind at position 0).
  int count(const std::string& line) const {
    return static_cast<int>(std::count(shell.lines.begin(), shell.lines.end(), line));
  }
  int countPrefix(const std::string& prefix) const {
    return static_cast<int>(std::count_if(shell.lines.begin(), shell.lines.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  // These members are initialised before the constructor body runs, in declaration order. ctx
  // binds to *ws and shell, so it must stay declared after both.
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
};

}  // namespace

TEST_F(Training, OnePrototypeOnly) {
  params(1, 1);
  train();
  // Before the closing blank line only the two lines of N = 1; after it the
  // one-row adjacency listing.
  ASSERT_EQ(shell.lines.size(), 5u);
  EXPECT_EQ(shell.lines[0], "   >>> # OF SEGMENTS IS 1 <<<");
  EXPECT_EQ(shell.lines[1].rfind("sum(dist^2) = ", 0), 0u);
  EXPECT_EQ(shell.lines[2], " ");
  EXPECT_EQ(shell.lines[3], "adjacency matrix:");
  EXPECT_EQ(shell.lines[4], "0 ");
  // The prototype is the mean vector; the sum is the total squared distance to it.
  double sum = 0;
  for (int i = 1; i <= 80; ++i)
    for (int v = 1; v <= 2; ++v) {
      const double d = ws->DataMatrix(i, v) - ws->Prototypes(1, v);
      sum += d * d;
    }
  // The tolerance is relative, 1e-3 of the sum, since the data and prototypes are floats and the
  // sum here is taken in doubles.
  EXPECT_NEAR(ws->SumDist[1], sum, 1e-3 * sum);
  EXPECT_EQ(shell.messages, (std::vector<std::string>{"Highest wSSI = 0\r\nfor 0 classes.", "Training completed."}));
  EXPECT_EQ(shell.status(), "Done.");
  EXPECT_FALSE(shell.busy);
  EXPECT_EQ(shell.bars.size(), 1u);
  EXPECT_EQ(shell.bars[0].value, ws->SumDist[1]);
  // The chart's axis reaches 1.1 times the bar's value, leaving room above the only bar.
  EXPECT_DOUBLE_EQ(shell.axisMax, 1.1 * ws->SumDist[1]);
}

TEST_F(Training, OneToFourListsDimensionalityAndTheBestWssi) {
  params(1, 4);
  train();
  EXPECT_EQ(countPrefix("   >>> # OF SEGMENTS IS "), 4);
  EXPECT_EQ(countPrefix("statistical dimensionality is "), 1);
  ASSERT_GE(shell.messages.size(), 3u);
  // The best wSSI, the first of equal values, in the general format.
  float best = 0;
  int bestN = 0;
  // The strict > keeps the first of equal wSSI values, as the message does; with two groups the
  // best must lie above one prototype.
  for (int n = 1; n <= 4; ++n)
    if (ws->WSSI[n] > best) {
      best = ws->WSSI[n];
      bestN = n;
    }
  EXPECT_GT(bestN, 1);
  EXPECT_EQ(shell.messages[0].rfind("Highest wSSI = ", 0), 0u);
  EXPECT_NE(shell.messages[0].find("\r\nfor " + std::to_string(bestN) + " classes."), std::string::npos);
  EXPECT_EQ(shell.messages[1], "Training completed.");
  EXPECT_EQ(shell.messages[2], "Determine statistical dimensionality...");
  EXPECT_EQ(ws->NumPrototypes, 4);
  EXPECT_EQ(count("adjacency matrix:"), 1);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(shell.bars[static_cast<std::size_t>(n - 1)].value, ws->SumDist[n]);
    EXPECT_EQ(shell.bars[static_cast<std::size_t>(n - 1)].label, std::to_string(n));
    EXPECT_FLOAT_EQ(static_cast<float>(shell.linePoints[static_cast<std::size_t>(n - 1)].value), ws->WSSI[n]);
  }
  EXPECT_TRUE(shell.enabled(MenuItem::Adjacencygraph1));
  EXPECT_TRUE(shell.enabled(MenuItem::Similarityofprototypes1));
  EXPECT_FALSE(shell.enabled(MenuItem::BlockssamplesxPrototypescontingencytable1));
  EXPECT_GT(shell.graphShown, 0);
}

TEST_F(Training, ThreeToFiveLeavesTheSmallerNumbersAtZero) {
  // These values are planted so the test can show that numbers below the lower bound of 3 are
  // reset to zero rather than kept.
  ws->SumDist[1] = ws->SumDist[2] = 99;
  ws->WSSI[1] = ws->WSSI[2] = 0.5f;
  params(3, 5);
  train();
  EXPECT_EQ(ws->SumDist[1], 0.0);
  EXPECT_EQ(ws->SumDist[2], 0.0);
  EXPECT_EQ(ws->WSSI[1], 0.0f);
  EXPECT_EQ(shell.bars[0].value, 0.0);
  EXPECT_EQ(shell.bars[1].value, 0.0);
  EXPECT_GT(shell.bars[2].value, 0.0);
  EXPECT_EQ(countPrefix("statistical dimensionality is "), 0);
  // With 1 and 2 at zero, the axis follows the sum at 3, the lowest number trained.
  EXPECT_DOUBLE_EQ(shell.axisMax, 1.1 * ws->SumDist[3]);
}

TEST_F(Training, WithoutNeighbourUpdateThereIsNoGraph) {
  params(2, 3, 1, false);
  train();
  EXPECT_EQ(countPrefix("   Sammon-stress = "), 0);
  EXPECT_EQ(count("adjacency matrix:"), 0);
  EXPECT_EQ(shell.graphShown, 0);
  EXPECT_FALSE(shell.enabled(MenuItem::Adjacencygraph1));
  // The graph is still created once, but never shown.
  EXPECT_EQ(shell.graphCreated, 1);
}

TEST_F(Training, ReplicationsFillTheirColumns) {
  params(3, 3, 5);
  // Every label is zeroed first, so the range check afterwards proves each column of each
  // replication was written.
  for (int c = 1; c <= 80; ++c)
    for (int r = 1; r <= 5; ++r) ws->ClassLabels(c, r) = 0;
  train();
  for (int r = 1; r <= 5; ++r) {
    EXPECT_GT(ws->RepSumDist[r], 0.0) << r;
    for (int c = 1; c <= 80; ++c) {
      EXPECT_GE(ws->ClassLabels(c, r), 1);
      EXPECT_LE(ws->ClassLabels(c, r), 3);
    }
  }
  // After replications, SumDist at the trained number holds the last replication's sum.
  EXPECT_EQ(ws->RepSumDist[5], ws->SumDist[3]);
  EXPECT_EQ(countPrefix("Highest wSSI"), 0);
  for (const auto& m : shell.messages) EXPECT_EQ(m.find("Highest wSSI"), std::string::npos);
  EXPECT_TRUE(shell.enabled(MenuItem::Compareoverreplications1));
  EXPECT_EQ(count("   Size of classes:"), 5);
}

TEST_F(Training, ListedTrialsFallStrictlyAndTheFirstIsAlwaysListed) {
  // 100 trials and one epoch; each listed trial line ends in its sum, parsed from the text after
  // its last blank.
  params(4, 4, 1, true, 100, 1);
  train();
  std::vector<double> sums;
  for (const auto& l : shell.lines)
    if (l.rfind("trial #", 0) == 0) sums.push_back(static_cast<double>(*parseReal(l.substr(l.rfind(' ') + 1))));
  ASSERT_FALSE(sums.empty());
  EXPECT_EQ(shell.lines[1], " ");
  EXPECT_EQ(shell.lines[2], "   Seedpoints:");
  EXPECT_EQ(shell.lines[3].rfind("trial #1: sum(dist^2) = ", 0), 0u);
  // The strict fall means a trial is listed only when it beats every earlier listed one.
  for (std::size_t i = 1; i < sums.size(); ++i) EXPECT_LT(sums[i], sums[i - 1]);
}

TEST_F(Training, SubtractiveClusteringSeedsOnlyTheFirstNumber) {
  params(2, 4);
  runCommand(ctx, subtractiveclustering1Click);
  // The answer "1" is queued before training, for the input the run asks for.
  shell.inputs.push_back("1");
  train();
  EXPECT_EQ(count("Subtractive clustering initialization:"), 1);
  EXPECT_EQ(count("   Seedpoints:"), 0);
  EXPECT_EQ(countPrefix("trial #"), 0);
  // Two listed data points mean the seeding served only the lower bound of 2 prototypes; the flag
  // and trial count are reset after the run.
  EXPECT_EQ(countPrefix("data point # "), 2);
  EXPECT_FALSE(ws->UseSubtClus);
  EXPECT_EQ(ws->NumTrials, 0);
  // The two centres lie one in each group.
  EXPECT_NE(ws->BestStart(1, 1) < 2.5f, ws->BestStart(2, 1) < 2.5f);
}

TEST_F(Training, IsRepeatableBitForBitWithAFixedSeed) {
  params(2, 3, 1, true, 10, 4);
  train();
  const auto firstLines = shell.lines;
  std::vector<float> protos;
  for (int k = 1; k <= 3; ++k)
    for (int v = 1; v <= 2; ++v) protos.push_back(ws->Prototypes(k, v));
  // A new source with the same seed restarts the draws, so a second run must give the same lines
  // and the same prototype floats.
  ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(7));
  train();
  EXPECT_EQ(shell.lines, firstLines);
  for (int k = 1; k <= 3; ++k)
    for (int v = 1; v <= 2; ++v) EXPECT_EQ(ws->Prototypes(k, v), protos[static_cast<std::size_t>((k - 1) * 2 + v - 1)]);
}

TEST_F(Training, KBlocksDataEnableTheBlockAnalyses) {
  ws->KBlocks = true;
  ws->BlockSize = 4;
  params(2, 2);
  train();
  EXPECT_TRUE(shell.enabled(MenuItem::BlockssamplesxPrototypescontingencytable1));
  EXPECT_TRUE(shell.enabled(MenuItem::Crosstabulateblockspairwise1));
  EXPECT_TRUE(shell.enabled(MenuItem::absfrequencies1));
}

TEST_F(Training, KSamplesDataEnableTheTableButNotTheCrossTabulation) {
  ws->KSamples = true;
  params(2, 2);
  train();
  EXPECT_TRUE(shell.enabled(MenuItem::BlockssamplesxPrototypescontingencytable1));
  EXPECT_FALSE(shell.enabled(MenuItem::Crosstabulateblockspairwise1));
}

TEST_F(Training, ConstantDataAreRefusedBeforeAnythingChanges) {
  params(1, 3);
  for (int i = 1; i <= 80; ++i) ws->DataMatrix(i, 1) = ws->DataMatrix(i, 2) = 2;
  shell.lines = {"earlier line"};
  train();
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0], "Every variable is constant in these data:\r\nthere is nothing to segment.");
  EXPECT_EQ(shell.lines, std::vector<std::string>{"earlier line"});
  EXPECT_FALSE(shell.busy);
}

TEST_F(Training, OnlyDataWhoseDistancesReachTheRankingBoundAreRefused) {
  // Largest squared distance 6.4e9, though the box's diagonal is 1.28e10.
  const float points[6][2] = {{4e4f, 0}, {-4e4f, 0}, {0, 4e4f}, {0, -4e4f}, {2e4f, 0}, {0, 2e4f}};
  ws->NumCases = 6;
  for (int c = 1; c <= 6; ++c)
    for (int v = 1; v <= 2; ++v) ws->DataMatrix(c, v) = points[c - 1][v - 1];
  params(2, 2);
  train();
  for (const std::string& m : shell.messages) EXPECT_EQ(m.find("can reach"), std::string::npos) << m;
  EXPECT_EQ(shell.statuses.back(), "Done.");

  // Now the two points are 2e6 apart, so the squared distance is 4e12, the figure in the message.
  ws->DataMatrix(1, 1) = 1e6f;
  ws->DataMatrix(2, 1) = -1e6f;
  shell.messages.clear();
  train();
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0].rfind("The squared distances of these data can reach 4000000000000,", 0), 0u)
      << shell.messages[0];
  EXPECT_NE(shell.messages[0].find("more than the training can rank"), std::string::npos);
  EXPECT_FALSE(shell.busy);
}

TEST_F(Training, APerfectFitSkipsTheDimensionalityWithAMessage) {
  // Three distinct points: three prototypes fit them exactly.
  ws->NumCases = 3;
  ws->NumVars = 1;
  ws->DataMatrix(1, 1) = 0;
  ws->DataMatrix(2, 1) = 1;
  ws->DataMatrix(3, 1) = 2;
  params(1, 3, 1, false, 50, 30);
  train();
  // An exact fit is not guaranteed by the trials, so the message is checked only when the sum did
  // reach zero; the nan check holds either way.
  if (ws->SumDist[3] == 0) {
    EXPECT_EQ(countPrefix("statistical dimensionality is "), 0);
    EXPECT_NE(std::find_if(shell.messages.begin(), shell.messages.end(),
                           [](const std::string& m) { return m.find("cannot be determined") != std::string::npos; }),
              shell.messages.end());
  }
  EXPECT_EQ(shell.status(), "Done.");
  for (const auto& l : shell.lines) EXPECT_EQ(l.find("nan"), std::string::npos) << l;
}

TEST_F(Training, RefusesToRunWithoutData) {
  params(2, 2);
  ws->NumCases = 0;
  train();
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0], "No data have been read: open a data file first.");
}

// Each replication starts training from the best of its seeding trials (the
// last one listed), not from the last trial drawn. Four groups far apart:
// a seeding with one prototype in each group has a sum some 300 times below
// one with two in a group, and one epoch of small steps cannot move a
// prototype to another group; so the first epoch's sum stays near the best
// seeding's and far below any seeding that put two prototypes in a group.
// On one thread and on two.
TEST_F(Training, EachReplicationStartsFromTheBestOfItsSeedingTrials) {
  ws->NumCases = 200;
  std::uint32_t s = 5;
  for (int i = 1; i <= 200; ++i)
    for (int v = 1; v <= 2; ++v) {
      s = s * 134775813u + 1u;
      // With m = (i - 1) % 4, variable 1 is centred at 20 for m of 1 or 2 and variable 2 for m of
      // 2 or 3. The four groups are m = 0 at (0, 0), 1 at (20, 0), 2 at (20, 20) and 3 at (0, 20),
      // 50 cases each.
      const float centre = ((i - 1) % 4 == v || (i - 1) % 4 == v + 1) ? 20.0f : 0.0f;
      ws->DataMatrix(i, v) = centre + static_cast<float>(s >> 8) / 16777216.0f;
    }
  for (const int threads : {1, 2}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    SetEngineThreads(threads);
    shell.lines.clear();
    shell.messages.clear();
    ParamDialog d(ctx);
    // A constant learning rate of 0.005, k-means steps.
    d.edits = {"4", "4", "12", "1", "0.005", "2", "1", "8"};
    d.checkBox1 = false;
    ASSERT_TRUE(d.ok());
    train();
    ASSERT_EQ(std::count(shell.messages.begin(), shell.messages.end(), "Training completed."), 1);
    int replications = 0, telling = 0, lastBestTrial = 0;
    double best = 0;
    for (const std::string& line : shell.lines) {
      // Listed trials only ever fall, so the last one listed before an epoch line is that
      // replication's best; "trial #" is 7 characters.
      if (line.rfind("trial #", 0) == 0) {
        lastBestTrial = std::stoi(line.substr(7));
        best = std::stod(line.substr(line.find("= ") + 2));
      }
      if (line.rfind("epoch #: 1 | sum(dist^2) = ", 0) == 0) {
        ++replications;
        // 27 is the length of the matched prefix, so the rest is the first epoch's sum; the 1%
        // margin allows for that one epoch's small steps.
        const double epoch = std::stod(line.substr(27));
        EXPECT_LE(epoch, best * 1.01) << "replication " << replications << " did not start from trial "
                                      << lastBestTrial;
        // A good best seeding that was not the last trial tells the two apart.
        if (best < 1000 && lastBestTrial < 12) ++telling;
      }
    }
    EXPECT_EQ(replications, 8);
    EXPECT_GE(telling, 2) << "too few replications tell the best seeding from the last one";
  }
  // Setting the thread count back to 0 keeps this test's setting out of later tests.
  SetEngineThreads(0);
}

// A weighted run says so before its lines and in its chart's title; its
// one-segment sum is the weighted sum about the weighted mean.
TEST_F(Training, AWeightedRunNamesItsWeightInTheListAndTheChart) {
  std::vector<double> weights;
  // The first group weighs 3 and the second 1, so the total is 40 * 3 + 40 * 1 = 160. The weighted
  // mean of variable 1 is about (120 * 0.5 + 40 * 5.5) / 160 = 1.75, well off the unweighted 3.
  for (int c = 1; c <= 80; ++c) weights.push_back(c <= 40 ? 3.0 : 1.0);
  test::giveWeights(ctx, weights, "wt");
  params(1, 2);
  train();
  ASSERT_FALSE(shell.lines.empty());
  EXPECT_EQ(shell.lines[0], "   Weighted by 'wt' (survey weights of 80 cases).");
  EXPECT_EQ(shell.chartTitle, "Sum of distances (bars), wSSI (line), weighted by 'wt'");
  double mean[2] = {0, 0}, total = 0, sum = 0;
  for (int i = 1; i <= 80; ++i) {
    total += weights[static_cast<std::size_t>(i - 1)];
    for (int v = 1; v <= 2; ++v) mean[v - 1] += weights[static_cast<std::size_t>(i - 1)] * ws->DataMatrix(i, v);
  }
  for (double& m : mean) m /= total;
  for (int i = 1; i <= 80; ++i)
    for (int v = 1; v <= 2; ++v)
      sum += weights[static_cast<std::size_t>(i - 1)] * (ws->DataMatrix(i, v) - mean[v - 1]) *
             (ws->DataMatrix(i, v) - mean[v - 1]);
  // SumDist[1] must match the weighted sum of squares about this weighted mean, to a relative
  // 1e-4.
  EXPECT_NEAR(ws->SumDist[1], sum, 1e-4 * sum);
}
