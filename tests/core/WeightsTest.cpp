// Survey weights in the learning engine: with every weight 1 each weighted
// routine gives bit for bit what the unweighted one gives, and whole-number
// weights count as the cases repeated that many times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "EngineFixtures.h"
#include "core/Distances.h"
#include "core/NeuralGas.h"
#include "core/Refine.h"
#include "core/SubtractiveClustering.h"

using namespace volmar;
using namespace volmar::testing;

namespace {

void SetUnitWeights(Workspace& ws) {
  ws.Weighted = true;
  for (int c = 1; c <= ws.NumCases; ++c) ws.CaseWeight[c] = 1.0;
}

bool SamePrototypes(const Workspace& a, const Workspace& b) {
  for (int k = 1; k <= a.NumPrototypes; ++k)
    if (std::memcmp(a.Prototypes.row(k), b.Prototypes.row(k), sizeof(float) * static_cast<std::size_t>(a.NumVars)) != 0)
      return false;
  return true;
}

// Whole-number weights 1..3 on `weighted`; `repeated` holds every case of it
// as many times as its weight, in case order.
void RepeatByWeight(Workspace& weighted, Workspace& repeated, std::uint64_t seed) {
  TestStream r(seed);
  weighted.Weighted = true;
  repeated.NumVars = weighted.NumVars;
  repeated.DistanceKind = weighted.DistanceKind;
  int n = 0;
  for (int c = 1; c <= weighted.NumCases; ++c) {
    const int w = 1 + r.below(3);
    weighted.CaseWeight[c] = w;
    for (int k = 0; k < w; ++k) {
      ++n;
      std::copy(weighted.DataMatrix.row(c), weighted.DataMatrix.row(c) + weighted.NumVars, repeated.DataMatrix.row(n));
    }
  }
  repeated.NumCases = n;
}

void CopyPrototypes(const Workspace& from, Workspace& to) {
  to.NumPrototypes = from.NumPrototypes;
  for (int k = 1; k <= from.NumPrototypes; ++k)
    std::copy(from.Prototypes.row(k), from.Prototypes.row(k) + from.NumVars, to.Prototypes.row(k));
}

}  // namespace

// The draw by weight takes, for weights of 1, the case DrawCase takes from
// the same generator state: also where u * n is a whole number, the
// boundary of two cases, where DrawCase rounds the half to even.
TEST(Weights, UnitWeightsDrawTheCasesOfTheUnweightedDraw) {
  for (const int n : {1, 2, 7, 8, 64, 1000}) {
    auto plain = MakeWorkspace();
    auto weighted = MakeWorkspace();
    FillRandom(*plain, n, 2, 1);
    FillRandom(*weighted, n, 2, 1);
    SetUnitWeights(*weighted);
    const std::vector<double> cumulative = CumulativeWeights(*weighted);
    plain->Rng.setSeed(11);
    weighted->Rng.setSeed(11);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(DrawWeightedCase(*weighted, cumulative), DrawCase(*plain)) << "n " << n << ", draw " << i;
    }
  }
  // The boundaries themselves, for every case of eight.
  auto plain = MakeWorkspace();
  auto weighted = MakeWorkspace();
  FillRandom(*plain, 8, 1, 2);
  FillRandom(*weighted, 8, 1, 2);
  SetUnitWeights(*weighted);
  const std::vector<double> cumulative = CumulativeWeights(*weighted);
  for (std::uint32_t k = 0; k < 8; ++k) {
    plain->Rng.setSeed(StateBefore(k << 29));
    weighted->Rng.setSeed(StateBefore(k << 29));
    EXPECT_EQ(DrawWeightedCase(*weighted, cumulative), DrawCase(*plain)) << "t = " << k;
  }
}

// A case weighted w is drawn w times as often as a case weighted 1.
TEST(Weights, DrawsFollowTheWeights) {
  auto ws = MakeWorkspace();
  FillRandom(*ws, 3, 1, 3);
  ws->Weighted = true;
  ws->CaseWeight[1] = 1;
  ws->CaseWeight[2] = 6;
  ws->CaseWeight[3] = 3;
  ws->Rng.setSeed(5);
  const std::vector<double> cumulative = CumulativeWeights(*ws);
  int count[4] = {};
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) ++count[DrawWeightedCase(*ws, cumulative)];
  EXPECT_NEAR(count[1] / static_cast<double>(draws), 0.1, 0.01);
  EXPECT_NEAR(count[2] / static_cast<double>(draws), 0.6, 0.01);
  EXPECT_NEAR(count[3] / static_cast<double>(draws), 0.3, 0.01);
}

