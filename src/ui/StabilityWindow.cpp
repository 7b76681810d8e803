/*
 * Draws stability results and hosts the window and dialog around them. paintStabilityChart is the
 * single drawing routine: it draws a layered chart when the chart has layers and box plots
 * otherwise, and the window's widget, the file export and printing all call it.
 * stabilityChartBytes renders it to PNG, SVG or PDF bytes in memory for the save command.
 * StabilityDialogBox edits a copy of the bootstrap settings and writes them back only once
 * readStabilityDialog accepts them. StabilityWindow wraps the chart widget with a File menu for
 * saving and printing.
 */
#include "ui/StabilityWindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "commands/BubbleMap.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "core/NumberFormat.h"
#include "ui/Printing.h"
#include "ui/WindowKeys.h"
#include "ui/Prompter.h"

namespace volmar {

namespace {

// Converts through Qt's UTF-8 reading of std::string; every chart, dialog and error text passes
// through here.
QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Draws one column per k, with nodes stacked by cases and bands joining nodes of neighbouring
// columns. All heights share one scale, so the same number of cases is equally tall in every
// column.
void paintLayeredChart(QPainter& p, const QRectF& area, const StabilityChart& chart) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(area, Qt::white);
  // Every size below derives from this unit, so the drawing scales with its target. For example, a
  // 720 by 480 area gives 480 / 40 = 12 px, and any area smaller than 240 px on its short side
  // stays at 6.
  const double unit = std::max(6.0, std::min(area.width(), area.height()) / 40.0);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(static_cast<int>(std::lround(unit * 1.15)));
  QFont titleFont = font;
  titleFont.setPixelSize(static_cast<int>(std::lround(unit * 1.5)));
  titleFont.setBold(true);
  // Measured on the painter's own device, so text is sized for that device's resolution (the
  // screen, an image, or the 150 dpi PDF).
  const QFontMetricsF fm(font, p.device());
  const QFontMetricsF tm(titleFont, p.device());

