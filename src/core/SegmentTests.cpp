#include "core/SegmentTests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <utility>

namespace volmar {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Tiny = 1e-300;
constexpr double Epsilon = 1e-15;
constexpr int MaxIterations = 10000;

// P(a, x) by its series; converges fast for x < a + 1.
double gammaSeries(double a, double x) {
  double term = 1.0 / a, sum = term;
  for (int n = 1; n < MaxIterations; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * Epsilon) break;
  }
  return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Q(a, x) by its continued fraction (modified Lentz); for x >= a + 1.
double gammaFraction(double a, double x) {
  double b = x + 1.0 - a, c = 1.0 / Tiny, d = 1.0 / b, h = d;
  for (int i = 1; i < MaxIterations; ++i) {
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
  return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

// The continued fraction of I_x(a, b) (modified Lentz), good for
// x < (a + 1) / (a + b + 2).
double betaFraction(double x, double a, double b) {
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < Tiny) d = Tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m < MaxIterations; ++m) {
    const int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < Tiny) d = Tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < Tiny) c = Tiny;
    d = 1.0 / d;
    h *= d * c;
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
  return h;
}

double median(std::vector<double>& v) {
  if (v.empty()) return NaN;
  const std::size_t h = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h), v.end());
  const double upper = v[h];
  if (v.size() % 2 == 1) return upper;
  const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(h));
  return (lower + upper) / 2.0;
}

}  // namespace

double regularizedGammaP(double a, double x) {
  if (!(a > 0) || !(x >= 0)) return NaN;
  if (x == 0) return 0.0;
  if (std::isinf(x)) return 1.0;
  return x < a + 1.0 ? gammaSeries(a, x) : 1.0 - gammaFraction(a, x);
}

double regularizedGammaQ(double a, double x) {
  if (!(a > 0) || !(x >= 0)) return NaN;
  if (x == 0) return 1.0;
  if (std::isinf(x)) return 0.0;
  return x < a + 1.0 ? 1.0 - gammaSeries(a, x) : gammaFraction(a, x);
}

double regularizedBeta(double x, double a, double b) {
  if (!(a > 0) || !(b > 0) || !(x >= 0) || !(x <= 1)) return NaN;
  if (x == 0) return 0.0;
  if (x == 1) return 1.0;
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * betaFraction(x, a, b) / a;
  return 1.0 - front * betaFraction(1.0 - x, b, a) / b;
}

double chiSquareUpper(double x, double df) {
  if (std::isnan(x) || !(df > 0)) return NaN;
  if (x <= 0) return 1.0;
  return regularizedGammaQ(df / 2.0, x / 2.0);
}

double fUpper(double f, double df1, double df2) {
  if (std::isnan(f) || !(df1 > 0) || !(df2 > 0)) return NaN;
  if (f <= 0) return 1.0;
  if (std::isinf(f)) return 0.0;
  // P(F > f) = I_{df2 / (df2 + df1 f)}(df2 / 2, df1 / 2).
  return regularizedBeta(df2 / (df2 + df1 * f), df2 / 2.0, df1 / 2.0);
}

double tTwoSided(double t, double df) {
  if (std::isnan(t) || !(df > 0)) return NaN;
  if (std::isinf(t)) return 0.0;
  return regularizedBeta(df / (df + t * t), df / 2.0, 0.5);
}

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

