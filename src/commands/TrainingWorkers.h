#pragma once

#include <functional>
#include <vector>

#include "commands/Context.h"
#include "commands/TrainingUnits.h"

namespace volmar {

// Runs the units on worker threads, each on its own copy of the workspace,
// and plays them to the shell in serial order while they run: the unit that
// comes next is shown call by call as its worker makes the calls, and units
// finished ahead of it follow at once. Units are handed out from both ends
// of the serial order: the first worker takes the last (largest) units, the
// others the first ones, so that the output can start early and the longest
// units do not come last. When there are nearly as many workers as units,
// more of them start from the back (2W - U of W workers for U units), so
// that the few units left over for the first ones to finish are the small
// ones. Waiting, the window stays painted. A stop request or the failure of
// any worker ends every worker before this returns; a failure is reported
// as the run's error, never as a stop.
// `completed` is called with N when the last unit of N has been played.
void playUnitsOnWorkers(Context& ctx, std::vector<Unit> units, int threads, int tmax, RunProgress* progress,
                        const std::function<void(int n)>& completed);

}  // namespace volmar
