#pragma once

#include "batch/BatchShell.h"
#include "commands/Describe.h"

namespace volmar::batch {

// describe ... chart=FILE: the description window's "Save chart...", drawn
// by the window's own routine (ui/DescriptionChart.cpp); the file is the
// save dialog's answer. False when nothing was written.
bool saveDescriptionChartFile(BatchShell& shell, const SegmentDescription& description);

}  // namespace volmar::batch
