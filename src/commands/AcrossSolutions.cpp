/*
 * Lists and charts how the segments of consecutive numbers of prototypes arise from one another.
 * runAcrossSolutions first checks the workspace and the range, then fits every number from lower
 * to upper on all cases with one BootstrapFitter, passing the random state from each fit to the
 * next. It then pairs each solution with the one before it through SegmentSources. The resulting
 * AcrossSolutions is turned into output lines by acrossSolutionsLines and into a layered chart by
 * acrossSolutionsChart; both read only that struct, so a result can be listed again without
 * refitting.
 */
#include "commands/AcrossSolutions.h"

#include <algorithm>
#include <utility>

#include "commands/ClassifyingCommands.h"
#include "commands/Profiles.h"
#include "commands/PrototypeNames.h"
#include "core/NumberFormat.h"
#include "core/Random.h"

namespace volmar {

namespace {

// Shares and SLSA values are shown with three decimals, e.g. 0.97 as "0.970".
std::string share(double v) { return formatPicture(v, "0.000"); }

// The parenthesis always gives the case count; a weight text follows only when the run had a
// weight variable.
std::string segmentHead(int k, int j, int cases, const AcrossSolutions& a, double weight) {
  return "k=" + std::to_string(k) + " segment " + std::to_string(j) + " (" + std::to_string(cases) + " cases" +
         (a.weightName.empty() ? std::string() : ", weighted " + weightText(weight)) + ")";
}

// The checks run cheapest first, so the first missing precondition is the one reported: data,
// parameters, labels of the current data, the requested range, and then the schedule and distances
// the fitter needs.
void checkRange(const Context& ctx, int lower, int upper) {
  const Workspace& ws = ctx.ws;
  requireData(ws);
  if (!ws.ParamsEntered || ws.NumEpochs < 1)
    throw CommandError("The training parameters are not set: use Parameterize first.");
  refuseLabelsOfEarlierData(ctx, "segments");
  if (ws.LabelsPrototypes < 1 || !ctx.names.labelledHere)
    throw CommandError(std::string("No training run has given the data segments:") + LineBreak +
                       "train a range of prototypes first.");
  // Two consecutive solutions are the minimum, so lower must be at least 2 and strictly below
  // upper, and upper must not exceed MaxPrototypes.
  if (lower < 2 || upper > MaxPrototypes || lower >= upper)
    throw CommandError(std::string("Stability across solutions needs two or more consecutive solutions:") + LineBreak +
                       "numbers of segments from 2 to 30, the lower below the upper (now " + std::to_string(lower) +
                       ".." + std::to_string(upper) + ").");
  requireLearningSchedule(ws);
  requireTrainableDistances(ws, 0);
}

}  // namespace

std::vector<std::string> acrossSolutionsLines(const AcrossSolutions& a) {
  std::vector<std::string> lines;
  lines.push_back(" ");
  lines.push_back("   Stability across solutions, " + std::to_string(a.lower) + " to " + std::to_string(a.upper) +
                  " segments, each fitted afresh on all cases; SLSA = 1 - H / ln(k - 1)" +
                  weightedByText(a.weightName));
  const bool weighted = !a.weightName.empty();
  // The number of cases is taken from the first solution's labels, so an empty result lists only
  // the title and the lowest number's segments with zero cases.
  const auto n = a.labels.empty() ? std::size_t{0} : a.labels.front().size();
  // The lowest number has no earlier solution, so its segments are only counted here, indexed by
  // label minus one.
  std::vector<int> first(static_cast<std::size_t>(a.lower), 0);
  std::vector<double> firstWeight(static_cast<std::size_t>(a.lower), 0.0);
  for (std::size_t c = 0; c < n; ++c) {
    const int j = a.labels.front()[c];
    // Labels outside 1..lower, such as 0 for an unassigned case, are skipped rather than counted.
    if (j < 1 || j > a.lower) continue;
    ++first[static_cast<std::size_t>(j - 1)];
    // A weight is added only while the case index lies within the stored weights.
    if (weighted && c < a.weights.size()) firstWeight[static_cast<std::size_t>(j - 1)] += a.weights[c];
  }
  for (int j = 1; j <= a.lower; ++j)
    lines.push_back(segmentHead(a.lower, j, first[static_cast<std::size_t>(j - 1)], a,
                                firstWeight[static_cast<std::size_t>(j - 1)]));
  // sources[k - lower - 1] describes how solution k arises from solution k - 1, so the first entry
  // belongs to lower + 1.
  for (int k = a.lower + 1; k <= a.upper; ++k) {
    const std::vector<SegmentSource>& src = a.sources[static_cast<std::size_t>(k - a.lower - 1)];
    for (std::size_t j = 0; j < src.size(); ++j) {
      const SegmentSource& s = src[j];
      std::string line = segmentHead(k, static_cast<int>(j) + 1, s.cases, a, s.weight);
      // A segment with no cases has no shares to divide, so it gets a short line and the share
      // list is skipped.
      if (s.cases == 0) {
        lines.push_back(line + ": no cases");
        continue;
      }
      // Only earlier segments that gave at least one case are kept. The key is their weight when
      // the run is weighted, otherwise their case count.
      std::vector<std::pair<double, int>> order;  // (cases or weight, segment)
      for (std::size_t i = 0; i < s.from.size(); ++i)
        if (s.from[i] > 0) order.push_back({weighted ? s.fromWeight[i] : s.from[i], static_cast<int>(i) + 1});
      // stable_sort keeps equal shares in ascending segment order, because the pairs were pushed
      // in that order.
      std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      line += ": from k=" + std::to_string(k - 1);
      for (std::size_t o = 0; o < order.size(); ++o) {
        // Each share is the key divided by the segment's total weight or case count. For example,
        // 97 of 100 cases from segment 2 is listed as "segment 2 (0.970)".
        line += (o == 0 ? " segment " : ", segment ") + std::to_string(order[o].second) + " (" +
                share(order[o].first / (weighted ? s.weight : s.cases)) + ")";
      }
      lines.push_back(line + "; SLSA " + share(s.slsa));
    }
  }
  return lines;
}

StabilityChart acrossSolutionsChart(const AcrossSolutions& a) {
  StabilityChart chart;
  chart.title = "Stability across solutions, " + std::to_string(a.lower) + " to " + std::to_string(a.upper) +
                " segments" + weightedByText(a.weightName);
  chart.xLabel = "# of segments (prototypes)";
  chart.yLabel = "SLSA";
  for (int k = a.lower; k <= a.upper; ++k) {
    LayerColumn column;
    column.k = k;
    // The lowest column has no sources, so its node counts come from the first labels and its SLSA
    // is set to 1.
    if (k == a.lower) {
      column.nodes.assign(static_cast<std::size_t>(k), LayerNode{});
      for (const std::int8_t j : a.labels.front())
        if (j >= 1 && j <= k) ++column.nodes[static_cast<std::size_t>(j - 1)].cases;
      for (LayerNode& n : column.nodes) n.slsa = 1;
    } else {
      // The later columns take each node's cases, its sources and its SLSA directly from the
      // matching SegmentSources entry.
      for (const SegmentSource& s : a.sources[static_cast<std::size_t>(k - a.lower - 1)])
        column.nodes.push_back({s.cases, s.from, s.slsa});
    }
    chart.layers.push_back(std::move(column));
  }
  return chart;
}

AcrossSolutions runAcrossSolutions(Context& ctx, int lower, int upper) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  checkRange(ctx, lower, upper);
  // The stop flag is cleared first so that a stop request left over from an earlier command does
  // not end this run.
  ctx.stopRequested.store(false);
  AcrossSolutions a;
  a.lower = lower;
  a.upper = upper;
  a.weightName = dataWeightName(ctx);
  if (ws.Weighted) a.weights.assign(ws.CaseWeight.data(), ws.CaseWeight.data() + ws.NumCases);
  const auto n = static_cast<std::size_t>(ws.NumCases);
  // One clock seed starts the whole run, and each fit continues from the state the previous fit
  // returned. A rerun therefore gives different solutions, but the solutions within one run come
  // from a single random chain.
  ws.Rng.seedFromClock();
  std::uint32_t state = ws.Rng.state();
  sh.setBusyCursor(true);
  try {
    BootstrapFitter fitter(ws);
    for (int k = lower; k <= upper; ++k) {
      sh.setStatus("Across solutions: fitting " + std::to_string(k) + " prototypes...");
      sh.showProgress(k - lower, upper - lower + 1, -1.0, {});
      sh.keepResponsive();
      if (ctx.stopRequested.load()) throw CommandStopped();
      std::vector<std::int8_t> labels(n);
      // The returned state feeds the next k. The labels go into a fresh vector, so solution k is
      // stored at a.labels[k - lower].
      state = fitter.fit(k, state, false, labels.data(), false);
      a.labels.push_back(std::move(labels));
    }
  } catch (...) {
    sh.endProgress();
    sh.setBusyCursor(false);
    sh.setStatus("Stability across solutions stopped.");
    throw;
  }
  sh.endProgress();
  sh.setBusyCursor(false);
  // Sources are built only after every fit has succeeded, pairing the labels of k - 1 with those
  // of k; weights are passed only for weighted data.
  for (int k = lower + 1; k <= upper; ++k) {
    const auto& earlier = a.labels[static_cast<std::size_t>(k - lower - 1)];
    const auto& later = a.labels[static_cast<std::size_t>(k - lower)];
    a.sources.push_back(
        SegmentSources(earlier.data(), k - 1, later.data(), k, ws.NumCases, ws.Weighted ? a.weights.data() : nullptr));
  }
  for (const std::string& line : acrossSolutionsLines(a)) sh.appendLine(line);
  sh.selectLastLine();
  sh.repaintList();
  sh.showStabilityChart(acrossSolutionsChart(a));
  sh.setStatus("Done.");
  return a;
}

// The lower limit is raised to 2, so a training range of 1..5 is studied as 2..5. An upper limit
// of 2 or less is then refused by checkRange.
void acrossSolutionsClick(Context& ctx) { runAcrossSolutions(ctx, std::max(ctx.ws.LowerLimit, 2), ctx.ws.UpperLimit); }

}  // namespace volmar
