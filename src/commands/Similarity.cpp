/*
 * Lists the pairs of current prototypes ranked by one of three measures: the share of cases whose
 * two nearest prototypes they are, the negated squared distance between them, or that share
 * divided by the distance. The counting pass recomputes each case's distances to every prototype
 * into the workspace's scratch arrays and runs the training's nearest search twice, once for the
 * winner and once for the runner-up. This builds a symmetric count matrix and, for weighted data,
 * a matching weight matrix. Each command fills the upper triangle of a value matrix, and
 * rankedPairLines turns it into ordered text lines appended to the shell.
 */
#include "commands/Similarity.h"

#include <cmath>
#include <limits>

#include "commands/ClassifyingCommands.h"
#include "commands/Profiles.h"
#include "core/Distances.h"
#include "core/NumberFormat.h"

namespace volmar {

namespace {

// The commands run on the current prototype set; without one, or without
// cases to count, there is nothing to list.
void requirePrototypes(const Workspace& ws) {
  if (ws.NumPrototypes < 1 || ws.NumPrototypes > MaxPrototypes)
    throw CommandError(std::string("No prototypes are current to compare:") + LineBreak +
                       "train first, or read a prototypes file.");
}

// A listing that counts cases needs current prototypes, then data, then distances that recall can
// use, checked in that order.
void requireCountable(const Workspace& ws) {
  requirePrototypes(ws);
  requireData(ws);
  requireRecallableDistances(ws);
}

// Fills both triangles, so d2(i, j) and d2(j, i) agree; the diagonal keeps the zero the matrix
// starts with, and callers read only i < j.
PrototypeMatrix<double> prototypeDistances(const Workspace& ws) {
  PrototypeMatrix<double> d2;
  const int k = ws.NumPrototypes;
  for (int i = 1; i <= k; ++i)
    for (int j = i + 1; j <= k; ++j) d2(i, j) = d2(j, i) = PrototypeDistance(ws, i, j);
  return d2;
}

// Weighted data: the cases' pairs of nearest prototypes counted by weight,
// and the weight of all cases; the listings then share the weight instead
// of the cases.
struct WinnerShares {
  PrototypeMatrix<std::int32_t> counts;
  PrototypeMatrix<double> weights;
  bool weighted = false;
  double all = 0;  // cases, or their weight

  double of(int i, int j) const { return weighted ? weights(i, j) : counts(i, j); }
};

// w.all is the divisor of every share: the number of cases, or for weighted data the sum of
// CaseWeight over cases 1..NumCases. For example, three cases weighing 0.5, 1 and 2.5 give 4.
WinnerShares winnerShares(Workspace& ws) {
  WinnerShares w;
  w.weighted = ws.Weighted;
  // Weights are summed only for weighted data; counts are filled in either case.
  countWinnerPairs(ws, w.counts, w.weighted ? &w.weights : nullptr);
  w.all = ws.NumCases;
  if (w.weighted) {
    w.all = 0;
    for (int c = 1; c <= ws.NumCases; ++c) w.all += ws.CaseWeight[c];
  }
  return w;
}

// Each line is selected as it is appended, so the listing ends with its last line selected.
void appendListing(Shell& sh, const PrototypeMatrix<double>& values, int k) {
  for (const std::string& line : rankedPairLines(values, k)) {
    sh.appendLine(line);
    sh.selectLastLine();
  }
}

}  // namespace

void countWinnerPairs(Workspace& ws, PrototypeMatrix<std::int32_t>& counts, PrototypeMatrix<double>* weights) {
  const int k = ws.NumPrototypes;
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) {
      counts(i, j) = 0;
      if (weights != nullptr) (*weights)(i, j) = 0;
    }
  // One variable for both searches, carried from case to case: a search
  // that finds nothing below the bound leaves it as it was.
  int nearest = 1;
  for (int c = 1; c <= ws.NumCases; ++c) {
    // Dist holds this case's distance to each of the k prototypes, the input FindNearest searches.
    for (int p = 1; p <= k; ++p) ws.Dist[p] = CaseDistance(ws, c, p);
    FindNearest(ws, nearest);
    const int w = nearest;
    ws.Ranking[1] = static_cast<std::int8_t>(w);
    // Setting the winner's entry to the limit takes it out of the second search, which then finds
    // the runner-up.
    ws.Dist[w] = DistanceLimit;
    FindNearest(ws, nearest);
    const int s = nearest;
    ws.Ranking[2] = static_cast<std::int8_t>(s);
    ws.Dist[s] = DistanceLimit;
    counts(w, s) += 1;
    // Mirroring keeps the matrix symmetric, so a case counts toward the pair whichever prototype
    // won. With a single prototype, w equals s and this reassigns the same cell.
    counts(s, w) = counts(w, s);
    if (weights != nullptr) {
      (*weights)(w, s) += ws.CaseWeight[c];
      (*weights)(s, w) = (*weights)(w, s);
    }
  }
}

