#pragma once

#include <atomic>

namespace volmar::batch {

// Ctrl+C (SIGINT) during a batch run: the first asks the running command to
// stop at its next safe point, as the window's Stop button does, and the
// run ends after it with ExitInterrupted; files written by the commands
// before stay as they are. A second SIGINT ends the program at once (a save
// in progress leaves no temporary file). A SIGINT ignored since the start
// (a background job) stays ignored.
void installInterrupt(std::atomic<bool>& stopRequest);
// The handler of before; the stop request is no longer touched.
void removeInterrupt();
bool interrupted();

inline constexpr int ExitInterrupted = 130;

}  // namespace volmar::batch