  // Title on top; the legend of the shades and the column labels
  // underneath; the columns take the rest.
  const QRectF titleBox(area.left(), area.top() + unit * 0.5, area.width(), tm.height() * 1.4);
  p.setPen(Qt::black);
  p.setFont(titleFont);
  p.drawText(titleBox, Qt::AlignCenter, text(chart.title));
  p.setFont(font);
  // Leaves two units at each side and 4.6 text lines below the plot for the column labels and the
  // foot.
  const QRectF plot(area.left() + unit * 2, titleBox.bottom() + unit, area.width() - unit * 4,
                    area.height() - (titleBox.bottom() - area.top()) - unit - fm.height() * 4.6);
  const int columns = static_cast<int>(chart.layers.size());
  // Returns early when the area is too small or there are no columns, and restores the state saved
  // above first.
  if (plot.width() <= 0 || plot.height() <= 0 || columns == 0) {
    p.restore();
    return;
  }
  // A node's shade: dark blue at SLSA 1, nearly white at 0.
  const auto shade = [](double slsa) {
    // At SLSA 0 the colour is (0.93, 0.95, 0.98); at SLSA 1 it is (0.12, 0.31, 0.51). Values
    // outside 0 to 1 are clamped first.
    const double s = std::clamp(slsa, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(0.93 - 0.81 * s), static_cast<float>(0.95 - 0.64 * s),
                            static_cast<float>(0.98 - 0.47 * s));
  };
  const double slot = plot.width() / columns;
  // A node is at most 22% of its column's slot and at most 3 units wide.
  const double nodeWidth = std::min(slot * 0.22, unit * 3);
  const double gap = unit * 0.8;
  // Node rectangles, a column at a time; heights by cases on one scale.
  int most = 0;
  // Starts at 1 so that tallest - 1 below cannot wrap around when every column is empty.
  std::size_t tallest = 1;
  for (const LayerColumn& c : chart.layers) {
    int all = 0;
    for (const LayerNode& n : c.nodes) all += n.cases;
    most = std::max(most, all);
    tallest = std::max(tallest, c.nodes.size());
  }
  // Pixels per case, chosen so the largest case total fits after the gaps of the column with the
  // most nodes. For example, height 300, gap 9.6 and 4 nodes leave 271.2 px; with most = 500 that
  // gives 0.5424 px per case. When no column has any cases the scale is 0.
  const double scale = most > 0 ? std::max(0.0, plot.height() - gap * static_cast<double>(tallest - 1)) / most : 0.0;
  std::vector<std::vector<QRectF>> rects;
  for (int c = 0; c < columns; ++c) {
    const LayerColumn& col = chart.layers[static_cast<std::size_t>(c)];
    const double cx = plot.left() + slot * (c + 0.5);
    double used = 0;
    // Each node is at least 1 px tall, so a node with no cases still shows. The column's total
    // height, gaps included, is centred vertically.
    for (const LayerNode& n : col.nodes) used += std::max(1.0, n.cases * scale);
    used += gap * static_cast<double>(col.nodes.empty() ? 0 : col.nodes.size() - 1);
    double top = plot.top() + (plot.height() - used) / 2;
    std::vector<QRectF> r;
    for (const LayerNode& n : col.nodes) {
      const double h = std::max(1.0, n.cases * scale);
      r.emplace_back(cx - nodeWidth / 2, top, nodeWidth, h);
      top += h + gap;
    }
    rects.push_back(std::move(r));
  }
  // Bands between neighbouring columns, as wide as the shared cases,
  // stacked in segment order at both ends.
  for (int c = 1; c < columns; ++c) {
    const auto& left = rects[static_cast<std::size_t>(c - 1)];
    const auto& right = rects[static_cast<std::size_t>(c)];
    const LayerColumn& col = chart.layers[static_cast<std::size_t>(c)];
    std::vector<double> out(left.size(), 0.0);
    for (std::size_t j = 0; j < col.nodes.size(); ++j) {
      double in = 0;
      const LayerNode& n = col.nodes[j];
      for (std::size_t i = 0; i < n.from.size() && i < left.size(); ++i) {
        // Zero or negative counts draw no band.
        if (n.from[i] <= 0) continue;
        const double h = n.from[i] * scale;
        const QPointF a(left[i].right(), left[i].top() + out[i]);
        const QPointF b(right[j].left(), right[j].top() + in);
        const double mid = (a.x() + b.x()) / 2;
        // The control points sit at the horizontal midpoint, so each edge leaves and enters its
        // node level. The path runs along the top edge, down h, and back along the bottom edge.
        QPainterPath band(a);
        band.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
        band.lineTo(b.x(), b.y() + h);
        band.cubicTo(QPointF(mid, b.y() + h), QPointF(mid, a.y() + h), QPointF(a.x(), a.y() + h));
        band.closeSubpath();
        // Translucent, so crossing bands stay visible through each other.
        p.fillPath(band, QColor(120, 140, 170, 90));
        out[i] += h;
        in += h;
      }
    }
  }
  // The nodes, numbered; right of each from the second column on its SLSA.
  for (int c = 0; c < columns; ++c) {
    const LayerColumn& col = chart.layers[static_cast<std::size_t>(c)];
    for (std::size_t j = 0; j < col.nodes.size(); ++j) {
      const QRectF& r = rects[static_cast<std::size_t>(c)][j];
      const LayerNode& n = col.nodes[j];
      // The first column is always grey and gets no SLSA label; later columns are shaded by SLSA.
      const QColor fill = c == 0 ? QColor(0xb0b0b0) : shade(n.slsa);
      p.fillRect(r, fill);
      p.setPen(QPen(QColor(0x303030), std::max(1.0, unit / 10)));
      p.drawRect(r);
      // Labels turn white on the darker shades, from SLSA 0.5 up.
      p.setPen(c == 0 || n.slsa < 0.5 ? Qt::black : Qt::white);
      // A node's number is drawn only when the node is at least about one text line tall.
      if (r.height() >= fm.height() * 0.9) p.drawText(r, Qt::AlignCenter, QString::number(static_cast<int>(j) + 1));
      // Draws the SLSA to the right of the node, to two decimals, from the second column on and
      // only for nodes that have cases.
      if (c > 0 && n.cases > 0) {
        p.setPen(Qt::black);
        p.drawText(QRectF(r.right() + unit * 0.3, r.center().y() - fm.height() / 2, slot / 2, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text(formatPicture(n.slsa, "0.00")));
      }
    }
    p.setPen(Qt::black);
    // Each slot is labelled with its column's k under the plot.
    p.drawText(QRectF(plot.left() + slot * c, plot.bottom() + fm.height() * 0.3, slot, fm.height() * 1.2),
               Qt::AlignCenter, QStringLiteral("k=%1").arg(col.k));
  }
  // The foot: what the columns are, and the shades from SLSA 0 to 1.
  const double footY = plot.bottom() + fm.height() * 1.7;
  // The x label fills the left half of the foot; the shade legend sits at the right.
  p.drawText(QRectF(plot.left(), footY, plot.width() / 2, fm.height() * 1.4), Qt::AlignLeft | Qt::AlignVCenter,
             text(chart.xLabel));
  const double legendWidth = std::min(plot.width() / 3, unit * 16);
  const QRectF legend(plot.right() - legendWidth, footY + fm.height() * 0.25, legendWidth, fm.height() * 0.9);
  // Twenty cells, each shaded at its midpoint: cell 0 uses SLSA 0.025 and cell 19 uses 0.975. The
  // extra half pixel closes hairline seams between cells.
  for (int s = 0; s < 20; ++s)
    p.fillRect(
        QRectF(legend.left() + legend.width() * s / 20, legend.top(), legend.width() / 20 + 0.5, legend.height()),
        shade((s + 0.5) / 20));
  p.setPen(QPen(QColor(0x303030), 0));
  p.drawRect(legend);
  // The y label followed by 0 goes right-aligned just left of the legend; 1 goes at its right end.
  const QString zero = text(chart.yLabel + " 0");
  p.drawText(QRectF(legend.left() - fm.horizontalAdvance(zero) - unit * 0.5, legend.top() - fm.height() * 0.2,
                    fm.horizontalAdvance(zero) + unit * 0.3, fm.height() * 1.3),
             Qt::AlignRight | Qt::AlignVCenter, zero);
  p.drawText(QRectF(legend.right() + unit * 0.3, legend.top() - fm.height() * 0.2, unit * 3, fm.height() * 1.3),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1"));
  p.restore();
}

// When there are no layers, draws one box plot per entry of boxes on a 0 to 1 axis. With no boxes,
// only the axes and labels are drawn.
void paintStabilityChart(QPainter& p, const QRectF& area, const StabilityChart& chart) {
  if (!chart.layers.empty()) {
    paintLayeredChart(p, area, chart);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(area, Qt::white);
  const double unit = std::max(6.0, std::min(area.width(), area.height()) / 40.0);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(static_cast<int>(std::lround(unit * 1.15)));
  QFont titleFont = font;
  titleFont.setPixelSize(static_cast<int>(std::lround(unit * 1.5)));
  titleFont.setBold(true);
  const QFontMetricsF fm(font, p.device());
  const QFontMetricsF tm(titleFont, p.device());

  // Title on top, the axis label at the left, the box labels and the
  // foot underneath; the plot takes the rest.
  const QRectF titleBox(area.left(), area.top() + unit * 0.5, area.width(), tm.height() * 1.4);
  p.setPen(Qt::black);
  p.setFont(titleFont);
  p.drawText(titleBox, Qt::AlignCenter, text(chart.title));
  p.setFont(font);
  // Leaves room for the widest tick label plus one unit.
  const double tickWidth = fm.horizontalAdvance(QStringLiteral("0.0")) + unit;
  // On the left it reserves 1.6 text lines for the rotated y label plus the tick labels; below it
  // reserves 3.2 lines for the box labels and the x label.
  const QRectF plot(area.left() + fm.height() * 1.6 + tickWidth, titleBox.bottom() + unit,
                    area.width() - (fm.height() * 1.6 + tickWidth) - unit * 2,
                    area.height() - (titleBox.bottom() - area.top()) - unit - fm.height() * 3.2);
  if (plot.width() <= 0 || plot.height() <= 0) {
    p.restore();
    return;
  }
  // Maps 0 to 1 onto the plot's bottom to top, clamping values outside that range to the edges.
  // For example, with a plot height of 200, the value 0.25 lands 50 px above the bottom.
  const auto y = [&plot](double v) { return plot.bottom() - std::clamp(v, 0.0, 1.0) * plot.height(); };

  // The axis from 0 to 1, a grid line every 0.1 and a label every 0.2.
  for (int k = 0; k <= 10; ++k) {
    const double v = k / 10.0;
    // Grid lines at 0.0, 0.2, … are darker and carry labels; the lines between them are lighter.
    p.setPen(QPen(QColor(k % 2 == 0 ? 0xd0d0d0 : 0xececec), 0));
    p.drawLine(QPointF(plot.left(), y(v)), QPointF(plot.right(), y(v)));
    if (k % 2 == 0) {
      p.setPen(Qt::black);
      p.drawText(QRectF(plot.left() - tickWidth, y(v) - fm.height() / 2, tickWidth - unit * 0.4, fm.height()),
                 Qt::AlignRight | Qt::AlignVCenter, text(formatPicture(v, "0.0")));
    }
  }
  p.setPen(QPen(Qt::black, std::max(1.0, unit / 8)));
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.save();
  // Moves to the left edge at the plot's vertical centre and turns 90 degrees, so the label reads
  // bottom to top, centred along the plot's height.
  p.translate(area.left() + fm.height() * 0.2, plot.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), fm.height() * 1.2), Qt::AlignCenter, text(chart.yLabel));
  p.restore();
  p.drawText(QRectF(plot.left(), plot.bottom() + fm.height() * 1.6, plot.width(), fm.height() * 1.4), Qt::AlignCenter,
             text(chart.xLabel));

  const int count = static_cast<int>(chart.boxes.size());
  if (count > 0) {
    const double slot = plot.width() / count;
    // A box is at most 55% of its slot and at most 6 units wide.
    const double width = std::min(slot * 0.55, unit * 6);
    const QColor fill(0x9ec5e8), edge(0x1f4e79);
    for (int i = 0; i < count; ++i) {
      const StabilityBox& b = chart.boxes[static_cast<std::size_t>(i)];
      const double cx = plot.left() + slot * (i + 0.5);
      const QPen pen(edge, std::max(1.0, unit / 7));
      p.setPen(pen);
      // Whiskers run from the minimum to q1 and from q3 to the maximum, each capped with a line
      // half the box width.
      p.drawLine(QPointF(cx, y(b.minimum)), QPointF(cx, y(b.q1)));
      p.drawLine(QPointF(cx, y(b.q3)), QPointF(cx, y(b.maximum)));
      p.drawLine(QPointF(cx - width / 4, y(b.minimum)), QPointF(cx + width / 4, y(b.minimum)));
      p.drawLine(QPointF(cx - width / 4, y(b.maximum)), QPointF(cx + width / 4, y(b.maximum)));
      // q3 gives the top corner and q1 the bottom, because y grows downward on screen.
      const QRectF box(QPointF(cx - width / 2, y(b.q3)), QPointF(cx + width / 2, y(b.q1)));
      p.fillRect(box, fill);
      p.drawRect(box);
      // The median is a thick red line across the box.
      p.setPen(QPen(QColor(0xc00000), std::max(2.0, unit / 3.5)));
      p.drawLine(QPointF(box.left(), y(b.median)), QPointF(box.right(), y(b.median)));
      p.setPen(Qt::black);
      p.drawText(QRectF(cx - slot / 2, plot.bottom() + unit * 0.3, slot, fm.height() * 1.2), Qt::AlignCenter,
                 text(b.label));
    }
  }
  p.restore();
}

// The result is the file contents as bytes. format must be exactly "png", "svg" or "pdf"; anything
// else throws. size sets the PNG and SVG extent, while the PDF always gets an A4 landscape page.
std::string stabilityChartBytes(const StabilityChart& chart, const std::string& format, QSize size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QRectF area(0, 0, size.width(), size.height());
  if (format == "png") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      paintStabilityChart(painter, area, chart);
    }
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("the chart could not be rendered as PNG");
  } else if (format == "svg") {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(area);
    svg.setTitle(text(chart.title));
    QPainter painter;
    if (!painter.begin(&svg)) throw std::runtime_error("the chart could not be rendered as SVG");
    paintStabilityChart(painter, area, chart);
    painter.end();
  } else if (format == "pdf") {
    QPdfWriter pdf(&buffer);
    pdf.setTitle(text(chart.title));
    pdf.setCreator(QStringLiteral("Volmar"));
    // The margins are 15 mm on each side, millimetres being QPageLayout's default unit; at 150 dpi
    // the chart fills the remaining page area.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15)));
    pdf.setResolution(150);
    QPainter painter;
    if (!painter.begin(&pdf)) throw std::runtime_error("the chart could not be rendered as PDF");
    // The viewport is the page area inside the margins in device pixels, so the chart fills the
    // whole printable area.
    const QRect page = painter.viewport();
    paintStabilityChart(painter, QRectF(0, 0, page.width(), page.height()), chart);
    painter.end();
  } else {
    throw std::runtime_error("charts are saved as .png, .svg or .pdf files");
  }
  buffer.close();
  return bytes.toStdString();
}

