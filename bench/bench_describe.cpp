// The whole description of segments at full size: 30000 cases in 30
// segments described by 50 descriptors (30 numeric, 10 value-labelled with
// 5 categories, 10 texts with 8 categories, a few values missing in each).
// Goal: at most 0.5 s. The same weighted (weights 0.2 .. 5): the
// Rao-Scott correction of every table and the Wald tests; goal: at most 1 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "NullShell.h"
#include "commands/Describe.h"

using namespace volmar;

namespace {

constexpr int Cases = 30000;
constexpr int Segments = 30;
constexpr int Descriptors = 50;

// The context is built from the workspace and the shell declared above it, so these members must
// keep this order.
struct Data {
  std::unique_ptr<Workspace> ws = Workspace::create();
  NullShell shell;
  Context ctx{*ws, shell};
};

Data& data() {
  // The data is built on the first call only and then shared by both benchmarks, so anything a
  // benchmark changes in it stays changed for later runs unless it is put back.
  static Data* d = [] {
    auto* x = new Data;
    Workspace& ws = *x->ws;
    ws.Rng.setSeed(7);
    ws.NumCases = Cases;
    ws.NumVars = 2;
    // Every case gets one label among 30 segments in a single replication, which is what the
    // description groups by.
    ws.NumPrototypes = ws.LabelsPrototypes = Segments;
    ws.NumReplications = ws.LabelsReplications = 1;
    DataNames& n = x->ctx.names;
    n.imported = true;
    n.labelledHere = true;
    n.idName = "id";
    n.variables = {"a", "b"};
    for (int c = 1; c <= Cases; ++c) {
      ws.DataMatrix(c, 1) = static_cast<float>(ws.Rng.next());
      ws.DataMatrix(c, 2) = static_cast<float>(ws.Rng.next());
      // The segment number is 1 plus the integer part of a draw times Segments.
      ws.ClassLabels(c, 1) = static_cast<std::int8_t>(1 + static_cast<int>(ws.Rng.next() * Segments));
      n.ids.push_back(std::to_string(c));
      n.caseOfRow.push_back(c);
    }
    for (int k = 0; k < Descriptors; ++k) {
      Descriptor d;
      d.name = "d" + std::to_string(k + 1);
      // Descriptors 0 to 29 are numeric, 30 to 39 value-labelled and 40 to 49 text.
      const bool text = k >= 40, labelled = k >= 30 && k < 40;
      d.type = text ? "text" : "number";
      if (text)
        for (int t = 1; t <= 8; ++t) d.texts.push_back("brand " + std::to_string(t));
      if (labelled)
        for (int v = 1; v <= 5; ++v) d.valueLabels.emplace_back(v, "level " + std::to_string(v));
      for (int c = 1; c <= Cases; ++c) {
        const double u = ws.Rng.next();
        // Text and labelled values are category numbers counted from 1, and numeric ones keep one
        // decimal: for u = 0.4567, round(456.7) / 10 gives 45.7.
        double v = text ? 1 + std::floor(u * 8) : labelled ? 1 + std::floor(u * 5) : std::round(1000 * u) / 10;
        // A second draw per value decides missingness, so the missing values fall independently of
        // the values themselves.
        if (ws.Rng.next() < 0.02) v = NAN;
        d.values.push_back(v);
      }
      n.descriptors.push_back(std::move(d));
    }
    return x;
  }();
  return *d;
}

void BM_DescribeSegments(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) {
    const SegmentDescription s = describeSegments(d.ctx, {});
    benchmark::DoNotOptimize(s.variables.size());
  }
}
BENCHMARK(BM_DescribeSegments)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DescribeSegmentsWeighted(benchmark::State& state) {
  Data& d = data();
  Workspace& ws = *d.ws;
  ws.Weighted = true;
  d.ctx.names.weightName = "w";
  // (c * 7919) % 1000 runs over 0 to 999, which gives weights from 0.2 to 5.0: for c = 1, 919 /
  // 999 * 4.8 + 0.2 is about 4.62.
  for (int c = 1; c <= Cases; ++c) ws.CaseWeight[c] = 0.2 + 4.8 * ((c * 7919) % 1000) / 999.0;
  d.ctx.names.weights.assign(ws.CaseWeight.data(), ws.CaseWeight.data() + Cases);
  for (auto _ : state) {
    const SegmentDescription s = describeSegments(d.ctx, {});
    benchmark::DoNotOptimize(s.variables.size());
  }
  // The unweighted state is put back after timing, because the shared data would otherwise stay
  // weighted.
  ws.Weighted = false;
  d.ctx.names.weightName.clear();
}
BENCHMARK(BM_DescribeSegmentsWeighted)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
