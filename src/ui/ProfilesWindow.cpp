/*
 * The segment profile window: a chart widget that keeps its own copy of the chart and of its
 * layout, and a main window around it whose toolbar edits the marker thresholds, the bars' centre
 * and the variables' order. Every change to the chart's settings goes through layOutFor, which
 * lays the chart out again at the last width, fixes the widget's size to the result so the scroll
 * area can scroll over it, and schedules a repaint. The window lays the chart out again at its
 * viewport's width on each resize and when first shown. Printing tries many widths and keeps the
 * layout that scales largest onto the page.
 */
#include "ui/ProfilesWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolTip>
#include <cmath>

#include "commands/BubbleMap.h"
#include "ui/Printing.h"
#include "ui/WindowKeys.h"

namespace volmar {

ProfileChartWidget::ProfileChartWidget(ProfileChart chart, QWidget* parent)
    : QWidget(parent), chart_(std::move(chart)) {
  setObjectName(QStringLiteral("Chart1"));
  // paintProfileChart paints its own white background, so Qt need not clear the widget before each
  // paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A first width so the widget has a size before the window exists; showEvent lays it out again
  // at the viewport's real width.
  layOutFor(800);
}

void ProfileChartWidget::layOutFor(int width) {
  width_ = width;
  layout_ = layoutProfileChart(chart_, width);
  // The scroll area scrolls over this fixed size, rounded up so that a layout 640.3 pixels high
  // gives a 641-pixel widget and the last row is not cut off.
  setFixedSize(static_cast<int>(std::ceil(layout_.width)), static_cast<int>(std::ceil(layout_.height)));
  update();
}

void ProfileChartWidget::setThresholds(const MarkerThresholds& t) {
  chart_.thresholds = t;
  layOutFor(width_);  // the legend names them
}

void ProfileChartWidget::setBySimilarity(bool bySimilarity) {
  chart_.bySimilarity = bySimilarity;
  // The order changes which variable stands in each row, so the rows are laid out afresh at the
  // same width.
  layOutFor(width_);
}

void ProfileChartWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the exposed strip is clipped and passed on, so a scroll repaints just the panels and rows
  // that meet it.
  painter.setClipRect(event->rect());
  paintProfileChart(painter, chart_, layout_, event->rect());
}

bool ProfileChartWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(e);
    const QPointF at = help->pos();
    // Rows are alike in every panel, so a label's row index also indexes fullNames; the first
    // label under the pointer gives the tip.
    for (const auto& panel : layout_.labels)
      for (std::size_t row = 0; row < panel.size(); ++row)
        if (panel[row].contains(at)) {
          QToolTip::showText(help->globalPos(), layout_.fullNames[row], this);
          return true;
        }
    // Over no label, any earlier tip is hidden, and returning true keeps QWidget's own tool-tip
    // handling from running.
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return QWidget::event(e);
}

