/*
 * Saves a description chart through the shared profile-chart saving path, drawing it with the
 * description window's routine after Qt is started.
 */
#include "batch/QtDescriptionChart.h"

#include "batch/QtRuntime.h"
#include "ui/DescriptionChart.h"

namespace volmar::batch {

bool saveDescriptionChartFile(BatchShell& shell, const SegmentDescription& description) {
  ensureQtApplication();
  FileDialog dialog;
  return saveProfileChart(shell, dialog, [&](ChartFileKind kind) { return renderDescriptionChart(description, kind); });
}

}  // namespace volmar::batch
