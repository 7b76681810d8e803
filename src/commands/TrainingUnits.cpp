#include "commands/TrainingUnits.h"

#include <string>

#include "commands/ClassifyingCommands.h"
#include "commands/RecordingShell.h"
#include "commands/SubtClus.h"
#include "commands/TrainingStop.h"
#include "core/Distances.h"
#include "core/FitMeasures.h"
#include "core/NeuralGas.h"
#include "core/NumberFormat.h"
#include "core/Random.h"
#include "core/Sammon.h"

namespace volmar {

// The units of the run in serial order, with their states and seeds by the
// rule above. Takes the seeds from the workspace's seed source, in the order
// the serial run would take them; s0 is the state after the first seed.
std::vector<Unit> planUnits(Workspace& ws, std::uint32_t s0) {
  std::vector<Unit> units;
  std::uint32_t state = s0;
  const auto trials = static_cast<std::uint64_t>(ws.NumTrials);
  const auto epochs = static_cast<std::uint64_t>(ws.NumEpochs);
  const auto cases = static_cast<std::uint64_t>(ws.NumCases);
  for (int n = ws.LowerLimit; n <= ws.UpperLimit; ++n) {
    if (n == 1) {
      units.push_back({1, 0, state, state, {}});
      continue;
    }
    const auto draws = static_cast<std::uint64_t>(n);
    for (int r = 1; r <= ws.NumReplications; ++r) {
      Unit u{n, r, state, state, {}};
      if (ws.NeighborUpdate) {
        for (int e = 1; e <= ws.NumEpochs; ++e) {
          ws.Rng.seedFromClock();
          u.seeds.push_back(ws.Rng.state());
        }
        state = JumpAhead(u.seeds.back(), 2 * draws);
      } else {
        state = JumpAhead(state, trials * draws + epochs * cases);
      }
      u.end = state;
      units.push_back(std::move(u));
    }
  }
  return units;
}

namespace {

void copyRows(Mat<float, MaxPrototypes, MaxVars, VarStride>& to,
              const Mat<float, MaxPrototypes, MaxVars, VarStride>& from, int n, int vars) {
  for (int k = 1; k <= n; ++k) {
    const float* src = from.row(k);
    float* dst = to.row(k);
    for (int v = 0; v < vars; ++v) dst[v] = src[v];
  }
}

// Runs units on one workspace, talking to one shell: the global ones when
// the run is serial, a worker's copy and a recording shell otherwise.
class UnitRun {
 public:
  UnitRun(Context& ctx, int tmax, const std::atomic<bool>& stop, RecordingShell* recording, RunProgress* progress)
      : ctx_(ctx), ws_(ctx.ws), sh_(ctx.shell), tmax_(tmax), stop_(stop), recording_(recording), progress_(progress) {}

  void run(int n, int r) {
    ws_.NumPrototypes = n;
    if (n >= 2) report(n, r, 0);
    if (r == 1 || n == 1) sh_.appendLine("   >>> # OF SEGMENTS IS " + std::to_string(n) + " <<<");
    if (n == 1) {
      mean();
      return;
    }
    replication(n, r);
    if (r == ws_.NumReplications) ws_.WSSI[n] = WSSIndex(ws_).value_or(0.0f);
  }

 private:
  void stopPoint() const {
    if (stop_.load(std::memory_order_relaxed)) throw CommandStopped();
  }

  // The progress is the window's: a worker's report is played to it in
  // serial order with the unit's other calls.
  void report(int n, int r, int epoch) {
    if (!progress_) return;
    RunProgress* progress = progress_;
    const RunPlace place{n, r, epoch};
    if (recording_)
      recording_->keep([progress, place](Shell& sh, Workspace&) { progress->shown(sh, place); });
    else
      progress->shown(sh_, place);
  }

  void mean() {
    for (int v = 1; v <= ws_.NumVars; ++v) ws_.Prototypes(1, v) = FitColumnMean(ws_, v);
    ws_.SumDist[1] = FitSumOfMinDistances(ws_);
    sh_.appendLine(sumOfDistancesText(ws_.SumDist[1]));
    chartResult(1);
    chartWssi(1);
  }

  // The bars' axis follows the sum of the smallest number of prototypes.
  // A worker on a later number does not know that sum: the shown
  // workspace has it when the call is played.
  void chartResult(int n) {
    if (recording_ && n != ws_.LowerLimit)
      recording_->keep([](Shell& sh, Workspace& shown) { sh.setLeftAxis(0, 1.1 * shown.SumDist[shown.LowerLimit]); });
    else
      sh_.setLeftAxis(0, 1.1 * ws_.SumDist[ws_.LowerLimit]);
    sh_.setPointValue(Series::Bars, n - 1, ws_.SumDist[n]);
  }

