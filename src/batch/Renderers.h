#pragma once

#include <functional>
#include <optional>
#include <string>

#include "batch/QtPrinting.h"

namespace volmar {
struct BubbleChart;
struct ProfileChart;
struct StabilityChart;
struct SegmentDescription;
}  // namespace volmar

namespace volmar::batch {

class BatchShell;

// What volmar-batch draws with Qt: PDF files, the bubble chart's bitmap and
// the chart files. The batch library itself has no Qt; a program built with
// the desktop program's libraries installs these (installQtRenderers in
// QtRenderers.h) before it runs a script. Left empty, the commands that
// need them say that this build lacks them.
struct Renderers {
  std::function<void(const std::string& file, bool mayReplace, const std::function<void(PrintCanvas&)>& draw)> printJob;
  std::function<void(const std::string& file, bool mayReplace, const ChartContents& chart)> printChart;
  std::function<void(const std::string& file, bool mayReplace, const Workspace& ws)> printGraph;
  std::function<bool(BatchShell& shell, const BubbleChart& chart)> bubbleBitmap;
  std::function<bool(BatchShell& shell, const ProfileChart& chart)> profileFile;
  std::function<std::optional<std::string>(const StabilityChart& chart, const std::string& path, bool mayReplace)>
      stabilityFile;
  std::function<bool(BatchShell& shell, const SegmentDescription& description)> descriptionChartFile;
};

Renderers& renderers();

}  // namespace volmar::batch
