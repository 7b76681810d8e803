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

// Lloyd iterations that settle the classes after the prototypes of a swap
// round moved, before the round is judged.
constexpr int SwapIterations = 3;
// The fall of the sum in one iteration, as a fraction of the sum, below
// which the first descent hands over to the swap rounds.
constexpr double SlowFall = 1e-5;
// The same for the first descent, before the swap rounds.
constexpr double FirstSlowFall = 3e-5;

// Passes of single-case moves at most, for one set of moves.
constexpr int MovePasses = 10;

// Lloyd iterations from the current prototypes and their classes (labels,
// dist, sum), at most limit; a set that does not lower the sum is taken
// back. Returns the iterations kept and whether the classes settled. With
// slowFall > 0 it also ends after an iteration that lowered the sum by less
// than that fraction of it.
struct Descent {
  int iterations = 0;
  bool settled = false;
  bool slowed = false;  // an iteration lowered the sum by less than slowFall of it
};
// The partition is that of the current prototypes (its bounds may be
// empty); it is kept up to date.
Descent descend(Workspace& ws, Partition& p, int limit, int threads, const std::function<void(int)>& kept,
                double slowFall = 0) {
  const int n = ws.NumPrototypes;
  std::vector<std::int8_t> nextLabels;
  std::vector<double> nextDist;
  Bounds nextLower;
  std::vector<float> saved(static_cast<std::size_t>(n) * MaxVars);
  Descent out;
  while (out.iterations < limit) {
    for (int k = 1; k <= n; ++k)
      std::copy(ws.Prototypes.row(k), ws.Prototypes.row(k) + ws.NumVars, saved.data() + (k - 1) * MaxVars);
    const int refilled = MoveToMeans(ws, p.labels, p.dist, threads);
    const bool bounded = !p.labels.empty() && p.bounds.size() == p.labels.size() * static_cast<std::size_t>(n);
    const Prior prior{p.labels, p.bounds, bounded ? shiftFrom(ws, saved) : std::vector<double>()};
    const double next = assignNear(ws, nextLabels, nextDist, &nextLower, bounded ? &prior : nullptr, threads);
    // Rounding of the means can leave a set no better than the last one (or
    // one that only trades cases at equal distances): the last one stays,
    // with its classes.
    if (next > p.sum || (next == p.sum && refilled == 0 && nextLabels != p.labels)) {
      for (int k = 1; k <= n; ++k)
        std::copy(saved.data() + (k - 1) * MaxVars, saved.data() + (k - 1) * MaxVars + ws.NumVars,
                  ws.Prototypes.row(k));
      out.settled = true;
      break;
    }
    ++out.iterations;
    const bool same = nextLabels == p.labels;
    p.labels.swap(nextLabels);
    p.dist.swap(nextDist);
    p.bounds.swap(nextLower);
    const bool slow = p.sum - next < slowFall * p.sum;
    p.sum = next;
    if (kept) kept(out.iterations);
    if (same && refilled == 0) {
      out.settled = true;
      break;
    }
    if (slow) {
      out.slowed = true;
      break;
    }
  }
  return out;
}

struct Pair {
  int removed, split;  // 0-based prototypes
};

// The prototypes by rising removal cost and by falling split gain (the
// lower number first on ties).
std::pair<std::vector<int>, std::vector<int>> candidateOrders(const std::vector<double>& cost,
                                                              const std::vector<ClassSplit>& splits) {
  const int n = static_cast<int>(cost.size());
  std::vector<int> byCost(static_cast<std::size_t>(n)), byGain(static_cast<std::size_t>(n));
  std::iota(byCost.begin(), byCost.end(), 0);
  std::iota(byGain.begin(), byGain.end(), 0);
  std::stable_sort(byCost.begin(), byCost.end(),
                   [&](int a, int b) { return cost[static_cast<std::size_t>(a)] < cost[static_cast<std::size_t>(b)]; });
  std::stable_sort(byGain.begin(), byGain.end(), [&](int a, int b) {
    return splits[static_cast<std::size_t>(a)].gain > splits[static_cast<std::size_t>(b)].gain;
  });
  return {byCost, byGain};
}

