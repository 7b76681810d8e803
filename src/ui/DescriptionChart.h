#pragma once

#include <QRectF>
#include <string>

#include "commands/Describe.h"
#include "commands/Profiles.h"

class QPainter;

namespace volmar {

// The charts of a segment description: a mosaic plot for a variable shown
// as categories (a column per segment, as wide as its share of the cases,
// split by the categories' column shares and shaded by the adjusted
// residuals: blue above, red below, pale beyond 1.96, full beyond 2.58) and
// box plots per segment for a numeric one (quartiles, median, whiskers to
// the most extreme values within 1.5 interquartile ranges).

// Height of one variable's panel.
inline constexpr double DescriptionPanelHeight = 300;
inline constexpr double DescriptionChartWidth = 900;

// Paints variable v's panel (title, plot, segment letters) into `area`.
void paintDescriptionPanel(QPainter& painter, const DescribedVariable& v, int segments, const QRectF& area);

// Every variable's panel, one below the other, as a PNG, SVG or PDF file's
// bytes. Throws std::runtime_error when the chart cannot be drawn.
std::string renderDescriptionChart(const SegmentDescription& d, ChartFileKind kind);

}  // namespace volmar
