#pragma once

#include <QWidget>

#include "commands/Shell.h"

class QPushButton;
class QTableWidget;

namespace volmar {

// Show > "&Variables": the table of what came in, one row per variable,
// sortable by any column; "&Save as CSV..." writes it, "&Close" or Escape
// closes the window.
class VariablesWindow : public QWidget {
  Q_OBJECT

 public:
  VariablesWindow(Shell& shell, const GridCells& cells, QWidget* parent = nullptr);

  QTableWidget* table() const { return Table; }
  QPushButton* saveButton() const { return SaveBtn; }
  FileDialog& saveDialog() { return SaveDialog1; }

 private:
  Shell& shell_;
  GridCells cells_;
  QTableWidget* Table;
  QPushButton* SaveBtn;
  QPushButton* CloseBtn;
  FileDialog SaveDialog1;
};

}  // namespace volmar
