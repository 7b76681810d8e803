/*
 * Checks the fit measures on small workspaces whose expected values can be worked by hand. The
 * measures covered are the summed data ranges, the WSS index built from those ranges and the
 * prototypes, a straight line fitted to ln SumDist against ln n with a dimensionality taken from
 * its slope, and a class share given as a percentage. The tests also fix when each measure has no
 * value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixtures.h"
#include "core/FitMeasures.h"

using namespace volmar;
using namespace volmar::testing;

namespace {

// Data whose ranges are 4 (variable 1), 10 (variable 2) and 2 (variable 3).
void SetRangeData(Workspace& ws) { SetData(ws, {{0, 0, 1}, {4, 5, 2}, {1, 10, 3}, {2, 3, 1}}); }

}  // namespace

// The variable ranges 4 - 0, 10 - 0 and 3 - 1 add up to 16, which a double holds exactly, so the
// comparison can be exact.
TEST(DataRangeSum, AddsTheRangeOfEveryVariable) {
  auto ws = MakeWorkspace();
  SetRangeData(*ws);
  EXPECT_EQ(DataRangeSum(*ws), 16.0);
}

// With one prototype every prototype range is 0, so the index is 0 whatever the data hold.
TEST(WSSIndex, OnePrototypeGivesZero) {
  auto ws = MakeWorkspace();
  SetRangeData(*ws);
  SetPrototypes(*ws, {{1, 2, 3}});
  EXPECT_EQ(WSSIndex(*ws), 0.0f);
}

// Here the prototype ranges 4, 10 and 2 equal the data ranges, so P = D = 16, and with both
// prototypes flagged the index is 16 * 2 / (16 * 2) = 1.
TEST(WSSIndex, TwoPrototypesAtTheDataExtremesGiveOne) {
  auto ws = MakeWorkspace();
  SetRangeData(*ws);
  SetPrototypes(*ws, {{0, 10, 1}, {4, 0, 3}});
  EXPECT_EQ(WSSIndex(*ws), 1.0f);
}

// Only variable 2 differs, by 8 - 5, and each prototype holds one of its extremes; the expectation
// is worked in long double and rounded once to float.
TEST(WSSIndex, PrototypesDifferingInOneVariableAreBothFlagged) {
  auto ws = MakeWorkspace();
  SetRangeData(*ws);
  SetPrototypes(*ws, {{1, 5, 2}, {1, 8, 2}});
  // P = 3, F = 2, D = 16, N = 2.
  EXPECT_EQ(WSSIndex(*ws), static_cast<float>(3.0L * 2 / (16.0L * 2)));
}

TEST(WSSIndex, MiddlePrototypeIsNotFlagged) {
  auto ws = MakeWorkspace();
  SetRangeData(*ws);
  // Prototype 2 lies strictly inside the prototype range on every variable, so only prototypes 1
  // and 3 count towards F.
  SetPrototypes(*ws, {{0, 1, 1}, {2, 5, 2}, {3, 9, 3}});
  // P = 3 + 8 + 2 = 13, F = 2, N = 3.
  EXPECT_EQ(WSSIndex(*ws), static_cast<float>(13.0L * 2 / (16.0L * 3)));
  // Sharing an extreme value on one variable flags the middle one too.
  ws->Prototypes(2, 3) = 3;
  // P stays 13 because variable 3 still runs from 1 to 3 across the prototypes.
  EXPECT_EQ(WSSIndex(*ws), static_cast<float>(13.0L * 3 / (16.0L * 3)));
}

// Every data range is 0, so D = 0 and no value is returned; the second check shows this also
// outranks the single-prototype case, which would otherwise give 0.
TEST(WSSIndex, ConstantDataHaveNoIndex) {
  auto ws = MakeWorkspace();
  SetData(*ws, {{2, 7}, {2, 7}, {2, 7}});
  SetPrototypes(*ws, {{2, 7}, {2, 7}});
  EXPECT_FALSE(WSSIndex(*ws).has_value());
  ws->NumPrototypes = 1;
  EXPECT_FALSE(WSSIndex(*ws).has_value());
}

// ln SumDist[n] = ln 5000 - (2 / d) ln n is exactly linear in ln n, so the fit must return slope
// -2 / d and dimensionality d; for d = 2 the slope is -1.
TEST(FitDimensionality, SumsFallingAsNToTheMinusTwoOverDGiveDimensionD) {
  for (double d : {1.0, 2.0, 3.0, 7.5}) {
    auto ws = MakeWorkspace();
    const int upper = 12;
    for (int n = 1; n <= upper; ++n) ws->SumDist[n] = 5000.0 * std::pow(n, -2.0 / d);
    const auto fit = FitDimensionality(*ws, upper);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->slope, -2.0 / d, 1e-6 * (2.0 / d));
    EXPECT_NEAR(fit->intercept, std::log(5000.0), 1e-5);
    const auto dim = StatisticalDimensionality(*fit);
    ASSERT_TRUE(dim.has_value());
    EXPECT_NEAR(*dim, d, 1e-5 * d);
  }
}

TEST(FitDimensionality, MatchesAnIndependentLeastSquaresLine) {
  auto ws = MakeWorkspace();
  const double sums[] = {900, 610, 420, 390, 300, 280, 201, 199};
  for (int n = 1; n <= 8; ++n) ws->SumDist[n] = sums[n - 1];
  const auto fit = FitDimensionality(*ws, 8);
  ASSERT_TRUE(fit.has_value());
  // Centred form of the regression, in double, with unrounded logarithms.
  double mx = 0, my = 0;
  for (int n = 1; n <= 8; ++n) {
    mx += std::log(n) / 8;
    my += std::log(sums[n - 1]) / 8;
  }
  double cxy = 0, cxx = 0;
  for (int n = 1; n <= 8; ++n) {
    cxy += (std::log(n) - mx) * (std::log(sums[n - 1]) - my);
    cxx += (std::log(n) - mx) * (std::log(n) - mx);
  }
  const double slope = cxy / cxx;
  EXPECT_NEAR(fit->slope, slope, 1e-6);
  EXPECT_NEAR(fit->intercept, my - slope * mx, 1e-5);
}

// Sums of 100 / n fit over four points, but one point defines no line, and a sum of 0 or below has
// no logarithm, so each of these leaves the fit undefined.
TEST(FitDimensionality, IsUndefinedForAZeroSumOrASinglePoint) {
  auto ws = MakeWorkspace();
  for (int n = 1; n <= 4; ++n) ws->SumDist[n] = 100.0 / n;
  EXPECT_TRUE(FitDimensionality(*ws, 4).has_value());
  EXPECT_FALSE(FitDimensionality(*ws, 1).has_value());
  ws->SumDist[3] = 0;  // a perfect fit with three prototypes
  EXPECT_FALSE(FitDimensionality(*ws, 4).has_value());
  ws->SumDist[3] = -1;
  EXPECT_FALSE(FitDimensionality(*ws, 4).has_value());
}

TEST(FitDimensionality, FlatSumsHaveNoDimensionality) {
  auto ws = MakeWorkspace();
  // Sums of 1 give ln 1 = 0 throughout: the slope is exactly 0.
  for (int n = 1; n <= 5; ++n) ws->SumDist[n] = 1.0;
  const auto fit = FitDimensionality(*ws, 5);
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->slope, 0.0f);
  // The dimensionality is the d for which the slope is -2 / d, so a slope of 0 gives no value.
  EXPECT_FALSE(StatisticalDimensionality(*fit).has_value());
}

// The shares are compared exactly as floats, so 1 of 3 must come out as 33.333332f; a total of 0
// gives 0 rather than a failed division.
TEST(ClassShare, IsThePercentageAsAThirtyTwoBitFloat) {
  EXPECT_EQ(ClassShare(1, 3), 33.333332f);
  EXPECT_EQ(ClassShare(250, 1000), 25.0f);
  EXPECT_EQ(ClassShare(7, 7), 100.0f);
  EXPECT_EQ(ClassShare(0, 0), 0.0f);
}
