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

int SingleCaseMoves(Workspace& ws, std::vector<std::int8_t>& labels, int passes, double enough) {
  const int n = ws.NumPrototypes;
  const int nv = ws.NumVars;
  const std::size_t vars = static_cast<std::size_t>(nv);
  const std::size_t cases = static_cast<std::size_t>(ws.NumCases);
  // The class means in double, summed in case order; the distances are
  // taken to their float roundings, held in the columns of the winner
  // search and renewed for the two classes of every move.
  // Weighted cases count w times: the means are weighted, and a class's
  // weight (its size in the cost of a move) is the sum of its cases'
  // weights; size keeps the count of cases, so that no class is emptied.
  std::vector<double> mean(static_cast<std::size_t>(n) * vars, 0.0);
  std::vector<int> size(static_cast<std::size_t>(n), 0);
  std::vector<double> weight(static_cast<std::size_t>(n), 0.0);
  for (std::size_t c = 0; c < cases; ++c) {
    const int k = labels[c] - 1;
    const float* x = ws.DataMatrix.row(static_cast<int>(c) + 1);
    const double w = weightOf(ws, static_cast<int>(c) + 1);
    double* m = mean.data() + static_cast<std::size_t>(k) * vars;
    for (int i = 0; i < nv; ++i) m[i] += w * x[i];
    ++size[static_cast<std::size_t>(k)];
    weight[static_cast<std::size_t>(k)] += w;
  }
  detail::PrototypeColumns cols;
  cols.load(ws, n);
  auto setColumn = [&](int k) {
    const double* m = mean.data() + static_cast<std::size_t>(k) * vars;
    for (int i = 0; i < nv; ++i) cols.w[i][k] = static_cast<float>(m[i]);
  };
  for (int k = 0; k < n; ++k) {
    double* m = mean.data() + static_cast<std::size_t>(k) * vars;
    if (size[static_cast<std::size_t>(k)] == 0) continue;  // keeps its prototype; never chosen below
    const double s = weight[static_cast<std::size_t>(k)];
    for (int i = 0; i < nv; ++i) m[i] /= s;
    setColumn(k);
  }
  // Bounds that let a pass go by the cases that cannot move. Each pass
  // starts from an anchor, the columns as they stand, and away[k] is how far
  // column k has moved from it since. For a case c looked at before,
  // reach[c] + away[own class] bounds the root of its distance to its own
  // column from above and near[c][j] - away[j] that to column j from below
  // (a look stores the roots with the moves so far taken in, and a new
  // anchor takes in the moves of the pass before). A case whose cheapest
  // move, so bounded, still costs more than its staying is passed over: its
  // full look would not move it either.
  const std::size_t classes = static_cast<std::size_t>(n);
  std::vector<double> away(classes, 0.0);
  std::vector<double> reach(cases, 0.0);
  std::vector<float> near(cases * classes, 0.0f);
  std::vector<char> known(cases, 0);
  std::vector<float> anchor(vars * detail::ColumnWidth);
  auto setAnchor = [&] {
    for (int i = 0; i < nv; ++i)
      std::copy(cols.w[i], cols.w[i] + detail::ColumnWidth,
                anchor.data() + static_cast<std::size_t>(i) * detail::ColumnWidth);
  };
  auto measureAway = [&](int k) {
    double s = 0;
    for (int i = 0; i < nv; ++i) {
      const double t = static_cast<double>(cols.w[i][k]) -
                       anchor[static_cast<std::size_t>(i) * detail::ColumnWidth + static_cast<std::size_t>(k)];
      s += t * t;
    }
    away[static_cast<std::size_t>(k)] = std::sqrt(s) * (1 + 1e-9);
  };
  setAnchor();
  // Whether a case of class k and weight cw stays, its staying costing at
  // most `staying` (per unit of its weight), when lowSq(j) is at most its
  // squared distance to column j: then no class's cost of taking it in
  // undercuts its staying.
  auto cannotMove = [&](int k, double cw, double staying, const auto& lowSq) {
    for (int j = 0; j < n; ++j) {
      const double nj = weight[static_cast<std::size_t>(j)];
      if (j == k || size[static_cast<std::size_t>(j)] == 0) continue;
      if (!(nj / (nj + cw) * lowSq(j) > staying)) return false;
    }
    return true;
  };
  // Stores a look at case c of class k: below(j) at most its squared
  // distance to column j, ownAbove at least that to its own column.
  auto remember = [&](std::size_t c, const auto& below, double ownAbove, int k) {
    float* low = near.data() + c * classes;
    for (std::size_t j = 0; j < classes; ++j)
      low[j] = static_cast<float>(std::max(0.0, std::sqrt(std::max(0.0, below(static_cast<int>(j)))) - away[j]) *
                                  (1 - 1e-6));
    reach[c] = std::sqrt(ownAbove) * (1 + 1e-6) + away[static_cast<std::size_t>(k)];
  };
  alignas(64) double d[detail::ColumnWidth];
  alignas(64) float f[detail::ColumnWidth];
  const double screenError = detail::ScreenError(nv);
  int moves = 0;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass > 0) {
      for (std::size_t c = 0; c < cases; ++c) {
        if (!known[c]) continue;
        float* low = near.data() + c * classes;
        for (std::size_t j = 0; j < classes; ++j)
          low[j] = static_cast<float>(std::max(0.0, static_cast<double>(low[j]) - away[j]) * (1 - 1e-6));
        reach[c] += away[static_cast<std::size_t>(labels[c] - 1)];
      }
      setAnchor();
      std::fill(away.begin(), away.end(), 0.0);
    }
    int moved = 0;
    double gain = 0;
    for (std::size_t c = 0; c < cases; ++c) {
      const int k = labels[c] - 1;
      if (size[static_cast<std::size_t>(k)] < 2) continue;
      // The cost of taking case c of weight cw from class k (weight nk) is
      // cw nk / (nk - cw) |x - m_k|^2, of adding it to class j cw nj / (nj +
      // cw) |x - m_j|^2; the common factor cw is left out of both but the
      // gain. Unweighted, cw = 1 and nk, nj are the counts.
      const double cw = weightOf(ws, static_cast<int>(c) + 1);
      const double nk = weight[static_cast<std::size_t>(k)];
      if (known[c]) {
        const double up = reach[c] + away[static_cast<std::size_t>(k)];
        const float* low = near.data() + c * classes;
        if (cannotMove(k, cw, nk / (nk - cw) * up * up, [&](int j) {
              const double l = static_cast<double>(low[j]) - away[static_cast<std::size_t>(j)];
              return l > 0 ? l * l : -1.0;
            }))
          continue;
      }
      const float* x = ws.DataMatrix.row(static_cast<int>(c) + 1);
      known[c] = 1;
      // A look in float first, at a fraction of the cost: it shows most
      // cases to stay, whatever its roundings.
      detail::ScreeningDistances(x, cols, f);
      const auto floatBelow = [&](int j) { return f[j] * (1 - screenError) - detail::ScreenFloor; };
      const double floatAbove = f[k] * (1 + screenError) + detail::ScreenFloor;
      if (cannotMove(k, cw, nk / (nk - cw) * floatAbove, floatBelow)) {
        remember(c, floatBelow, floatAbove, k);
        continue;
      }
      detail::EuclideanDistances(x, cols, d);
      remember(
          c, [&](int j) { return d[j]; }, d[k], k);
      const double removal = nk / (nk - cw) * d[k];
      int to = -1;
      double best = std::numeric_limits<double>::infinity();
      for (int j = 0; j < n; ++j) {
        const double nj = weight[static_cast<std::size_t>(j)];
        if (j == k || size[static_cast<std::size_t>(j)] == 0) continue;
        const double addition = nj / (nj + cw) * d[j];
        if (addition < best) {
          best = addition;
          to = j;
        }
      }
      // Gains within the rounding of the means would only trade cases
      // back and forth.
      if (to < 0 || removal - best <= 1e-7 * removal) continue;
      reach[c] = std::sqrt(d[to]) * (1 + 1e-6) + away[static_cast<std::size_t>(to)];
      gain += cw * (removal - best);
      const double nj = weight[static_cast<std::size_t>(to)];
      double* mk = mean.data() + static_cast<std::size_t>(k) * vars;
      double* mj = mean.data() + static_cast<std::size_t>(to) * vars;
      for (int i = 0; i < nv; ++i) {
        mk[i] = (mk[i] * nk - cw * x[i]) / (nk - cw);
        mj[i] = (mj[i] * nj + cw * x[i]) / (nj + cw);
      }
      weight[static_cast<std::size_t>(k)] = nk - cw;
      weight[static_cast<std::size_t>(to)] = nj + cw;
      setColumn(k);
      setColumn(to);
      measureAway(k);
      measureAway(to);
      --size[static_cast<std::size_t>(k)];
      ++size[static_cast<std::size_t>(to)];
      labels[c] = static_cast<std::int8_t>(to + 1);
      ++moved;
    }
    moves += moved;
    if (moved == 0 || gain < enough) break;
  }
  for (int k = 0; k < n; ++k)
    if (size[static_cast<std::size_t>(k)] > 0) {
      const double* m = mean.data() + static_cast<std::size_t>(k) * vars;
      float* w = ws.Prototypes.row(k + 1);
      for (int i = 0; i < nv; ++i) w[i] = static_cast<float>(m[i]);
    }
  return moves;
}

}  // namespace volmar
