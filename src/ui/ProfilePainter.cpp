/*
 * Lays out and paints the segment-profile chart. The chart has a framed legend under a bold
 * heading, then a grid of panels, one per segment. Each panel holds a bar per variable in the
 * chart's order, the whole sample's means as a line of diamonds, and a scale. layoutProfileChart
 * measures everything once, for one font and width, into a ProfileLayout of rectangles, texts and
 * prepared labels. paintProfileChart only reads that layout, indexing it by segment and row, so it
 * must be given the layout made from the same chart. It can also be limited to an exposed area.
 * renderProfileChart lays out with whole names and paints into PNG, SVG or PDF bytes.
 */
#include "ui/ProfilePainter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/NumberFormat.h"

namespace volmar {

namespace {

constexpr double Margin = 10;  // around the chart
constexpr double Gap = 10;     // between panels, and under the legend
constexpr double Pad = 6;      // inside a panel
// MinBarArea is the least width of a panel's bar area. MaxLabel caps the label column when names
// are not kept whole, and MinLabel is that column's floor.
constexpr double MinBarArea = 140;
constexpr double MaxLabel = 150;
// Saved and printed charts: names whole up to this width (some 70
// characters); a page holds two such panels side by side.
constexpr double MaxWholeLabel = 480;
constexpr double MinLabel = 40;
// Side of a legend swatch.
constexpr double Swatch = 12;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Rounded to four decimals before formatting, so that 0.123456 shows as 0.1235.
QString scaleText(double v) { return qs(formatGeneral(std::round(v * 1e4) / 1e4)); }

// The texts of the legend, the first naming the thresholds in force.
std::vector<QString> legendTexts(const ProfileChart& chart) {
  // paintProfileChart picks each swatch by position: item 0 gets a full-colour box, item 1 a pale
  // box and item 2 the mean marker.
  return {qs(markerRuleText(chart.thresholds)), QStringLiteral("Other variable"),
          QStringLiteral("Whole sample's mean")};
}

}  // namespace

QFont profileChartFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  // In pixels, so that the chart keeps its proportions on any device (a
  // printer scales it as a whole).
  f.setPixelSize(11);
  return f;
}

QColor segmentColour(int s) {
  // Ten well-separated hues, then the same again.
  static const QColor palette[] = {
      QColor(31, 119, 180), QColor(255, 127, 14),  QColor(44, 160, 44),   QColor(214, 39, 40),  QColor(148, 103, 189),
      QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207)};
  // Segments count from 1, and anything below 1 is taken as 1. Segment 12 gives (12 - 1) % 10 = 1,
  // the same colour as segment 2.
  return palette[(std::max(s, 1) - 1) % 10];
}

QColor paleColour(const QColor& full) {
  // A quarter of the colour over white.
  return QColor((full.red() + 3 * 255) / 4, (full.green() + 3 * 255) / 4, (full.blue() + 3 * 255) / 4);
}

