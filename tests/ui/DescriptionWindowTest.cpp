// The segment description window: a summary tab and a tab per variable,
// residual marks shown bold, notes over the whole row, the tables saved.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <memory>

#include "support/ScriptedShell.h"
#include "support/TempDir.h"
#include "ui/DescriptionChart.h"
#include "ui/DescriptionWindow.h"

using namespace volmar;
using volmar::test::TempDir;

TEST(DescriptionWindow, ShowsEveryTableAndSavesThem) {
  // 60 cases in 3 segments; a text descriptor that follows the segments
  // and a numeric one that does not.
  auto ws = Workspace::create();
  test::ScriptedShell shell;
  Context ctx(*ws, shell);
  ws->NumCases = 60;
  ws->NumVars = 1;
  ws->NumPrototypes = ws->LabelsPrototypes = 3;
  ws->NumReplications = ws->LabelsReplications = 1;
  DataNames& n = ctx.names;
  n.imported = true;
  n.labelledHere = true;
  n.variables = {"x"};
  Descriptor brand, age;
  brand.name = "brand";
  brand.type = "text";
  brand.texts = {"Alpha", "Beta, Inc"};
  age.name = "age";
  for (int c = 1; c <= 60; ++c) {
    ws->DataMatrix(c, 1) = static_cast<float>(c % 3);
    ws->ClassLabels(c, 1) = static_cast<std::int8_t>(1 + c % 3);
    n.ids.push_back(std::to_string(c));
    n.caseOfRow.push_back(c);
    brand.values.push_back(c % 3 == 0 ? 1 : 2);
    age.values.push_back(c % 7 == 0 ? NAN : 20.0 + (c * 13) % 37);
  }
  n.descriptors = {brand, age};
  auto description = std::make_shared<SegmentDescription>(describeSegments(ctx, {}));

  DescriptionWindow w(shell, description);
  QTabWidget* tabs = w.tabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Summary");
  EXPECT_EQ(tabs->tabText(1), "brand");
  EXPECT_EQ(tabs->tabText(2), "age");
  auto* table = tabs->widget(1)->findChild<QTableWidget*>();
  ASSERT_NE(table, nullptr);
  EXPECT_NE(tabs->widget(1)->findChild<QWidget*>("DescriptionChart"), nullptr);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Segment 1 (A)");
  EXPECT_EQ(table->item(0, 0)->text(), "Alpha");
  // Segment 1 holds every Alpha: its residual is marked and bold.
  QTableWidgetItem* residual = table->item(2, 1);
  EXPECT_TRUE(residual->text().endsWith(" ++")) << residual->text().toStdString();
  EXPECT_TRUE(residual->font().bold());
  // The residuals' note spans the row and leaves the first column narrow.
  const int last = table->rowCount() - 1;
  EXPECT_EQ(table->columnSpan(last, 0), table->columnCount());
  EXPECT_LE(table->columnWidth(0), 260);
  // Every column of the widest table fits the window.
  int width = 0;
  for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
  EXPECT_GE(w.width(), std::min(width + 40, 1500));

  TempDir dir;
  shell.saveFiles.push_back(dir.file("tables.csv"));
  w.saveButton()->click();
  const std::string csv = test::readFile(dir.file("tables.csv"));
  EXPECT_EQ(csv.rfind("Variable,Label,Described as,", 0), 0u) << csv;
  EXPECT_NE(csv.find("\r\n\"Beta, Inc\","), std::string::npos) << csv;
  EXPECT_EQ(shell.messages.back(), "Description tables written.");
  // The charts: a mosaic and box plots, one panel per variable, as PNG.
  shell.saveFiles.push_back(dir.file("charts.png"));
  w.chartButton()->click();
  EXPECT_EQ(shell.messages.back(), "Chart file written.");
  QImage chart(QString::fromStdString(dir.file("charts.png")));
  ASSERT_FALSE(chart.isNull());
  EXPECT_EQ(chart.height(), 2 * static_cast<int>(DescriptionPanelHeight));
  // The mosaic shades segment 1's Alpha (a strong positive residual) blue.
  bool blue = false;
  for (int x = 0; x < chart.width() && !blue; x += 3)
    for (int y = 0; y < static_cast<int>(DescriptionPanelHeight) && !blue; y += 3)
      blue = chart.pixelColor(x, y) == QColor(40, 90, 200);
  EXPECT_TRUE(blue);
}
