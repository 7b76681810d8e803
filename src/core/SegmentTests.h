#pragma once

#include <string>
#include <vector>

namespace volmar {

// Distributions the tests of segment descriptions need, written here so
// that the core holds no outside code.

// The regularized incomplete gamma functions P(a, x) and Q(a, x) = 1 - P.
double regularizedGammaP(double a, double x);
double regularizedGammaQ(double a, double x);
// The regularized incomplete beta function I_x(a, b).
double regularizedBeta(double x, double a, double b);

// Upper tail probabilities: P(X >= x) for X chi-square with df degrees of
// freedom, F with (df1, df2), and P(|T| >= |t|) for T with df degrees.
double chiSquareUpper(double x, double df);
double fUpper(double f, double df1, double df2);
double tTwoSided(double t, double df);

// Holm's step-down adjustment of p values (as R's p.adjust "holm"); NaN
// entries are left out of the count and stay NaN.
std::vector<double> holmAdjust(const std::vector<double>& p);

// A segment x category table of one categorical variable. Segments are
// 1..segments and categories 1..categories; 0 in `category` is a missing
// value (the case counts nowhere). Indexes into the result's vectors are
// 0-based: counts[category - 1][segment - 1].
struct CategoricalTest {
  int segments = 0, categories = 0;
  std::vector<std::vector<double>> counts;
  std::vector<double> segmentTotals, categoryTotals;
  double n = 0;
  // Adjusted standardized residuals (O - E) / sqrt(E (1 - row/n) (1 - col/n)),
  // as R's chisq.test()$stdres; NaN where a margin is empty.
  std::vector<std::vector<double>> residuals;
  // Pearson's chi-square over the categories and segments that hold cases
  // (no continuity correction); NaN when fewer than two of either.
  double chiSquare = 0, df = 0, p = 0, cramersV = 0;
  bool tested = false;
  // Weighted cases: the counts are sums of weights; the chi-square, the
  // residuals and Cramer's V are those of the table scaled to the number of
  // cases, and the test is the Rao-Scott corrected one (R survey's
  // svychisq, statistic "F", for weights only, drawn with replacement):
  // F = X2 / tr(Delta) on (d, d (n - 1)) degrees of freedom, d =
  // tr(Delta)^2 / tr(Delta^2). NaN when untested or too many cells.
  bool weighted = false;
  double designF = 0, designDf1 = 0, designDf2 = 0, designP = 0;
  int cases = 0;  // the cases counted (n is their weight when weighted)
};
// Most interaction contrasts ((rows - 1) x (columns - 1)) the Rao-Scott
// correction is worked out for: its matrices grow with their square.
inline constexpr int MaxDesignContrasts = 400;
// `weight` (one per case, or null: every case once) weights the cases.
CategoricalTest testCategorical(const std::vector<int>& segment, const std::vector<int>& category, int segments,
                                int categories, const std::vector<double>* weight = nullptr);

// Count, mean, SD (n - 1) and median of the values of one group; NaN where
// there are too few values.
struct GroupSummary {
  int n = 0;
  double weight = 0;  // the sum of the weights (weighted), else n
  double mean = 0, sd = 0, median = 0;
  // For box plots: the quartiles (as R's quantile type 7) and the whiskers'
  // ends, the most extreme values within 1.5 interquartile ranges.
  double q1 = 0, q3 = 0, low = 0, high = 0;
};

// A numeric variable over the segments. NaN in `value` is a missing value.
// groups[segment - 1] (0-based), total over every segment; the one-way
// analysis of variance (F, df1, df2, p, eta squared), the Kruskal-Wallis
// test with the ties' correction (H, df, p), and the pairwise t tests with
// the pooled SD and Holm's adjustment: pairP[a][b] (0-based, a != b) is the
// adjusted p of segments a + 1 and b + 1, NaN when either has no case.
// Segments without cases take no part in the tests.
struct NumericTest {
  std::vector<GroupSummary> groups;
  GroupSummary total;
  double F = 0, df1 = 0, df2 = 0, pF = 0, eta2 = 0;
  double H = 0, dfH = 0, pH = 0;
  bool tested = false;  // two or more segments with cases, some variance within
  std::vector<std::vector<double>> pairP;
  // Weighted cases (`weight` given): means, SDs (the square root of R
  // survey's svyvar: n / (n - 1) times the weighted mean square about the
  // weighted mean) and medians are weighted; F, df1, df2, pF are the
  // design-based Wald test of equal means (svyglm(y ~ factor(segment)) with
  // regTermTest, weights only, drawn with replacement: df2 = n - segments),
  // eta squared is the weighted one, the pairs are Wald t tests of the
  // difference (df n - segments, Holm), and there is no Kruskal-Wallis
  // test (H, dfH, pH NaN). Median and quartiles are weighted quantiles that
  // are R's type 7 when the weights are equal.
  bool weighted = false;
};
NumericTest testNumeric(const std::vector<int>& segment, const std::vector<double>& value, int segments,
                        const std::vector<double>* weight = nullptr);

// Numbers for the description's lines: `significant` digits, but never
// fewer than `minDecimals` decimals ("138.29", "0.2790"); p values with
// four significant digits and at least four decimals, "< 0.0001" below
// 1e-4.
std::string fixedSignificant(double x, int significant, int minDecimals);
std::string pValueText(double p);  // "= 0.0312" or "< 0.0001"

}  // namespace volmar
