#pragma once

#include <QWidget>
#include <memory>

#include "commands/Describe.h"

class QPushButton;
class QTabWidget;

namespace volmar {

// Analysis > "&Describe segments...": a tab per variable with its table
// of segments and tests above its chart, and a summary tab; "&Save
// tables..." writes the tables as CSV or .xlsx, "Save c&hart..." every
// chart as PNG, SVG or PDF; "&Close" or Escape closes the window.
class DescriptionWindow : public QWidget {
  Q_OBJECT

 public:
  DescriptionWindow(Shell& shell, std::shared_ptr<const SegmentDescription> description, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return Tabs; }
  QPushButton* saveButton() const { return SaveBtn; }
  QPushButton* chartButton() const { return ChartBtn; }
  FileDialog& saveDialog() { return SaveDialog1; }

 private:
  Shell& shell_;
  std::shared_ptr<const SegmentDescription> description_;
  QTabWidget* Tabs;
  QPushButton* SaveBtn;
  QPushButton* ChartBtn;
  QPushButton* CloseBtn;
  FileDialog SaveDialog1;
  FileDialog ChartDialog1;
};

}  // namespace volmar
