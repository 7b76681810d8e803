// The numbers of the segment profiles against values worked out by hand:
// sample and segment means and spreads, the marker decision, and the order
// of the variables by complete linkage.
#include <gtest/gtest.h>

#include <cmath>

#include "core/SegmentProfiles.h"
#include "core/Workspace.h"

using namespace volmar;

namespace {

// Four cases of two variables, labelled 1, 2, 1, 2 in replication 2 (all 1
// in replication 1, which must not be read); prototype 3 wins no case.
//   v1: 0, .5, 1, .5  mean .5, SD sqrt(.125); segment 1 (cases 1, 3) mean .5
//       SD .5; segment 2 (cases 2, 4) mean .5 SD 0
//   v2: 2, 4, 6, 8    mean 5, SD sqrt(5); segment 1 mean 4 SD 2; segment 2
//       mean 6 SD 2
std::unique_ptr<Workspace> fourCases() {
  auto ws = Workspace::create();
  ws->NumCases = 4;
  ws->NumVars = 2;
  ws->NumPrototypes = 3;
  ws->NumReplications = 2;
  const float data[4][2] = {{0, 2}, {0.5f, 4}, {1, 6}, {0.5f, 8}};
  for (int c = 1; c <= 4; ++c) {
    ws->DataMatrix(c, 1) = data[c - 1][0];
    ws->DataMatrix(c, 2) = data[c - 1][1];
    ws->ClassLabels(c, 1) = 1;
    ws->ClassLabels(c, 2) = static_cast<std::int8_t>(c % 2 == 1 ? 1 : 2);
  }
  const float protos[3][2] = {{0.75f, 5.5f}, {0.5f, 9}, {0.25f, 5}};
  for (int p = 1; p <= 3; ++p)
    for (int v = 1; v <= 2; ++v) ws->Prototypes(p, v) = protos[p - 1][v - 1];
  return ws;
}

}  // namespace

TEST(SegmentProfiles, MeansSpreadsAndSizesOfTheSampleAndOfEachSegment) {
  const auto ws = fourCases();
  const SegmentProfiles p = ComputeSegmentProfiles(*ws, 2);
  ASSERT_EQ(p.numVars, 2);
  ASSERT_EQ(p.numSegments, 3);
  EXPECT_DOUBLE_EQ(p.variables[0].mean, 0.5);
  EXPECT_DOUBLE_EQ(p.variables[0].sd, std::sqrt(0.125));
  EXPECT_FALSE(p.variables[0].outsideUnit);
  EXPECT_DOUBLE_EQ(p.variables[1].mean, 5);
  EXPECT_DOUBLE_EQ(p.variables[1].sd, std::sqrt(5.0));
  EXPECT_TRUE(p.variables[1].outsideUnit);
  EXPECT_EQ(p.size, (std::vector<int>{2, 2, 0}));
  EXPECT_FLOAT_EQ(static_cast<float>(p.share[0]), 50.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.share[2]), 0.0f);
  struct Row {
    int s, v;
    double proto, mean, sd;
  };
  for (const Row& r : {Row{1, 1, 0.75, 0.5, 0.5}, Row{1, 2, 5.5, 4, 2}, Row{2, 1, 0.5, 0.5, 0}, Row{2, 2, 9, 6, 2},
                       Row{3, 1, 0.25, 0, 0}, Row{3, 2, 5, 0, 0}}) {
    EXPECT_DOUBLE_EQ(p.prototypeValue(r.s, r.v), r.proto) << r.s << "," << r.v;
    EXPECT_DOUBLE_EQ(p.segmentMean(r.s, r.v), r.mean) << r.s << "," << r.v;
    EXPECT_NEAR(p.segmentSd(r.s, r.v), r.sd, 1e-12) << r.s << "," << r.v;
  }
  // With the default thresholds (half an SD): v1 of segment 1 is .25 /
  // .354 = .71 SDs above the mean (marker), its v2 .5 / sqrt(5) = .22 SDs
  // (not); v2 of segment 2 is 4 / sqrt(5) = 1.79 SDs above (marker);
  // prototype 3's v1 is .71 SDs below (marker), its v2 on the mean. v1 has
  // three values, so the relative rule does not apply.
  EXPECT_FALSE(p.variables[0].twoValued);
  const MarkerThresholds t;
  EXPECT_TRUE(p.marker(1, 1, t));
  EXPECT_FALSE(p.marker(1, 2, t));
  EXPECT_FALSE(p.marker(2, 1, t));
  EXPECT_TRUE(p.marker(2, 2, t));
  EXPECT_TRUE(p.marker(3, 1, t));
  EXPECT_FALSE(p.marker(3, 2, t));
  // By the segments' means at A = .4: segment 1's v2 (4) is .45 SDs below
  // 5 (marker), segment 2's (6) as far above; both v1 means are on the
  // sample mean; segment 3 has no cases and no markers.
  const MarkerThresholds byMeans{0.4, 50, true};
  EXPECT_DOUBLE_EQ(p.centre(1, 2, byMeans), 4);
  EXPECT_TRUE(p.marker(1, 2, byMeans));
  EXPECT_TRUE(p.marker(2, 2, byMeans));
  EXPECT_FALSE(p.marker(2, 1, byMeans));
  EXPECT_FALSE(p.marker(3, 1, byMeans));
  EXPECT_TRUE(p.marker(3, 1, MarkerThresholds{0.4, 50, false}));
  // Replication 1 puts every case in segment 1.
  EXPECT_EQ(ComputeSegmentProfiles(*ws, 1).size, (std::vector<int>{4, 0, 0}));
}

