#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/Shell.h"
#include "core/Workspace.h"

namespace volmar {

// Where a training run stands as the person sees it: the number of
// prototypes, the replication and the last epoch listed (0: still seeding).
struct RunPlace {
  int n = 0;
  int r = 0;
  int epoch = 0;
};

// The progress of a training run in the status line: epochs listed of all
// the run's epochs, the place in words and the time left.
class RunProgress {
 public:
  explicit RunProgress(const Workspace& ws);

  // The run has shown `place` (on the window's thread, in serial order).
  void shown(Shell& sh, const RunPlace& place);
  const RunPlace& place() const { return place_; }
  // The place in words: "3 prototypes, replication 2 of 5, epoch 4 of 25".
  std::string where() const;

 private:
  int replications_;
  int epochs_;
  int total_;
  int done_ = 0;
  RunPlace place_;
  std::chrono::steady_clock::time_point start_;
};

// What the numbers of prototypes a run has completed leave in the
// workspace, kept so that a stopped run can go back to it: before the run,
// what the run found there; after each completed number, that number's
// results. The rest of the workspace (data, parameters) is not touched.
class CompletedResults {
 public:
  // Keeps the workspace as it is now; `n` is the number of prototypes just
  // completed (0 before the run).
  void keep(const Workspace& ws, int n);
  int completed() const { return completed_; }
  // Puts back what was kept last.
  void restore(Workspace& ws) const;

 private:
  int completed_ = 0;
  WorkspaceSettings settings_;
  std::vector<std::int8_t> labels_;  // rows 1..cases of ClassLabels
};

// The output list's lines for a run stopped at `place`, with `completed`
// numbers of prototypes (from `lower`) kept.
std::vector<std::string> stoppedRunLines(const RunPlace& place, int epochs, int replications, int lower, int completed);

}  // namespace volmar
