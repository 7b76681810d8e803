/*
 * Draws the learned adjacency graph of the prototypes. graphPositions scales each prototype's two
 * Sammon coordinates from the workspace into pixel positions sized to the form's outer frame.
 * GraphPaintBox paints each prototype's number there and a red line for each adjacent pair. The
 * paint box keeps the workspace by reference and recomputes the positions on every paint, so it
 * shows the current coordinates and adjacency; TForm5 asks it to repaint when the form is resized
 * or shown. Prototypes are numbered from 1 in the workspace and the adjacency, while the position
 * vector counts from 0.
 */
#include "ui/Unit5.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Limits.h"
#include "core/Sammon.h"
#include "core/Workspace.h"

namespace volmar {

namespace {

// Nearest integer, halves to the even neighbour; far-off values are held at
// a size a painter can take.
int toPixel(double v) {
  // NaN and infinities go to 0 rather than into an undefined int conversion.
  if (!std::isfinite(v)) return 0;
  // In the default rounding mode ties go to even: 2.5 gives 2 and 3.5 gives 4.
  v = std::nearbyint(v);
  // Clamping to plus or minus a million keeps the cast to int defined.
  if (v > 1e6) return 1000000;
  if (v < -1e6) return -1000000;
  return static_cast<int>(v);
}

}  // namespace

std::vector<QPoint> graphPositions(const Workspace& ws, int outerWidth, int outerHeight) {
  // The count is held to 0..MaxPrototypes; with none, no positions are returned and nothing is
  // painted.
  const int K = std::clamp(ws.NumPrototypes, 0, MaxPrototypes);
  std::vector<QPoint> pos;
  if (K == 0) return pos;
  const ProjectionBox box = ProjectionBounds(ws);
  float sx = 0, sy = 0;
  // A zero, negative or non-finite extent leaves both scales at 0, so every prototype lands at
  // (40, 30).
  if (box.extent > 0 && std::isfinite(box.extent)) {
    // One extent serves both axes, leaving an 80-pixel margin, e.g. width 409 and extent 2 give sx
    // = 164.5.
    sx = static_cast<float>(outerWidth - 80) / box.extent;
    sy = static_cast<float>(outerHeight - 80) / box.extent;
  }
  for (int k = 1; k <= K; ++k) {
    const double dx = (ws.SammonX[k] - static_cast<double>(box.minX)) * static_cast<double>(sx);
    const double dy = (ws.SammonY[k] - static_cast<double>(box.minY)) * static_cast<double>(sy);
    // Worked example: an offset of 1.0 from minX times 164.5 is 164.5, rounded to 164, plus 40
    // gives x = 204.
    pos.emplace_back(toPixel(dx) + 40, toPixel(dy) + 30);
  }
  return pos;
}

GraphPaintBox::GraphPaintBox(const Workspace& ws, TForm5* view) : QWidget(view), ws_(ws), view_(view) {
  setGeometry(0, 0, 400, 401);
  setToolTip(QStringLiteral("click X to proceed"));
  // The widget promises to paint all of itself, so Qt does not clear it first; the white fill in
  // paintEvent does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // The frame geometry includes the window's title bar and border, so positions follow the outer
  // size of the form.
  const QRect outer = view_->frameGeometry();
  const std::vector<QPoint> pos = graphPositions(ws_, outer.width(), outer.height());
  const int K = static_cast<int>(pos.size());

  p.setFont(view_->font());
  p.setPen(Qt::black);
  p.setBackground(Qt::white);
  // The numbers are drawn over an opaque white background, so a line that crosses a number
  // elsewhere does not show through it.
  p.setBackgroundMode(Qt::OpaqueMode);
  const QFontMetrics fm(p.font());
  for (int k = 1; k <= K; ++k) {
    const QPoint at = pos[static_cast<std::size_t>(k - 1)];
    // The point is the text's top-left corner.
    p.drawText(at.x(), at.y() + fm.ascent(), QString::number(k));
  }

  // Lines are drawn after the numbers and would cross them; transparent mode keeps them from
  // drawing a background.
  p.setBackgroundMode(Qt::TransparentMode);
  // Width 0 makes a cosmetic one-pixel pen.
  p.setPen(QPen(QColor(255, 0, 0), 0));
  // Each unordered pair is visited once, e.g. K = 3 gives (1,2), (1,3), (2,3); only an adjacency
  // value of exactly 1 draws a line.
  for (int i = 1; i <= K - 1; ++i)
    for (int j = i + 1; j <= K; ++j)
      if (ws_.Adjacency(i, j) == 1)
        p.drawLine(pos[static_cast<std::size_t>(i - 1)], pos[static_cast<std::size_t>(j - 1)]);
}

TForm5::TForm5(const Workspace& ws, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form5"));
  // F1 opens the help of Show > Adjacency Graph.
  setProperty("helpContext", 18);
  setWindowTitle(QStringLiteral("Connection (un)learning - Sammon projection in 2 dims"));
  resize(409, 410);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  // The paint box takes this 13-pixel font for its numbers.
  QFont f(QStringLiteral("System"));
  f.setPixelSize(13);
  setFont(f);
  paintBox1_ = new GraphPaintBox(ws, this);
  paintBox1_->setObjectName(QStringLiteral("PaintBox1"));
}

void TForm5::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Positions depend on the form's frame size, so a resize has to repaint the graph.
  paintBox1_->update();
}

// update queues a paint, show maps the form, and repaint then paints at once, so the graph is
// drawn straight away.
void TForm5::showAndRepaint() {
  paintBox1_->update();
  show();
  paintBox1_->repaint();
}

}  // namespace volmar
