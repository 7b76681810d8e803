/*
 * Checks that the commands that classify the cases may start, and builds the lines they report
 * with. Each require* function either returns or throws CommandError, and the error text names the
 * remedy: open data, use Parameterize, use fewer epochs or rescale. The share helpers turn
 * ClassSize counts into percent through ClassShare, or defer to WeightedClassShares when the cases
 * carry survey weights.
 */
#include "commands/ClassifyingCommands.h"

#include <algorithm>

#include "commands/Profiles.h"
#include "core/Distances.h"
#include "core/FitMeasures.h"
#include "core/NeuralGas.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

namespace volmar {

void requireData(const Workspace& ws) {
  if (ws.NumCases < 1 || ws.NumVars < 1) throw CommandError("No data have been read: open a data file first.");
}

void requireLearningSchedule(const Workspace& ws) {
  // The start values are checked before the schedule length, so rates at 0 are reported even when
  // the presentation count would also be refused.
  if (InvalidStartValue(ws) != StartValue::None)
    throw CommandError(
        "The learning rate, adjacency update parameter and lifetime parameter must be above 0: "
        "use Parameterize to set them.");
  if (!ScheduleLength(ws.NumCases, ws.NumEpochs))
    throw CommandError(std::to_string(ws.NumCases) + " cases x " + std::to_string(ws.NumEpochs) +
                       " epochs are too many presentations: use fewer epochs.");
}

void requireTrainableDistances(const Workspace& ws, int numPrototypes) {
  // `true` selects the training bound, taken over the numPrototypes starting prototypes; the
  // recall check passes false with the workspace's current prototype count.
  const auto beyond = DistanceBeyondLimit(ws, numPrototypes, true);
  if (!beyond) return;
  throw CommandError("The squared distances of these data can reach " + formatGeneral(*beyond) + "," + LineBreak +
                     "more than the training can rank (1E10)." + LineBreak +
                     "Rescale the data (for example divide them by a constant) and open them again.");
}

void requireRecallableDistances(const Workspace& ws) {
  const auto beyond = DistanceBeyondLimit(ws, ws.NumPrototypes, false);
  if (!beyond) return;
  throw CommandError("The squared distances between the data and the prototypes can reach " + formatGeneral(*beyond) +
                     "," + LineBreak + "more than the classification can rank (1E10)." + LineBreak +
                     "The prototypes do not fit these data: read prototypes on the data's scale.");
}

std::string sumOfDistancesText(double sum) { return "sum(dist^2) = " + formatPicture(sum, "######.000"); }

std::string classShareLine(const Workspace& ws, int k) {
  return classShareLine(k, ClassShare(ws.ClassSize[k], ws.NumCases));
}

std::string classShareLine(int k, float share) {
  return "class #" + std::to_string(k) + ": " + formatPicture(share, "##0.00") + "%";
}

std::vector<float> classShares(const Workspace& ws, int r) {
  if (ws.Weighted) return WeightedClassShares(ws, r);
  // Entry 0 is kept unused so that index k is class k: NumPrototypes 3 gives 4 entries, and a
  // negative count still gives the single entry 0.
  std::vector<float> shares(static_cast<std::size_t>(std::max(ws.NumPrototypes, 0)) + 1, 0.0f);
  for (int k = 1; k <= ws.NumPrototypes; ++k)
    shares[static_cast<std::size_t>(k)] = ClassShare(ws.ClassSize[k], ws.NumCases);
  return shares;
}

std::string weightedRunLine(const Context& ctx) {
  // Unweighted runs get an empty string rather than a line.
  if (!ctx.ws.Weighted) return "";
  return "   Weighted by " + quoteToken(dataWeightName(ctx)) + " (survey weights of " +
         std::to_string(ctx.ws.NumCases) + " cases).";
}

}  // namespace volmar