CategoricalTest testCategorical(const std::vector<int>& segment, const std::vector<int>& category, int segments,
                                int categories) {
  CategoricalTest t;
  t.segments = segments;
  t.categories = categories;
  const auto S = static_cast<std::size_t>(std::max(segments, 0));
  const auto C = static_cast<std::size_t>(std::max(categories, 0));
  t.counts.assign(C, std::vector<double>(S, 0.0));
  t.residuals.assign(C, std::vector<double>(S, NaN));
  const std::size_t cases = std::min(segment.size(), category.size());
  for (std::size_t i = 0; i < cases; ++i) {
    const int s = segment[i], c = category[i];
    if (s < 1 || s > segments || c < 1 || c > categories) continue;
    t.counts[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(s - 1)] += 1.0;
  }
  t.segmentTotals.assign(S, 0.0);
  t.categoryTotals.assign(C, 0.0);
  for (std::size_t c = 0; c < C; ++c)
    for (std::size_t s = 0; s < S; ++s) {
      t.segmentTotals[s] += t.counts[c][s];
      t.categoryTotals[c] += t.counts[c][s];
      t.n += t.counts[c][s];
    }
  const auto usedRows = std::count_if(t.categoryTotals.begin(), t.categoryTotals.end(), [](double v) { return v > 0; });
  const auto usedCols = std::count_if(t.segmentTotals.begin(), t.segmentTotals.end(), [](double v) { return v > 0; });
  double chi = 0;
  for (std::size_t c = 0; c < C; ++c)
    for (std::size_t s = 0; s < S; ++s) {
      const double rowT = t.categoryTotals[c], colT = t.segmentTotals[s];
      if (rowT <= 0 || colT <= 0) continue;
      const double e = rowT * colT / t.n;
      const double d = t.counts[c][s] - e;
      chi += d * d / e;
      const double v = e * (1.0 - rowT / t.n) * (1.0 - colT / t.n);
      if (v > 0) t.residuals[c][s] = d / std::sqrt(v);
    }
  t.tested = usedRows >= 2 && usedCols >= 2;
  if (!t.tested) {
    t.chiSquare = t.df = t.p = t.cramersV = NaN;
    return t;
  }
  t.chiSquare = chi;
  t.df = static_cast<double>((usedRows - 1) * (usedCols - 1));
  t.p = chiSquareUpper(chi, t.df);
  t.cramersV = std::sqrt(chi / (t.n * static_cast<double>(std::min(usedRows, usedCols) - 1)));
  return t;
}

NumericTest testNumeric(const std::vector<int>& segment, const std::vector<double>& value, int segments) {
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
    if (s < 1 || s > segments || std::isnan(x)) continue;
    sorted.emplace_back(x, s);
    sum[static_cast<std::size_t>(s - 1)] += x;
    ++n[static_cast<std::size_t>(s - 1)];
  }
  std::sort(sorted.begin(), sorted.end());
  const auto N = static_cast<double>(sorted.size());
  t.groups.assign(S, GroupSummary{});
  std::vector<double> mean(S, NaN), ss(S, 0.0);
  double grand = 0;
  for (std::size_t s = 0; s < S; ++s) {
    grand += sum[s];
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
  auto sortedMedian = [](const std::vector<double>& v) {
    if (v.empty()) return NaN;
    const std::size_t h = v.size() / 2;
    return v.size() % 2 == 1 ? v[h] : (v[h - 1] + v[h]) / 2.0;
  };
  // Quartiles as R's quantile(type = 7), whiskers as Tukey's.
  auto box = [](const std::vector<double>& v, GroupSummary& g) {
    if (v.empty()) {
      g.q1 = g.q3 = g.low = g.high = NaN;
      return;
    }
    auto quantile = [&](double p) {
      const double h = (static_cast<double>(v.size()) - 1) * p;
      const auto lo = static_cast<std::size_t>(std::floor(h));
      const std::size_t hi = std::min(lo + 1, v.size() - 1);
      return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
    };
    g.q1 = quantile(0.25);
    g.q3 = quantile(0.75);
    const double reach = 1.5 * (g.q3 - g.q1);
    g.low = *std::lower_bound(v.begin(), v.end(), g.q1 - reach);
    g.high = *(std::upper_bound(v.begin(), v.end(), g.q3 + reach) - 1);
  };
  double within = 0;
  int used = 0;
  for (std::size_t s = 0; s < S; ++s) {
    GroupSummary& g = t.groups[s];
    g.n = n[s];
    g.mean = mean[s];
    g.sd = n[s] > 1 ? std::sqrt(ss[s] / (n[s] - 1)) : NaN;
    g.median = sortedMedian(ofGroup[s]);
    box(ofGroup[s], g);
    within += ss[s];
    if (n[s] > 0) ++used;
  }
  t.total.n = static_cast<int>(sorted.size());
  t.total.mean = grand;
  t.total.sd = N > 1 ? std::sqrt(totalSs / (N - 1)) : NaN;
  {
    std::vector<double> all;
    all.reserve(sorted.size());
    for (const auto& e : sorted) all.push_back(e.first);
    t.total.median = median(all);
  }
  t.pairP.assign(S, std::vector<double>(S, NaN));
  const double df1 = used - 1, df2 = N - used;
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
  h = 12.0 / (N * (N + 1.0)) * h - 3.0 * (N + 1.0);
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
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    decimals = std::max(minDecimals, significant - 1 - magnitude);
  }
  decimals = std::min(decimals, 15);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string pValueText(double p) {
  if (std::isnan(p)) return "= NA";
  if (p < 1e-4) return "< 0.0001";
  return "= " + fixedSignificant(p, 4, 4);
}

}  // namespace volmar