// A selection sort over the k(k-1)/2 pairs: each round scans the unlisted pairs in row order and
// takes the largest. For k = 3 there are three rounds over (1,2), (1,3), (2,3). Because the
// comparison is strict, a tie keeps the earlier pair, and infinity beats every finite value.
std::vector<std::string> rankedPairLines(const PrototypeMatrix<double>& values, int k) {
  std::vector<std::string> lines;
  PrototypeMatrix<bool> listed;
  const int pairs = k * (k - 1) / 2;
  for (int n = 0; n < pairs; ++n) {
    int bi = 0, bj = 0;
    for (int i = 1; i < k; ++i)
      for (int j = i + 1; j <= k; ++j)
        if (!listed(i, j) && (bi == 0 || values(i, j) > values(bi, bj))) {
          bi = i;
          bj = j;
        }
    listed(bi, bj) = true;
    const double v = values(bi, bj);
    const std::string text =
        std::isinf(v) ? std::string("coinciding prototypes (distance 0)") : formatPicture(v, "########0.0##");
    lines.push_back(std::to_string(bi) + "..." + std::to_string(bj) + ":  " + text);
  }
  return lines;
}

void statNeighborhood1Click(Context& ctx) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  requireCountable(ws);
  const WinnerShares shares = winnerShares(ws);
  const int k = ws.NumPrototypes;
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j <= k; ++j) ws.NeighborhoodCounts(i, j) = shares.counts(i, j);
  sh.appendLine(" ");
  sh.appendLine("statistical neighborhood matrix:");
  sh.appendLine(shares.weighted ? "(pct of datapoints" + weightedByText(dataWeightName(ctx)) + ", in descending order)"
                                : std::string("(pct of datapoints in descending order)"));
  PrototypeMatrix<double> pct;
  for (int i = 1; i <= k; ++i)
    for (int j = i + 1; j <= k; ++j) pct(i, j) = 100.0 * shares.of(i, j) / shares.all;
  appendListing(sh, pct, k);
  sh.enableMenu(MenuItem::Trimadjacencygraph1, true);
}

void squEuclDist1Click(Context& ctx) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  requirePrototypes(ws);
  const PrototypeMatrix<double> d2 = prototypeDistances(ws);
  sh.appendLine(" ");
  sh.appendLine("inter-prototypes distance matrix:");
  sh.appendLine("(negative squared Euclidean distances)");
  const int k = ws.NumPrototypes;
  PrototypeMatrix<double> v;
  for (int i = 1; i <= k; ++i)
    for (int j = i + 1; j <= k; ++j) v(i, j) = d2(i, j) > 0 ? -d2(i, j) : 0.0;  // never -0
  appendListing(sh, v, k);
}

void statNbhdsquEucD1Click(Context& ctx) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  requireCountable(ws);
  const PrototypeMatrix<double> d2 = prototypeDistances(ws);
  const WinnerShares shares = winnerShares(ws);
  sh.appendLine(" ");
  sh.appendLine(shares.weighted ? "(statNbhd / Dist) matrix" + weightedByText(dataWeightName(ctx)) + ":"
                                : std::string("(statNbhd / Dist) matrix:"));
  const int k = ws.NumPrototypes;
  PrototypeMatrix<double> v;
  for (int i = 1; i <= k; ++i)
    for (int j = i + 1; j <= k; ++j)
      v(i, j) =
          d2(i, j) > 0 ? 100.0 * shares.of(i, j) / (shares.all * d2(i, j)) : std::numeric_limits<double>::infinity();
  appendListing(sh, v, k);
}

}  // namespace volmar