// The swap pairs of one round: the cheapest removal with the best split
// while the split gains more than the removal costs, each prototype in one
// pair at most (the lower number first on ties).
std::vector<Pair> swapPairs(const std::vector<double>& cost, const std::vector<ClassSplit>& splits) {
  const int n = static_cast<int>(cost.size());
  const auto [byCost, byGain] = candidateOrders(cost, splits);
  std::vector<bool> used(static_cast<std::size_t>(n), false);
  std::vector<Pair> pairs;
  std::size_t r = 0, s = 0;
  while (true) {
    while (r < byCost.size() && used[static_cast<std::size_t>(byCost[r])]) ++r;
    if (r == byCost.size()) break;
    const int removed = byCost[r];
    used[static_cast<std::size_t>(removed)] = true;
    while (s < byGain.size() && used[static_cast<std::size_t>(byGain[s])]) ++s;
    if (s == byGain.size()) break;
    const int split = byGain[s];
    if (!(splits[static_cast<std::size_t>(split)].gain > cost[static_cast<std::size_t>(removed)])) break;
    used[static_cast<std::size_t>(split)] = true;
    pairs.push_back({removed, split});
  }
  return pairs;
}

// The pairs of the WideChoices cheapest removals and the WideChoices best
// splits (a prototype never both), by the promised gain less the cost, the
// best first (ties: the order of the removals, then of the splits).
constexpr int WideChoices = 3;
constexpr double WideSearchSize = 5e6;  // cases x variables x prototypes
std::vector<Pair> widePairs(const std::vector<double>& cost, const std::vector<ClassSplit>& splits) {
  const int n = static_cast<int>(cost.size());
  const auto [byCost, byGain] = candidateOrders(cost, splits);
  std::vector<Pair> pairs;
  std::vector<double> promise;
  for (int r = 0; r < std::min(n, WideChoices); ++r)
    for (int g = 0; g < std::min(n, WideChoices); ++g) {
      const int removed = byCost[static_cast<std::size_t>(r)], split = byGain[static_cast<std::size_t>(g)];
      if (removed == split || !(splits[static_cast<std::size_t>(split)].gain > 0)) continue;
      pairs.push_back({removed, split});
      promise.push_back(splits[static_cast<std::size_t>(split)].gain - cost[static_cast<std::size_t>(removed)]);
    }
  std::vector<std::size_t> order(pairs.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return promise[a] > promise[b]; });
  std::vector<Pair> out;
  for (std::size_t i : order) out.push_back(pairs[i]);
  return out;
}

}  // namespace