// Weights of 1 through every weighted routine the training calls: seeding,
// presentations (neural gas and on-line k-means, and a learning rate above
// 1), sums of distances and the mean, bit for bit.
TEST(Weights, UnitWeightsTrainBitForBitAsWithoutWeights) {
  struct Case {
    bool neighbors;
    int prototypes;
    double rate;
    int distance;
  };
  for (const Case& t : {Case{true, 5, 0.5, DistEuclidean}, Case{false, 4, 0.5, DistEuclidean},
                        Case{true, 9, 1.5, DistEuclidean}, Case{true, 3, 0.3, DistTanimoto}}) {
    auto plain = MakeWorkspace(t.distance);
    auto weighted = MakeWorkspace(t.distance);
    for (Workspace* ws : {plain.get(), weighted.get()}) {
      FillRandom(*ws, 300, 6, 7);
      ws->NeighborUpdate = t.neighbors;
      ws->InitLearningRate = t.rate;
      ws->InitNeighborRange = 3;
      ws->InitLifetime = 20;
      ws->NumPrototypes = t.prototypes;
      ws->Rng.setSeed(42);
    }
    SetUnitWeights(*weighted);
    RandomSeed(*plain, t.prototypes);
    FitRandomSeed(*weighted, t.prototypes);
    ASSERT_TRUE(SamePrototypes(*plain, *weighted));
    LearningState a = StartLearning(*plain, 900);
    LearningState b = StartLearning(*weighted, 900);
    const std::vector<double> relative = RelativeWeights(*weighted);
    for (int e = 0; e < 3; ++e) {
      PresentCases(*plain, a, 300);
      PresentWeightedCases(*weighted, b, 300, relative);
      ASSERT_TRUE(SamePrototypes(*plain, *weighted)) << "epoch " << e;
      EXPECT_EQ(SumOfMinDistances(*plain), FitSumOfMinDistances(*weighted));
    }
    EXPECT_EQ(plain->Rng.state(), weighted->Rng.state());
    for (int v = 1; v <= 6; ++v) EXPECT_EQ(ColumnMean(*plain, v), FitColumnMean(*weighted, v));
  }
}

// A heavy case may not carry the prototype past itself: the step stops on
// the case. A light one moves it by its share of the step.
TEST(Weights, AHeavyCaseStepsOntoTheCaseAndNoFurther) {
  auto ws = MakeWorkspace();
  SetData(*ws, {{10.0f, 0.0f}, {0.0f, 10.0f}});
  ws->Weighted = true;
  ws->CaseWeight[1] = 19;  // relative weight 1.9
  ws->CaseWeight[2] = 1;   // 0.1
  ws->NeighborUpdate = false;
  ws->InitLearningRate = 0.9;
  ws->InitNeighborRange = 1;
  ws->InitLifetime = 10;
  SetPrototypes(*ws, {{0.0f, 0.0f}});
  const std::vector<double> relative = RelativeWeights(*ws);
  EXPECT_DOUBLE_EQ(relative[1], 1.9);
  EXPECT_DOUBLE_EQ(relative[2], 0.1);
  for (const std::uint32_t u : {0x10000000u, 0xF0000000u}) {  // case 1, then case 2
    SetPrototypes(*ws, {{0.0f, 0.0f}});
    ws->Rng.setSeed(StateBefore(u));
    LearningState st = StartLearning(*ws, 1000);
    PresentWeightedCases(*ws, st, 1, relative);
    if (u == 0x10000000u) {
      EXPECT_EQ(ws->Prototypes(1, 1), 10.0f);  // 0.9 x 1.9 > 1: onto the case
      EXPECT_EQ(ws->Prototypes(1, 2), 0.0f);
    } else {
      EXPECT_FLOAT_EQ(ws->Prototypes(1, 2), 0.9f);  // 0.9 x 0.1 of the way
      EXPECT_EQ(ws->Prototypes(1, 1), 0.0f);
    }
  }
}

// Whole-number weights: for the same prototypes the weighted sum of
// distances is the sum on the data with every case repeated (up to the
// float sums' rounding), and so are the weighted mean and class shares.
TEST(Weights, WholeWeightsCountAsRepeatedCases) {
  auto weighted = MakeWorkspace();
  auto repeated = MakeWorkspace();
  FillRandom(*weighted, 500, 5, 9);
  RepeatByWeight(*weighted, *repeated, 4);
  SeedFromCases(*weighted, 6, 3);
  CopyPrototypes(*weighted, *repeated);
  const double a = FitSumOfMinDistances(*weighted);
  const double b = SumOfMinDistances(*repeated);
  EXPECT_NEAR(a, b, 1e-5 * b);
  std::vector<std::int8_t> labels;
  std::vector<double> dist;
  const double exactA = AssignCases(*weighted, labels, dist, 1);
  const double exactB = AssignCases(*repeated, labels, dist, 1);
  EXPECT_NEAR(exactA, exactB, 1e-12 * exactB);
  for (int v = 1; v <= 5; ++v) EXPECT_NEAR(FitColumnMean(*weighted, v), ColumnMean(*repeated, v), 1e-4);
  Classify(*weighted, 1);
  Classify(*repeated, 1);
  CountClassSizes(*repeated, 1);
  const std::vector<float> shares = WeightedClassShares(*weighted, 1);
  for (int k = 1; k <= 6; ++k)
    EXPECT_NEAR(shares[static_cast<std::size_t>(k)], 100.0 * repeated->ClassSize[k] / repeated->NumCases, 1e-4);
}

