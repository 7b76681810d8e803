/*
 * Draws a segment description's charts with QPainter. paintDescriptionPanel lays out one
 * variable's panel as a title over a plot area, then hands that area to paintMosaic for a
 * categorical variable or to paintBoxes for a numeric one; both put a segment letter under each
 * column. renderDescriptionChart stacks one panel per variable, each DescriptionPanelHeight tall
 * and DescriptionChartWidth wide, and paints them into a PNG image, an SVG generator or a PDF
 * writer over an in-memory buffer, whose bytes it returns. The window's on-screen panels are drawn
 * by the same panel function.
 */
#include "ui/DescriptionChart.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace volmar {

namespace {

// Grey when the residual is NaN or within ±1.96, blue above and red below, pale up to 2.58 and
// full beyond that: 2.1 gives pale blue, -3 full red.
QColor residualColour(double r) {
  if (std::isnan(r) || std::fabs(r) <= 1.96) return QColor(225, 225, 225);
  const bool strong = std::fabs(r) > 2.58;
  if (r > 0) return strong ? QColor(40, 90, 200) : QColor(150, 180, 235);
  return strong ? QColor(200, 45, 45) : QColor(240, 160, 160);
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// Each column's width is its segment's share of t.n, taken from the width that is left after the 4
// px gaps. A plot 820 wide with 3 segments leaves 812, so a segment of 50 of 200 cases gets 203.
// Within a column, each cell's height is the category's share of that segment.
void paintMosaic(QPainter& p, const DescribedVariable& v, int segments, const QRectF& plot) {
  const CategoricalTest& t = v.table;
  // With no cases nothing is drawn, which also keeps the width from being divided by zero.
  if (t.n <= 0) return;
  const double gap = 4;
  const double usable = plot.width() - gap * (segments - 1);
  double x = plot.left();
  const QFontMetricsF fm(p.font());
  for (int s = 0; s < segments; ++s) {
    const auto us = static_cast<std::size_t>(s);
    const double w = usable * t.segmentTotals[us] / t.n;
    double y = plot.top();
    for (int c = 0; c < t.categories; ++c) {
      const auto uc = static_cast<std::size_t>(c);
      // An empty segment has a zero-width column. Breaking here skips its cells and the division
      // by its zero total, but its letter is still drawn.
      if (t.segmentTotals[us] <= 0) break;
      const double h = plot.height() * t.counts[uc][us] / t.segmentTotals[us];
      const QRectF cell(x, y, w, h);
      p.fillRect(cell, residualColour(t.residuals[uc][us]));
      p.setPen(QPen(Qt::white, 1));
      p.drawRect(cell);
      // The category's name where it fits.
      const QString name = text(v.categories[uc]);
      // A name is drawn only in a cell at least one text line tall and 4 px wider than the name.
      if (h >= fm.height() && w >= fm.horizontalAdvance(name) + 4) {
        p.setPen(Qt::black);
        p.drawText(cell, Qt::AlignCenter, name);
      }
      y += h;
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(x, plot.bottom() + 2, std::max(w, 12.0), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               text(segmentLetter(s + 1)));
    x += w + gap;
  }
}

// The axis spans the lowest and highest whisker ends among groups that have cases. yOf puts lo at
// the plot's bottom and hi at its top, so with lo 0, hi 10 and a plot 200 tall, the value 5 lies
// 100 above the bottom. t.groups must hold at least `segments` entries.
void paintBoxes(QPainter& p, const NumericTest& t, int segments, const QRectF& plot) {
  double lo = INFINITY, hi = -INFINITY;
  for (const GroupSummary& g : t.groups)
    if (g.n > 0) {
      lo = std::min(lo, g.low);
      hi = std::max(hi, g.high);
    }
  // Nothing is drawn when no group has cases (lo stays +inf and hi stays -inf) or when a bound is
  // NaN.
  if (!(hi >= lo)) return;
  // A single value everywhere would make hi - lo zero in yOf; widening by 1 each way puts that
  // value mid-plot.
  if (hi == lo) {
    lo -= 1;
    hi += 1;
  }
  const QFontMetricsF fm(p.font());
  auto yOf = [&](double value) { return plot.bottom() - (value - lo) / (hi - lo) * plot.height(); };
  // The axis: its ends and the middle.
  p.setPen(QColor(120, 120, 120));
  for (const double value : {lo, (lo + hi) / 2, hi}) {
    const double y = yOf(value);
    p.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.right(), y));
    p.drawText(QRectF(plot.left() - 70, y - fm.height() / 2, 62, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(value, 'g', 4));
  }
  const double slot = plot.width() / segments;
  for (int s = 0; s < segments; ++s) {
    const GroupSummary& g = t.groups[static_cast<std::size_t>(s)];
    const double mid = plot.left() + slot * (s + 0.5);
    // The box's half-width is 30% of the slot, at most 40, and the whisker caps are half as wide
    // as the box.
    const double half = std::min(slot * 0.3, 40.0);
    p.setPen(Qt::black);
    p.drawText(QRectF(mid - slot / 2, plot.bottom() + 2, slot, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               text(segmentLetter(s + 1)));
    if (g.n == 0) continue;
    p.drawLine(QPointF(mid, yOf(g.low)), QPointF(mid, yOf(g.q1)));
    p.drawLine(QPointF(mid, yOf(g.q3)), QPointF(mid, yOf(g.high)));
    p.drawLine(QPointF(mid - half / 2, yOf(g.low)), QPointF(mid + half / 2, yOf(g.low)));
    p.drawLine(QPointF(mid - half / 2, yOf(g.high)), QPointF(mid + half / 2, yOf(g.high)));
    const QRectF box(QPointF(mid - half, yOf(g.q3)), QPointF(mid + half, yOf(g.q1)));
    p.fillRect(box, QColor(150, 180, 235));
    p.drawRect(box);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(mid - half, yOf(g.median)), QPointF(mid + half, yOf(g.median)));
  }
}

}  // namespace

// save and restore hand the caller's painter back unchanged. The plot starts 80 px in from the
// left, leaving room for the axis labels, and ends 20 px short of the right edge. Its height
// leaves room for the title, a line of segment letters and 22 px of spacing.
void paintDescriptionPanel(QPainter& painter, const DescribedVariable& v, int segments, const QRectF& area) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QFontMetricsF fm(painter.font());
  painter.setPen(Qt::black);
  const QRectF title(area.left() + 8, area.top() + 4, area.width() - 16, fm.height() * 2 + 4);
  painter.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text(v.summary));
  const QRectF plot(area.left() + 80, title.bottom() + 6, area.width() - 100,
                    area.height() - title.height() - fm.height() - 22);
  // If the area is too small, the variable was refused or there are no segments, only the title is
  // drawn.
  if (plot.height() > 10 && v.refusal.empty() && segments > 0) {
    if (v.categorical)
      paintMosaic(painter, v, segments, plot);
    else
      paintBoxes(painter, v.numbers, segments, plot);
  }
  painter.restore();
}