  void chartWssi(int n) {
    ws_.WSSI[n] = WSSIndex(ws_).value_or(0.0f);  // defined: constant data are refused
    sh_.setPointValue(Series::Line, n - 1, ws_.WSSI[n]);
    sh_.refreshChart();
  }

  void replication(int n, int r) {
    ws_.SumDist[n] = 1e13;
    if (!ws_.UseSubtClus && ws_.NumTrials > 0) {
      sh_.appendLine(" ");
      sh_.appendLine("   Seedpoints:");
    }
    bool seeded = false;
    if (ws_.UseSubtClus) {
      SubtClus(ctx_, n);
      ws_.SumDist[n] = FitSumOfMinDistances(ws_);
      sh_.appendLine(sumOfDistancesText(ws_.SumDist[n]));
      copyRows(ws_.BestStart, ws_.Prototypes, n, ws_.NumVars);
      seeded = true;
    }
    for (int trial = 1; trial <= ws_.NumTrials; ++trial) {
      stopPoint();
      FitRandomSeed(ws_, n);
      const double d = FitSumOfMinDistances(ws_);
      // The first trial is always taken, however large its sum.
      if (d < ws_.SumDist[n] || !seeded) {
        ws_.SumDist[n] = d;
        sh_.appendLine("trial #" + std::to_string(trial) + ": " + sumOfDistancesText(ws_.SumDist[n]));
        copyRows(ws_.BestStart, ws_.Prototypes, n, ws_.NumVars);
        seeded = true;
      }
    }
    if (seeded) copyRows(ws_.Prototypes, ws_.BestStart, n, ws_.NumVars);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        ws_.Adjacency(i, j) = 0;
        ws_.EdgeAge(i, j) = 0;
      }
    sh_.appendLine(" ");
    sh_.appendLine("   Training:");
    LearningState st = StartLearning(ws_, tmax_);
    // Survey weights scale the steps: each case's weight over the mean.
    const std::vector<double> relative = ws_.Weighted ? RelativeWeights(ws_) : std::vector<double>{};
    sh_.setStatus("Update...");
    for (int e = 1; e <= ws_.NumEpochs; ++e) {
      stopPoint();
      if (ws_.NeighborUpdate) sh_.setStatus("Refresh adjacency matrix...");
      if (ws_.Weighted)
        PresentWeightedCases(ws_, st, ws_.NumCases, relative);
      else
        PresentCases(ws_, st, ws_.NumCases);
      ws_.SumDist[n] = FitSumOfMinDistances(ws_);
      sh_.appendLine("epoch #: " + std::to_string(e) + " | " + sumOfDistancesText(ws_.SumDist[n]));
      sh_.selectLastLine();
      sh_.repaintList();
      if (ws_.NeighborUpdate) project();
      report(n, r, e);
    }
    chartResult(n);
    ws_.RepSumDist[r] = ws_.SumDist[n];
    chartWssi(n);
    sh_.setStatus("Classify...");
    Classify(ws_, r);
    CountClassSizes(ws_, r);
    sh_.appendLine("   Size of classes:");
    const std::vector<float> shares = classShares(ws_, r);
    for (int k = 1; k <= n; ++k) {
      sh_.appendLine(classShareLine(k, shares[static_cast<std::size_t>(k)]));
      sh_.selectLastLine();
    }
  }

  void project() {
    const SammonResult res = SammonProjection(ws_);
    if (res.underflowPairs > 0)
      sh_.message("Underflow." + std::string(LineBreak) + std::to_string(res.underflowPairs) +
                  " pair(s) of points coincided in the plane and were skipped.");
    sh_.appendLine("   Sammon-stress = " + formatPicture(res.stress, "0.0000"));
    sh_.selectLastLine();
    sh_.showGraphView();
  }

  Context& ctx_;
  Workspace& ws_;
  Shell& sh_;
  int tmax_;
  const std::atomic<bool>& stop_;
  RecordingShell* recording_;
  RunProgress* progress_;
};

}  // namespace

void runTrainingUnit(Context& ctx, int tmax, const std::atomic<bool>& stop, RecordingShell* recording,
                     RunProgress* progress, int n, int r) {
  UnitRun(ctx, tmax, stop, recording, progress).run(n, r);
}

}  // namespace volmar
