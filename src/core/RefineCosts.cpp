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

using namespace refining;

namespace {

// Per class sums of vectors over the cases, made by block and added in
// block order: add(c, k, row) adds case c's share to row (NumVars doubles)
// of class k (0-based).
template <typename Add>
std::vector<double> classSums(const Workspace& ws, const std::vector<std::int8_t>& labels, int threads, Add add) {
  const int n = ws.NumPrototypes;
  const int nv = ws.NumVars;
  const int blocks = blockCount(ws);
  const std::size_t stride = static_cast<std::size_t>(n) * static_cast<std::size_t>(nv);
  std::vector<double> perBlock(static_cast<std::size_t>(blocks) * stride, 0.0);
  forEachBlock(blocks, threads, [&](int b) {
    double* s = perBlock.data() + static_cast<std::size_t>(b) * stride;
    const int last = std::min(ws.NumCases, (b + 1) * BlockCases);
    for (int c = b * BlockCases + 1; c <= last; ++c) {
      const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
      add(c, k, s + static_cast<std::size_t>(k) * static_cast<std::size_t>(nv));
    }
  });
  std::vector<double> total(stride, 0.0);
  for (int b = 0; b < blocks; ++b) {
    const double* s = perBlock.data() + static_cast<std::size_t>(b) * stride;
    for (std::size_t i = 0; i < stride; ++i) total[i] += s[i];
  }
  return total;
}

constexpr int PowerSteps = 8;

}  // namespace

std::vector<double> RemovalCosts(const Workspace& ws, const std::vector<std::int8_t>& labels,
                                 const std::vector<double>& dist, int threads) {
  const int n = ws.NumPrototypes;
  const int nv = ws.NumVars;
  const std::size_t vars = static_cast<std::size_t>(nv);
  if (n < 2)
    return std::vector<double>(static_cast<std::size_t>(std::max(n, 0)), std::numeric_limits<double>::infinity());
  const int blocks = blockCount(ws);
  // The rise while the prototypes stay: every case to its second nearest.
  std::vector<double> perBlock(static_cast<std::size_t>(blocks) * MaxPrototypes, 0.0);
  std::vector<std::int8_t> second(static_cast<std::size_t>(ws.NumCases), 0);
  detail::PrototypeColumns cols;
  cols.load(ws, n);
  forEachBlock(blocks, threads, [&](int b) {
    alignas(64) double d[detail::ColumnWidth];
    double* cost = perBlock.data() + static_cast<std::size_t>(b) * MaxPrototypes;
    const int last = std::min(ws.NumCases, (b + 1) * BlockCases);
    for (int c = b * BlockCases + 1; c <= last; ++c) {
      detail::CaseDistances(DistEuclidean, ws.DataMatrix.row(c), cols, d);
      const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
      int j2 = -1;
      for (int j = 0; j < n; ++j)
        if (j != k && (j2 < 0 || d[j] < d[j2])) j2 = j;
      second[static_cast<std::size_t>(c - 1)] = static_cast<std::int8_t>(j2 + 1);
      cost[k] += weightOf(ws, c) * (d[j2] - dist[static_cast<std::size_t>(c - 1)]);
    }
  });
  std::vector<double> cost(static_cast<std::size_t>(n), 0.0);
  for (int b = 0; b < blocks; ++b)
    for (int k = 0; k < n; ++k)
      cost[static_cast<std::size_t>(k)] +=
          perBlock[static_cast<std::size_t>(b) * MaxPrototypes + static_cast<std::size_t>(k)];
  // Less what the receiving prototypes win by moving to the means of their
  // enlarged classes: a class of size m whose cases lie at y = x - w around
  // its prototype w has the sum of squares |y|^2 - |sum y|^2 / m about its
  // mean. own[j] = sum of y over class j; moved[r][j] = over the cases of
  // class r whose second nearest is j, counted in took[r][j]. Weighted
  // cases count w times: the sums are of w y and the sizes sums of w.
  const std::vector<double> own = classSums(ws, labels, threads, [&](int c, int k, double* row) {
    const float* x = ws.DataMatrix.row(c);
    const float* w = ws.Prototypes.row(k + 1);
    const double cw = weightOf(ws, c);
    for (int i = 0; i < nv; ++i) row[i] += cw * (static_cast<double>(x[i]) - static_cast<double>(w[i]));
  });
  std::vector<double> size(static_cast<std::size_t>(n), 0);
  std::vector<double> took(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
  for (int c = 1; c <= ws.NumCases; ++c) {
    const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
    const double cw = weightOf(ws, c);
    size[static_cast<std::size_t>(k)] += cw;
    took[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) +
         static_cast<std::size_t>(second[static_cast<std::size_t>(c - 1)] - 1)] += cw;
  }
  // Sums over (class, second nearest) pairs: these go by spans of whole
  // blocks to keep the partial sums few.
  constexpr int SpanBlocks = 8;
  const int spans = (blocks + SpanBlocks - 1) / SpanBlocks;
  const std::size_t stride = static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * vars;
  std::vector<double> perSpan(static_cast<std::size_t>(spans) * stride, 0.0);
  forEachBlock(spans, threads, [&](int sp) {
    double* s = perSpan.data() + static_cast<std::size_t>(sp) * stride;
    const int last = std::min(ws.NumCases, (sp + 1) * SpanBlocks * BlockCases);
    for (int c = sp * SpanBlocks * BlockCases + 1; c <= last; ++c) {
      const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
      const int j = second[static_cast<std::size_t>(c - 1)] - 1;
      const float* x = ws.DataMatrix.row(c);
      const float* w = ws.Prototypes.row(j + 1);
      double* row =
          s + (static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)) * vars;
      const double cw = weightOf(ws, c);
      for (int i = 0; i < nv; ++i) row[i] += cw * (static_cast<double>(x[i]) - static_cast<double>(w[i]));
    }
  });
  for (int sp = 1; sp < spans; ++sp)
    for (std::size_t i = 0; i < stride; ++i) perSpan[i] += perSpan[static_cast<std::size_t>(sp) * stride + i];
  for (int r = 0; r < n; ++r)
    for (int j = 0; j < n; ++j) {
      const double m = took[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
      if (m == 0) continue;
      const double* moved =
          perSpan.data() +
          (static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)) * vars;
      const double* a = own.data() + static_cast<std::size_t>(j) * vars;
      const double nj = size[static_cast<std::size_t>(j)];
      double before = 0, after = 0;
      for (int i = 0; i < nv; ++i) {
        before += a[i] * a[i];
        after += (a[i] + moved[i]) * (a[i] + moved[i]);
      }
      cost[static_cast<std::size_t>(r)] -= after / (nj + m) - (nj > 0 ? before / nj : 0.0);
    }
  return cost;
}

