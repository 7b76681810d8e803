#include "commands/Train.h"

#include <algorithm>
#include <optional>
#include <string>

#include "commands/ClassifyingCommands.h"
#include "commands/Profiles.h"
#include "commands/PrototypeNames.h"
#include "commands/TrainingStop.h"
#include "commands/TrainingUnits.h"
#include "commands/TrainingWorkers.h"
#include "core/Distances.h"
#include "core/FitMeasures.h"
#include "core/NeuralGas.h"
#include "core/NumberFormat.h"
#include "core/Parallel.h"

namespace volmar {

namespace {

// Everything the run needs, checked before anything is changed; an error
// names what is wrong so that the user can mend it.
void checkRunnable(const Workspace& ws, bool prototypesAsTheyAre) {
  requireData(ws);
  if (ws.LowerLimit < 1 || ws.UpperLimit > MaxPrototypes || ws.LowerLimit > ws.UpperLimit || ws.NumEpochs < 1 ||
      ws.NumReplications < 1 || ws.NumReplications > MaxReplications)
    throw CommandError("The training parameters are not set: use Parameterize first.");
  requireLearningSchedule(ws);
  if (DataRangeSum(ws) == 0)
    throw CommandError(std::string("Every variable is constant in these data:") + LineBreak +
                       "there is nothing to segment.");
  requireTrainableDistances(ws, prototypesAsTheyAre ? ws.UpperLimit : 0);
}

class TrainingRun {
 public:
  explicit TrainingRun(Context& ctx) : ctx_(ctx), ws_(ctx.ws), sh_(ctx.shell) {}

  void run() {
    // A stopped run goes back to what it found, or to what its completed
    // numbers of prototypes left.
    kept_.keep(ws_, 0);
    start();
    RunProgress progress(ws_);
    const auto completed = [this](int n) { kept_.keep(ws_, n); };
    // Only units seeded by random trials are independent of each other.
    const bool independent = !ws_.UseSubtClus && ws_.NumTrials >= 1;
    const int unitCount =
        (ws_.UpperLimit - std::max(ws_.LowerLimit, 2) + 1) * ws_.NumReplications + (ws_.LowerLimit == 1 ? 1 : 0);
    const int threads = EngineThreads();
    try {
      if (threads > 1 && independent && unitCount > 1) {
        playUnitsOnWorkers(ctx_, planUnits(ws_, ws_.Rng.state()), threads, tmax_, &progress, completed);
      } else {
        for (int n = ws_.LowerLimit; n <= ws_.UpperLimit; ++n) {
          for (int r = 1; r <= (n == 1 ? 1 : ws_.NumReplications); ++r)
            runTrainingUnit(ctx_, tmax_, ctx_.stopRequested, nullptr, &progress, n, r);
          completed(n);
        }
      }
    } catch (const CommandStopped&) {
      sh_.endProgress();
      stopped(progress.place());
      throw;
    } catch (...) {
      sh_.endProgress();
      throw;
    }
    sh_.endProgress();
    finish();
  }

 private:
  void start() {
    ws_.Rng.seedFromClock();
    sh_.clearLines();
    tmax_ = *ScheduleLength(ws_.NumCases, ws_.NumEpochs);
    sh_.setStatus("Training under way...");
    if (ws_.Weighted) sh_.appendLine(weightedRunLine(ctx_));
    sh_.setChartTitle(std::string("Sum of distances (bars), wSSI (line)") + weightedByText(dataWeightName(ctx_)));
    sh_.setChartFoot("# of classes (prototypes)");
    sh_.clearSeries(Series::Bars);
    sh_.clearSeries(Series::Line);
    for (int n = 1; n <= ws_.UpperLimit; ++n) {
      ws_.SumDist[n] = 0;
      ws_.WSSI[n] = 0;
      sh_.addPoint(Series::Bars, 0, std::to_string(n));
      sh_.addPoint(Series::Line, 0, std::to_string(n));
    }
    sh_.refreshChart();
    sh_.setBusyCursor(true);
    sh_.createGraphView();
  }

  // Back to the results of the completed numbers of prototypes (or to
  // those before the run), shown in the list, the chart and the graph
  // view; the analyses of a completed number are enabled as after a run
  // that ended there.
  void stopped(const RunPlace& place) {
    kept_.restore(ws_);
    for (const std::string& line :
         stoppedRunLines(place, ws_.NumEpochs, ws_.NumReplications, ws_.LowerLimit, kept_.completed()))
      sh_.appendLine(line);
    sh_.selectLastLine();
    for (int n = 1; n <= ws_.UpperLimit; ++n) {
      sh_.setPointValue(Series::Bars, n - 1, ws_.SumDist[n]);
      sh_.setPointValue(Series::Line, n - 1, ws_.WSSI[n]);
    }
    sh_.refreshChart();
    if (kept_.completed() >= ws_.LowerLimit && kept_.completed() >= 1) enableResults(kept_.completed());
    if (ctx_.graphProjected && sh_.graphViewShown()) sh_.showGraphView();  // repaints the kept graph
  }

