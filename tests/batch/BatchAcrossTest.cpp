#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "BatchProcess.h"
#include "support/TempDir.h"

using namespace volmar::test;

namespace {

// Three groups of 100 cases, 10 apart along the first of four variables,
// normally spread with variance 1; case c (1-based) is in group c mod 3.
std::string plantedGroups() {
  std::mt19937 g(11);
  std::normal_distribution<double> n(0.0, 1.0);
  std::string t;
  char cell[32];
  for (int c = 1; c <= 300; ++c) {
    for (int v = 1; v <= 4; ++v) {
      std::snprintf(cell, sizeof cell, "%s%.4f", v > 1 ? " " : "", n(g) + (v == 1 ? 10.0 * (c % 3) : 0.0));
      t += cell;
    }
    t += "\n";
  }
  return t;
}

struct SegmentLine {
  int k = 0, segment = 0, cases = 0;
  std::map<int, double> shares;
  double slsa = -1;
};

std::vector<SegmentLine> segmentLines(const std::string& out) {
  std::vector<SegmentLine> found;
  const std::regex head(R"(^k=(\d+) segment (\d+) \((\d+) cases\)(.*)$)");
  const std::regex from(R"(segment (\d+) \((\d\.\d{3})\))");
  for (const std::string& line : splitLines(out)) {
    std::smatch m;
    if (!std::regex_match(line, m, head)) continue;
    SegmentLine s;
    s.k = std::stoi(m[1]);
    s.segment = std::stoi(m[2]);
    s.cases = std::stoi(m[3]);
    const std::string rest = m[4];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), from); it != std::sregex_iterator(); ++it)
      s.shares[std::stoi((*it)[1])] = std::stod((*it)[2]);
    const auto at = rest.find("; SLSA ");
    if (at != std::string::npos) s.slsa = std::stod(rest.substr(at + 7));
    found.push_back(s);
  }
  return found;
}

}  // namespace

// The whole word through volmar-batch: the segment lines on standard
// output agree with themselves (cases, shares and SLSA recomputed from the
// listed shares) and show the planted groups.
TEST(BatchAcross, PlantedGroupsListedSegmentBySegment) {
  TempDir dir;
  const std::string data = dir.write("groups.dat", plantedGroups());
  const std::string script =
      "open \"" + data + "\" vars=4\nparameterize lower=2 upper=4 trials=10 epochs=10 neighbor=off\ntrain\n";
  const std::string svg = dir.file("across.svg");
  const BatchResult r = runBatch({"--seed", "5", "-"}, script + "stability across chart=\"" + svg + "\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The chart: its title, a column label per number of segments, a node
  // per segment (its number drawn inside).
  const std::string chart = readFile(svg);
  EXPECT_NE(chart.find("<svg"), std::string::npos);
  for (const char* t : {"Stability across solutions, 2 to 4 segments", "k=2", "k=3", "k=4", "SLSA 0"})
    EXPECT_NE(chart.find(t), std::string::npos) << t;
  EXPECT_NE(r.out.find("   Stability across solutions, 2 to 4 segments, each fitted afresh on all cases"),
            std::string::npos)
      << r.out;
  const std::vector<SegmentLine> lines = segmentLines(r.out);
  ASSERT_EQ(lines.size(), 2u + 3 + 4) << r.out;
  std::map<int, std::map<int, int>> cases;  // cases[k][segment]
  for (const SegmentLine& s : lines) cases[s.k][s.segment] = s.cases;
  for (int k = 2; k <= 4; ++k) {
    ASSERT_EQ(cases[k].size(), static_cast<std::size_t>(k)) << "k=" << k;
    int all = 0;
    for (const auto& [j, n] : cases[k]) all += n;
    EXPECT_EQ(all, 300) << "k=" << k;
  }
  std::map<int, int> fedAtFour;  // segment of 3 -> segments of 4 it is the main source of
  for (const SegmentLine& s : lines) {
    SCOPED_TRACE("k=" + std::to_string(s.k) + " segment " + std::to_string(s.segment));
    if (s.k == 2) {
      EXPECT_TRUE(s.shares.empty());
      continue;
    }
    // Shares add up to 1; SLSA = 1 - H / ln(k - 1) from the listed shares.
    double sum = 0, h = 0;
    int main = 0;
    for (const auto& [i, p] : s.shares) {
      sum += p;
      if (p > 0) h -= p * std::log(p);
      if (main == 0 || p > s.shares.at(main)) main = i;
    }
    EXPECT_NEAR(sum, 1.0, 0.002);
    EXPECT_NEAR(s.slsa, 1 - h / std::log(s.k - 1.0), 0.01);
    // Planted groups: whole at 3, and at 4 each segment from one of 3.
    EXPECT_GE(s.shares.at(main), 0.95);
    EXPECT_GT(s.slsa, s.k == 3 ? 0.99 : 0.8);
    if (s.k == 3) {
      EXPECT_EQ(s.cases, 100);
    } else {
      ++fedAtFour[main];
    }
  }
  ASSERT_EQ(fedAtFour.size(), 3u);
  int split = 0;
  for (const auto& [i, n] : fedAtFour) split += n == 2;
  EXPECT_EQ(split, 1);
  // The cases a segment of 3 gives to the segments of 4 are its own.
  for (int i = 1; i <= 3; ++i) {
    double given = 0;
    for (const SegmentLine& s : lines)
      if (s.k == 4 && s.shares.count(i)) given += s.shares.at(i) * s.cases;
    EXPECT_NEAR(given, cases[3][i], 4 * 0.0005 * 300) << "segment " << i << " of 3";
  }

  // An existing chart file without replace=yes: refused before the fits
  // (nothing listed), the file kept; with replace=yes it is written.
  const std::string kept = dir.write("kept.svg", "kept\n");
  const BatchResult refused = runBatch({"-"}, script + "stability across chart=\"" + kept + "\"\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(kept + " exists and was not replaced; add replace=yes to overwrite it"), std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find("Stability across solutions"), std::string::npos) << refused.out;
  EXPECT_EQ(readFile(kept), "kept\n");
  const BatchResult replaced =
      runBatch({"-"}, script + "stability across lower=3 chart=\"" + kept + "\" replace=yes\n");
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("   Stability across solutions, 3 to 4 segments"), std::string::npos);
  EXPECT_NE(readFile(kept).find("<svg"), std::string::npos);

  // Refusals: one number of segments only; before a training run.
  const BatchResult one = runBatch({"-"}, "open \"" + data +
                                              "\" vars=4\nparameterize lower=3 upper=3 neighbor=off\ntrain\n"
                                              "stability across\n");
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("needs two or more consecutive solutions"), std::string::npos) << one.err;
  const BatchResult early =
      runBatch({"-"}, "open \"" + data + "\" vars=4\nparameterize lower=2 upper=4 neighbor=off\nstability across\n");
  EXPECT_EQ(early.status, 1);
  EXPECT_NE(early.err.find("Across solutions... is disabled in the menu until a training run has ended ('train')"),
            std::string::npos)
      << early.err;
}
