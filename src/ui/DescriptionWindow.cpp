/*
 * Shows a shared, read-only segment description in a top-level window that deletes itself on
 * close. tableOf turns DescriptionRows into a read-only QTableWidget. The first tab holds the
 * summary table, and each variable's tab puts its table above a PanelView, which repaints that
 * variable's chart at the widget's size through paintDescriptionPanel. The buttons hand the
 * description to saveDescriptionTables and, through a callback to renderDescriptionChart, to
 * saveProfileChart, each with its own FileDialog member. The window's width is set last, from the
 * tables' column widths.
 */
#include "ui/DescriptionWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "commands/Profiles.h"
#include "ui/DescriptionChart.h"
#include "ui/WindowKeys.h"

namespace volmar {

namespace {

// The rows of a table, the first one as the header; numbers stand right,
// residuals beyond the marks bold.
QTableWidget* tableOf(const DescriptionRows& rows, QWidget* parent) {
  // The table is as wide as the longest row, and each row after the first becomes a table row; an
  // empty rows gives an empty table.
  std::size_t cols = 0;
  for (const auto& r : rows) cols = std::max(cols, r.size());
  const int n = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
  auto* table = new QTableWidget(n, static_cast<int>(cols), parent);
  QStringList header;
  if (!rows.empty())
    for (std::size_t c = 0; c < cols; ++c)
      header << (c < rows[0].size() ? QString::fromStdString(rows[0][c].shown()) : QString());
  table->setHorizontalHeaderLabels(header);
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Notes (a row of one text) span the row, after the columns took the
  // width of the numbers, so that they do not widen the first column.
  std::vector<int> notes;
  // Table row r is rows[r + 1]. A lone text cell in a table of several columns is set aside as a
  // note.
  for (int r = 0; r < n; ++r) {
    const auto& row = rows[static_cast<std::size_t>(r) + 1];
    if (row.size() == 1 && cols > 1 && row[0].kind == DescriptionCell::Kind::Text) {
      notes.push_back(r);
      continue;
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      const DescriptionCell& cell = row[c];
      auto* item = new QTableWidgetItem(QString::fromStdString(cell.shown()));
      if (cell.kind == DescriptionCell::Kind::Number || cell.kind == DescriptionCell::Kind::Percent)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Any positive emphasis is shown bold, whatever its level.
      if (cell.emphasis > 0) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
      }
      table->setItem(r, static_cast<int>(c), item);
    }
  }
  // The columns are sized before the notes go in, so only the cells set so far count toward the
  // widths.
  table->resizeColumnsToContents();
  // A long category name must not push the numbers out of sight.
  if (cols > 1) table->setColumnWidth(0, std::min(table->columnWidth(0), 260));
  for (const int r : notes) {
    // Each note spans every column, with its single cell in column 0.
    table->setSpan(r, 0, 1, static_cast<int>(cols));
    table->setItem(r, 0,
                   new QTableWidgetItem(QString::fromStdString(rows[static_cast<std::size_t>(r) + 1][0].shown())));
  }
  return table;
}

// One variable's chart, painted at the widget's size.
class PanelView : public QWidget {
 public:
  // variable_ refers into the description the window holds, so a panel must not outlive that
  // description.
  PanelView(const DescribedVariable& v, int segments, QWidget* parent)
      : QWidget(parent), variable_(v), segments_(segments) {
    setObjectName(QStringLiteral("DescriptionChart"));
    setMinimumHeight(200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The background is filled white first, because paintDescriptionPanel draws only the title and
    // the plot.
    p.fillRect(rect(), Qt::white);
    paintDescriptionPanel(p, variable_, segments_, QRectF(rect()));
  }

 private:
  const DescribedVariable& variable_;
  int segments_;
};

}  // namespace

DescriptionWindow::DescriptionWindow(Shell& shell, std::shared_ptr<const SegmentDescription> description,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), shell_(shell), description_(std::move(description)) {
  setObjectName(QStringLiteral("DescriptionWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(DescriptionCaption + weightedByText(description_->weightName)));
  setProperty("helpContext", DescriptionHelpContext);
  auto* layout = new QVBoxLayout(this);
  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("DescriptionTabs"));
  Tabs->addTab(tableOf(descriptionSummaryRows(*description_), Tabs), QStringLiteral("Summary"));
  for (const DescribedVariable& v : description_->variables) {
    // This is a copy, so a refusal can replace the rows without touching the shared description.
    DescriptionRows rows = v.rows;
    if (!v.refusal.empty()) {
      DescriptionCell why;
      why.kind = DescriptionCell::Kind::Text;
      why.text = v.name + ": " + v.refusal + ".";
      // A refusal gives an empty header row and one text row. With a single column the note
      // becomes an ordinary cell, not a span.
      rows = {{}, {why}};
    }
    // The table above its chart.
    auto* split = new QSplitter(Qt::Vertical, Tabs);
    split->addWidget(tableOf(rows, split));
    split->addWidget(new PanelView(v, description_->segments, split));
    // Extra height goes three parts to the table and two to the chart.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    Tabs->addTab(split, QString::fromStdString(v.name));
  }
  layout->addWidget(Tabs, 1);

  auto* buttons = new QHBoxLayout;
  SaveBtn = new QPushButton(QStringLiteral("&Save tables..."), this);
  SaveBtn->setObjectName(QStringLiteral("SaveDescription"));
  ChartBtn = new QPushButton(QStringLiteral("Save c&hart..."), this);
  ChartBtn->setObjectName(QStringLiteral("SaveDescriptionChart"));
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  buttons->addStretch();
  buttons->addWidget(SaveBtn);
  buttons->addWidget(ChartBtn);
  buttons->addWidget(CloseBtn);
  layout->addLayout(buttons);
  SaveDialog1.filters = {"CSV file (*.csv)|*.csv", "Excel workbook (*.xlsx)|*.xlsx", "All files (*.*)|*.*"};
  SaveDialog1.defaultExt = "csv";
  SaveDialog1.fileName = "segments-described.csv";
  // An error from saving is shown as a message instead of escaping the click handler.
  connect(SaveBtn, &QPushButton::clicked, this, [this] {
    try {
      saveDescriptionTables(shell_, SaveDialog1, *description_);
    } catch (const std::exception& e) {
      shell_.message(e.what());
    }
  });
  ChartDialog1.fileName = "segments-described.png";
  connect(ChartBtn, &QPushButton::clicked, this, [this] {
    // saveProfileChart gets a callback, so the bytes are rendered only then, in whatever kind it
    // passes.
    saveProfileChart(shell_, ChartDialog1,
                     [this](ChartFileKind kind) { return renderDescriptionChart(*description_, kind); });
  });
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
  closeOnEscape(this);
  // Wide enough for the widest table, within the screen's reach.
  int width = 0;
  for (int t = 0; t < Tabs->count(); ++t) {
    const auto* table = Tabs->widget(t)->findChild<QTableWidget*>();
    // The summary tab is the table itself, not a splitter holding one, so findChild finds nothing
    // there and the tab's widget is taken as the table.
    if (table == nullptr) table = static_cast<QTableWidget*>(Tabs->widget(t));
    int w = 0;
    for (int c = 0; c < table->columnCount(); ++c) w += table->columnWidth(c);
    width = std::max(width, w);
  }
  // The width is the widest table plus 70, kept between 640 and 1500: tables 400 wide give 640,
  // and one 1600 wide gives 1500.
  resize(std::clamp(width + 70, 640, 1500), 760);
}

}  // namespace volmar
