/*
 * Writes a stability chart to a file whose format follows the path's extension, and reports any
 * failure as message text instead of letting the exception escape.
 */
#include "batch/QtStabilityChart.h"

#include <exception>

#include "batch/QtRuntime.h"
#include "commands/SafeFiles.h"
#include "ui/StabilityWindow.h"

namespace volmar::batch {

std::optional<std::string> saveStabilityChartFile(const StabilityChart& chart, const std::string& path, bool replace) {
  ensureQtApplication();
  const auto dot = path.rfind('.');
  // A path with no dot gives an empty extension; "out.svg" gives "svg".
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  try {
    const std::string bytes = stabilityChartBytes(chart, ext);
    if (replace)
      writeFileReplacing(path, bytes);
    else
      writeNewFile(path, bytes);
  } catch (const FileExistsError&) {
    return path + " exists and was not replaced; add replace=yes to overwrite it";
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::nullopt;
}

}  // namespace volmar::batch
