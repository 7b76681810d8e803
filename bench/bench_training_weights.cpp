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

namespace {

using namespace volmar;

// 12 groups of respondents, each rating 100 items 1..7 around its own
// profile (as bench_training_threads), and a weight for each.
void fillData(Workspace& ws, bool weighted) {
  ws.NumCases = 30000;
  ws.NumVars = 100;
  std::uint32_t s = 7;
  auto next = [&s] { return s = s * 1664525u + 1013904223u; };
  float profile[12][100];
  for (auto& group : profile)
    for (float& v : group) v = static_cast<float>(next() >> 8 & 7) * 0.75f + 1.5f;
  for (int i = 1; i <= ws.NumCases; ++i) {
    const int g = static_cast<int>((next() >> 8) % 12);
    for (int v = 1; v <= ws.NumVars; ++v) {
      const float noise = static_cast<float>(static_cast<int>((next() >> 8) % 5) - 2);
      float x = profile[g][v - 1] + noise;
      x = x < 1.0f ? 1.0f : (x > 7.0f ? 7.0f : x);
      ws.DataMatrix(i, v) = static_cast<float>(static_cast<int>(x + 0.5f));
    }
    ws.CaseWeight[i] = 0.3 + 2.7 * static_cast<double>(next() >> 8) / 16777216.0;
  }
  ws.Weighted = weighted;
  ws.BlockSize = 1;
  ws.InitLearningRate = 0.3;
  ws.InitNeighborRange = 2;
  ws.InitLifetime = 1;
  ws.DistanceKind = DistEuclidean;
  ws.ParamsEntered = true;
}

void runWith(benchmark::State& state, bool neighbours) {
  auto ws = Workspace::create();
  fillData(*ws, state.range(0) == 1);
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

BENCHMARK(BM_NeuralGas)
    ->ArgName("weighted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_KMeans)
    ->ArgName("weighted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

BENCHMARK_MAIN();
