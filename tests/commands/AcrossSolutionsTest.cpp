#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "commands/AcrossSolutions.h"
#include "commands/OpenAndParameterize.h"
#include "commands/ParamDialog.h"
#include "commands/Train.h"
#include "core/Random.h"
#include "support/ScriptedShell.h"

using namespace volmar;
using volmar::test::ScriptedShell;

namespace {

class AcrossSolutionsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};

  // Three groups of 100 cases along the first of six variables, 10 apart,
  // normally spread with variance 1 (Box-Muller on a generator of its own);
  // case c belongs to group c mod 3.
  void plantedGroups() {
    RandomGenerator g;
    g.setSeed(7);
    for (int c = 1; c <= 300; ++c)
      for (int v = 1; v <= 6; ++v) {
        const double u = std::max(g.next(), 1e-12), w = g.next();
        const double x =
            std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * w) + (v == 1 ? 10.0 * (c % 3) : 0.0);
        ws->DataMatrix(c, v) = static_cast<float>(x);
      }
    ws->NumCases = 300;
    ws->NumVars = 6;
    mainWindowCreated(ctx);
    shell.paramDialogs.push_back([](ParamDialog& d) {
      d.edits = {"2", "4", "10", "10", "0.3", "2", "1", "1"};
      d.checkBox1 = false;
      ASSERT_TRUE(d.ok());
    });
    runCommand(ctx, parameterize1Click);
    ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(4242));
  }

  void train() {
    shell.answers.assign(10, Answer::Ok);
    runCommand(ctx, run1Click);
    shell.messages.clear();
    shell.lines.clear();
  }

  std::string refusal(int lower, int upper) {
    shell.messages.clear();
    runCommand(ctx, [&](Context& c) { runAcrossSolutions(c, lower, upper); });
    return shell.messages.empty() ? "(no message)" : shell.messages.back();
  }
};

// The numbers of a segment line "k=K segment J (N cases): from k=K-1
// segment I (p), ...; SLSA s".
struct Parsed {
  int k = 0, segment = 0, cases = 0;
  std::map<int, double> shares;
  double slsa = -1;
};

Parsed parse(const std::string& line) {
  Parsed p;
  std::smatch m;
  const std::regex head(R"(^k=(\d+) segment (\d+) \((\d+) cases\))");
  EXPECT_TRUE(std::regex_search(line, m, head)) << line;
  if (m.empty()) return p;
  p.k = std::stoi(m[1]);
  p.segment = std::stoi(m[2]);
  p.cases = std::stoi(m[3]);
  const std::regex from(R"(segment (\d+) \((\d\.\d{3})\))");
  const std::string rest = line.substr(static_cast<std::size_t>(m.length(0)));
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), from); it != std::sregex_iterator(); ++it)
    p.shares[std::stoi((*it)[1])] = std::stod((*it)[2]);
  const auto at = line.find("; SLSA ");
  if (at != std::string::npos) p.slsa = std::stod(line.substr(at + 7));
  return p;
}

}  // namespace

