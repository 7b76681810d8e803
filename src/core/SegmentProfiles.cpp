/*
 * Builds the per-variable and per-segment summaries used to profile a partition, decides which
 * segment centres stand out on a variable, and orders variables by complete linkage.
 * ComputeSegmentProfiles makes one pass over the cases, gathering long double sums and sums of
 * squares for the whole sample and for each labelled segment, plus each variable's range and
 * distinct-value count. isMarker tests a centre against a VariableSpread of the kind that pass
 * fills in. VariableDistances fills only the upper triangle of a row-major n by n matrix, which is
 * the part CompleteLinkageOrder reads.
 */
#include "core/SegmentProfiles.h"

#include <algorithm>
#include <cmath>

#include "core/FitMeasures.h"

namespace volmar {

namespace {

// Slack on the thresholds: a difference within a millionth of one counts as
// reaching it (0.7 - 0.45 in 32-bit floats falls short of 0.25 by 1e-8).
constexpr double Slack = 1e-6;

// The slack grows with the threshold. A threshold of 0.25 is met from 0.249999 upward, and a
// threshold of 50 from 49.99995 upward.
bool reaches(double value, double threshold) { return value >= threshold - Slack * std::max(1.0, threshold); }

// Gives the population spread, dividing by the mass rather than mass minus one. A variance pushed
// below zero by rounding, or a mass of zero or less, gives 0.
double spread(long double sum, long double squares, long double n) {
  if (n <= 0) return 0;
  const long double mean = sum / n;
  const long double var = squares / n - mean * mean;
  return var > 0 ? static_cast<double>(std::sqrt(var)) : 0.0;
}

}  // namespace

bool isMarker(double centre, const VariableSpread& v, const MarkerThresholds& t) {
  // This also rejects NaN, so a constant variable is never a marker.
  if (!(v.sd > 0)) return false;
  const double diff = std::fabs(centre - v.mean);
  if (reaches(diff / v.sd, t.absolute)) return true;
  const double range = v.high - v.low;
  if (!v.twoValued || !(range > 0)) return false;
  // Shares of the high answer in the sample and the difference in it.
  const double share = (v.mean - v.low) / range;
  const double rarer = std::min(share, 1 - share);
  if (!(rarer > 0)) return false;
  return reaches(diff / range / rarer * 100, t.relative);
}

SegmentProfiles ComputeSegmentProfiles(const Workspace& ws, int labelColumn) {
  SegmentProfiles p;
  p.numVars = std::clamp(ws.NumVars, 0, MaxVars);
  p.numSegments = std::clamp(ws.NumPrototypes, 0, MaxPrototypes);
  p.numCases = std::clamp(ws.NumCases, 0, MaxCases);
  const int V = p.numVars, S = p.numSegments;
  // Labels are read from one replication column, forced into 1..MaxReplications.
  const int column = std::clamp(labelColumn, 1, MaxReplications);
  const std::size_t cells = static_cast<std::size_t>(S) * static_cast<std::size_t>(V);
  p.variables.assign(static_cast<std::size_t>(V), {});
  p.size.assign(static_cast<std::size_t>(S), 0);
  p.share.assign(static_cast<std::size_t>(S), 0);
  p.prototype.assign(cells, 0);
  p.caseMean.assign(cells, 0);
  p.caseSd.assign(cells, 0);
  p.weighted = ws.Weighted;
  p.weightedSize.assign(static_cast<std::size_t>(S), 0);

  // Sums and sums of squares: [0] the whole sample, [s] segment s.
  const std::size_t groups = static_cast<std::size_t>(S) + 1;
  std::vector<long double> sum(groups * static_cast<std::size_t>(V), 0), squares(sum);
  // The weight of each group: the number of its cases, or their weights.
  std::vector<long double> mass(groups, 0);
  // The number of distinct values of each variable, counted up to three.
  std::vector<int> distinct(static_cast<std::size_t>(V), 0);
  // A case whose label is outside 1..S counts toward the whole-sample sums and range but toward no
  // segment.
  for (int c = 1; c <= p.numCases; ++c) {
    const int label = ws.ClassLabels(c, column);
    const float* row = ws.DataMatrix.row(c);
    const bool labelled = label >= 1 && label <= S;
    if (labelled) ++p.size[static_cast<std::size_t>(label - 1)];
    const long double w = ws.Weighted ? static_cast<long double>(ws.CaseWeight[c]) : 1.0L;
    mass[0] += w;
    if (labelled) mass[static_cast<std::size_t>(label)] += w;
    long double* all = &sum[0];
    long double* allSq = &squares[0];
    long double* seg = labelled ? &sum[static_cast<std::size_t>(label) * static_cast<std::size_t>(V)] : nullptr;
    long double* segSq = labelled ? &squares[static_cast<std::size_t>(label) * static_cast<std::size_t>(V)] : nullptr;
    for (int v = 0; v < V; ++v) {
      const long double x = row[v];
      all[v] += w * x;
      allSq[v] += w * x * x;
      if (seg) {
        seg[v] += w * x;
        segSq[v] += w * x * x;
      }
      VariableSpread& var = p.variables[static_cast<std::size_t>(v)];
      if (x < 0 || x > 1) var.outsideUnit = true;
      int& seen = distinct[static_cast<std::size_t>(v)];
      // The count relies on low and high being the only values seen so far while it is below 3.
      // For values 0, 1, 0, 5 it goes 1, 2, 2, 3.
      if (c == 1)
        seen = 1;
      else if (seen < 3 && row[v] != var.low && row[v] != var.high)
        seen = var.low == var.high ? 2 : 3;
      if (c == 1 || row[v] < var.low) var.low = row[v];
      if (c == 1 || row[v] > var.high) var.high = row[v];
    }
  }
  for (int v = 0; v < V; ++v) {
    VariableSpread& var = p.variables[static_cast<std::size_t>(v)];
    // With no cases the mean stays at its default instead of becoming 0/0.
    if (p.numCases > 0) var.mean = static_cast<double>(sum[static_cast<std::size_t>(v)] / mass[0]);
    var.sd = spread(sum[static_cast<std::size_t>(v)], squares[static_cast<std::size_t>(v)], mass[0]);
    var.twoValued = distinct[static_cast<std::size_t>(v)] == 2;
  }
  if (ws.Weighted) p.totalWeight = static_cast<double>(mass[0]);
  for (int s = 1; s <= S; ++s) {
    const int n = p.size[static_cast<std::size_t>(s - 1)];
    const long double m = mass[static_cast<std::size_t>(s)];
    // The unweighted share from the count is overwritten when weights are present.
    p.share[static_cast<std::size_t>(s - 1)] = ClassShare(n, ws.NumCases);
    if (ws.Weighted) {
      p.weightedSize[static_cast<std::size_t>(s - 1)] = static_cast<double>(m);
      // As ClassShare: in long double, kept as a 32-bit float.
      p.share[static_cast<std::size_t>(s - 1)] =
          mass[0] > 0 ? static_cast<double>(static_cast<float>(m * 100 / mass[0])) : 0.0;
    }
    for (int v = 1; v <= V; ++v) {
      const std::size_t k = p.index(s, v);
      // Group s begins after group 0's V sums, at s * V.
      const std::size_t g = static_cast<std::size_t>(s) * static_cast<std::size_t>(V) + static_cast<std::size_t>(v - 1);
      p.prototype[k] = ws.Prototypes(s, v);
      // An empty segment keeps a case mean of 0, and spread gives it an sd of 0.
      if (n > 0) p.caseMean[k] = static_cast<double>(sum[g] / m);
      p.caseSd[k] = spread(sum[g], squares[g], m);
    }
  }
  return p;
}

// Reads only the entries of d with i < j and returns the 1-based variables in the leaf order of
// the dendrogram. Each of the n - 1 joins scans every live pair, so the cost grows with the cube
// of n.
std::vector<int> CompleteLinkageOrder(const std::vector<double>& d, int n) {
  // Cluster k lives in slot k, k being its lowest variable (0-based): a join
  // keeps the lower slot. Its members are listed in leaf order.
  std::vector<std::vector<int>> clusters;
  for (int i = 0; i < n; ++i) clusters.push_back({i});
  auto dist = [&](int i, int j) {
    return i < j ? d[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)]
                 : d[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)];
  };
  // Cluster-to-cluster distances (largest member distance), kept up to date
  // by the complete-linkage rule: D(a+b, c) = max(D(a, c), D(b, c)).
  std::vector<double> D(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
  auto at = [&](int a, int b) -> double& {
    return D[static_cast<std::size_t>(std::min(a, b)) * static_cast<std::size_t>(n) +
             static_cast<std::size_t>(std::max(a, b))];
  };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) at(i, j) = dist(i, j);
  std::vector<bool> alive(static_cast<std::size_t>(n), true);
  // A join always keeps the lower slot, so slot 0 is never removed and ends up holding every
  // variable.
  for (int joins = 1; joins < n; ++joins) {
    int bestA = -1, bestB = -1;
    double best = 0;
    for (int a = 0; a < n; ++a) {
      if (!alive[static_cast<std::size_t>(a)]) continue;
      for (int b = a + 1; b < n; ++b) {
        if (!alive[static_cast<std::size_t>(b)]) continue;
        const double x = at(a, b);
        // Strictly smaller only: the first pair in (a, b) order keeps a tie.
        if (bestA < 0 || x < best) {
          best = x;
          bestA = a;
          bestB = b;
        }
      }
    }
    // The merged distances are written into bestA's row before bestB is marked dead, while both
    // rows can still be read.
    for (int c = 0; c < n; ++c)
      if (c != bestA && c != bestB && alive[static_cast<std::size_t>(c)])
        at(bestA, c) = std::max(at(bestA, c), at(bestB, c));
    auto& into = clusters[static_cast<std::size_t>(bestA)];
    auto& from = clusters[static_cast<std::size_t>(bestB)];
    // bestB's leaves follow bestA's, which fixes the left-to-right order of the tree.
    into.insert(into.end(), from.begin(), from.end());
    from.clear();
    alive[static_cast<std::size_t>(bestB)] = false;
  }
  std::vector<int> order;
  // An empty input gives an empty order.
  if (n > 0)
    for (int m : clusters[0]) order.push_back(m + 1);
  return order;
}

// Sums the unweighted squared differences between every pair of variables over all cases, with no
// root taken. Only entries with j > i are filled; the diagonal and the lower triangle stay 0.
std::vector<double> VariableDistances(const Workspace& ws) {
  const int V = std::clamp(ws.NumVars, 0, MaxVars);
  const int cases = std::clamp(ws.NumCases, 0, MaxCases);
  const std::size_t n = static_cast<std::size_t>(V);
  std::vector<double> d(n * n, 0);
  for (int c = 1; c <= cases; ++c) {
    const float* row = ws.DataMatrix.row(c);
    for (std::size_t i = 0; i < n; ++i) {
      const double xi = row[i];
      double* out = &d[i * n];
      for (std::size_t j = i + 1; j < n; ++j) {
        const double diff = xi - static_cast<double>(row[j]);
        out[j] += diff * diff;
      }
    }
  }
  return d;
}

}  // namespace volmar