// Refinement of weighted cases: the means are weighted means, so the
// refined solution fits as well as that of the repeated data (within
// 0.1 %), and with weights of 1 it is that of the unweighted cases bit for
// bit.
TEST(Weights, RefinementWeighsTheCases) {
  auto weighted = MakeWorkspace();
  auto repeated = MakeWorkspace();
  FillRandom(*weighted, 2000, 4, 21);
  RepeatByWeight(*weighted, *repeated, 8);
  SeedFromCases(*weighted, 7, 5);
  CopyPrototypes(*weighted, *repeated);
  const auto none = [](const RefineStep&) {};
  const RefineResult a = RefinePrototypes(*weighted, 100, 2, none);
  const RefineResult b = RefinePrototypes(*repeated, 100, 2, none);
  double sumA = 0, sumB = 0;
  for (int c = 1; c <= weighted->NumCases; ++c)
    sumA += weighted->CaseWeight[c] * a.dist[static_cast<std::size_t>(c - 1)];
  for (double d : b.dist) sumB += d;
  EXPECT_NEAR(sumA, sumB, 1e-3 * sumB);

  auto plain = MakeWorkspace();
  auto unit = MakeWorkspace();
  for (Workspace* ws : {plain.get(), unit.get()}) {
    FillRandom(*ws, 2000, 4, 21);
    SeedFromCases(*ws, 7, 5);
  }
  SetUnitWeights(*unit);
  const RefineResult p = RefinePrototypes(*plain, 100, 2, none);
  const RefineResult u = RefinePrototypes(*unit, 100, 2, none);
  EXPECT_EQ(p.labels, u.labels);
  EXPECT_EQ(p.dist, u.dist);
  EXPECT_EQ(p.moves, u.moves);
  EXPECT_TRUE(SamePrototypes(*plain, *unit));
}

// Single-case moves weigh the moved case: a heavy case pulls its new
// class's mean by its weight.
TEST(Weights, SingleCaseMovesMoveTheMeansByTheCaseWeight) {
  auto ws = MakeWorkspace();
  SetData(*ws, {{0.0f}, {1.0f}, {4.0f}, {10.0f}, {11.0f}});
  ws->Weighted = true;
  const double w[] = {1, 1, 3, 1, 1};
  for (int c = 1; c <= 5; ++c) ws->CaseWeight[c] = w[c - 1];
  ws->NumPrototypes = 2;
  // Case 3 (x = 4, weight 3) starts in the far class; it belongs nearer.
  std::vector<std::int8_t> labels{1, 1, 2, 2, 2};
  SingleCaseMoves(*ws, labels, 10, 0.0);
  EXPECT_EQ(labels, (std::vector<std::int8_t>{1, 1, 1, 2, 2}));
  // Weighted mean of {0, 1, 4 x 3}: 13 / 5.
  EXPECT_FLOAT_EQ(ws->Prototypes(1, 1), 13.0f / 5.0f);
  EXPECT_FLOAT_EQ(ws->Prototypes(2, 1), 10.5f);
}

// Subtractive clustering's potentials weigh every case: whole weights give
// the potentials of the repeated cases, weights of 1 the unweighted
// potentials bit for bit, with the vector kernel and the portable one.
TEST(Weights, DensityPotentialsCountTheWeights) {
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable kernel" : "vector kernel");
    usePortablePotentialKernel(portable);
    auto weighted = MakeWorkspace();
    auto repeated = MakeWorkspace();
    FillRandom(*weighted, 300, 5, 31);
    RepeatByWeight(*weighted, *repeated, 6);
    ClusterRows rows(*weighted);
    rows.weigh(*weighted);
    std::vector<double> pw, pr;
    subtractivePotentials(rows, 0.7, pw, 2);
    subtractivePotentials(ClusterRows(*repeated), 0.7, pr, 2);
    int at = 0;
    for (int c = 1; c <= weighted->NumCases; ++c) {
      EXPECT_NEAR(pw[static_cast<std::size_t>(c - 1)], pr[static_cast<std::size_t>(at)],
                  1e-9 * pr[static_cast<std::size_t>(at)]);
      at += static_cast<int>(weighted->CaseWeight[c]);
    }
    SetUnitWeights(*weighted);
    ClusterRows unit(*weighted);
    unit.weigh(*weighted);
    std::vector<double> pu, pp;
    subtractivePotentials(unit, 0.7, pu, 2);
    subtractivePotentials(ClusterRows(*weighted), 0.7, pp, 2);
    EXPECT_EQ(pu, pp);
  }
  usePortablePotentialKernel(false);
}
