/*
 * Computes the statistics behind segment descriptions: incomplete gamma and beta functions, the
 * chi-square, F and two-sided t tail probabilities built on them, Holm's adjustment, a segment x
 * category table test and a numeric test over segments, plus number formatting. testCategorical
 * fills the table and its plain chi-square, then hands weighted tables to raoScott, which adds the
 * design-corrected F from the counts and the per-cell squared weights. testNumeric sends weighted
 * input to weightedNumeric; both fill each group's box through boxOf or weightedBox and pass the
 * raw pair p values through holmAdjust. Nothing is shared between calls beyond the constants at
 * the top.
 */
#include "core/SegmentTests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <utility>

namespace volmar {

namespace {

// Marks every result that cannot be computed: invalid arguments, empty groups, untested tables or
// designs.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Stands in for a continued-fraction denominator that falls to zero, so the Lentz steps never
// divide by zero.
constexpr double Tiny = 1e-300;
// Relative change below which a series term or a fraction step counts as converged.
constexpr double Epsilon = 1e-15;
// Caps each series and fraction; if the cap is reached, the last partial value is returned as it
// stands.
constexpr int MaxIterations = 10000;

// P(a, x) by its series; converges fast for x < a + 1.
double gammaSeries(double a, double x) {
  // Sums x^n / (a (a+1) ... (a+n)), each term obtained from the previous one by the factor x / (a
  // + n).
  double term = 1.0 / a, sum = term;
  for (int n = 1; n < MaxIterations; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * Epsilon) break;
  }
  // The prefactor e^-x x^a / Gamma(a) is formed in logs, so a large a or x does not overflow
  // before the exponent is taken.
  return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Q(a, x) by its continued fraction (modified Lentz); for x >= a + 1.
double gammaFraction(double a, double x) {
  // b is the first denominator x + 1 - a; c starts huge and d at 1/b, so that h begins as the
  // fraction's first convergent.
  double b = x + 1.0 - a, c = 1.0 / Tiny, d = 1.0 / b, h = d;
  for (int i = 1; i < MaxIterations; ++i) {
    // The i-th partial numerator is -i (i - a), and each denominator grows by 2.
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < Tiny) d = Tiny;
    c = b + an / c;
    if (std::fabs(c) < Tiny) c = Tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < Epsilon) break;
  }
  // Q is the same log-form prefactor as in the series, times the converged fraction.
  return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

// The continued fraction of I_x(a, b) (modified Lentz), good for
// x < (a + 1) / (a + b + 2).
double betaFraction(double x, double a, double b) {
  // The even and odd coefficients of the fraction below share these sums.
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < Tiny) d = Tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m < MaxIterations; ++m) {
    const int m2 = 2 * m;
    // Even step: coefficient m (b - m) x / ((a + 2m - 1)(a + 2m)).
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < Tiny) d = Tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < Tiny) c = Tiny;
    d = 1.0 / d;
    h *= d * c;
    // Odd step: coefficient -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)).
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < Tiny) d = Tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < Tiny) c = Tiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < Epsilon) break;
  }
  // Only the fraction is returned; regularizedBeta multiplies it by the prefactor and divides by a
  // (or by b for the mirrored call).
  return h;
}

// Median of unsorted values; v is reordered in place. nth_element leaves the upper middle at h
// with every smaller value before it, so for an even count the lower middle is the largest of the
// first h. Example {4, 1, 3, 2}: h = 2, upper 3, lower 2, median 2.5.
double median(std::vector<double>& v) {
  if (v.empty()) return NaN;
  const std::size_t h = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
  const double upper = v[h];
  if (v.size() % 2 == 1) return upper;
  const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h));
  return (lower + upper) / 2.0;
}

