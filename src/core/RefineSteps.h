#pragma once

// The steps the refinement of the prototypes shares between its files (the
// assignment of the cases, the removal costs and splits, the single-case
// moves and the search that joins them): not for use outside core.

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/Workspace.h"

namespace volmar::refining {

constexpr int BlockCases = 1024;

// Runs work(b) for the blocks b = 0..blocks-1 on up to `threads` threads;
// each block is done by one thread, whichever.
template <typename Work>
void forEachBlock(int blocks, int threads, Work work) {
  threads = std::clamp(threads, 1, std::max(blocks, 1));
  if (threads == 1) {
    for (int b = 0; b < blocks; ++b) work(b);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([=] {
      for (int b = t; b < blocks; b += threads) work(b);
    });
  for (std::thread& th : pool) th.join();
}

inline int blockCount(const Workspace& ws) { return (ws.NumCases + BlockCases - 1) / BlockCases; }

// Case c's survey weight, 1 when the cases carry none. Every sum over cases
// below takes w_c times the case's term; as x * 1.0 is x, the sums of
// unweighted data are those of the plain terms, bit for bit.
inline double weightOf(const Workspace& ws, int c) { return ws.Weighted ? ws.CaseWeight[c] : 1.0; }

// Lower bounds on the root distance of every case to every prototype, kept
// in float (a hair below the double root, so that they stay bounds), row c -
// 1 for case c, NumPrototypes to a row. Empty: none known.
using Bounds = std::vector<float>;

// The winner search of every case, passing over the cases whose prototype
// must still be their nearest. With `prior` (the labels and bounds of the
// prototypes before they moved by shift[k] each), a case keeps its label
// when every other prototype's bound, less that prototype's move, stays
// above its own distance by the margin; a prototype whose bound does not is
// measured on its own (CaseDistance, the kernel's distance bit for bit), and
// only when one of those comes close does the case get the full search.
// Labels and distances come out as AssignCases gives them; `bounds`, unless
// null, receives the bounds for the current prototypes.
struct Prior {
  const std::vector<std::int8_t>& labels;
  const Bounds& bounds;
  std::vector<double> shift;  // 0-based prototypes, a hair above the move
};
double assignNear(const Workspace& ws, std::vector<std::int8_t>& labels, std::vector<double>& dist, Bounds* bounds,
                  const Prior* prior, int threads);

// How far prototypes 1..n moved from `before` (rows of MaxVars floats), a
// hair above the computed lengths.
std::vector<double> shiftFrom(const Workspace& ws, const std::vector<float>& before);

// A partition of the cases by the current prototypes: each case's class and
// squared distance to its prototype, the bounds assignNear keeps for the
// prototypes, and the sum of the distances.
struct Partition {
  std::vector<std::int8_t> labels;
  std::vector<double> dist;
  Bounds bounds;
  double sum = 0;
};
// The partition by the current prototypes, every case searched.
Partition assignAll(const Workspace& ws, int threads);

}  // namespace volmar::refining