std::vector<ClassSplit> SplitClasses(const Workspace& ws, const std::vector<std::int8_t>& labels,
                                     const std::vector<double>& dist, int threads) {
  const int n = ws.NumPrototypes;
  const int nv = ws.NumVars;
  const std::size_t vars = static_cast<std::size_t>(nv);
  std::vector<ClassSplit> out(static_cast<std::size_t>(n));
  // Every case relative to its prototype: y = x - w.
  auto relative = [&](int c, int k, double* y) {
    const float* x = ws.DataMatrix.row(c);
    const float* w = ws.Prototypes.row(k + 1);
    for (int i = 0; i < nv; ++i) y[i] = static_cast<double>(x[i]) - static_cast<double>(w[i]);
  };
  // The start direction of every class: its worst fitted case (the lowest
  // number on ties).
  std::vector<double> axis(static_cast<std::size_t>(n) * vars, 0.0);
  std::vector<int> worst(static_cast<std::size_t>(n), 0), size(static_cast<std::size_t>(n), 0);
  std::vector<double> weight(static_cast<std::size_t>(n), 0.0);  // weighted: the sizes in weight
  for (int c = 1; c <= ws.NumCases; ++c) {
    const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
    int& w = worst[static_cast<std::size_t>(k)];
    if (w == 0 || dist[static_cast<std::size_t>(c - 1)] > dist[static_cast<std::size_t>(w - 1)]) w = c;
    ++size[static_cast<std::size_t>(k)];
    weight[static_cast<std::size_t>(k)] += weightOf(ws, c);
  }
  for (int k = 0; k < n; ++k)
    if (worst[static_cast<std::size_t>(k)] > 0)
      relative(worst[static_cast<std::size_t>(k)], k, axis.data() + static_cast<std::size_t>(k) * vars);
  auto normalise = [&](std::vector<double>& next) {
    for (int k = 0; k < n; ++k) {
      double* v = next.data() + static_cast<std::size_t>(k) * vars;
      double norm = 0;
      for (int i = 0; i < nv; ++i) norm += v[i] * v[i];
      norm = std::sqrt(norm);
      double* a = axis.data() + static_cast<std::size_t>(k) * vars;
      if (norm > 0)
        for (int i = 0; i < nv; ++i) a[i] = v[i] / norm;
    }
  };
  // Power iterations: axis := sum over the class of y (y . axis).
  for (int step = 0; step < PowerSteps; ++step) {
    std::vector<double> next = classSums(ws, labels, threads, [&](int c, int k, double* row) {
      double y[MaxVars];
      relative(c, k, y);
      const double* a = axis.data() + static_cast<std::size_t>(k) * vars;
      double p = 0;
      for (int i = 0; i < nv; ++i) p += y[i] * a[i];
      p *= weightOf(ws, c);
      for (int i = 0; i < nv; ++i) row[i] += y[i] * p;
    });
    normalise(next);
  }
  // The halves: y . axis > 0 (the upper one) or not; then the sums of y over
  // each class and over its upper half, and the sizes of the upper halves.
  std::vector<int> upperSize(static_cast<std::size_t>(n), 0);
  std::vector<double> upperWeight(static_cast<std::size_t>(n), 0.0);
  // One byte a case: the blocks set theirs from different threads.
  std::vector<std::uint8_t> upperCase(static_cast<std::size_t>(ws.NumCases), 0);
  forEachBlock(blockCount(ws), threads, [&](int b) {
    const int last = std::min(ws.NumCases, (b + 1) * BlockCases);
    for (int c = b * BlockCases + 1; c <= last; ++c) {
      const int k = labels[static_cast<std::size_t>(c - 1)] - 1;
      double y[MaxVars];
      relative(c, k, y);
      const double* a = axis.data() + static_cast<std::size_t>(k) * vars;
      double p = 0;
      for (int i = 0; i < nv; ++i) p += y[i] * a[i];
      if (p > 0) upperCase[static_cast<std::size_t>(c - 1)] = 1;
    }
  });
  for (int c = 1; c <= ws.NumCases; ++c)
    if (upperCase[static_cast<std::size_t>(c - 1)]) {
      const auto k = static_cast<std::size_t>(labels[static_cast<std::size_t>(c - 1)] - 1);
      ++upperSize[k];
      upperWeight[k] += weightOf(ws, c);
    }
  const std::vector<double> all = classSums(ws, labels, threads, [&](int c, int k, double* row) {
    double y[MaxVars];
    relative(c, k, y);
    const double cw = weightOf(ws, c);
    for (int i = 0; i < nv; ++i) row[i] += cw * y[i];
  });
  const std::vector<double> upper = classSums(ws, labels, threads, [&](int c, int k, double* row) {
    if (!upperCase[static_cast<std::size_t>(c - 1)]) return;
    double y[MaxVars];
    relative(c, k, y);
    const double cw = weightOf(ws, c);
    for (int i = 0; i < nv; ++i) row[i] += cw * y[i];
  });
  for (int k = 0; k < n; ++k) {
    ClassSplit& split = out[static_cast<std::size_t>(k)];
    if (upperSize[static_cast<std::size_t>(k)] == 0 ||
        upperSize[static_cast<std::size_t>(k)] == size[static_cast<std::size_t>(k)])
      continue;
    // The halves' sizes (in weight when weighted; whole counts otherwise).
    const double nu = upperWeight[static_cast<std::size_t>(k)];
    const double nl = weight[static_cast<std::size_t>(k)] - nu;
    const double* su = upper.data() + static_cast<std::size_t>(k) * vars;
    const double* sa = all.data() + static_cast<std::size_t>(k) * vars;
    const float* w = ws.Prototypes.row(k + 1);
    split.lower.resize(vars);
    split.upper.resize(vars);
    // The sum of squares about a mean is sum |y|^2 - |sum y|^2 / size, so
    // the gain of the cut is what the two halves' terms add over the whole.
    double gu = 0, gl = 0, ga = 0;
    for (int i = 0; i < nv; ++i) {
      const double sl = sa[i] - su[i];
      gu += su[i] * su[i];
      gl += sl * sl;
      ga += sa[i] * sa[i];
      split.upper[static_cast<std::size_t>(i)] = static_cast<float>(w[i] + su[i] / nu);
      split.lower[static_cast<std::size_t>(i)] = static_cast<float>(w[i] + sl / nl);
    }
    split.gain = gu / nu + gl / nl - ga / (nu + nl);
  }
  return out;
}

}  // namespace volmar