StabilityDialogBox::StabilityDialogBox(StabilityDialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  setObjectName(QStringLiteral("StabilityDialog"));
  // The global study asks for a range of segment counts; the segment-level study asks only for the
  // number of pairs.
  const bool global = dialog.kind == StabilityKind::Global;
  setWindowTitle(global ? QStringLiteral("Global stability (bootstrap)")
                        : QStringLiteral("Segment-level stability (bootstrap)"));
  setProperty("helpContext", global ? StabilityGlobalHelpContext : StabilitySegmentsHelpContext);
  auto* form = new QFormLayout;
  // Owned by the dialog also where the segment study leaves the range out
  // of the form.
  lower_ = new QLineEdit(text(dialog.lower), this);
  upper_ = new QLineEdit(text(dialog.upper), this);
  pairs_ = new QLineEdit(text(dialog.pairs), this);
  lower_->setObjectName(QStringLiteral("Lower"));
  upper_->setObjectName(QStringLiteral("Upper"));
  pairs_->setObjectName(QStringLiteral("Pairs"));
  if (global) {
    form->addRow(QStringLiteral("Lowest # of segments:"), lower_);
    form->addRow(QStringLiteral("Highest # of segments:"), upper_);
  } else {
    lower_->hide();
    upper_->hide();
  }
  form->addRow(QStringLiteral("# of bootstrap pairs (1 to 1000):"), pairs_);
  refine_ = new QCheckBox(QStringLiteral("Refine every fit (batch k-means)"));
  refine_->setObjectName(QStringLiteral("Refine"));
  // When refining is not allowed the box is both unchecked and disabled, so okClick always reads
  // false for it.
  refine_->setChecked(dialog.refine && dialog.refineAllowed);
  refine_->setEnabled(dialog.refineAllowed);
  if (!dialog.refineAllowed) refine_->setToolTip(QStringLiteral("Refining needs the squared Euclidean distance"));
  // The red problem line stays hidden until a validation error fills it.
  problem_ = new QLabel;
  problem_->setObjectName(QStringLiteral("Problem"));
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  problem_->setWordWrap(true);
  problem_->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // OK goes through okClick rather than straight to accept, so rejected input keeps the dialog
  // open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { okClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(refine_);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

// Edits a copy of the settings. dialog_ changes only when readStabilityDialog returns without
// throwing; otherwise its message appears in red and the dialog stays open.
void StabilityDialogBox::okClick() {
  StabilityDialog d = dialog_;
  d.lower = lower_->text().trimmed().toStdString();
  d.upper = upper_->text().trimmed().toStdString();
  d.pairs = pairs_->text().trimmed().toStdString();
  d.refine = refine_->isChecked();
  try {
    readStabilityDialog(d);
  } catch (const std::exception& e) {
    problem_->setText(text(e.what()));
    problem_->show();
    return;
  }
  dialog_ = d;
  accept();
}

// Runs the box modally. The caller's settings are written only when OK accepted valid input.
bool Prompter::stabilityDialog(QWidget* parent, StabilityDialog& dialog) {
  StabilityDialogBox box(dialog, parent);
  return box.exec() == QDialog::Accepted;
}

StabilityChartWidget::StabilityChartWidget(const StabilityChart& chart, QWidget* parent)
    : QWidget(parent), chart_(chart) {
  setMinimumSize(320, 240);
}

// Repaints into the whole current rectangle, so resizing the window rescales the chart.
void StabilityChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStabilityChart(painter, QRectF(rect()), chart_);
}