TEST_F(AcrossSolutionsTest, PlantedGroupsAreWholeAtThreeAndOneOfThemSplitsAtFour) {
  plantedGroups();
  EXPECT_FALSE(shell.enabled(MenuItem::Acrosssolutions1));
  train();
  ASSERT_TRUE(shell.enabled(MenuItem::Acrosssolutions1));
  AcrossSolutions a;
  runCommand(ctx, [&](Context& c) { a = runAcrossSolutions(c, 2, 4); });
  ASSERT_TRUE(shell.messages.empty()) << shell.messages.front();
  ASSERT_EQ(a.labels.size(), 3u);
  ASSERT_EQ(shell.lines.size(), 2u + 2 + 3 + 4);
  EXPECT_EQ(shell.lines[1].rfind("   Stability across solutions, 2 to 4 segments", 0), 0u) << shell.lines[1];

  // Every line recomputed from the solutions' labels: counts by a cross
  // table of its own, SLSA by base-2 entropy over log2 of the earlier
  // number of segments.
  for (std::size_t l = 2; l < shell.lines.size(); ++l) {
    SCOPED_TRACE(shell.lines[l]);
    const Parsed p = parse(shell.lines[l]);
    ASSERT_GE(p.k, 2);
    const auto& later = a.labels[static_cast<std::size_t>(p.k - 2)];
    int members = 0;
    for (int c = 0; c < 300; ++c) members += later[c] == p.segment;
    EXPECT_EQ(p.cases, members);
    if (p.k == 2) {
      EXPECT_TRUE(p.shares.empty());
      continue;
    }
    const auto& earlier = a.labels[static_cast<std::size_t>(p.k - 3)];
    double h = 0;
    int listed = 0;
    for (int i = 1; i < p.k; ++i) {
      int both = 0;
      for (int c = 0; c < 300; ++c) both += later[c] == p.segment && earlier[c] == i;
      const double share = static_cast<double>(both) / members;
      if (both == 0) {
        EXPECT_EQ(p.shares.count(i), 0u) << "segment " << i;
        continue;
      }
      ++listed;
      ASSERT_EQ(p.shares.count(i), 1u) << "segment " << i;
      EXPECT_NEAR(p.shares.at(i), share, 0.0005 + 1e-9);
      h -= share * std::log2(share);
    }
    EXPECT_EQ(static_cast<int>(p.shares.size()), listed);
    EXPECT_NEAR(p.slsa, 1 - h / std::log2(p.k - 1), 0.0005 + 1e-9);
  }

  // The planted structure: each segment of 3 is one planted group, and
  // comes whole from a segment of 2.
  for (int j = 1; j <= 3; ++j) {
    std::map<int, int> groups;
    for (int c = 1; c <= 300; ++c)
      if (a.labels[1][static_cast<std::size_t>(c - 1)] == j) ++groups[c % 3];
    ASSERT_EQ(groups.size(), 1u) << "segment " << j << " of 3 mixes planted groups";
    EXPECT_EQ(groups.begin()->second, 100);
    EXPECT_GT(a.sources[0][static_cast<std::size_t>(j - 1)].slsa, 0.99);
  }
  // At 4 one segment of 3 splits in two: every segment of 4 comes (almost)
  // whole from one segment of 3, and exactly one segment of 3 feeds two.
  std::map<int, int> fed;
  for (const SegmentSource& s : a.sources[1]) {
    const auto largest = std::max_element(s.from.begin(), s.from.end());
    const int main = static_cast<int>(largest - s.from.begin()) + 1;
    EXPECT_GE(*largest, 0.95 * s.cases);
    EXPECT_GT(s.slsa, 0.8);
    ++fed[main];
  }
  ASSERT_EQ(fed.size(), 3u);
  int split = 0;
  for (const auto& [from, n] : fed) split += n == 2;
  EXPECT_EQ(split, 1);
}

TEST_F(AcrossSolutionsTest, RefusesWithoutTwoConsecutiveSolutionsOrForEarlierData) {
  plantedGroups();
  EXPECT_EQ(refusal(2, 4), std::string("No training run has given the data segments:") + LineBreak +
                               "train a range of prototypes first.");
  train();
  const std::string fewer = std::string("Stability across solutions needs two or more consecutive solutions:") +
                            LineBreak + "numbers of segments from 2 to 30, the lower below the upper (now ";
  for (const auto& [lower, upper] : std::vector<std::pair<int, int>>{{3, 3}, {4, 3}, {1, 3}, {29, 31}})
    EXPECT_EQ(refusal(lower, upper), fewer + std::to_string(lower) + ".." + std::to_string(upper) + ").");
  EXPECT_TRUE(shell.lines.empty());
  // Labels of the data read before.
  ctx.names.labelledHere = false;
  ctx.names.earlierLabels = true;
  EXPECT_EQ(refusal(2, 4),
            std::string("The segments held belong to the data read before;") + LineBreak + "train or recall first.");
  EXPECT_TRUE(shell.lines.empty());
}

// The lines of weighted data: the title names the weight, each segment its
// weight beside its cases, and the shares are of the weight. Two solutions
// of four cases: segment 1 of k=3 takes cases 1 and 2 (weights 1 and 3)
// from segments 1 and 2 of k=2.
TEST(AcrossSolutionsLines, WeightedSharesAreOfTheWeightAndSaySo) {
  AcrossSolutions a;
  a.lower = 2;
  a.upper = 3;
  a.labels = {{1, 2, 2, 1}, {1, 1, 2, 3}};
  a.weightName = "wt";
  a.weights = {1, 3, 0.5, 2};
  a.sources.push_back(SegmentSources(a.labels[0].data(), 2, a.labels[1].data(), 3, 4, a.weights.data()));
  const std::vector<std::string> lines = acrossSolutionsLines(a);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_NE(lines[1].find("SLSA = 1 - H / ln(k - 1), weighted by 'wt'"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "k=2 segment 1 (2 cases, weighted 3)");
  EXPECT_EQ(lines[3], "k=2 segment 2 (2 cases, weighted 3.50)");
  EXPECT_EQ(
      lines[4].rfind("k=3 segment 1 (2 cases, weighted 4): from k=2 segment 2 (0.750), segment 1 (0.250); SLSA ", 0),
      0u)
      << lines[4];
  // Unweighted, the same solutions share their cases evenly.
  a.weightName.clear();
  a.sources = {SegmentSources(a.labels[0].data(), 2, a.labels[1].data(), 3, 4)};
  EXPECT_EQ(acrossSolutionsLines(a)[4],
            "k=3 segment 1 (2 cases): from k=2 segment 1 (0.500), segment 2 (0.500); SLSA 0.000");
}