SegmentProfilesWindow::SegmentProfilesWindow(Shell& shell, MarkerThresholds& lastThresholds, const ProfileChart& chart,
                                             QWidget* parent)
    : QMainWindow(parent, Qt::Window), shell_(shell), last_(lastThresholds) {
  setObjectName(QStringLiteral("SegmentProfiles"));
  // Closing, Escape included, deletes the window and the widgets it owns.
  setAttribute(Qt::WA_DeleteOnClose);
  // Weighted figures say so in the title too: "Segment profiles, weighted by 'w'".
  setWindowTitle(QString::fromUtf8((ProfilesCaption + weightedByText(chart.weightName)).c_str()));
  setProperty("helpContext", ProfilesHelpContext);
  closeOnEscape(this);
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  Savechart1 = file->addAction(QStringLiteral("&Save chart..."));
  Savechart1->setObjectName(QStringLiteral("Savechart1"));
  Printchart1 = file->addAction(QStringLiteral("&Print chart"));
  Printchart1->setObjectName(QStringLiteral("Printchart1"));

  QToolBar* bar = addToolBar(QStringLiteral("Settings"));
  bar->setMovable(false);
  bar->addWidget(new QLabel(QStringLiteral(" Markers differ from the mean by ")));
  Absolute1 = new QDoubleSpinBox;
  Absolute1->setObjectName(QStringLiteral("Absolute1"));
  Absolute1->setRange(0, 1000);
  Absolute1->setDecimals(2);
  Absolute1->setSingleStep(0.05);
  Absolute1->setSuffix(QStringLiteral(" SD"));
  Absolute1->setValue(chart.thresholds.absolute);
  Absolute1->setToolTip(QStringLiteral("In the variable's standard deviations"));
  bar->addWidget(Absolute1);
  bar->addWidget(new QLabel(QStringLiteral(" or ")));
  Relative1 = new QDoubleSpinBox;
  Relative1->setObjectName(QStringLiteral("Relative1"));
  Relative1->setRange(0, 10000);
  Relative1->setDecimals(0);
  Relative1->setSingleStep(5);
  Relative1->setSuffix(QStringLiteral(" %"));
  Relative1->setValue(chart.thresholds.relative);
  Relative1->setToolTip(QStringLiteral("For a variable of two values (yes/no): per cent of its rarer answer's share"));
  bar->addWidget(Relative1);
  bar->addWidget(new QLabel(QStringLiteral(" (yes/no)   Bars: ")));
  Centre1 = new QComboBox;
  Centre1->setObjectName(QStringLiteral("Centre1"));
  Centre1->addItems({QStringLiteral("prototypes"), QStringLiteral("segment means")});
  Centre1->setCurrentIndex(chart.thresholds.bySegmentMeans ? 1 : 0);
  Centre1->setToolTip(QStringLiteral("Profile each segment by its prototype or by the mean of its cases"));
  bar->addWidget(Centre1);
  bar->addWidget(new QLabel(QStringLiteral("   Order: ")));
  Order1 = new QComboBox;
  Order1->setObjectName(QStringLiteral("Order1"));
  Order1->addItems({QStringLiteral("as in the file"), QStringLiteral("by similarity")});
  Order1->setCurrentIndex(chart.bySimilarity ? 1 : 0);
  bar->addWidget(Order1);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  // Not resizable: the chart keeps the size layOutFor fixed. The vertical bar is always shown so
  // the viewport's width stays the same whether or not the chart is taller than the view.
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ScrollBox1->setBackgroundRole(QPalette::Base);
  Chart1 = new ProfileChartWidget(chart);
  ScrollBox1->setWidget(Chart1);
  setCentralWidget(ScrollBox1);
  resize(860, 640);

  // Connected only after the initial setValue calls, so building the window neither lays the chart
  // out again nor writes last_.
  connect(Absolute1, &QDoubleSpinBox::valueChanged, this, [this] { thresholdsChanged(); });
  connect(Relative1, &QDoubleSpinBox::valueChanged, this, [this] { thresholdsChanged(); });
  connect(Centre1, &QComboBox::currentIndexChanged, this, [this] { thresholdsChanged(); });
  // The order changes only this chart; unlike the thresholds it is not kept in last_.
  connect(Order1, &QComboBox::currentIndexChanged, this, [this](int i) { Chart1->setBySimilarity(i == 1); });
  connect(Savechart1, &QAction::triggered, this, [this] {
    const ProfileChart& c = Chart1->chart();
    // The callback renders the window's current chart in whatever file kind it is called with.
    saveProfileChart(shell_, SaveDialog1, [&c](ChartFileKind kind) { return renderProfileChart(c, kind); });
  });
  connect(Printchart1, &QAction::triggered, this, [this] {
    // The printer lives only for this click; both lambdas take it by reference and run inside
    // printchart1Click.
    QPrinter printer;
    printchart1Click(
        shell_, [&] { return printDialog(printer); },
        [&] {
          printProfileChart(Chart1->chart(), printer);
          return true;
        });
  });
  printDialog = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
}

void SegmentProfilesWindow::thresholdsChanged() {
  // Fields in order: absolute, relative, then bySegmentMeans, which is true for the combo's second
  // item, "segment means".
  const MarkerThresholds t{Absolute1->value(), Relative1->value(), Centre1->currentIndex() == 1};
  Chart1->setThresholds(t);
  // The description file follows the thresholds and centre last chosen.
  last_ = t;
}

// The viewport's width, not the window's, so the chart fits beside the always-shown vertical
// scroll bar without a horizontal one.
void SegmentProfilesWindow::relayout() { Chart1->layOutFor(ScrollBox1->viewport()->width()); }

void SegmentProfilesWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  relayout();
}

void SegmentProfilesWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The viewport has its real width only once the window is shown, so the chart is laid out again
  // here.
  relayout();
}

void printProfileChart(const ProfileChart& chart, QPrinter& printer) {
  const ChartMargins m;
  printOn(printer, [&](QPainter& painter, QPagedPaintDevice& device) {
    const double W = device.width(), H = device.height();
    // Margins are per cent of the page: with W = 1000, left 10 and right 10, the box starts at x =
    // 100 and is 800 wide.
    const QRectF box(W * m.left / 100, H * m.top / 100, W * (1 - (m.left + m.right) / 100),
                     H * (1 - (m.top + m.bottom) / 100));
    // Laid out at the width whose shape fills the box best (more columns
    // for a wide box, fewer for a tall one), then scaled into it.
    const QFont font = profileChartFont();
    // The 1200-wide layout is the starting choice; the loop tries 36 widths from 340 to 2400 and
    // takes a candidate only when its scale is strictly larger, so ties keep the earlier layout.
    ProfileLayout L = layoutProfileChart(chart, 1200, font, ProfileNames::Whole);
    double scale = std::min(box.width() / L.width, box.height() / L.height);
    for (double width = 340; width <= 2400; width += 60) {
      ProfileLayout candidate = layoutProfileChart(chart, width, font, ProfileNames::Whole);
      const double s = std::min(box.width() / candidate.width, box.height() / candidate.height);
      if (s > scale) {
        scale = s;
        L = std::move(candidate);
      }
    }
    // Centred in the box: a chart 1000 wide at scale 0.6 is 600 wide, so in an 800-wide box it
    // starts 100 in.
    painter.translate(box.x() + (box.width() - L.width * scale) / 2, box.y() + (box.height() - L.height * scale) / 2);
    painter.scale(scale, scale);
    paintProfileChart(painter, chart, L);
  });
}

}  // namespace volmar