std::string renderDescriptionChart(const SegmentDescription& d, ChartFileKind kind) {
  const int w = static_cast<int>(DescriptionChartWidth);
  // The height is at least one panel, so a description without variables still gives a blank 900
  // by 300 chart.
  const int h = static_cast<int>(DescriptionPanelHeight * std::max<std::size_t>(d.variables.size(), 1));
  auto paint = [&](QPainter& p) {
    for (std::size_t k = 0; k < d.variables.size(); ++k)
      paintDescriptionPanel(p, d.variables[k], d.segments,
                            QRectF(0, DescriptionPanelHeight * static_cast<double>(k), w, DescriptionPanelHeight));
  };
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  switch (kind) {
    case ChartFileKind::Png: {
      QImage image(w, h, QImage::Format_RGB32);
      if (image.isNull()) throw std::runtime_error("the chart is too large for an image");
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        paint(painter);
      }
      if (!image.save(&buffer, "PNG")) throw std::runtime_error("the chart could not be written as PNG");
      break;
    }
    case ChartFileKind::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(w, h));
      svg.setViewBox(QRect(0, 0, w, h));
      svg.setResolution(96);
      svg.setTitle(QString::fromLatin1(DescriptionCaption));
      QPainter painter;
      if (!painter.begin(&svg)) throw std::runtime_error("the chart could not be drawn as SVG");
      paint(painter);
      painter.end();
      break;
    }
    case ChartFileKind::Pdf: {
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      pdf.setCreator(QStringLiteral("Volmar"));
      pdf.setTitle(QString::fromLatin1(DescriptionCaption));
      // The page is sized in points, 72/96 of the pixels, so a chart 900 wide becomes 675 pt; at a
      // resolution of 96 the painter's units then match the panel sizes.
      pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(w * 72.0 / 96, h * 72.0 / 96), QPageSize::Point),
                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      QPainter painter;
      if (!painter.begin(&pdf)) throw std::runtime_error("the chart could not be drawn as PDF");
      paint(painter);
      painter.end();
      break;
    }
  }
  buffer.close();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace volmar