StabilityWindow::StabilityWindow(Shell& shell, const StabilityChart& chart, QWidget* parent)
    : QMainWindow(parent, Qt::Window), shell_(shell) {
  setObjectName(QStringLiteral("StabilityWindow"));
  // The window frees itself when closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(text(chart.title));
  setProperty("helpContext", StabilityChartHelpContext);
  closeOnEscape(this);
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  Savechart1 = file->addAction(QStringLiteral("&Save chart..."));
  Savechart1->setObjectName(QStringLiteral("Savechart1"));
  Printchart1 = file->addAction(QStringLiteral("&Print chart"));
  Printchart1->setObjectName(QStringLiteral("Printchart1"));
  connect(Savechart1, &QAction::triggered, this, [this] { savechart1Click(); });
  connect(Printchart1, &QAction::triggered, this, [this] { printchart1Click(); });
  Chart1 = new StabilityChartWidget(chart, this);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  setCentralWidget(Chart1);
  // The filter order matters: savechart1Click treats filter index 2 as SVG, 3 as PDF and anything
  // else as PNG.
  SaveDialog1.filters = {"PNG picture (*.png)|*.png", "SVG drawing (*.svg)|*.svg", "PDF document (*.pdf)|*.pdf"};
  SaveDialog1.defaultExt = "png";
  // The menu bar's height is added so the chart area itself starts at 720 by 480.
  resize(720, 480 + menuBar()->sizeHint().height());
  printDialog = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
}