// Solves A X = B for the m x m matrices (row major) by Gaussian elimination
// with partial pivoting; B becomes X. False when A is singular.
bool solveInPlace(std::vector<double>& A, std::vector<double>& B, std::size_t m) {
  // Each pivot column is cleared in every other row, not only below, so no back substitution is
  // needed; the last loop only divides by the diagonal.
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < m; ++r)
      if (std::fabs(A[r * m + k]) > std::fabs(A[pivot * m + k])) pivot = r;
    // The negated test also rejects a NaN pivot.
    if (!(std::fabs(A[pivot * m + k]) > 1e-300)) return false;
    if (pivot != k)
      for (std::size_t j = 0; j < m; ++j) {
        std::swap(A[k * m + j], A[pivot * m + j]);
        std::swap(B[k * m + j], B[pivot * m + j]);
      }
    for (std::size_t r = 0; r < m; ++r) {
      if (r == k) continue;
      const double f = A[r * m + k] / A[k * m + k];
      if (f == 0) continue;
      // Row k is already zero before column k, so A is updated from column k on; B needs every
      // column.
      for (std::size_t j = k; j < m; ++j) A[r * m + j] -= f * A[k * m + j];
      for (std::size_t j = 0; j < m; ++j) B[r * m + j] -= f * B[k * m + j];
    }
  }
  for (std::size_t k = 0; k < m; ++k) {
    const double d = A[k * m + k];
    for (std::size_t j = 0; j < m; ++j) B[k * m + j] /= d;
  }
  return true;
}

}  // namespace

double regularizedGammaP(double a, double x) {
  // The negated comparisons also return NaN for NaN arguments.
  if (!(a > 0) || !(x >= 0)) return NaN;
  if (x == 0) return 0.0;
  if (std::isinf(x)) return 1.0;
  // The series is used below a + 1 and the fraction above, each where it converges fast; the other
  // function is the complement.
  return x < a + 1.0 ? gammaSeries(a, x) : 1.0 - gammaFraction(a, x);
}

double regularizedGammaQ(double a, double x) {
  if (!(a > 0) || !(x >= 0)) return NaN;
  if (x == 0) return 1.0;
  if (std::isinf(x)) return 0.0;
  // Mirrors regularizedGammaP, so the value computed directly is the tail and keeps its precision
  // when small.
  return x < a + 1.0 ? 1.0 - gammaSeries(a, x) : gammaFraction(a, x);
}

double regularizedBeta(double x, double a, double b) {
  if (!(a > 0) || !(b > 0) || !(x >= 0) || !(x <= 1)) return NaN;
  if (x == 0) return 0.0;
  if (x == 1) return 1.0;
  // The prefactor x^a (1 - x)^b / B(a, b), in logs; log1p keeps (1 - x) precise for x near 0.
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * betaFraction(x, a, b) / a;
  // Above the switch point the symmetry I_x(a, b) = 1 - I_{1-x}(b, a) keeps the fraction in its
  // fast range.
  return 1.0 - front * betaFraction(1.0 - x, b, a) / b;
}

double chiSquareUpper(double x, double df) {
  if (std::isnan(x) || !(df > 0)) return NaN;
  if (x <= 0) return 1.0;
  // Example: x = 2, df = 2 gives Q(1, 1) = e^-1, about 0.368.
  return regularizedGammaQ(df / 2.0, x / 2.0);
}

double fUpper(double f, double df1, double df2) {
  if (std::isnan(f) || !(df1 > 0) || !(df2 > 0)) return NaN;
  // Zero or negative f lies below every value of F, so the tail is 1.
  if (f <= 0) return 1.0;
  if (std::isinf(f)) return 0.0;
  // P(F > f) = I_{df2 / (df2 + df1 f)}(df2 / 2, df1 / 2).
  return regularizedBeta(df2 / (df2 + df1 * f), df2 / 2.0, df1 / 2.0);
}

double tTwoSided(double t, double df) {
  if (std::isnan(t) || !(df > 0)) return NaN;
  if (std::isinf(t)) return 0.0;
  // Example: df = 1, t = 1 gives I_0.5(0.5, 0.5) = 0.5; t = 0 gives x = 1 and so 1.
  return regularizedBeta(df / (df + t * t), df / 2.0, 0.5);
}

// Sorts the non-NaN p ascending (stable, so ties keep input order), multiplies the k-th (0-based)
// by m - k, caps at 1 and carries the running maximum so adjusted values never fall. Example
// {0.01, 0.04, 0.03}: 0.03, then 0.06 for 0.03, then max(0.06, 0.04) = 0.06, giving {0.03, 0.06,
// 0.06}.
std::vector<double> holmAdjust(const std::vector<double>& p) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!std::isnan(p[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
  std::vector<double> out(p.size(), NaN);
  const auto m = static_cast<double>(order.size());
  double running = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    running = std::max(running, std::min(1.0, (m - static_cast<double>(k)) * p[order[k]]));
    out[order[k]] = running;
  }
  return out;
}

