// What survey weights cost a training run, on the largest data (30000 x 100,
// 12 groups of ratings), on one thread, in the same process: the run without
// weights (argument 0) and the same run with a weight on every case
// (argument 1; weights from 0.3 to 3, as post-stratification gives them).
// The weighted run draws the same cases and scales each step by the case's
// relative weight; it should cost at most a tenth more.
//   NeuralGas   10 prototypes, 5 random trials, 10 epochs, neighbour update on
//   KMeans      the same with neighbour update off (on-line k-means)
#include <benchmark/benchmark.h>

#include <cstdint>

#include "NullShell.h"
#include "commands/Train.h"
#include "core/Parallel.h"
#include "RatingData.h"

namespace {

using namespace volmar;

void runWith(benchmark::State& state, bool neighbours) {
  auto ws = Workspace::create();
  fillRatings(*ws, state.range(0) == 1);
  ws->NumEpochs = 10;
  ws->NeighborUpdate = neighbours;
  ws->LowerLimit = 10;
  ws->UpperLimit = 10;
  ws->NumTrials = 5;
  ws->NumReplications = 1;
  NullShell shell;
  Context ctx(*ws, shell);
  SetEngineThreads(1);
  for (auto _ : state) {
    ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(1));
    run1Click(ctx);
  }
  state.counters["weighted"] = ws->Weighted ? 1 : 0;
  SetEngineThreads(0);
}

void BM_NeuralGas(benchmark::State& state) { runWith(state, true); }
void BM_KMeans(benchmark::State& state) { runWith(state, false); }

}  // namespace

namespace {

// Unweighted and weighted runs side by side, seven of each.
void sideBySide(benchmark::internal::Benchmark* b) {
  b->ArgName("weighted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
  b->ReportAggregatesOnly(true)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_NeuralGas)->Apply(sideBySide);
BENCHMARK(BM_KMeans)->Apply(sideBySide);

BENCHMARK_MAIN();
