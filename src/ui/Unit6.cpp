#include "ui/Unit6.h"

#include "commands/BlockTables.h"
#include "ui/StringGrid.h"

namespace volmar {

TBSPrTable::TBSPrTable(const GridCells& cells, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("BSPrTable"));
  setAttribute(Qt::WA_DeleteOnClose);
  // A weighted table names its weight in the title rather than in a row.
  GridCells shown = cells;
  setWindowTitle(QString::fromStdString(tableTitle(BlocksTableCaption, shown)));
  setFont(gridFont({QStringLiteral("MS Sans Serif")}, 11));
  StringGrid1 = fillWithGrid(this, 44, shown, QStringLiteral("values are cell pct"));
  resize(453, 231);
}

}  // namespace volmar