namespace {

// The Rao-Scott correction of the weighted table's chi-square. Over the
// categories and segments with cases (r x c cells, cell shares p), the
// interaction contrasts are the columns of C, C[(a, b), (i, j)] =
// (a == i - 1 / r) (b == j - 1 / c) for i < r, j < c (any basis of the
// interaction gives the same traces). With D = diag(p) and V the
// with-replacement covariance of the estimated shares,
//   Delta = (C' D^-1 C / n)^-1 (C' D^-1 V D^-1 C),
// where D^-1 times case k's influence w_k (z_k - p) / W is
// w_k / W (e_cell / p_cell - 1 over the cells held), so that the second
// factor is n / (n - 1) times the sum over cells of (sum of w^2 / W^2) g g',
// g = C[cell] / p_cell - the sum of C's rows over the cells held.
void raoScott(CategoricalTest& t, const std::vector<std::vector<double>>& squares, double cases) {
  // Only categories and segments with positive totals enter, so no cell share p in D is taken from
  // an empty margin.
  std::vector<std::size_t> rowsUsed, colsUsed;
  for (std::size_t c = 0; c < t.categoryTotals.size(); ++c)
    if (t.categoryTotals[c] > 0) rowsUsed.push_back(c);
  for (std::size_t s = 0; s < t.segmentTotals.size(); ++s)
    if (t.segmentTotals[s] > 0) colsUsed.push_back(s);
  const std::size_t r = rowsUsed.size(), c = colsUsed.size();
  // testCategorical calls this only when at least two rows and two columns hold cases, so r - 1
  // and c - 1 are at least one.
  const std::size_t m = (r - 1) * (c - 1);
  // Too many contrasts, or fewer than two cases, leave the design fields at the NaN the caller
  // set.
  if (m > static_cast<std::size_t>(MaxDesignContrasts) || !(cases > 1)) return;
  const double W = t.n;
  // Contrast k pairs row i = k / (c - 1) with column j = k % (c - 1). Example r = 2, c = 3, k = 1:
  // i = 0, j = 1, and cell (0, 1) gets (1 - 1/2)(1 - 1/3) = 1/3.
  auto contrast = [&](std::size_t a, std::size_t b, std::size_t k) {
    const std::size_t i = k / (c - 1), j = k % (c - 1);
    return ((a == i ? 1.0 : 0.0) - 1.0 / static_cast<double>(r)) *
           ((b == j ? 1.0 : 0.0) - 1.0 / static_cast<double>(c));
  };
  // Sum of C's rows over the cells that hold weight; every g subtracts it.
  std::vector<double> held(m, 0.0);
  for (std::size_t a = 0; a < r; ++a)
    for (std::size_t b = 0; b < c; ++b)
      if (t.counts[rowsUsed[a]][colsUsed[b]] > 0)
        for (std::size_t k = 0; k < m; ++k) held[k] += contrast(a, b, k);
  std::vector<double> A(m * m, 0.0), B(m * m, 0.0), row(m), g(m);
  for (std::size_t a = 0; a < r; ++a)
    for (std::size_t b = 0; b < c; ++b) {
      const double count = t.counts[rowsUsed[a]][colsUsed[b]];
      if (!(count > 0)) continue;
      // The cell's share of the total weight W.
      const double p = count / W;
      for (std::size_t k = 0; k < m; ++k) {
        row[k] = contrast(a, b, k);
        g[k] = row[k] / p - held[k];
      }
      // The cell's with-replacement variance factor: n / (n - 1) times the sum of its squared
      // weights over W^2.
      const double q = squares[rowsUsed[a]][colsUsed[b]] / (W * W) * cases / (cases - 1);
      for (std::size_t k = 0; k < m; ++k)
        for (std::size_t l = 0; l < m; ++l) {
          // A collects C' D^-1 C / n, B the second factor of Delta.
          A[k * m + l] += row[k] * row[l] / p / cases;
          B[k * m + l] += q * g[k] * g[l];
        }
    }
  // Solving A X = B leaves Delta in B; a singular A leaves the design fields NaN.
  if (!solveInPlace(A, B, m)) return;
  double trace = 0, traceSquare = 0;
  for (std::size_t k = 0; k < m; ++k) {
    trace += B[k * m + k];
    for (std::size_t l = 0; l < m; ++l) traceSquare += B[k * m + l] * B[l * m + k];
  }
  if (!(trace > 0) || !(traceSquare > 0)) return;
  // Example: if Delta is the m x m identity, trace = traceSquare = m, so d = m and F = X2 / m, the
  // plain chi-square over its degrees of freedom.
  const double d = trace * trace / traceSquare;
  t.designF = t.chiSquare / trace;
  t.designDf1 = d;
  t.designDf2 = d * (cases - 1);
  t.designP = fUpper(t.designF, t.designDf1, t.designDf2);
}

}  // namespace

