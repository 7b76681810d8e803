#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "commands/Context.h"

namespace volmar::test {

// Gives the data held survey weights as an import with a weight variable
// does: the workspace's case weights (1-based: weights[c - 1] for case c)
// and the weight variable's name and value per row of the file (NaN for
// rows left out; without an import every case is a row).
inline void giveWeights(Context& ctx, const std::vector<double>& weights, const std::string& name = "wt") {
  Workspace& ws = ctx.ws;
  ws.Weighted = true;
  for (int c = 1; c <= ws.NumCases; ++c) ws.CaseWeight[c] = weights.at(static_cast<std::size_t>(c - 1));
  ctx.names.weightName = name;
  ctx.names.weights.clear();
  if (ctx.names.imported) {
    for (const int c : ctx.names.caseOfRow)
      ctx.names.weights.push_back(c >= 1 ? weights.at(static_cast<std::size_t>(c - 1)) : NAN);
  } else {
    ctx.names.weights = weights;
  }
}

}  // namespace volmar::test
