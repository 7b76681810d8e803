/*
 * Measures how far two labellings of the same cases agree, and produces the labellings a bootstrap
 * stability study compares. PartitionTable::fill builds the cross table and margins, and
 * AdjustedRandIndex and BestJaccard only read them, so fill must run first. BootstrapFitter copies
 * the source's settings once into its own workspace. Each fit then reseeds the generator, builds a
 * sample, seeds, trains and optionally refines prototypes, and labels the source's cases.
 * SegmentSources cross-tabulates the labels of two solutions for each later segment and scores
 * each by the entropy of where its cases came from.
 */
#include "core/Stability.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Distances.h"
#include "core/EngineKernels.h"
#include "core/NeuralGas.h"
#include "core/Refine.h"

namespace volmar {

namespace {

// C(k, 2) as an exact integer.
std::int64_t pairsOf(std::int64_t k) { return k * (k - 1) / 2; }

// Negative or too-large labels fall into row or column 0, so indexing stays inside the table.
int clampLabel(std::int8_t v) { return v >= 0 && v <= MaxPrototypes ? v : 0; }

}  // namespace

void PartitionTable::fill(const std::int8_t* first, const std::int8_t* second, int n) {
  // The arrays have no initializers, so every fill must zero them before counting.
  std::memset(count, 0, sizeof count);
  std::memset(rowSum, 0, sizeof rowSum);
  std::memset(colSum, 0, sizeof colSum);
  // A negative n counts as no cases, and the loop below then does nothing.
  cases = std::max(n, 0);
  for (int c = 0; c < n; ++c) ++count[clampLabel(first[c])][clampLabel(second[c])];
  for (int i = 0; i < Size; ++i)
    for (int j = 0; j < Size; ++j) {
      rowSum[i] += count[i][j];
      colSum[j] += count[i][j];
    }
}

double AdjustedRandIndex(const PartitionTable& t) {
  std::int64_t together = 0, s = 0, u = 0;
  for (int i = 0; i < PartitionTable::Size; ++i) {
    // The table is square, so one index walks the row and column margins together. Row sums of 2
    // and 2 give S = 1 + 1 = 2.
    for (int j = 0; j < PartitionTable::Size; ++j) together += pairsOf(t.count[i][j]);
    s += pairsOf(t.rowSum[i]);
    u += pairsOf(t.colSum[i]);
  }
  const std::int64_t all = pairsOf(t.cases);
  // With fewer than two cases there are no pairs to compare.
  if (all == 0) return 1.0;
  // Example: labels {1,1,2,2} against themselves give together = 2, S = T = 2 and all = 6.
  // Expected is then 4/6 and den = 2 - 4/6 = 4/3, so the index is (2 - 2/3) / (4/3) = 1.
  const long double expected = static_cast<long double>(s) * static_cast<long double>(u) / all;
  const long double maximum = (static_cast<long double>(s) + static_cast<long double>(u)) / 2;
  const long double den = maximum - expected;
  // Zero only for two equal trivial partitions (see the header).
  if (s == u && (s == 0 || s == all)) return 1.0;
  // Guards any other zero denominator before the division.
  if (den == 0) return 1.0;
  return static_cast<double>((static_cast<long double>(together) - expected) / den);
}

double BestJaccard(const PartitionTable& t, int segment) {
  const int a = t.rowSum[segment];
  // An empty segment scores 0, which also avoids dividing by an empty union.
  if (a == 0) return 0.0;
  double best = 0.0;
  for (int j = 0; j < PartitionTable::Size; ++j) {
    const int both = t.count[segment][j];
    if (both == 0) continue;
    // The union is a + b_j - both. For a = 5, b_j = 4 and both = 3 this gives 3 / 6 = 0.5.
    const double jac = static_cast<double>(both) / static_cast<double>(a + t.colSum[j] - both);
    best = std::max(best, jac);
  }
  return best;
}

std::uint64_t BootstrapFitDraws(int cases, int prototypes, int trials, int epochs) {
  // This is the sample's n draws, plus max(trials,1) × prototypes seeding draws, plus epochs × n
  // presentations. For 100 cases, 3 prototypes, 5 trials and 10 epochs it gives 100 + 15 + 1000 =
  // 1115.
  const auto n = static_cast<std::uint64_t>(std::max(cases, 0));
  return n + static_cast<std::uint64_t>(std::max(trials, 1)) * static_cast<std::uint64_t>(prototypes) +
         static_cast<std::uint64_t>(std::max(epochs, 0)) * n;
}

BootstrapFitter::BootstrapFitter(const Workspace& source)
    : source_(source), ws_(Workspace::create()), columns_(std::make_unique<detail::PrototypeColumns>()) {
  Workspace& w = *ws_;
  w.NumCases = source.NumCases;
  w.NumVars = source.NumVars;
  w.NumTrials = source.NumTrials;
  w.NumEpochs = source.NumEpochs;
  w.DistanceKind = source.DistanceKind;
  w.InitLearningRate = source.InitLearningRate;
  w.InitNeighborRange = source.InitNeighborRange;
  w.InitLifetime = source.InitLifetime;
  w.NeighborUpdate = source.NeighborUpdate;
  // Only settings are copied; the sample's rows are written by each fit.
  w.NumReplications = 1;
  // Weighted data: the fitted copy carries the weights of the drawn cases.
  w.Weighted = source.Weighted;
}

BootstrapFitter::~BootstrapFitter() = default;

std::uint32_t BootstrapFitter::fit(int prototypes, std::uint32_t state, bool refine, std::int8_t* labels,
                                   bool resample) {
  Workspace& w = *ws_;
  const int n = source_.NumCases;
  const int vars = source_.NumVars;
  // Reseeding makes each fit depend only on `state`.
  w.Rng.setSeed(state);
  // The sample: row i of the fit's data is a drawn case of the source.
  for (int i = 1; i <= n; ++i) {
    const int c = resample ? DrawCase(w) : i;
    std::copy_n(source_.DataMatrix.row(c), vars, w.DataMatrix.row(i));
    if (source_.Weighted) w.CaseWeight[i] = source_.CaseWeight[c];
  }
  w.NumPrototypes = prototypes;
  double best = 0;
  const int trials = std::max(w.NumTrials, 1);
  for (int trial = 1; trial <= trials; ++trial) {
    FitRandomSeed(w, prototypes);
    const double d = FitSumOfMinDistances(w);
    // The first trial is always kept, and a later one only when its sum of nearest distances is
    // strictly lower.
    if (trial == 1 || d < best) {
      best = d;
      for (int k = 1; k <= prototypes; ++k) std::copy_n(w.Prototypes.row(k), vars, w.BestStart.row(k));
    }
  }
  // The last trial overwrote Prototypes, so the best start is restored before training.
  for (int k = 1; k <= prototypes; ++k) std::copy_n(w.BestStart.row(k), vars, w.Prototypes.row(k));
  // This clears links and ages left by an earlier fit, so training starts unconnected.
  for (int i = 1; i <= prototypes; ++i)
    for (int j = 1; j <= prototypes; ++j) {
      w.Adjacency(i, j) = 0;
      w.EdgeAge(i, j) = 0;
    }
  LearningState st = StartLearning(w, n * w.NumEpochs);
  if (w.Weighted) {
    // Each drawn respondent steps with its own weight over the sample's mean.
    const std::vector<double> relative = RelativeWeights(w);
    for (int e = 1; e <= w.NumEpochs; ++e) PresentWeightedCases(w, st, n, relative);
  } else {
    for (int e = 1; e <= w.NumEpochs; ++e) PresentCases(w, st, n);
  }
  // The state is captured before refinement, so the returned value is the one training leaves.
  const std::uint32_t end = w.Rng.state();
  if (refine) RefinePrototypes(w, BootstrapRefineLimit, 1, [](const RefineStep&) {});
  // Every case of the source, by the winner search of training.
  detail::PrototypeColumns& cols = *columns_;
  cols.load(w, prototypes);
  alignas(64) double d[detail::ColumnWidth];
  int k = 1;
  for (int c = 1; c <= n; ++c) {
    // The source's rows are labelled, not the drawn sample's rows.
    detail::CaseDistances(w.DistanceKind, source_.DataMatrix.row(c), cols, d);
    detail::FindNearestIn(d, prototypes, k);
    labels[c - 1] = static_cast<std::int8_t>(k);
  }
  return end;
}

std::vector<SegmentSource> SegmentSources(const std::int8_t* earlier, int earlierSegments, const std::int8_t* later,
                                          int laterSegments, int n, const double* weight) {
  std::vector<SegmentSource> out(static_cast<std::size_t>(std::max(laterSegments, 0)));
  for (SegmentSource& s : out) {
    s.from.assign(static_cast<std::size_t>(std::max(earlierSegments, 0)), 0);
    if (weight != nullptr) s.fromWeight.assign(s.from.size(), 0.0);
  }
  for (int c = 0; c < n; ++c) {
    const int i = earlier[c], j = later[c];
    // Cases whose label in either solution is outside its range are skipped.
    if (i < 1 || i > earlierSegments || j < 1 || j > laterSegments) continue;
    SegmentSource& s = out[static_cast<std::size_t>(j - 1)];
    ++s.cases;
    ++s.from[static_cast<std::size_t>(i - 1)];
    if (weight != nullptr) {
      s.weight += weight[c];
      s.fromWeight[static_cast<std::size_t>(i - 1)] += weight[c];
    }
  }
  // With K < 2 the scale is 1, and H is 0 whenever K = 1, so SLSA is 1.
  const double scale = earlierSegments >= 2 ? std::log(static_cast<double>(earlierSegments)) : 1.0;
  for (SegmentSource& s : out) {
    // A segment with no cases keeps SLSA 0.
    if (s.cases == 0) continue;
    double h = 0;
    if (weight != nullptr) {
      for (const double w : s.fromWeight)
        if (w > 0) {
          const double p = w / s.weight;
          h -= p * std::log(p);
        }
    } else {
      for (int count : s.from)
        if (count > 0) {
          const double p = static_cast<double>(count) / s.cases;
          h -= p * std::log(p);
        }
    }
    // Example: with K = 2 and cases split 3:1, H ≈ 0.216 + 0.347 = 0.562 and ln 2 ≈ 0.693, so SLSA
    // ≈ 1 - 0.811 = 0.19.
    s.slsa = std::clamp(1.0 - h / scale, 0.0, 1.0);
  }
  return out;
}

}  // namespace volmar