CategoricalTest testCategorical(const std::vector<int>& segment, const std::vector<int>& category, int segments,
                                int categories, const std::vector<double>* weight) {
  CategoricalTest t;
  t.segments = segments;
  t.categories = categories;
  t.weighted = weight != nullptr;
  // A negative count of segments or categories gives an empty table.
  const auto S = static_cast<std::size_t>(std::max(segments, 0));
  const auto C = static_cast<std::size_t>(std::max(categories, 0));
  t.counts.assign(C, std::vector<double>(S, 0.0));
  t.residuals.assign(C, std::vector<double>(S, NaN));
  // Weighted: the sums of the squared weights per cell and the number of cases.
  std::vector<std::vector<double>> squares;
  if (t.weighted) squares.assign(C, std::vector<double>(S, 0.0));
  double cases = 0;
  // Only the common length of the inputs is read.
  std::size_t rows = std::min(segment.size(), category.size());
  if (t.weighted) rows = std::min(rows, weight->size());
  for (std::size_t i = 0; i < rows; ++i) {
    const int s = segment[i], c = category[i];
    // Out-of-range labels, including category 0 for missing, leave the case uncounted.
    if (s < 1 || s > segments || c < 1 || c > categories) continue;
    const auto uc = static_cast<std::size_t>(c - 1), us = static_cast<std::size_t>(s - 1);
    if (t.weighted) {
      const double w = (*weight)[i];
      t.counts[uc][us] += w;
      squares[uc][us] += w * w;
      // Only weighted cases are counted here; unweighted, n itself is the number of cases.
      cases += 1;
    } else {
      t.counts[uc][us] += 1.0;
    }
  }
  t.segmentTotals.assign(S, 0.0);
  t.categoryTotals.assign(C, 0.0);
  for (std::size_t c = 0; c < C; ++c)
    for (std::size_t s = 0; s < S; ++s) {
      t.segmentTotals[s] += t.counts[c][s];
      t.categoryTotals[c] += t.counts[c][s];
      t.n += t.counts[c][s];
    }
  // The table the chi-square is taken of: the counts, or the weighted counts
  // scaled to the number of cases (as svychisq's Pearson statistic).
  t.cases = t.weighted ? static_cast<int>(cases) : static_cast<int>(t.n);
  // Scales weighted counts so the table totals the number of cases. Example: three cases weighted
  // 2, 2 and 4 give n = 8 and scale 3/8.
  const double scale = t.weighted && t.n > 0 ? cases / t.n : 1.0;
  const double n = t.weighted ? cases : t.n;
  const auto usedRows = std::count_if(t.categoryTotals.begin(), t.categoryTotals.end(), [](double v) { return v > 0; });
  const auto usedCols = std::count_if(t.segmentTotals.begin(), t.segmentTotals.end(), [](double v) { return v > 0; });
  double chi = 0;
  for (std::size_t c = 0; c < C; ++c)
    for (std::size_t s = 0; s < S; ++s) {
      const double rowT = t.categoryTotals[c] * scale, colT = t.segmentTotals[s] * scale;
      // Empty margins are skipped, so the expected count e is never zero.
      if (rowT <= 0 || colT <= 0) continue;
      const double e = rowT * colT / n;
      const double d = t.counts[c][s] * scale - e;
      chi += d * d / e;
      // Variance of O - E with both margins fixed; its root scales the adjusted residual.
      const double v = e * (1.0 - rowT / n) * (1.0 - colT / n);
      if (v > 0) t.residuals[c][s] = d / std::sqrt(v);
    }
  // The test needs two or more categories and two or more segments that hold cases.
  t.tested = usedRows >= 2 && usedCols >= 2;
  // The design fields stay NaN unless raoScott fills them.
  t.designF = t.designDf1 = t.designDf2 = t.designP = NaN;
  if (!t.tested) {
    t.chiSquare = t.df = t.p = t.cramersV = NaN;
    return t;
  }
  t.chiSquare = chi;
  // Degrees of freedom come from the margins in use, not from the declared sizes.
  t.df = static_cast<double>((usedRows - 1) * (usedCols - 1));
  t.p = chiSquareUpper(chi, t.df);
  t.cramersV = std::sqrt(chi / (n * static_cast<double>(std::min(usedRows, usedCols) - 1)));
  if (t.weighted) raoScott(t, squares, cases);
  return t;
}