  void finish() {
    const int upper = ws_.UpperLimit;
    if (ws_.NumReplications == 1) {
      float best = 0;
      int bestN = 0;
      for (int n = 1; n <= upper; ++n)
        if (ws_.WSSI[n] > best) {
          best = ws_.WSSI[n];
          bestN = n;
        }
      sh_.message("Highest wSSI = " + formatGeneral(best) + LineBreak + "for " + std::to_string(bestN) + " classes.");
    }
    sh_.setBusyCursor(false);
    sh_.beep();
    sh_.message("Training completed.");
    sh_.appendLine(" ");
    if (ws_.NeighborUpdate) {
      sh_.appendLine("adjacency matrix:");
      for (int i = 1; i <= upper; ++i) {
        std::string line;
        for (int j = 1; j <= upper; ++j) line += std::to_string(ws_.Adjacency(i, j)) + " ";
        sh_.appendLine(line);
        sh_.selectLastLine();
      }
    }
    if (ws_.LowerLimit == 1 && upper >= 2) dimensionality(upper);
    sh_.setStatus("Done.");
    enableResults(upper);
  }

  // What a run that ended with `upper` prototypes leaves usable.
  void enableResults(int upper) {
    if (ws_.NeighborUpdate) {
      if (upper >= 2) ctx_.graphProjected = true;
      sh_.enableMenu(MenuItem::Adjacencygraph1, true);
    }
    if (upper >= 2) ctx_.replicationSums = true;
    ws_.LabelsPrototypes = ws_.NumPrototypes;
    ws_.LabelsReplications = ws_.NumReplications;
    ctx_.names.labelledHere = true;
    if (ws_.NumReplications > 1) sh_.enableMenu(MenuItem::Compareoverreplications1, true);
    sh_.enableMenu(MenuItem::Similarityofprototypes1, true);
    sh_.enableMenu(MenuItem::Refineprototypes1, true);
    enableSegmentItems(sh_, true);
    // Stability by bootstrap.
    if (ws_.NumPrototypes >= 2) sh_.enableMenu(MenuItem::Segmentsbootstrap1, true);
    // Stability across solutions: the run's range refitted.
    sh_.enableMenu(MenuItem::Acrosssolutions1, true);
    if (ws_.KBlocks || ws_.KSamples) sh_.enableMenu(MenuItem::BlockssamplesxPrototypescontingencytable1, true);
    if (ws_.KBlocks) {
      sh_.enableMenu(MenuItem::Crosstabulateblockspairwise1, true);
      sh_.enableMenu(MenuItem::absfrequencies1, true);
    }
  }

  void noDimensionality(const std::string& why) {
    sh_.message("The statistical dimensionality cannot be determined:" + std::string(LineBreak) + why);
  }

  void dimensionality(int upper) {
    sh_.appendLine(" ");
    sh_.message("Determine statistical dimensionality...");
    for (int n = 1; n <= upper; ++n) {
      if (!(ws_.SumDist[n] > 0)) {
        noDimensionality("with " + std::to_string(n) + " prototype(s) the sum of distances is 0.");
        return;
      }
    }
    const auto fit = FitDimensionality(ws_, upper);
    const auto dim = fit ? StatisticalDimensionality(*fit) : std::nullopt;
    if (!dim) {
      noDimensionality("the sums of distances do not fall with the number of prototypes.");
      return;
    }
    sh_.appendLine("statistical dimensionality is " + formatPicture(*dim, "##0.00"));
    sh_.selectLastLine();
  }

  Context& ctx_;
  Workspace& ws_;
  Shell& sh_;
  int tmax_ = 0;
  CompletedResults kept_;
};
}  // namespace

void run1Click(Context& ctx) {
  ctx.stopRequested.store(false);
  const bool fromPrototypesHeld = !ctx.ws.UseSubtClus && ctx.ws.NumTrials <= 0;
  checkRunnable(ctx.ws, fromPrototypesHeld);
  // A run that starts from the prototypes held takes them in the data's
  // order; either way it forms its prototypes on the data held.
  if (fromPrototypesHeld)
    alignPrototypesWithData(ctx, std::string("The training run starts from the prototypes held: read prototypes made") +
                                     LineBreak + "for these data, or start from random seeds (Parameterize).");
  givePrototypesDataNames(ctx);
  try {
    TrainingRun(ctx).run();
  } catch (...) {
    // Whatever ended the run, the window must not be left busy.
    ctx.shell.setBusyCursor(false);
    ctx.shell.setStatus("Training stopped.");
    throw;
  }
}

void adjacencygraph1Click(Context& ctx) { ctx.shell.bringGraphViewToFront(); }

}  // namespace volmar
