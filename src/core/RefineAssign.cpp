/*
 * Assigns every case to its nearest prototype, moves prototypes to the means of their classes, and
 * builds prototypes from a kept set of labels. assignNear is the core step. With a Prior (last
 * labels, per-prototype lower bounds on the root distances, and the shift each prototype moved,
 * from shiftFrom), it can keep a case's old prototype without the full search. It writes fresh
 * bounds for the next call. assignAll starts a Partition with no prior. MoveToMeans and
 * PrototypesFromLabels sum by fixed blocks added in block order, and the final distance sum runs
 * in case order, so the thread count never changes a result.
 */
#include "core/Refine.h"
#include "core/RefineSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>
#include <utility>

#include "core/Distances.h"
#include "core/EngineKernels.h"

namespace volmar {

namespace refining {

namespace {

// A case keeps its prototype without the full search only when the root of
// its distance, enlarged by this fraction, stays below the bound on every
// other prototype: the winner search then picks it, whatever the roundings.
constexpr double KeepMargin = 1e-6;

// Shrinks the root by a millionth so that the float bound stays below the true distance after
// rounding; for example, squared 4 gives 2 × (1 − 1e-6) = 1.999998.
float boundBelow(double squared) { return static_cast<float>(std::sqrt(squared) * (1 - 1e-6)); }

}  // namespace

// bounds holds NumPrototypes floats per case, each a lower bound on the root distance to that
// prototype; a null bounds or prior skips writing or using them.
double assignNear(const Workspace& ws, std::vector<std::int8_t>& labels, std::vector<double>& dist, Bounds* bounds,
                  const Prior* prior, int threads) {
  const int n = ws.NumPrototypes;
  const int cases = ws.NumCases;
  const auto stride = static_cast<std::size_t>(std::max(n, 0));
  labels.assign(static_cast<std::size_t>(cases), 0);
  dist.assign(static_cast<std::size_t>(cases), 0.0);
  if (bounds) bounds->assign(static_cast<std::size_t>(cases) * stride, 0.0f);
  // The outputs are already sized and zeroed here, so an empty workspace still leaves vectors of
  // the expected length.
  if (n < 1 || cases < 1) return 0.0;
  detail::PrototypeColumns cols;
  cols.load(ws, n);
  forEachBlock(blockCount(ws), threads, [&](int b) {
    alignas(64) double d[detail::ColumnWidth];
    int k = 1;
    const int first = b * BlockCases + 1;
    const int last = std::min(cases, (b + 1) * BlockCases);
    // Every case's distance to its last prototype, several side by side.
    double owns[BlockCases];
    // With a prior, each case's distance to its last prototype is taken first, PairBlock cases at
    // a time.
    if (prior)
      for (int c = first; c <= last; c += detail::PairBlock) {
        const float* xs[detail::PairBlock];
        const float* ws_[detail::PairBlock];
        const int count = std::min(detail::PairBlock, last - c + 1);
        for (int p = 0; p < count; ++p) {
          xs[p] = ws.DataMatrix.row(c + p);
          ws_[p] = ws.Prototypes.row(prior->labels[static_cast<std::size_t>(c + p - 1)]);
        }
        detail::PairDistances(xs, ws_, count, ws.NumVars, owns + (c - first));
      }
    for (int c = first; c <= last; ++c) {
      const auto at = static_cast<std::size_t>(c - 1);
      float* bound = bounds ? bounds->data() + at * stride : nullptr;
      if (prior) {
        const int a = prior->labels[at];
        const float* was = prior->bounds.data() + at * stride;
        const double own = owns[c - first];
        const double reach = std::sqrt(own) * (1 + KeepMargin);
        // A distance of 1e9 or more never keeps the old prototype; it always takes the full
        // search.
        bool keep = own < 1e9;
        for (int j = 0; j < n && keep; ++j) {
          if (j == a - 1) continue;
          // Prototype j moved at most shift[j], so its root distance now is at least the old bound
          // less that shift. When this exceeds reach, j cannot win, and its shrunk value becomes
          // the new bound without computing the distance.
          const double low = static_cast<double>(was[j]) - prior->shift[static_cast<std::size_t>(j)];
          if (low > reach) {
            if (bound) bound[j] = static_cast<float>(low * (1 - 1e-6));
            continue;
          }
          // Otherwise the exact distance decides: the old prototype is kept only if j is strictly
          // farther than reach. The loop stops at the first j that fails, and the full search
          // below rewrites every bound.
          const double dj = CaseDistance(ws, c, j + 1);
          if (bound) bound[j] = boundBelow(dj);
          keep = std::sqrt(dj) > reach;
        }
        if (keep) {
          if (bound) bound[a - 1] = boundBelow(own);
          k = a;
          labels[at] = static_cast<std::int8_t>(a);
          dist[at] = own;
          continue;
        }
      }
      // The full search fills every bound from the exact distances, so the next call has bounds
      // for all prototypes.
      detail::CaseDistances(DistEuclidean, ws.DataMatrix.row(c), cols, d);
      detail::FindNearestIn(d, n, k);
      labels[at] = static_cast<std::int8_t>(k);
      dist[at] = d[k - 1];
      if (bound)
        for (int j = 0; j < n; ++j) bound[j] = boundBelow(d[j]);
    }
  });
  double sum = 0;
  // CaseWeight is indexed from 1 while dist is indexed from 0; adding in case order on one thread
  // keeps the sum independent of threads.
  if (ws.Weighted)
    for (int c = 1; c <= cases; ++c) sum += ws.CaseWeight[c] * dist[static_cast<std::size_t>(c - 1)];
  else
    for (double x : dist) sum += x;
  return sum;
}

// before uses a stride of MaxVars per prototype, as the saved copy in the descent does. The
// enlargement by 1e-9 keeps the shift at or above the true move after rounding.
std::vector<double> shiftFrom(const Workspace& ws, const std::vector<float>& before) {
  std::vector<double> shift(static_cast<std::size_t>(ws.NumPrototypes), 0.0);
  for (int k = 1; k <= ws.NumPrototypes; ++k) {
    const float* was = before.data() + static_cast<std::size_t>(k - 1) * MaxVars;
    const float* now = ws.Prototypes.row(k);
    double sq = 0;
    for (int i = 0; i < ws.NumVars; ++i) {
      const double t = static_cast<double>(now[i]) - static_cast<double>(was[i]);
      sq += t * t;
    }
    shift[static_cast<std::size_t>(k - 1)] = std::sqrt(sq) * (1 + 1e-9);
  }
  return shift;
}

Partition assignAll(const Workspace& ws, int threads) {
  Partition p;
  p.sum = assignNear(ws, p.labels, p.dist, &p.bounds, nullptr, threads);
  return p;
}

}  // namespace refining

using namespace refining;

double AssignCases(const Workspace& ws, std::vector<std::int8_t>& labels, std::vector<double>& dist, int threads) {
  return assignNear(ws, labels, dist, nullptr, nullptr, threads);
}

// Each block has its own MaxPrototypes × MaxVars sums, and prototype k adds the blocks in order; a
// class with no case keeps its prototype until the loop below.
int MoveToMeans(Workspace& ws, const std::vector<std::int8_t>& labels, const std::vector<double>& dist, int threads) {
  const int n = ws.NumPrototypes;
  const int nv = ws.NumVars;
  const int blocks = blockCount(ws);
  // Per block: the sums of the variables of each class and the class sizes.
  const std::size_t stride = static_cast<std::size_t>(MaxPrototypes) * MaxVars;
  std::vector<double> sums(static_cast<std::size_t>(blocks) * stride, 0.0);
  std::vector<int> counts(static_cast<std::size_t>(blocks) * MaxPrototypes, 0);
  // Weighted: the sums are of w_c x_c and the means divide by the classes'
  // weights.
  std::vector<double> weights(ws.Weighted ? static_cast<std::size_t>(blocks) * MaxPrototypes : 0, 0.0);
  forEachBlock(blocks, threads, [&](int b) {
    double* s = sums.data() + static_cast<std::size_t>(b) * stride;
    int* count = counts.data() + static_cast<std::size_t>(b) * MaxPrototypes;
    const int last = std::min(ws.NumCases, (b + 1) * BlockCases);
    for (int c = b * BlockCases + 1; c <= last; ++c) {
      // Labels run from 1, and the sum rows from 0.
      const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
      const float* x = ws.DataMatrix.row(c);
      double* row = s + static_cast<std::size_t>(k) * MaxVars;
      if (ws.Weighted) {
        const double w = ws.CaseWeight[c];
        for (int i = 0; i < nv; ++i) row[i] += w * x[i];
        weights[static_cast<std::size_t>(b) * MaxPrototypes + static_cast<std::size_t>(k)] += w;
      } else {
        for (int i = 0; i < nv; ++i) row[i] += x[i];
      }
      ++count[k];
    }
  });
  std::vector<int> empty;
  for (int k = 0; k < n; ++k) {
    double total[MaxVars] = {};
    int size = 0;
    double weight = 0;
    for (int b = 0; b < blocks; ++b) {
      const double* row = sums.data() + static_cast<std::size_t>(b) * stride + static_cast<std::size_t>(k) * MaxVars;
      for (int i = 0; i < nv; ++i) total[i] += row[i];
      size += counts[static_cast<std::size_t>(b) * MaxPrototypes + static_cast<std::size_t>(k)];
      if (ws.Weighted) weight += weights[static_cast<std::size_t>(b) * MaxPrototypes + static_cast<std::size_t>(k)];
    }
    if (size == 0) {
      empty.push_back(k + 1);
      continue;
    }
    float* w = ws.Prototypes.row(k + 1);
    if (ws.Weighted)
      for (int i = 0; i < nv; ++i) w[i] = static_cast<float>(total[i] / weight);
    else
      for (int i = 0; i < nv; ++i) w[i] = static_cast<float>(total[i] / size);
  }
  // Empty segments take the worst fitted cases, one each.
  std::vector<bool> taken(dist.size(), false);
  // Empty prototypes, in rising number, each take the untaken case of largest dist; the strict >
  // keeps the lowest case on ties. The return counts every empty class, including any left
  // unfilled once the cases run out.
  for (int k : empty) {
    std::size_t far = 0;
    bool found = false;
    for (std::size_t c = 0; c < dist.size(); ++c)
      if (!taken[c] && (!found || dist[c] > dist[far])) {
        far = c;
        found = true;
      }
    if (!found) break;
    taken[far] = true;
    const float* x = ws.DataMatrix.row(static_cast<int>(far) + 1);
    std::copy(x, x + nv, ws.Prototypes.row(k));
  }
  return static_cast<int>(empty.size());
}

// dist starts at zero, so the first MoveToMeans hands empty classes the lowest-numbered cases;
// these serve only as placeholders.
void PrototypesFromLabels(Workspace& ws, const std::vector<std::int8_t>& labels, int threads) {
  const int nv = ws.NumVars;
  // The means first (an empty class takes some case for now), then the
  // distance of every case to its class mean, by which the empty classes
  // take their cases.
  std::vector<double> dist(labels.size(), 0.0);
  const int refilled = MoveToMeans(ws, labels, dist, threads);
  // With no empty class the means are final, and the distances are not needed.
  if (refilled == 0) return;
  forEachBlock(blockCount(ws), threads, [&](int b) {
    const int last = std::min(ws.NumCases, (b + 1) * BlockCases);
    // Each case's squared distance to the mean of its own class; the placeholders of the empty
    // classes have no cases and do not enter.
    for (int c = b * BlockCases + 1; c <= last; ++c) {
      const float* x = ws.DataMatrix.row(c);
      const float* w = ws.Prototypes.row(labels[static_cast<std::size_t>(c - 1)]);
      double d = 0;
      for (int i = 0; i < nv; ++i) {
        const double e = static_cast<double>(x[i]) - static_cast<double>(w[i]);
        d += e * e;
      }
      dist[static_cast<std::size_t>(c - 1)] = d;
    }
  });
  // MoveToMeans again: the classes with cases get the same means, the empty
  // ones the worst fitted cases.
  MoveToMeans(ws, labels, dist, threads);
}

}  // namespace volmar
