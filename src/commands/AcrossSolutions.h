#pragma once

// Analysis > Stability > Across solutions: how the segments of consecutive
// numbers of prototypes come from one another. Each number of prototypes
// lower..upper is fitted afresh on all cases (not on bootstrap samples) by
// the stability studies' engine (BootstrapFitter), one solution per number
// from one seed; the workspace keeps the labels of the last number of
// prototypes of a run only. Each segment of k + 1 is then described by the
// shares of its cases from the segments of k and its stability across
// solutions (SLSA, see SegmentSources in core/Stability.h).

#include <string>
#include <vector>

#include "commands/Context.h"
#include "core/Stability.h"

namespace volmar {

// The solutions of lower..upper and how each comes from the one before.
struct AcrossSolutions {
  int lower = 0;
  int upper = 0;
  std::vector<std::vector<std::int8_t>> labels;     // labels[k - lower][case - 1]
  std::vector<std::vector<SegmentSource>> sources;  // sources[k - lower - 1] for k = lower+1..upper
  // Weighted data: the weight variable ("" = none) and the cases' weights;
  // the shares and SLSA are then of the weight, and the lines say so.
  std::string weightName;
  std::vector<double> weights;  // [case - 1]
};

// The lines of the output list: a title, then one line per segment of every
// number of segments, e.g.
//   k=4 segment 3 (100 cases): from k=3 segment 2 (0.970), segment 1 (0.030); SLSA 0.810
// the shares largest first (ties by segment), zero shares left out; the
// segments of the lowest number only with their cases. Weighted, the title
// ends in ", weighted by 'NAME'", a segment's cases are followed by its
// weight ("(100 cases, weighted 98.50)") and the shares are of the weight.
std::vector<std::string> acrossSolutionsLines(const AcrossSolutions& a);

// The layered chart of the solutions.
StabilityChart acrossSolutionsChart(const AcrossSolutions& a);

// Fits lower..upper and reports (the lines, then the chart); refuses fewer than two consecutive
// solutions, missing parameters, and labels of data read before. Returns
// what it listed.
AcrossSolutions runAcrossSolutions(Context& ctx, int lower, int upper);

// Analysis > Stability > "&Across solutions...": the range of the last
// training run (from 2 when it began at 1).
void acrossSolutionsClick(Context& ctx);

}  // namespace volmar