namespace {

// Quartiles as R's quantile(type = 7), whiskers as Tukey's, of values in
// ascending order.
void boxOf(const std::vector<double>& v, GroupSummary& g) {
  if (v.empty()) {
    g.q1 = g.q3 = g.low = g.high = NaN;
    return;
  }
  auto quantile = [&](double p) {
    // Type 7 places quantile p at position (n - 1) p and interpolates between its neighbours.
    // Example {1, 2, 3, 4}, p = 0.25: h = 0.75, q1 = 1 + 0.75 (2 - 1) = 1.75.
    const double h = (static_cast<double>(v.size()) - 1) * p;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    // Clamped so that p = 1, or a single value, reads no element past the end.
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
  };
  g.q1 = quantile(0.25);
  g.q3 = quantile(0.75);
  const double reach = 1.5 * (g.q3 - g.q1);
  // q1 - reach never exceeds the largest value and q3 + reach is never below the smallest, so both
  // searches land on an element.
  g.low = *std::lower_bound(v.begin(), v.end(), g.q1 - reach);
  g.high = *(std::upper_bound(v.begin(), v.end(), g.q3 + reach) - 1);
}

// The box of weighted values (value, weight) in ascending order of value:
// quartiles and median as R's quantile type 7 with the k-th value placed at
// the middle of its weight (the weight before it and half its own, less half
// the first one's) over the last value's place (with equal weights
// (k - 1) / (n - 1), type 7 itself); whiskers as Tukey's.
void weightedBox(const std::vector<std::pair<double, double>>& v, GroupSummary& g) {
  std::vector<double> plain;
  plain.reserve(v.size());
  // Checks whether every weight equals the first one.
  bool equal = true;
  for (const auto& e : v) {
    plain.push_back(e.first);
    if (e.second != v.front().second) equal = false;
  }
  // Equal weights, or a single value, give the plain type 7 box and median.
  if (equal || v.size() < 2) {
    boxOf(plain, g);
    g.median = median(plain);
    return;
  }
  // Each value stands at the middle of its weight, measured from the first
  // value's middle.
  std::vector<double> at(v.size(), 0.0);
  double before = 0;
  for (std::size_t k = 0; k < v.size(); ++k) {
    // Example weights 1, 3, 1: at = 0, 2, 4 and span 4, so the median (h = 2) is exactly the
    // middle value.
    at[k] = before + (v[k].second - v.front().second) / 2.0;
    before += v[k].second;
  }
  const double span = at.back();
  auto quantile = [&](double p) {
    const double h = p * span;
    // hi is the first position past h; at[0] is 0, so lo = hi - 1 is valid, and h at the span
    // returns the last value.
    const auto hi = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), h) - at.begin());
    if (hi >= v.size()) return v.back().first;
    const std::size_t lo = hi - 1;
    const double f = (h - at[lo]) / (at[hi] - at[lo]);
    return v[lo].first + f * (v[hi].first - v[lo].first);
  };
  g.q1 = quantile(0.25);
  g.median = quantile(0.5);
  g.q3 = quantile(0.75);
  const double reach = 1.5 * (g.q3 - g.q1);
  // The whiskers use the plain values, as in the unweighted box.
  g.low = *std::lower_bound(plain.begin(), plain.end(), g.q1 - reach);
  g.high = *(std::upper_bound(plain.begin(), plain.end(), g.q3 + reach) - 1);
}

