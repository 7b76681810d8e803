/*
 * Keeps the progress and the stop state of a training run. RunProgress counts the epochs shown
 * against all the epochs the run trains, and estimates the time left from the time spent so far.
 * CompletedResults keeps a copy of the workspace settings and class labels, one before the run and
 * one after each completed number of prototypes, and restore puts the last copy back.
 * stoppedRunLines words where the run stopped and what was kept.
 */
#include "commands/TrainingStop.h"

#include <algorithm>

#include "core/Limits.h"

namespace volmar {

RunProgress::RunProgress(const Workspace& ws)
    : replications_(ws.NumReplications), epochs_(ws.NumEpochs), start_(std::chrono::steady_clock::now()) {
  // One prototype is the mean: no epochs.
  const int trained = std::max(0, ws.UpperLimit - std::max(ws.LowerLimit, 2) + 1);
  // One prototype trains no epochs, so the count starts at 2. Example: limits 1..5, 3 replications
  // and 25 epochs give 4 × 3 × 25 = 300; the floor of 1 keeps the division by total_ well defined.
  total_ = std::max(1, trained * ws.NumReplications * ws.NumEpochs);
}

void RunProgress::shown(Shell& sh, const RunPlace& place) {
  place_ = place;
  // Seeding places, with epoch 0, are shown but not counted.
  if (place.epoch >= 1) ++done_;
  double left = -1;
  if (done_ >= 1) {
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Linear extrapolation: 60 s spent on 100 of 300 epochs leaves 120 s. Until the first epoch,
    // left stays -1.
    left = spent / done_ * (total_ - done_);
  }
  sh.showProgress(done_, total_, left, where());
}

std::string RunProgress::where() const {
  std::string text = std::to_string(place_.n) + " prototypes";
  if (replications_ > 1) text += ", replication " + std::to_string(place_.r) + " of " + std::to_string(replications_);
  text +=
      place_.epoch >= 1 ? ", epoch " + std::to_string(place_.epoch) + " of " + std::to_string(epochs_) : ", seeding";
  return text;
}

void CompletedResults::keep(const Workspace& ws, int n) {
  completed_ = n;
  settings_ = ws;
  const int cases = std::clamp(ws.NumCases, 0, MaxCases);
  // One block copy of cases × MaxReplications labels, starting at row 1.
  labels_.assign(ws.ClassLabels.row(1), ws.ClassLabels.row(1) + static_cast<std::size_t>(cases) * MaxReplications);
}

void CompletedResults::restore(Workspace& ws) const {
  // Assigns through the WorkspaceSettings base, so only that part of the workspace is overwritten;
  // the data stay as they are.
  static_cast<WorkspaceSettings&>(ws) = settings_;
  std::copy(labels_.begin(), labels_.end(), ws.ClassLabels.row(1));
}

std::vector<std::string> stoppedRunLines(const RunPlace& place, int epochs, int replications, int lower,
                                         int completed) {
  // Short lines: the output list is narrow.
  std::string at = "   ";
  if (replications > 1) at += "replication " + std::to_string(place.r) + " of " + std::to_string(replications) + ", ";
  at += place.epoch >= 1 ? "after epoch " + std::to_string(place.epoch) + " of " + std::to_string(epochs) + "."
                         : "while seeding.";
  std::vector<std::string> lines{" ", "Training stopped: " + std::to_string(place.n) + " prototypes,", at};
  // With lower 1, a run stopped before any number was completed has completed 0, so it reports
  // that nothing was kept.
  if (completed >= lower && completed >= 1) {
    lines.push_back(completed == lower ? "Results kept for " + std::to_string(lower) + " prototypes."
                                       : "Results kept for " + std::to_string(lower) + " to " +
                                             std::to_string(completed) + " prototypes.");
  } else {
    lines.push_back("No number of prototypes was completed:");
    lines.push_back("   the results are as before the run.");
  }
  return lines;
}

}  // namespace volmar
