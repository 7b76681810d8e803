/*
 * Paints the output list's lines itself. The style draws each row's background, selection and
 * focus with the text taken out, and the text is then drawn from a QStaticText laid out once per
 * distinct line and kept in a cache for the current font. noteLine keeps the width of the widest
 * line listed so far, and sizeHint gives that width to every row, so the list scrolls across to
 * the end of the longest line. clearLines resets that width. layoutOf is const but fills the
 * mutable cache while paint runs.
 */
#include "ui/OutputListDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace volmar {

namespace {
// Lines kept laid out; the cache starts over beyond this.
constexpr int CacheLimit = 4096;
}  // namespace

const QStaticText& OutputListDelegate::layoutOf(const QString& text, const QFont& font) const {
  // Laid-out text holds the shapes of its font, so a new font drops the whole cache. Past
  // CacheLimit entries the cache is also dropped whole rather than thinned. The returned reference
  // is used at once by paint, because the next call may clear the hash.
  if (font != cachedFont_ || cache_.size() > CacheLimit) {
    cache_.clear();
    cachedFont_ = font;
  }
  auto it = cache_.find(text);
  if (it == cache_.end()) {
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font);
    it = cache_.insert(text, st);
  }
  return it.value();
}

bool OutputListDelegate::noteLine(const QString& text, const QFont& font) {
  // The text's width, the margins the style puts around it and one blank.
  const QFontMetrics fm(font);
  // For example, a 100 px line with a 7 px blank gives 115. widest_ only grows, so an equal or
  // narrower line returns false and the caller can skip relaying out the list.
  const int width = fm.horizontalAdvance(text) + fm.horizontalAdvance(QLatin1Char(' ')) + 8;
  if (width <= widest_) return false;
  widest_ = width;
  return true;
}

QSize OutputListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The height still comes from the style; only the width is widened to the longest line noted.
  size.setWidth(std::max(size.width(), widest_));
  return size;
}

void OutputListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // The text is taken out of the option so that CE_ItemViewItem draws no text of its own over the
  // cached text drawn below.
  opt.text.clear();
  // Background, selection and focus as the style draws them, without text.
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  if (text.isEmpty()) return;
  const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  const QStaticText& st = layoutOf(text, opt.font);
  // A disabled item uses the Disabled colour group, and a selected one uses HighlightedText so it
  // stays readable on the highlight.
  const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(
      opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  // Clipping to the text rectangle keeps long lines from painting past their cell.
  painter->setClipRect(r);
  const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  // Centred vertically: in a 20 px rectangle, text 14 px high starts 3 px below the top.
  const qreal y = r.top() + (r.height() - st.size().height()) / 2.0;
  painter->drawStaticText(QPointF(r.left() + textMargin, y), st);
  painter->restore();
}

}  // namespace volmar