// testNumeric for weighted cases (see NumericTest).
NumericTest weightedNumeric(const std::vector<int>& segment, const std::vector<double>& value, int segments,
                            const std::vector<double>& weight) {
  NumericTest t;
  t.weighted = true;
  const auto S = static_cast<std::size_t>(std::max(segments, 0));
  const std::size_t rows = std::min({segment.size(), value.size(), weight.size()});
  // (value, weight) per segment, [S] all of them.
  std::vector<std::vector<std::pair<double, double>>> of(S + 1);
  for (std::size_t i = 0; i < rows; ++i) {
    const int s = segment[i];
    // Out-of-range segments and NaN values are skipped.
    if (s < 1 || s > segments || std::isnan(value[i])) continue;
    of[static_cast<std::size_t>(s - 1)].emplace_back(value[i], weight[i]);
    of[S].emplace_back(value[i], weight[i]);
  }
  const double n = static_cast<double>(of[S].size());
  t.groups.assign(S, GroupSummary{});
  std::vector<double> mean(S + 1, NaN), variance(S + 1, NaN);
  std::vector<int> count(S + 1, 0);
  double within = 0, totalSs = 0;
  int used = 0;
  for (std::size_t s = 0; s <= S; ++s) {
    auto& v = of[s];
    // Sorted by value (then weight), as weightedBox needs.
    std::sort(v.begin(), v.end());
    GroupSummary& g = s < S ? t.groups[s] : t.total;
    g.n = static_cast<int>(v.size());
    count[s] = g.n;
    double w = 0, wx = 0;
    for (const auto& [x, wi] : v) {
      w += wi;
      wx += wi * x;
    }
    g.weight = w;
    // A zero sum of weights leaves the mean NaN.
    g.mean = w > 0 ? wx / w : NaN;
    mean[s] = g.mean;
    double ss = 0, influence = 0;
    for (const auto& [x, wi] : v) {
      ss += wi * (x - g.mean) * (x - g.mean);
      // The sum of w^2 (x - mean)^2 gives the with-replacement variance of the weighted mean
      // below.
      influence += wi * wi * (x - g.mean) * (x - g.mean);
    }
    const double m = static_cast<double>(v.size());
    // Example: m = 2 values weighted 1 each at 0 and 2: mean 1, ss = 2, sd = sqrt(2 * 2 / 2) =
    // sqrt(2).
    g.sd = m > 1 && w > 0 ? std::sqrt(m / (m - 1) * ss / w) : NaN;
    if (v.empty()) {
      g.median = g.q1 = g.q3 = g.low = g.high = NaN;
    } else {
      weightedBox(v, g);
    }
    if (s < S) {
      if (!v.empty()) ++used;
      within += ss;
      // The with-replacement variance of the segment's weighted mean.
      if (w > 0 && n > 1) variance[s] = n / (n - 1) * influence / (w * w);
    } else {
      // The total's sum of squares is the denominator of eta squared.
      totalSs = ss;
    }
  }
  t.pairP.assign(S, std::vector<double>(S, NaN));
  t.H = t.dfH = t.pH = NaN;
  // n counts cases, not weight, so df2 = cases - segments with cases.
  const double df1 = used - 1, df2 = n - used;
  // Every segment with cases needs a positive variance of its mean; a segment whose values are all
  // equal would make the Wald sums divide by zero.
  bool spread = used >= 2 && df2 > 0;
  for (std::size_t s = 0; s < S; ++s)
    if (count[s] > 0 && !(variance[s] > 0)) spread = false;
  t.tested = spread;
  if (!t.tested) {
    t.F = t.df1 = t.df2 = t.pF = t.eta2 = NaN;
    return t;
  }
  // The Wald statistic of equal means with independent segment means:
  // the precision-weighted sum of squares about their precision-weighted mean.
  double a = 0, b = 0, c = 0;
  // a - b^2 / c is the sum of (mean - pooled mean)^2 / variance. Example: means 1 and 3, variances
  // 1: a = 10, b = 4, c = 2, giving 2 = (1 - 2)^2 + (3 - 2)^2.
  for (std::size_t s = 0; s < S; ++s) {
    if (count[s] == 0) continue;
    a += mean[s] * mean[s] / variance[s];
    b += mean[s] / variance[s];
    c += 1.0 / variance[s];
  }
  t.df1 = df1;
  t.df2 = df2;
  t.F = (a - b * b / c) / df1;
  t.pF = fUpper(t.F, df1, df2);
  t.eta2 = totalSs > 0 ? (totalSs - within) / totalSs : NaN;
  std::vector<double> raw;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t x = 0; x < S; ++x)
    for (std::size_t y = x + 1; y < S; ++y) {
      if (count[x] == 0 || count[y] == 0) continue;
      // The segment means are taken as independent, so the difference's variance is the sum of
      // theirs.
      raw.push_back(tTwoSided((mean[x] - mean[y]) / std::sqrt(variance[x] + variance[y]), df2));
      pairs.emplace_back(x, y);
    }
  // Holm is applied over every pair where both segments hold cases.
  const std::vector<double> adjusted = holmAdjust(raw);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    t.pairP[pairs[k].first][pairs[k].second] = adjusted[k];
    t.pairP[pairs[k].second][pairs[k].first] = adjusted[k];
  }
  return t;
}

}  // namespace