// `width` is the width wanted. The layout widens it to hold at least one panel and the margins.
ProfileLayout layoutProfileChart(const ProfileChart& chart, double width, const QFont& font, ProfileNames names) {
  ProfileLayout L;
  L.font = font;
  const QFontMetricsF fm(font);
  const SegmentProfiles& p = chart.numbers;
  const std::vector<int>& order = chart.order();
  const int S = p.numSegments;
  const int V = static_cast<int>(order.size());
  const double lineH = std::ceil(fm.height());
  // A row is at least 14 px high, and at least 3 px more than a line of text.
  L.rowHeight = std::max(lineH + 3, 14.0);

  // The variables' scales: one for all when they have like ranges,
  // otherwise each its own from its lowest to its highest value.
  double lo = 0, hi = 1;
  std::vector<double> vlo(static_cast<std::size_t>(p.numVars)), vhi(static_cast<std::size_t>(p.numVars));
  for (int v = 1; v <= p.numVars; ++v) {
    const VariableSpread& var = p.variables[static_cast<std::size_t>(v - 1)];
    // Each variable's range covers its low, its high, the sample mean and every segment's
    // prototype value, so bars and mean markers fall inside it. The overall range starts at 0..1,
    // so it always contains that interval.
    double a = std::min(var.low, var.mean), b = std::max(var.high, var.mean);
    for (int s = 1; s <= S; ++s) {
      a = std::min(a, p.prototypeValue(s, v));
      b = std::max(b, p.prototypeValue(s, v));
    }
    vlo[static_cast<std::size_t>(v - 1)] = a;
    vhi[static_cast<std::size_t>(v - 1)] = b;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  for (int v = 1; v <= p.numVars; ++v) {
    const double span = vhi[static_cast<std::size_t>(v - 1)] - vlo[static_cast<std::size_t>(v - 1)];
    // For example, with an overall range of 0..10, a variable spanning 2..4 (2 < 2.5) gives every
    // variable its own scale. A constant variable (span 0) never decides this.
    if (span > 0 && span < 0.25 * (hi - lo)) L.commonScale = false;
  }
  for (int v : order) {
    double a = L.commonScale ? lo : vlo[static_cast<std::size_t>(v - 1)];
    double b = L.commonScale ? hi : vhi[static_cast<std::size_t>(v - 1)];
    // A flat range is given a width of 1, so xOf in paintProfileChart never divides by zero.
    if (!(b > a)) b = a + 1;
    L.low.push_back(a);
    L.high.push_back(b);
    // Texts are only made for own scales. With a common scale scaleTexts stays empty, scaleW stays
    // 0, and no scale column or scale rectangles are made.
    if (!L.commonScale) L.scaleTexts.push_back(scaleText(a) + QStringLiteral(" .. ") + scaleText(b));
  }
  double scaleW = 0;
  for (const QString& t : L.scaleTexts) scaleW = std::max(scaleW, std::ceil(fm.horizontalAdvance(t)) + 8);

  // The label column: as wide as the longest name, within limits.
  double labelW = MinLabel;
  for (int v : order) labelW = std::max(labelW, std::ceil(fm.horizontalAdvance(qs(chart.name(v)))) + 4);
  const bool whole = names == ProfileNames::Whole;
  // The column is as wide as the longest name plus 4, at least MinLabel, and at most MaxWholeLabel
  // or MaxLabel depending on the names mode.
  labelW = std::min(labelW, whole ? MaxWholeLabel : MaxLabel);
  QStringList keyLines;
  for (int v : order) {
    const QString full = qs(chart.name(v));
    L.fullNames.push_back(full);
    // In whole mode, a name still too long is cut at its end behind its variable number, such as
    // "(7) ", and is given in full in the key. Otherwise names are shortened in the middle and get
    // no key entry.
    if (whole && fm.horizontalAdvance(full) > labelW - 3) {
      // Too long even here: numbered, and given whole in the key.
      const QString number = QStringLiteral("(%1) ").arg(v);
      L.labelTexts.push_back(number + fm.elidedText(full, Qt::ElideRight, labelW - 3 - fm.horizontalAdvance(number)));
      keyLines.push_back(number + full);
    } else {
      L.labelTexts.push_back(fm.elidedText(full, Qt::ElideMiddle, labelW - 3));
    }
    // Labels are shaped once here, so repaints need no text shaping. labelWidth lets the painter
    // right-align them.
    QStaticText st(L.labelTexts.back());
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font);
    L.labelStatic.push_back(st);
    L.labelWidth.push_back(fm.horizontalAdvance(L.labelTexts.back()));
  }
  // The smallest panel holds both paddings, the label column, a 6 px gap, the least bar area and
  // the scale column.
  const double minPanel = Pad + labelW + 6 + MinBarArea + scaleW + Pad;
  // The panels' titles are bold: a panel is at least as wide as the widest
  // of them (a weighted title is longer than a plain one), and never
  // narrower than the widest title any data could give unweighted.
  QFont titleFont = font;
  titleFont.setBold(true);
  const QFontMetricsF titleFm(titleFont);
  double titleW = titleFm.horizontalAdvance(QStringLiteral("Segment 30: 30000 cases (100.0 %)"));
  for (int s = 1; s <= S; ++s) titleW = std::max(titleW, titleFm.horizontalAdvance(qs(segmentTitle(p, s))));
  const double minTitle = std::ceil(titleW) + 2 * Pad;
  const double panelMin = std::max(minPanel, minTitle);
  L.width = std::max(width, panelMin + 2 * Margin);
  // This is how many panels of panelMin plus a gap fit across. For example, a width of 1000 with
  // panelMin 300 gives (1000 - 20 + 10) / 310 = 3.19, so 3 columns. It is kept between 1 and the
  // number of segments, which is 1..1 when there are none.
  L.columns = std::clamp(static_cast<int>((L.width - 2 * Margin + Gap) / (panelMin + Gap)), 1, std::max(S, 1));
  L.rows = S > 0 ? (S + L.columns - 1) / L.columns : 0;
  // The columns share the room left over evenly, so a panel may be wider than panelMin.
  const double panelW = (L.width - 2 * Margin - (L.columns - 1) * Gap) / L.columns;

  // The legend, its items flowing into lines; an item wider than a whole
  // line wraps its words onto further lines.
  const std::vector<QString> texts = legendTexts(chart);
  const double itemH = lineH + 4;
  const double lineW = L.width - 2 * Margin - 2 * Pad;
  L.headingText = qs(profileHeading(chart));
  QFont bold = font;
  bold.setBold(true);
  // The heading wraps its words within the legend's line width, and its height is that of the
  // wrapped bold text plus 4.
  const double headingH =
      std::ceil(QFontMetricsF(bold).boundingRect(QRectF(0, 0, lineW, 1e6), Qt::TextWordWrap, L.headingText).height()) +
      4;
  L.heading = QRectF(Margin + Pad, Margin + Pad, lineW, headingH);
  double x = Margin + Pad, y = L.heading.bottom(), rowH = itemH;
  for (const QString& t : texts) {
    const double w = Swatch + 6 + std::ceil(fm.horizontalAdvance(t)) + 1;
    // An item moves to a new line only when it is not first on its line and would overflow. A
    // single item wider than the line stays put and wraps its words within textW.
    if (x > Margin + Pad && x + w > Margin + Pad + lineW) {
      x = Margin + Pad;
      y += rowH;
      rowH = itemH;
    }
    const double textW = std::min(w - Swatch - 6, lineW - Swatch - 6);
    const double textH =
        std::max(itemH, std::ceil(fm.boundingRect(QRectF(0, 0, textW, 1e6), Qt::TextWordWrap, t).height()) + 4);
    L.legendTexts.emplace_back(x + Swatch + 6, y, textW, textH);
    L.legendStrings.push_back(t);
    rowH = std::max(rowH, textH);
    // Items on one line are 18 px apart.
    x += w + 18;
  }
  L.legend = QRectF(Margin, Margin, L.width - 2 * Margin, y + rowH + Pad - Margin);

  // The panels.
  const double titleH = lineH + 6;
  const double axisH = lineH + 4;
  // Every panel has the same height, since each holds the same V rows.
  const double panelH = Pad + titleH + V * L.rowHeight + 4 + axisH + Pad;
  const double top = L.legend.bottom() + Gap;
  for (int s = 1; s <= S; ++s) {
    // Panels fill row by row: with 3 columns, segment 5 sits at row 1, column 1.
    const int r = (s - 1) / L.columns, c = (s - 1) % L.columns;
    const QRectF panel(Margin + c * (panelW + Gap), top + r * (panelH + Gap), panelW, panelH);
    L.panels.push_back(panel);
    const QRectF title(panel.left() + Pad, panel.top() + Pad, panel.width() - 2 * Pad, titleH);
    L.titles.push_back(title);
    L.titleTexts.push_back(titleFm.elidedText(qs(segmentTitle(p, s)), Qt::ElideRight, title.width()));
    std::vector<QRectF> labels, bars, scales;
    const double barLeft = panel.left() + Pad + labelW + 6;
    const double barW = panel.right() - Pad - scaleW - barLeft;
    for (int i = 0; i < V; ++i) {
      const double rowTop = title.bottom() + i * L.rowHeight;
      labels.emplace_back(panel.left() + Pad, rowTop, labelW, L.rowHeight);
      bars.emplace_back(barLeft, rowTop, barW, L.rowHeight);
      if (scaleW > 0) scales.emplace_back(barLeft + barW, rowTop, scaleW, L.rowHeight);
    }
    L.labels.push_back(std::move(labels));
    L.bars.push_back(std::move(bars));
    L.scales.push_back(std::move(scales));
    // The axis texts sit 4 px under the last row, across the bar area.
    L.axisTexts.emplace_back(barLeft, title.bottom() + V * L.rowHeight + 4, barW, axisH);
  }
  // With no segments, the chart ends at the legend.
  L.height = (S > 0 ? L.panels.back().bottom() : L.legend.bottom()) + Margin;
  if (!keyLines.isEmpty()) {
    L.keyText = QStringLiteral("Names in full: ") + keyLines.join(QStringLiteral("; "));
    const double keyW = L.width - 2 * Margin;
    const double keyH = std::ceil(fm.boundingRect(QRectF(0, 0, keyW, 1e6), Qt::TextWordWrap, L.keyText).height()) + 4;
    // The key sits a gap below the last panel, across the chart's width, and the chart's height
    // grows to include it.
    L.key = QRectF(Margin, L.height - Margin + Gap, keyW, keyH);
    L.height = L.key.bottom() + Margin;
  }
  return L;
}