TEST(SegmentProfiles, MarkerDecisions) {
  struct Case {
    const char* what;
    double centre;
    VariableSpread v;  // mean, sd, outsideUnit, low, high, twoValued
    double a, b;
    bool marker;
  };
  // A rating 1..5 of mean 3, SD 1.2; a yes/no variable of 20 % yes (SD .4).
  const VariableSpread rating{3, 1.2, true, 1, 5, false};
  const VariableSpread yesNo{0.2, 0.4, false, 0, 1, true};
  const Case cases[] = {
      {"half an SD above reaches A = .5", 3.6, rating, 0.5, 1000, true},
      {"below the mean counts alike", 2.4, rating, 0.5, 1000, true},
      {"just under half an SD does not", 3.59, rating, 0.5, 1000, false},
      {"32-bit values that print as .5 SD apart reach A", 0.4f, {0.2f, 0.4, false, 0, 1, true}, 0.5, 1000, true},
      {"more than two values: no relative rule", 3.3, rating, 0.5, 1, false},
      {"yes/no: .1 more yes is 50 % of the rarer 20 %", 0.3, yesNo, 1, 50, true},
      {"yes/no: .09 more is 45 %", 0.29, yesNo, 1, 50, false},
      {"yes/no coded 1/2 decides alike", 1.3, {1.2, 0.4, true, 1, 2, true}, 1, 50, true},
      {"yes/no reversed: the rarer answer is the same", 0.7, {0.8, 0.4, false, 0, 1, true}, 1, 50, true},
      {"yes/no coded 1/2, reversed", 1.71, {1.8, 0.4, true, 1, 2, true}, 1, 50, false},
      {"zero mean of -1/+1 answers: both rules work", 0.5, {0, 1, true, -1, 1, true}, 0.5, 1000, true},
      {"constant variable: never a marker", 0.9, {0.1, 0, false, 0.1, 0.1, false}, 0.25, 50, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMarker(c.centre, c.v, MarkerThresholds{c.a, c.b}), c.marker) << c.what;
}

namespace {

// Sixty cases of four variables in three segments: a yes/no answer that is
// mostly no (0/1), one near half and half (0/1), a rating 1..5 and a
// measure with decimals; prototypes a little off their segments' means, as
// a training run leaves them. Each variable recoded by x -> a x + b.
std::unique_ptr<Workspace> codedSample(double a, double b) {
  auto ws = Workspace::create();
  ws->NumCases = 60;
  ws->NumVars = 4;
  ws->NumPrototypes = 3;
  ws->NumReplications = 1;
  std::uint32_t r = 12345;
  auto next = [&r] {
    r = r * 1103515245u + 12345u;
    return (r >> 8) % 1000;
  };
  for (int c = 1; c <= 60; ++c) {
    const int seg = 1 + (c - 1) % 3;
    const double x[4] = {next() < (seg == 1 ? 450u : 80u) ? 1.0 : 0.0, next() < 300u * seg - 100u ? 1.0 : 0.0,
                         static_cast<double>(1 + next() % 3 + static_cast<unsigned>(seg - 1)),
                         seg * 2.5 + next() / 250.0};
    for (int v = 1; v <= 4; ++v) ws->DataMatrix(c, v) = static_cast<float>(a * x[v - 1] + b);
    ws->ClassLabels(c, 1) = static_cast<std::int8_t>(seg);
  }
  const SegmentProfiles plain = ComputeSegmentProfiles(*ws, 1);
  for (int s = 1; s <= 3; ++s)
    for (int v = 1; v <= 4; ++v) {
      // The offsets are taken in the original coding, then recoded.
      const double original = (plain.segmentMean(s, v) - b) / a;
      const double off = 0.03 * ((s + v) % 3 - 1);
      ws->Prototypes(s, v) = static_cast<float>(a * (original + off) + b);
    }
  return ws;
}

std::string markerPattern(const SegmentProfiles& p, const MarkerThresholds& t) {
  std::string m;
  for (int s = 1; s <= p.numSegments; ++s) {
    for (int v = 1; v <= p.numVars; ++v) m += p.marker(s, v, t) ? 'M' : '.';
    m += ' ';
  }
  return m;
}

}  // namespace

// The same answers give the same markers under any linear recoding of the
// variables: 0/1 as 1/2, 1..5 as -2..+2, a reversed scale, a tenfold scale.
TEST(SegmentProfiles, MarkersDoNotDependOnHowTheAnswersAreCoded) {
  struct Recoding {
    const char* what;
    double a, b;
  };
  const Recoding recodings[] = {{"yes/no 0/1 as 1/2 (every value plus 1)", 1, 1},
                                {"ratings 1..5 as -2..+2 (minus 3)", 1, -3},
                                {"reversed (6 - x)", -1, 6},
                                {"scaled by 10", 10, 0},
                                {"reversed and scaled (-0.5 x)", -0.5, 0}};
  const auto base = codedSample(1, 0);
  const SegmentProfiles original = ComputeSegmentProfiles(*base, 1);
  ASSERT_TRUE(original.variables[0].twoValued);
  ASSERT_FALSE(original.variables[2].twoValued);
  for (const MarkerThresholds& t :
       {MarkerThresholds{}, MarkerThresholds{0.25, 30, false}, MarkerThresholds{0.5, 50, true},
        MarkerThresholds{1, 1000, false}, MarkerThresholds{0.3, 20, true}}) {
    const std::string expected = markerPattern(original, t);
    SCOPED_TRACE("A " + std::to_string(t.absolute) + ", B " + std::to_string(t.relative) +
                 (t.bySegmentMeans ? ", by means" : ", by prototypes") + ": " + expected);
    // Neither all markers nor none, so that the comparison decides something.
    EXPECT_NE(expected.find('M'), std::string::npos);
    EXPECT_NE(expected.find('.'), std::string::npos);
    for (const Recoding& r : recodings) {
      const auto ws = codedSample(r.a, r.b);
      const SegmentProfiles recoded = ComputeSegmentProfiles(*ws, 1);
      EXPECT_EQ(markerPattern(recoded, t), expected) << r.what;
      EXPECT_EQ(recoded.variables[1].twoValued, true) << r.what;
    }
  }
}

// Five variables of one case at 0, 3, 1, 7 and 5, so that the squared
// distances are the squared gaps:
//   d13 = 1 joins {1,3} first;
//   then D(2,5) = D(4,5) = 4 tie (D({1,3},2) = max(9, 4) = 9): the pair
//   whose lower cluster comes first, (2,5), joins as {2,5};
//   then D({2,5},4) = max(16, 4) = 16 < D({1,3},{2,5}) = 25 < D({1,3},4)
//   = 49: {2,5,4};
//   last {1,3} + {2,5,4}.
// Single linkage would join 2 to {1,3} (distance 4) instead.
TEST(SegmentProfiles, SimilarityOrderByCompleteLinkage) {
  auto ws = Workspace::create();
  ws->NumCases = 1;
  ws->NumVars = 5;
  const float at[5] = {0, 3, 1, 7, 5};
  for (int v = 1; v <= 5; ++v) ws->DataMatrix(1, v) = at[v - 1];
  const std::vector<double> d = VariableDistances(*ws);
  EXPECT_DOUBLE_EQ(d[0 * 5 + 2], 1);
  EXPECT_DOUBLE_EQ(d[1 * 5 + 4], 4);
  EXPECT_DOUBLE_EQ(d[0 * 5 + 3], 49);
  EXPECT_EQ(CompleteLinkageOrder(d, 5), (std::vector<int>{1, 3, 2, 5, 4}));

  // Two cases: columns (0,1), (1,1), (0,0) are 1, 1 and 2 apart; the tie
  // of 1-2 and 1-3 goes to 1-2, then 3 joins: 1, 2, 3.
  ws->NumCases = 2;
  ws->NumVars = 3;
  const float rows[2][3] = {{0, 1, 0}, {1, 1, 0}};
  for (int c = 1; c <= 2; ++c)
    for (int v = 1; v <= 3; ++v) ws->DataMatrix(c, v) = rows[c - 1][v - 1];
  const std::vector<double> d3 = VariableDistances(*ws);
  EXPECT_DOUBLE_EQ(d3[0 * 3 + 1], 1);
  EXPECT_DOUBLE_EQ(d3[0 * 3 + 2], 1);
  EXPECT_DOUBLE_EQ(d3[1 * 3 + 2], 2);
  EXPECT_EQ(CompleteLinkageOrder(d3, 3), (std::vector<int>{1, 2, 3}));
  // Identical columns: every join a tie, file order kept.
  EXPECT_EQ(CompleteLinkageOrder(std::vector<double>(16, 0), 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(CompleteLinkageOrder({}, 0), std::vector<int>{});
}