RefineResult RefinePrototypes(Workspace& ws, int limit, int threads,
                              const std::function<void(const RefineStep&)>& report) {
  RefineResult out;
  const int n = ws.NumPrototypes;
  const int nv = ws.NumVars;
  Partition cur = assignAll(ws, threads);
  report({RefineStep::Start, 0, 0, 0, cur.dist});
  auto listed = [&](int i) { report({RefineStep::Iteration, out.iterations + i, 0, 0, cur.dist}); };
  // What the refinement leaves: the last partition kept.
  const auto result = [&] {
    out.labels = std::move(cur.labels);
    out.dist = std::move(cur.dist);
    return out;
  };
  // The last iterations of a descent move the prototypes little; when a
  // swap helps they would be wasted, so the swap rounds start as soon as the
  // descent slows down, and the descent goes on after them.
  const Descent first = descend(ws, cur, limit, threads, listed, n < 2 ? 0.0 : FirstSlowFall);
  out.iterations = first.iterations;
  out.settled = first.settled;
  if (!out.settled && !first.slowed) return result();

  std::vector<float> saved(static_cast<std::size_t>(n) * MaxVars);
  const auto keepPrototypes = [&] {
    for (int k = 1; k <= n; ++k)
      std::copy(ws.Prototypes.row(k), ws.Prototypes.row(k) + nv, saved.data() + (k - 1) * MaxVars);
  };
  const auto putBackPrototypes = [&] {
    for (int k = 1; k <= n; ++k)
      std::copy(saved.data() + (k - 1) * MaxVars, saved.data() + (k - 1) * MaxVars + nv, ws.Prototypes.row(k));
  };
  // Moves the first `take` pairs' prototypes and settles the classes; keeps
  // the round when the sum fell, else puts the prototypes back.
  auto tryPairs = [&](const std::vector<Pair>& pairs, std::size_t take, const std::vector<ClassSplit>& splits) {
    keepPrototypes();
    for (std::size_t p = 0; p < take; ++p) {
      const ClassSplit& s = splits[static_cast<std::size_t>(pairs[p].split)];
      std::copy(s.lower.begin(), s.lower.end(), ws.Prototypes.row(pairs[p].removed + 1));
      std::copy(s.upper.begin(), s.upper.end(), ws.Prototypes.row(pairs[p].split + 1));
    }
    Partition tried = assignAll(ws, threads);
    const Descent d = descend(ws, tried, SwapIterations, threads, nullptr);
    if (tried.sum < cur.sum) {
      cur = std::move(tried);
      ++out.swaps;
      report({RefineStep::Swap, out.swaps, static_cast<int>(2 * take), d.iterations, cur.dist});
      return true;
    }
    putBackPrototypes();
    return false;
  };
  // Small data afford a wider search: when no pair promises a gain, or the
  // promising ones fail, pairs of the cheapest removals and the best splits
  // are tried one by one, the most promising first (the estimates miss what
  // the iterations after a swap win).
  const bool wide = static_cast<double>(ws.NumCases) * nv * n <= WideSearchSize;
  for (int round = 1; round <= n; ++round) {
    const std::vector<ClassSplit> splits = SplitClasses(ws, cur.labels, cur.dist, threads);
    const std::vector<double> cost = RemovalCosts(ws, cur.labels, cur.dist, threads);
    const std::vector<Pair> all = swapPairs(cost, splits);
    bool kept = false;
    for (std::size_t take = all.size(); take >= 1 && !kept; take = take > 1 ? 1 : 0) kept = tryPairs(all, take, splits);
    if (!kept && wide) {
      const std::vector<Pair> more = widePairs(cost, splits);
      for (std::size_t p = 0; p < more.size() && !kept; ++p) {
        if (!all.empty() && more[p].removed == all[0].removed && more[p].split == all[0].split) continue;
        kept = tryPairs({more[p]}, 1, splits);
      }
    }
    if (!kept) break;
  }
  bool slowed = false;
  if (!out.settled || out.swaps > 0) {
    // The listed iterations go on within the same limit, until the classes
    // settle or, with more than one prototype, the fall slows down again.
    const Descent last = descend(ws, cur, limit - out.iterations, threads, listed, n < 2 ? 0.0 : SlowFall);
    out.iterations += last.iterations;
    out.settled = last.settled;
    slowed = last.slowed;
  }
  // Where the iterations settle or crawl, cases can still fit another class
  // better once its mean moves towards them: single-case moves, then the
  // iterations from the classes they leave, kept while the sum falls.
  for (int set = 1; (out.settled || slowed) && n >= 2; ++set) {
    keepPrototypes();
    Partition next;
    next.labels = cur.labels;
    const int moved = SingleCaseMoves(ws, next.labels, MovePasses, SlowFall * cur.sum);
    next.sum = moved == 0 ? cur.sum : assignNear(ws, next.labels, next.dist, &next.bounds, nullptr, threads);
    if (!(next.sum < cur.sum)) {
      putBackPrototypes();
      break;
    }
    const bool small = cur.sum - next.sum < SlowFall * cur.sum;
    cur = std::move(next);
    out.moves += moved;
    report({RefineStep::Moves, set, moved, 0, cur.dist});
    const Descent more = descend(ws, cur, limit - out.iterations, threads, listed, SlowFall);
    out.iterations += more.iterations;
    out.settled = more.settled;
    slowed = more.slowed;
    // A set that gained little ends them.
    if (small) break;
  }
  if (!out.settled && slowed) {
    // The moves found nothing more: the iterations end where the classes
    // settle.
    const Descent last = descend(ws, cur, limit - out.iterations, threads, listed);
    out.iterations += last.iterations;
    out.settled = last.settled;
  }
  return result();
}

}  // namespace volmar