void StabilityWindow::savechart1Click() {
  try {
    const auto choice = chooseSaveFile(shell_, SaveDialog1, "png", "*.png", SaveDialog1.filterIndex);
    if (!choice) return;
    std::string path = choice->path;
    // The format comes from the text after the last dot, lowercased, so "x.SVG" gives svg. If
    // there is no dot, or the text is not png, svg or pdf, the chosen filter decides.
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "png" && ext != "svg" && ext != "pdf")
      ext = SaveDialog1.filterIndex == 2 ? "svg" : SaveDialog1.filterIndex == 3 ? "pdf" : "png";
    // Renders at the widget's current size, so the saved PNG or SVG matches what the window shows.
    const std::string bytes = stabilityChartBytes(Chart1->chart(), ext, Chart1->size());
    // Confirms with a message only when writeChosenFile reports success.
    if (writeChosenFile(shell_, SaveDialog1, *choice, bytes)) shell_.message("Chart written.");
  } catch (const std::exception& e) {
    // Any exception from choosing, rendering or writing the file is shown to the person as a
    // message.
    shell_.message(e.what());
  }
}

void StabilityWindow::printchart1Click() {
  // Uses a printer local to this call, so settings chosen here do not persist to later prints.
  QPrinter printer;
  // Qualified, because the unqualified name would find this member function instead of the
  // namespace function. The first callback shows the print dialog; the second paints the chart
  // onto the printer's page.
  volmar::printchart1Click(
      shell_, [&] { return printDialog(printer); },
      [&] {
        printOn(printer, [&](QPainter& painter, QPagedPaintDevice&) {
          const QRect page = painter.viewport();
          paintStabilityChart(painter, QRectF(0, 0, page.width(), page.height()), Chart1->chart());
        });
        return true;
      });
}

}  // namespace volmar