void paintProfileChart(QPainter& painter, const ProfileChart& chart, const ProfileLayout& L, const QRectF& exposed) {
  // An empty `exposed` paints everything. save and restore leave the caller's painter state as it
  // was.
  const bool all = exposed.isEmpty();
  // Rows a little beyond the area: the mean line leaves a row to its neighbours.
  const QRectF near = all ? QRectF() : exposed.adjusted(0, -L.rowHeight, 0, L.rowHeight);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(QRectF(0, 0, L.width, L.height), Qt::white);
  painter.setFont(L.font);
  const SegmentProfiles& p = chart.numbers;
  const std::vector<int>& order = chart.order();
  const int V = static_cast<int>(order.size());
  const QColor ink(40, 40, 40);
  const QColor grid(225, 225, 225);
  const QColor meanInk(20, 20, 20);
  const double lineHeight = QFontMetricsF(L.font).height();

  auto diamond = [&](QPointF c, double r) {
    const QPointF pts[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
    painter.drawPolygon(pts, 4);
  };

  // Legend.
  painter.setPen(QPen(QColor(190, 190, 190), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(L.legend);
  {
    QFont bold = L.font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(ink);
    painter.drawText(L.heading, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, L.headingText);
    painter.setFont(L.font);
  }
  const QColor sample = segmentColour(1);
  for (std::size_t i = 0; i < L.legendTexts.size(); ++i) {
    const QRectF& t = L.legendTexts[i];
    // The swatch is centred in a line of text plus 4, the same itemH the layout used.
    const QRectF sw(t.left() - Swatch - 6, t.top() + (QFontMetricsF(L.font).height() + 4 - Swatch) / 2, Swatch, Swatch);
    if (i == 0) {
      painter.setPen(QPen(sample, 1));
      painter.setBrush(sample);
      painter.drawRect(sw);
    } else if (i == 1) {
      painter.setPen(QPen(sample, 1));
      painter.setBrush(paleColour(sample));
      painter.drawRect(sw);
    } else {
      painter.setPen(QPen(meanInk, 1));
      painter.drawLine(QPointF(sw.center().x(), sw.top() - 1), QPointF(sw.center().x(), sw.bottom() + 1));
      painter.setBrush(meanInk);
      diamond(sw.center(), 4);
    }
    painter.setPen(ink);
    painter.drawText(t.adjusted(0, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, L.legendStrings[i]);
  }

  for (int s = 1; s <= p.numSegments; ++s) {
    const std::size_t k = static_cast<std::size_t>(s - 1);
    const QRectF& panel = L.panels[k];
    // Panels outside the exposed area are skipped whole.
    if (!all && !panel.intersects(exposed)) continue;
    const QColor full = segmentColour(s);
    const QColor pale = paleColour(full);
    painter.setPen(QPen(QColor(170, 170, 170), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel);
    painter.setPen(ink);
    QFont bold = L.font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(L.titles[k], Qt::AlignLeft | Qt::AlignVCenter, L.titleTexts[k]);
    painter.setFont(L.font);
    // A chart without variables gets frames and titles only.
    if (V == 0) continue;
    const QRectF first = L.bars[k].front();
    const QRectF area(first.left(), first.top(), first.width(), V * L.rowHeight);
    // Grid lines at the quarters of the scale.
    painter.setPen(QPen(grid, 1));
    // There are five lines: the scale's ends and its three quarters.
    for (int q = 0; q <= 4; ++q) {
      const double gx = area.left() + area.width() * q / 4;
      painter.drawLine(QPointF(gx, area.top()), QPointF(gx, area.bottom()));
    }
    std::vector<QPointF> means;
    means.reserve(static_cast<std::size_t>(V));
    for (int i = 0; i < V; ++i) {
      const int v = order[static_cast<std::size_t>(i)];
      const std::size_t row = static_cast<std::size_t>(i);
      const QRectF& cell = L.bars[k][row];
      // Rows outside `near` are skipped together with their mean point, so the mean line joins
      // only the rows drawn.
      if (!all && !cell.intersects(near)) continue;
      const double lo = L.low[row], span = L.high[row] - L.low[row];
      // The value is placed within the row's own scale and clamped to the cell. With lo 0 and span
      // 10, a value of 2.5 in a 200 px cell lies 50 px in.
      auto xOf = [&](double value) { return cell.left() + std::clamp((value - lo) / span, 0.0, 1.0) * cell.width(); };
      const double h = std::max(4.0, L.rowHeight * 0.62);
      const double meanX = xOf(p.variables[static_cast<std::size_t>(v - 1)].mean);
      // By the segments' means a segment without cases has nothing to show.
      if (!chart.thresholds.bySegmentMeans || p.size[k] > 0) {
        const double x1 = xOf(chart.centre(s, v));
        // At least 3 px wide, so a value at the low end still shows a bar.
        const QRectF bar(cell.left(), cell.center().y() - h / 2, std::max(3.0, x1 - cell.left()), h);
        // Marker bars are solid, in the full colour; others are pale with an outline in the full
        // colour, as in the legend's first two items.
        const bool marker = chart.marker(s, v);
        if (marker) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(full);
        } else {
          painter.setPen(QPen(full, 1));
          painter.setBrush(pale);
        }
        // Bars are upright rectangles: drawn sharp, without the cost of
        // antialiasing.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The half-pixel inset keeps the 1 px outline inside the bar's rectangle.
        painter.drawRect(bar.adjusted(0.5, 0.5, -0.5, -0.5));
        if (marker) {
          // The distance to the mean, seen however short the bar is.
          painter.setPen(QPen(full, 2));
          painter.drawLine(QPointF(bar.right(), cell.center().y()), QPointF(meanX, cell.center().y()));
        }
        // Antialiasing is turned back on for the mean line and the diamonds.
        painter.setRenderHint(QPainter::Antialiasing, true);
      }
      means.emplace_back(meanX, cell.center().y());
      if (!L.scales[k].empty()) {
        painter.setPen(QColor(110, 110, 110));
        painter.drawText(L.scales[k][row], Qt::AlignRight | Qt::AlignVCenter, L.scaleTexts[row]);
      }
      painter.setPen(ink);
      const QRectF& label = L.labels[k][row];
      // Right-aligned with the width measured in the layout, and centred on the font's line
      // height.
      painter.drawStaticText(
          QPointF(label.right() - 2 - L.labelWidth[row], label.top() + (label.height() - lineHeight) / 2),
          L.labelStatic[row]);
    }
    // The sample's means: a thin line through them and a marker on each.
    painter.setPen(QPen(meanInk, 1));
    painter.setBrush(Qt::NoBrush);
    // A polyline needs at least two points; a single mean gets only its diamond.
    if (means.size() > 1) painter.drawPolyline(means.data(), static_cast<int>(means.size()));
    painter.setBrush(meanInk);
    painter.setPen(Qt::NoPen);
    const double r = std::min(4.0, L.rowHeight / 3);
    for (const QPointF& m : means) diamond(m, r);
    // The scale under the bars.
    const QRectF& ax = L.axisTexts[k];
    painter.setPen(ink);
    // With a common scale, every row shares the first row's range, so the axis shows its low,
    // middle and high values. Own scales are printed beside each row, so the axis only names the
    // ends.
    if (L.commonScale) {
      painter.drawText(ax, Qt::AlignLeft | Qt::AlignVCenter, scaleText(L.low.front()));
      painter.drawText(ax, Qt::AlignHCenter | Qt::AlignVCenter, scaleText((L.low.front() + L.high.front()) / 2));
      painter.drawText(ax, Qt::AlignRight | Qt::AlignVCenter, scaleText(L.high.front()));
    } else {
      painter.drawText(ax, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("lowest"));
      painter.drawText(ax, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("highest value"));
    }
  }
  // The key exists only when some whole name had to be numbered.
  if (!L.keyText.isEmpty() && (all || L.key.intersects(exposed))) {
    painter.setPen(ink);
    painter.drawText(L.key, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, L.keyText);
  }
  painter.restore();
}

std::string renderProfileChart(const ProfileChart& chart, ChartFileKind kind, double width) {
  // Whole names, since a saved file has no tooltips. The size is rounded up to whole pixels.
  const ProfileLayout L = layoutProfileChart(chart, width, profileChartFont(), ProfileNames::Whole);
  const int w = static_cast<int>(std::ceil(L.width)), h = static_cast<int>(std::ceil(L.height));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  switch (kind) {
    case ChartFileKind::Png: {
      QImage image(w, h, QImage::Format_RGB32);
      // A null image means one that size could not be allocated.
      if (image.isNull()) throw std::runtime_error("the chart is too large for an image");
      image.fill(Qt::white);
      {
        // The painter lives in its own block so it has ended before the image is saved.
        QPainter painter(&image);
        paintProfileChart(painter, chart, L);
      }
      if (!image.save(&buffer, "PNG")) throw std::runtime_error("the chart could not be written as PNG");
      break;
    }
    case ChartFileKind::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(w, h));
      svg.setViewBox(QRect(0, 0, w, h));
      // At 96 dpi the chart's pixel units map one to one onto the SVG's size.
      svg.setResolution(96);
      svg.setTitle(QString::fromUtf8(ProfilesCaption));
      QPainter painter;
      if (!painter.begin(&svg)) throw std::runtime_error("the chart could not be drawn as SVG");
      paintProfileChart(painter, chart, L);
      painter.end();
      break;
    }
    case ChartFileKind::Pdf: {
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      pdf.setCreator(QStringLiteral("Volmar"));
      pdf.setTitle(QString::fromUtf8(ProfilesCaption));
      // One page of the chart's own size, in points.
      pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(w * 72.0 / 96, h * 72.0 / 96), QPageSize::Point),
                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      QPainter painter;
      if (!painter.begin(&pdf)) throw std::runtime_error("the chart could not be drawn as PDF");
      paintProfileChart(painter, chart, L);
      painter.end();
      break;
    }
  }
  buffer.close();
  // An empty buffer means no format wrote anything, so no empty file is handed back.
  if (bytes.isEmpty()) throw std::runtime_error("the chart could not be rendered");
  return bytes.toStdString();
}

}  // namespace volmar
