#include "commands/VariablesView.h"

#include <cmath>
#include <vector>

#include "commands/SaveFiles.h"
#include "core/NumberFormat.h"
#include "io/CsvReader.h"

namespace volmar {

namespace {

// Six significant digits: enough to read, short enough for a column.
std::string number(double v) {
  if (!std::isfinite(v)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Count, mean, SD, minimum and maximum of the values that are not NaN, in
// one pass (Welford's update).
struct Spread {
  int n = 0;
  double mean = 0, m2 = 0, lo = NAN, hi = NAN;
  explicit Spread(const std::vector<double>& values) {
    for (const double x : values) {
      if (std::isnan(x)) continue;
      ++n;
      const double delta = x - mean;
      mean += delta / n;
      m2 += delta * (x - mean);
      if (n == 1 || x < lo) lo = x;
      if (n == 1 || x > hi) hi = x;
    }
  }
  double average() const { return n > 0 ? mean : NAN; }
  double sd() const { return n > 1 ? std::sqrt(m2 / (n - 1)) : NAN; }
};

}  // namespace

GridCells variablesTableCells(const Context& ctx) {
  GridCells cells{{"name", "label", "type", "valid", "missing", "mean", "SD", "minimum", "maximum", "value labels"}};
  const Workspace& ws = ctx.ws;
  const DataNames& names = ctx.names;
  if (names.imported && names.summaries.size() == static_cast<std::size_t>(ws.NumVars)) {
    for (const VariableSummary& v : names.summaries)
      cells.push_back({v.name, v.label, v.type, std::to_string(v.valid), std::to_string(v.missing), number(v.mean),
                       number(v.sd), number(v.min), number(v.max), std::to_string(v.valueLabels)});
    // The descriptors, over every row of the file; a text's numbers are
    // only its place among the texts, so it has no mean.
    for (const Descriptor& d : names.descriptors) {
      const Spread v(d.values);
      const bool numbers = !d.isText();
      const double none = NAN;
      cells.push_back({d.name, d.label, d.type + " (describe)", std::to_string(v.n), std::to_string(d.missing),
                       number(numbers ? v.average() : none), number(numbers ? v.sd() : none),
                       number(numbers ? v.lo : none), number(numbers ? v.hi : none),
                       std::to_string(d.valueLabels.size())});
    }
    // The survey weight over every row of the file: missing are the rows
    // whose weight is missing, zero or negative.
    if (ws.Weighted && !names.weightName.empty()) {
      const Spread w(names.weights);
      const int left = static_cast<int>(names.weights.size()) - w.n;
      cells.push_back({names.weightName, "", WeightRowType, std::to_string(w.n), std::to_string(left),
                       number(w.average()), number(w.sd()), number(w.lo), number(w.hi), "0"});
    }
    return cells;
  }
  // Opened data: every case is complete.
  for (int j = 1; j <= ws.NumVars; ++j) {
    double mean = 0, m2 = 0, lo = 0, hi = 0;
    for (int i = 1; i <= ws.NumCases; ++i) {
      const double x = ws.DataMatrix.row(i)[j - 1];
      const double delta = x - mean;
      mean += delta / i;
      m2 += delta * (x - mean);
      if (i == 1 || x < lo) lo = x;
      if (i == 1 || x > hi) hi = x;
    }
    const int n = ws.NumCases;
    const double none = NAN;
    cells.push_back({names.variable(j), "", "number", std::to_string(n), "0", number(n > 0 ? mean : none),
                     number(n > 1 ? std::sqrt(m2 / (n - 1)) : none), number(n > 0 ? lo : none),
                     number(n > 0 ? hi : none), "0"});
  }
  return cells;
}

std::string variablesCsvText(const GridCells& cells) {
  std::string text;
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < row.size(); ++c) text += (c > 0 ? "," : "") + io::csvField(row[c], ',');
    text += "\r\n";
  }
  return text;
}

void variables1Click(Context& ctx) {
  if (ctx.ws.NumCases < 1 || ctx.ws.NumVars < 1) throw CommandError("No data to show: open or import a file first.");
  ctx.shell.showVariablesTable(variablesTableCells(ctx));
}

void saveVariablesTable(Shell& shell, FileDialog& dialog, const GridCells& cells) {
  const auto choice = chooseSaveFile(shell, dialog, "csv", "*.csv", 1);
  if (!choice) return;
  if (writeChosenFile(shell, dialog, *choice, variablesCsvText(cells))) shell.message("Variables written.");
}

}  // namespace volmar
