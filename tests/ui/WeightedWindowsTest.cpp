// The windows that show weighted figures say so, and by which variable: the
// segment profiles, the segment description, the blocks and pair tables.
// With VOLMAR_WEIGHTED_SHOTS=DIR the profiles and description windows are
// also saved there as PNG pictures for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "commands/BlockTables.h"
#include "commands/Describe.h"
#include "commands/Profiles.h"
#include "support/ScriptedShell.h"
#include "support/Weights.h"
#include "ui/DescriptionWindow.h"
#include "ui/ProfilePainter.h"
#include "ui/ProfilesWindow.h"
#include "ui/StringGrid.h"
#include "ui/Unit6.h"
#include "ui/Unit8.h"

using namespace volmar;

namespace {

// 60 cases of two variables in three segments, a text and a numeric
// descriptor; weights 0.5 .. 2.75 by case.
struct WeightedData {
  std::unique_ptr<Workspace> ws = Workspace::create();
  test::ScriptedShell shell;
  Context ctx{*ws, shell};

  WeightedData() {
    ws->NumCases = 60;
    ws->NumVars = 2;
    ws->NumPrototypes = ws->LabelsPrototypes = 3;
    ws->NumReplications = ws->LabelsReplications = 1;
    DataNames& n = ctx.names;
    n.imported = true;
    n.labelledHere = true;
    n.variables = {"price", "quality"};
    Descriptor brand, age;
    brand.name = "brand";
    brand.type = "text";
    brand.texts = {"Alpha", "Beta"};
    age.name = "age";
    std::vector<double> weights;
    for (int c = 1; c <= 60; ++c) {
      ws->DataMatrix(c, 1) = static_cast<float>((c % 3) / 2.0);
      ws->DataMatrix(c, 2) = static_cast<float>(((c * 7) % 5) / 4.0);
      ws->ClassLabels(c, 1) = static_cast<std::int8_t>(1 + c % 3);
      n.ids.push_back(std::to_string(c));
      n.caseOfRow.push_back(c);
      brand.values.push_back(c % 3 == 0 || c % 5 == 0 ? 1 : 2);
      age.values.push_back(20.0 + (c * 13) % 37);
      weights.push_back(0.5 + (c % 4) * 0.75);
    }
    for (int p = 1; p <= 3; ++p)
      for (int v = 1; v <= 2; ++v) ws->Prototypes(p, v) = static_cast<float>(0.25 * p + 0.1 * v);
    n.descriptors = {brand, age};
    test::giveWeights(ctx, weights, "wt");
  }
};

void saveShot(QWidget& w, const char* name) {
  const char* dir = std::getenv("VOLMAR_WEIGHTED_SHOTS");
  if (dir == nullptr) return;
  w.resize(1100, 700);
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromUtf8(dir) + "/" + name);
}

}  // namespace

TEST(WeightedWindows, ProfilesAndDescriptionNameTheWeight) {
  WeightedData d;
  MarkerThresholds last;
  SegmentProfilesWindow profiles(d.shell, last, profileChart(d.ctx));
  EXPECT_EQ(profiles.windowTitle(), "Segment profiles, weighted by 'wt'");
  EXPECT_TRUE(profiles.chart1()->layout().headingText.endsWith(", weighted by 'wt'"))
      << profiles.chart1()->layout().headingText.toStdString();
  // The longer weighted titles fit their panels whole, in the bold they are
  // drawn in, at the window's width as a person opens it.
  profiles.resize(900, 600);
  profiles.show();
  QApplication::processEvents();
  const ProfileLayout& L = profiles.chart1()->layout();
  QFont bold = L.font;
  bold.setBold(true);
  for (std::size_t s = 0; s < L.titles.size(); ++s) {
    EXPECT_TRUE(L.titleTexts[s].endsWith(")")) << L.titleTexts[s].toStdString();
    EXPECT_LE(QFontMetricsF(bold).horizontalAdvance(L.titleTexts[s]), L.titles[s].width() + 0.5);
  }
  saveShot(profiles, "profiles-weighted.png");

  auto description = std::make_shared<SegmentDescription>(describeSegments(d.ctx, {}));
  DescriptionWindow w(d.shell, description);
  EXPECT_EQ(w.windowTitle(), "Segment description, weighted by 'wt'");
  QTabWidget* tabs = w.tabs();
  ASSERT_EQ(tabs->count(), 3);
  // The summary's last row and each table's rows name the weight and the test.
  auto texts = [&](int tab) {
    std::vector<std::string> out;
    // The summary tab is its table; the others hold one above the chart.
    auto* table = qobject_cast<QTableWidget*>(tabs->widget(tab));
    if (table == nullptr) table = tabs->widget(tab)->findChild<QTableWidget*>();
    for (int r = 0; table != nullptr && r < table->rowCount(); ++r)
      if (table->item(r, 0) != nullptr) out.push_back(table->item(r, 0)->text().toStdString());
    return out;
  };
  auto has = [](const std::vector<std::string>& rows, const std::string& start) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(has(texts(0), "Weighted by 'wt'"));
  EXPECT_TRUE(has(texts(1), "Rao-Scott F"));
  EXPECT_TRUE(has(texts(1), "Weighted by 'wt'"));
  EXPECT_TRUE(has(texts(2), "Weighted n"));
  EXPECT_TRUE(has(texts(2), "Wald F"));
  EXPECT_FALSE(has(texts(2), "Kruskal-Wallis H"));
  tabs->setCurrentIndex(2);
  saveShot(w, "description-weighted.png");
}

TEST(WeightedWindows, BlocksAndPairTablesNameTheWeightInTheirTitles) {
  WeightedData d;
  d.ws->KBlocks = true;
  d.ws->BlockSize = 2;
  d.ws->CaseFirst = true;
  countBlockProtoFreq(*d.ws);
  const GridCells cells = blocksTableCells(*d.ws, "wt");
  TBSPrTable blocks(cells);
  EXPECT_EQ(blocks.windowTitle(), "Blocks (samples) x Prototypes table [rel cell frequ], weighted by 'wt'");
  EXPECT_EQ(blocks.stringGrid1()->gridRowCount(), static_cast<int>(cells.size()) - 1);
  d.ws->FirstBlockText = "1";
  d.ws->SecondBlockText = "2";
  countPairCrossTab(*d.ws, 1, 2);
  d.ws->PairShowsAbsFreq = true;
  TForm8 pair(pairTableCells(*d.ws, "wt"));
  EXPECT_EQ(pair.windowTitle(), "Crosstable for pair of blocks, weighted by 'wt'");
  EXPECT_EQ(pair.stringGrid1()->gridRowCount(), 5);
  // Unweighted data keep the plain titles.
  d.ws->Weighted = false;
  TForm8 plain(pairTableCells(*d.ws, ""));
  EXPECT_EQ(plain.windowTitle(), "Crosstable for pair of blocks");
}
