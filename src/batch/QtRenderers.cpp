/*
 * Fills the shared Renderers table with the Qt drawing routines, so batch commands that look in
 * renderers() find every slot set.
 */
#include "batch/QtRenderers.h"

#include "batch/QtBubbleChart.h"
#include "batch/QtDescriptionChart.h"
#include "batch/QtPrinting.h"
#include "batch/QtProfiles.h"
#include "batch/QtStabilityChart.h"
#include "batch/Renderers.h"

namespace volmar::batch {

void installQtRenderers() {
  Renderers& r = renderers();
  // Calling this again only assigns the same functions anew.
  r.printJob = printJobToPdf;
  r.printChart = printChartToPdf;
  r.printGraph = printGraphToPdf;
  r.bubbleBitmap = saveBubbleChartBitmap;
  r.profileFile = saveProfileChartFile;
  r.stabilityFile = saveStabilityChartFile;
  r.descriptionChartFile = saveDescriptionChartFile;
}

}  // namespace volmar::batch
