/*
 * Shows the variables as a read-only, sortable QTableWidget filled from a string grid whose first
 * row is the header and each later row one variable. The first three columns hold text items and
 * the rest hold NumberItem, so a click on a heading sorts those columns by value. The row typed as
 * the survey weight is set in bold with a tooltip. Save hands the shell, the dialog settings and
 * the window's own copy of the cells to saveVariablesTable, and reports any exception through the
 * shell; Close or Escape closes the window, which then deletes itself.
 */
#include "ui/VariablesWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "commands/VariablesView.h"
#include "ui/WindowKeys.h"

namespace volmar {

namespace {

// Counts and statistics sort as numbers; a blank (no value) sorts first.
class NumberItem : public QTableWidgetItem {
 public:
  explicit NumberItem(const QString& text) : QTableWidgetItem(text) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Two numbers compare by value; otherwise a text that does not parse comes before one that does,
  // e.g. "" < "3" is true and "3" < "" false, and two non-numbers count as equal.
  bool operator<(const QTableWidgetItem& other) const override {
    bool a = false, b = false;
    const double x = text().toDouble(&a), y = other.text().toDouble(&b);
    if (a && b) return x < y;
    return !a && b;
  }
};

}  // namespace

VariablesWindow::VariablesWindow(Shell& shell, const GridCells& cells, QWidget* parent)
    : QWidget(parent, Qt::Window), shell_(shell), cells_(cells) {
  setObjectName(QStringLiteral("VariablesWindow"));
  // The window deletes itself when closed, so a pointer to it must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromLatin1(VariablesCaption));
  setProperty("helpContext", VariablesHelpContext);
  auto* layout = new QVBoxLayout(this);
  // The header row is not a table row: 5 grid rows give 4 table rows. The column count comes from
  // the header row alone.
  const int rows = cells.empty() ? 0 : static_cast<int>(cells.size()) - 1;
  const int cols = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  Table = new QTableWidget(rows, cols, this);
  Table->setObjectName(QStringLiteral("VariablesTable"));
  QStringList header;
  if (!cells.empty())
    for (const std::string& h : cells[0]) header << QString::fromStdString(h);
  Table->setHorizontalHeaderLabels(header);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->setVisible(false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // r + 1 skips the header row of the grid.
      const QString text = QString::fromStdString(cells[static_cast<std::size_t>(r) + 1][static_cast<std::size_t>(c)]);
      // Name, label and type are texts; the rest are numbers.
      Table->setItem(r, c, c < 3 ? new QTableWidgetItem(text) : new NumberItem(text));
    }
  // The survey weight's row stands out: it weights the cases, it is no data.
  for (int r = 0; r < rows; ++r) {
    const auto& row = cells[static_cast<std::size_t>(r) + 1];
    // A row with fewer than three cells is skipped before row[2] is read.
    if (row.size() < 3 || row[2] != WeightRowType) continue;
    for (int c = 0; c < cols; ++c) {
      // Rows still match grid order here because sorting is enabled only later, and every cell got
      // an item above.
      QTableWidgetItem* item = Table->item(r, c);
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
      item->setToolTip(QStringLiteral("The survey weight: it weights the cases and is not segmented"));
    }
  }
  Table->resizeColumnsToContents();
  // A long label must not push the numbers out of sight.
  if (cols > 1) Table->setColumnWidth(1, std::min(Table->columnWidth(1), 260));
  // In the file's order until a heading is clicked.
  Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Sorting is turned on only after all items are in and bolded; on while filling, each setItem
  // could move rows and send later items to the wrong place.
  Table->setSortingEnabled(true);
  layout->addWidget(Table, 1);

  auto* buttons = new QHBoxLayout;
  SaveBtn = new QPushButton(QStringLiteral("&Save as CSV..."), this);
  SaveBtn->setObjectName(QStringLiteral("SaveVariables"));
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  buttons->addStretch();
  buttons->addWidget(SaveBtn);
  buttons->addWidget(CloseBtn);
  layout->addLayout(buttons);
  SaveDialog1.filters = {"CSV file (*.csv)|*.csv", "All files (*.*)|*.*"};
  SaveDialog1.defaultExt = "csv";
  SaveDialog1.fileName = "variables.csv";
  // The lambda uses cells_, the window's own copy of the grid, not the caller's.
  connect(SaveBtn, &QPushButton::clicked, this, [this] {
    try {
      saveVariablesTable(shell_, SaveDialog1, cells_);
    } catch (const std::exception& e) {
      shell_.message(e.what());
    }
  });
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
  // Escape has the same effect as Close.
  closeOnEscape(this);
  // The width is 40 plus all column widths, held to 480..1100; the height is 90 plus 30 per row,
  // held to 240..640, e.g. 10 rows give 390.
  int width = 40;
  for (int c = 0; c < cols; ++c) width += Table->columnWidth(c);
  resize(std::clamp(width, 480, 1100), std::clamp(90 + 30 * rows, 240, 640));
}

}  // namespace volmar