NumericTest testNumeric(const std::vector<int>& segment, const std::vector<double>& value, int segments,
                        const std::vector<double>* weight) {
  if (weight != nullptr) return weightedNumeric(segment, value, segments, *weight);
  NumericTest t;
  const auto S = static_cast<std::size_t>(std::max(segments, 0));
  // The valid values sorted once: the medians and the ranks come from it.
  std::vector<std::pair<double, int>> sorted;
  const std::size_t cases = std::min(segment.size(), value.size());
  sorted.reserve(cases);
  std::vector<double> sum(S, 0.0);
  std::vector<int> n(S, 0);
  for (std::size_t i = 0; i < cases; ++i) {
    const int s = segment[i];
    const double x = value[i];
    // Out-of-range segments and NaN values are skipped.
    if (s < 1 || s > segments || std::isnan(x)) continue;
    sorted.emplace_back(x, s);
    sum[static_cast<std::size_t>(s - 1)] += x;
    ++n[static_cast<std::size_t>(s - 1)];
  }
  // Sorted by value, so each group's values are pushed below in ascending order.
  std::sort(sorted.begin(), sorted.end());
  const auto N = static_cast<double>(sorted.size());
  t.groups.assign(S, GroupSummary{});
  std::vector<double> mean(S, NaN), ss(S, 0.0);
  double grand = 0;
  for (std::size_t s = 0; s < S; ++s) {
    grand += sum[s];
    // Groups without cases keep a NaN mean; they never appear in `sorted`, so the NaN never
    // reaches a sum.
    if (n[s] > 0) mean[s] = sum[s] / n[s];
  }
  grand = N > 0 ? grand / N : NaN;
  double totalSs = 0;
  std::vector<std::vector<double>> ofGroup(S);
  for (std::size_t s = 0; s < S; ++s) ofGroup[s].reserve(static_cast<std::size_t>(n[s]));
  for (const auto& [x, s] : sorted) {
    const auto g = static_cast<std::size_t>(s - 1);
    ss[g] += (x - mean[g]) * (x - mean[g]);
    totalSs += (x - grand) * (x - grand);
    ofGroup[g].push_back(x);  // in ascending order
  }
  // Reads the middle of an already ascending vector without reordering it.
  auto sortedMedian = [](const std::vector<double>& v) {
    if (v.empty()) return NaN;
    const std::size_t h = v.size() / 2;
    return v.size() % 2 == 1 ? v[h] : (v[h - 1] + v[h]) / 2.0;
  };
  double within = 0;
  int used = 0;
  for (std::size_t s = 0; s < S; ++s) {
    GroupSummary& g = t.groups[s];
    g.n = n[s];
    g.weight = n[s];
    g.mean = mean[s];
    // An SD needs two or more values.
    g.sd = n[s] > 1 ? std::sqrt(ss[s] / (n[s] - 1)) : NaN;
    g.median = sortedMedian(ofGroup[s]);
    boxOf(ofGroup[s], g);
    within += ss[s];
    if (n[s] > 0) ++used;
  }
  t.total.n = static_cast<int>(sorted.size());
  t.total.weight = N;
  t.total.mean = grand;
  t.total.sd = N > 1 ? std::sqrt(totalSs / (N - 1)) : NaN;
  {
    std::vector<double> all;
    all.reserve(sorted.size());
    for (const auto& e : sorted) all.push_back(e.first);
    // `all` is already ascending; median reorders only this copy.
    t.total.median = median(all);
  }
  t.pairP.assign(S, std::vector<double>(S, NaN));
  const double df1 = used - 1, df2 = N - used;
  // Zero variance within the segments would make F divide by zero.
  t.tested = used >= 2 && df2 > 0 && within > 0;
  if (!t.tested) {
    t.F = t.df1 = t.df2 = t.pF = t.eta2 = t.H = t.dfH = t.pH = NaN;
    return t;
  }
  const double between = totalSs - within;
  t.df1 = df1;
  t.df2 = df2;
  t.F = (between / df1) / (within / df2);
  t.pF = fUpper(t.F, df1, df2);
  t.eta2 = between / totalSs;
  // Kruskal-Wallis: average ranks over ties, then the ties' correction.
  std::vector<double> rankSum(S, 0.0);
  double ties = 0;
  // A run of equal values at sorted positions i..j-1 takes the average of ranks i+1..j. Example 5,
  // 5, 7: both 5s rank 1.5 and add 2^3 - 2 = 6 to the tie sum.
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j].first == sorted[i].first) ++j;
    const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
    const auto tied = static_cast<double>(j - i);
    ties += tied * tied * tied - tied;
    for (std::size_t k = i; k < j; ++k) rankSum[static_cast<std::size_t>(sorted[k].second - 1)] += rank;
    i = j;
  }
  double h = 0;
  for (std::size_t s = 0; s < S; ++s)
    if (n[s] > 0) h += rankSum[s] * rankSum[s] / n[s];
  // H = 12 / (N (N + 1)) * sum of R^2 / n - 3 (N + 1).
  h = 12.0 / (N * (N + 1.0)) * h - 3.0 * (N + 1.0);
  // The ties' correction, 1 - sum(t^3 - t) / (N^3 - N); a non-positive value leaves H NaN.
  const double correction = 1.0 - ties / (N * N * N - N);
  t.H = correction > 0 ? h / correction : NaN;
  t.dfH = df1;
  t.pH = chiSquareUpper(t.H, t.dfH);
  // Pairwise t tests with the pooled SD, Holm over every pair.
  const double pooled = within / df2;
  std::vector<double> raw;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t a = 0; a < S; ++a)
    for (std::size_t b = a + 1; b < S; ++b) {
      if (n[a] == 0 || n[b] == 0) continue;
      // Standard error of the difference from the pooled within variance, on df2 degrees of
      // freedom.
      const double se = std::sqrt(pooled * (1.0 / n[a] + 1.0 / n[b]));
      raw.push_back(tTwoSided((mean[a] - mean[b]) / se, df2));
      pairs.emplace_back(a, b);
    }
  const std::vector<double> adjusted = holmAdjust(raw);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    t.pairP[pairs[k].first][pairs[k].second] = adjusted[k];
    t.pairP[pairs[k].second][pairs[k].first] = adjusted[k];
  }
  return t;
}

std::string fixedSignificant(double x, int significant, int minDecimals) {
  if (std::isnan(x)) return "NA";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  int decimals = minDecimals;
  if (x != 0) {
    // Decimals = significant - 1 - floor(log10 |x|), at least minDecimals. Example 138.29 with 5
    // digits and 2 decimals: magnitude 2, 2 decimals, "138.29"; 0.279 with 4 and 4 gives "0.2790".
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    decimals = std::max(minDecimals, significant - 1 - magnitude);
  }
  // At most 15 decimals, so the printed text stays within the buffer.
  decimals = std::min(decimals, 15);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string pValueText(double p) {
  if (std::isnan(p)) return "= NA";
  // Below 1e-4 the text is a bound rather than a value.
  if (p < 1e-4) return "< 0.0001";
  return "= " + fixedSignificant(p, 4, 4);
}

}  // namespace volmar
