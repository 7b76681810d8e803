#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "commands/Context.h"

namespace volmar {

class RecordingShell;
class RunProgress;

// How a run uses the random generator and the seed source, unit by unit.
// The units, in serial order: for N = LowerLimit..UpperLimit, N = 1 is one
// unit; every N >= 2 gives one unit per replication r = 1..NumReplications.
//
// Seeds are requested in this order: one at the start of the run (s0); then,
// with NeighborUpdate on, every unit of N >= 2 takes NumEpochs seeds, one per
// epoch for its projection, units in serial order (N = 1 and subtractive
// clustering take none). So with a fixed source N + k, the unit u takes the
// seeds that follow those of all units before it.
//
// Draws of a unit of N prototypes, with T = NumTrials, E = NumEpochs and
// C = NumCases: T x N for the seeding trials, then C per epoch for the
// presented cases; each projection draws 2N start coordinates right after
// its reseeding. N = 1 draws nothing. Hence the state a unit starts from:
//   - NeighborUpdate off: JumpAhead(s0, draws of every earlier unit), where
//     a unit of N >= 2 draws T x N + E x C;
//   - NeighborUpdate on: JumpAhead(last seed of the previous unit of
//     N' >= 2, 2N'), or s0 for the first unit of N >= 2;
// and within a unit with NeighborUpdate on, epoch e >= 2 presents its cases
// from JumpAhead(seed of epoch e - 1, 2N).
//
// A unit depends on earlier units only through that state as long as it is
// seeded by random trials (NumTrials >= 1 and no subtractive clustering
// pending; the first trial is always taken). Without trials it starts from
// the prototypes the previous unit left (after subtractive clustering, or
// prototypes read from a file), and the units are a chain.
// One unit of a run: the mean for one prototype (r = 0), or replication r
// of N >= 2 prototypes. `start` is the generator's state the unit begins
// with, `seeds` the seeds its projections take, `end` its state when it is
// done (the next unit's start).
struct Unit {
  int n = 0;
  int r = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<std::uint32_t> seeds;
};

// The units of the run in serial order, with their states and seeds by the
// rule above. Takes the seeds from the workspace's seed source, in the order
// the serial run would take them; s0 is the state after the first seed.
std::vector<Unit> planUnits(Workspace& ws, std::uint32_t s0);

// Runs one unit of a training run, (n, r): the mean for n = 1, else
// replication r of n prototypes (seeding, epochs, classification), on the
// context's workspace, talking to its shell. On a worker the shell is the
// recording one (`recording`, else null); the progress is the window's,
// reported in serial order. A set `stop` ends the unit at its next epoch or
// seeding trial with CommandStopped.
void runTrainingUnit(Context& ctx, int tmax, const std::atomic<bool>& stop, RecordingShell* recording,
                     RunProgress* progress, int n, int r);

}  // namespace volmar
