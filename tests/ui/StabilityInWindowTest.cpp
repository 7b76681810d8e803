// The stability studies in the real main window: the menu's enabling, the
// dialog, the progress bar with its Stop button, the chart window and the
// values file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <sstream>

#include "ScriptedPrompter.h"
#include "core/Workspace.h"
#include "support/TempDir.h"
#include "ui/Main.h"
#include "ui/Param.h"
#include "ui/QtShell.h"
#include "ui/StabilityWindow.h"
#include "ui/StatusLine.h"
#include "ui/Unit2.h"

using namespace volmar;
using volmar::test::readFile;
using volmar::test::ScriptedPrompter;
using volmar::test::TempDir;
using M = MenuItem;

namespace {

// Builds 90 CRLF-terminated points, 30 around each of three centres picked by i % 3. Offsets vary
// with i % 5 and i % 7 over about ±0.2, so the groups stay well apart; for i = 4 the centre is (5,
// 1) and the point is 5 + 0.4 − 0.2 = 5.2 by 1 + 0.28 − 0.2 = 1.08.
std::string threeGroups() {
  std::ostringstream out;
  const double centres[3][2] = {{0, 0}, {5, 1}, {2, 6}};
  for (int i = 0; i < 90; ++i) {
    const double* c = centres[i % 3];
    out << c[0] + 0.1 * (i % 5) - 0.2 << ' ' << c[1] + 0.07 * (i % 7) - 0.2 << "\r\n";
  }
  return out.str();
}

// Only visible stability windows count, so a window the test closed is left out.
std::vector<StabilityWindow*> chartWindows() {
  std::vector<StabilityWindow*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<StabilityWindow*>(w); s && s->isVisible()) out.push_back(s);
  return out;
}

// With VOLMAR_SCREENSHOTS set, a picture of the widget in that folder.
void screenshot(QWidget* w, const char* name) {
  // Without the variable no picture is taken and the test runs the same.
  if (const char* dir = std::getenv("VOLMAR_SCREENSHOTS")) w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace

TEST(StabilityInWindow, DialogProgressStopChartAndValuesFile) {
  auto ws = Workspace::create();
  // A fixed seed: from the clock, about one study in thirty of three
  // segments meets a poor local optimum in most of its fits.
  ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(1));
  ScriptedPrompter ask;
  auto win = std::make_unique<TFMain>(*ws, ask);
  win->show();
  TempDir dir;
  // Nothing is loaded yet, so the bootstrap entry must not be reachable.
  EXPECT_FALSE(win->isReachable(M::Globalbootstrap1));
  ask.dataDialogs.push_back([](TBtnRightDlg& d) {
    d.Edit2->setText("2");
    d.OKBtn->click();
  });
  ask.openFiles.push_back(dir.write("groups.dat", threeGroups()));
  win->action(M::Open1)->trigger();
  // Drops messages from loading, so the later empty checks concern the study alone.
  ask.messages.clear();
  ask.paramDialogs.push_back([](TForm1& d) {
    d.edit(1)->setText("2");
    d.edit(2)->setText("5");
    d.edit(3)->setText("5");
    d.edit(4)->setText("5");
    d.CheckBox1->setChecked(false);
    d.Button1->click();
  });
  win->action(M::Parameterize1)->trigger();
  // Parameters 2..5 enable the global study, but the segment study and the values file need a run
  // or a study first.
  ASSERT_TRUE(win->isReachable(M::Globalbootstrap1));
  EXPECT_FALSE(win->isReachable(M::Segmentsbootstrap1));
  EXPECT_FALSE(win->isReachable(M::Stabilityvalues1));
  EXPECT_EQ(win->action(M::Globalbootstrap1)->text(), "&Global (bootstrap)...");

  // The dialog shows the parameters' range and refuses what is wrong.
  ask.stabilityDialogs.push_back([](StabilityDialogBox& d) {
    EXPECT_EQ(d.lowerEdit()->text(), "2");
    EXPECT_EQ(d.upperEdit()->text(), "5");
    EXPECT_EQ(d.pairsEdit()->text(), "100");
    EXPECT_TRUE(d.refineBox()->isEnabled());
    d.pairsEdit()->setText("0");
    d.okClick();
    EXPECT_FALSE(d.problem()->isHidden());
    EXPECT_EQ(d.problem()->text(), "The number of pairs must be from 1 to 1000.");
    d.pairsEdit()->setText("15");
    d.upperEdit()->setText("4");
    d.okClick();
  });
  win->action(M::Globalbootstrap1)->trigger();
  // On failure the first unexpected message is printed.
  ASSERT_TRUE(ask.messages.empty()) << ask.messages[0];
  QListWidget* list = win->findChild<QListWidget*>("ListBox1");
  ASSERT_TRUE(list);
  ASSERT_GE(list->count(), 6);
  // The line counted back from the end is the study's heading, showing pairs, index and
  // refinement.
  EXPECT_EQ(list->item(list->count() - 5)->text(),
            "   Global stability (bootstrap), adjusted Rand index, 15 pairs, refined");
  EXPECT_EQ(win->findChild<StatusLine*>("Panel3")->status(), "Done.");
  QProgressBar* bar = win->shell().progressBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 90);  // 3 numbers of segments x 15 pairs x 2 fits
  EXPECT_EQ(bar->value(), 90);
  auto charts = chartWindows();
  ASSERT_EQ(charts.size(), 1u);
  StabilityWindow* chart = charts[0];
  EXPECT_EQ(chart->windowTitle(), "Global stability (15 bootstrap pairs)");
  ASSERT_EQ(chart->chart1()->chart().boxes.size(), 3u);
  // boxes[1] is 3 segments, the number the data were built with, so its agreement median should be
  // near 1.
  EXPECT_EQ(chart->chart1()->chart().boxes[1].label, "3");
  EXPECT_GT(chart->chart1()->chart().boxes[1].median, 0.95);
  screenshot(chart, "stability-chart");
  // The chart saved as SVG from its window.
  ask.saveFiles.push_back(dir.file("chart.svg"));
  chart->savechart1()->trigger();
  EXPECT_NE(readFile(dir.file("chart.svg")).find("<svg"), std::string::npos);
  EXPECT_EQ(ask.messages.back(), "Chart written.");

  // File > Save > Stability values...
  ASSERT_TRUE(win->isReachable(M::Stabilityvalues1));
  ask.saveFiles.push_back(dir.file("values.txt"));
  win->action(M::Stabilityvalues1)->trigger();
  EXPECT_EQ(ask.messages.back(), "Stability values written.");
  const std::string values = readFile(dir.file("values.txt"));
  EXPECT_EQ(std::count(values.begin(), values.end(), '\n'), 16);  // the header row and 15 pairs
  // The header names one tab-separated column per number of segments studied.
  EXPECT_EQ(values.substr(0, values.find("\r\n")), "k=2\tk=3\tk=4");

  // A long study, stopped by its Stop button while it runs.
  bool sawProgress = false;
  // The timer can fire during the blocking trigger below only because the study lets events
  // through while it runs.
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QPushButton* stop = win->shell().stopButton();
    // Waits until the bar is shown and has moved, so Stop is pressed mid-run, not before or after.
    if (!stop || !bar->isVisible() || bar->value() == 0) return;
    watch.stop();
    // Progress counts only if the bar is short of its end and Stop is visible and enabled.
    sawProgress = bar->value() < bar->maximum() && stop->isVisible() && stop->isEnabled();
    screenshot(win.get(), "stability-progress");
    stop->click();
  });
  watch.start();
  const int lines = list->count();
  ask.stabilityDialogs.push_back([](StabilityDialogBox& d) {
    d.pairsEdit()->setText("1000");
    // Upper bound 30 gives 29 numbers of segments; 29 × 1000 pairs × 2 fits is 58000.
    d.upperEdit()->setText("30");  // 58000 fits: long enough to be stopped
    d.okClick();
  });
  win->action(M::Globalbootstrap1)->trigger();
  EXPECT_TRUE(sawProgress);
  // A stopped study adds no lines and opens no chart window, and the bar is hidden again.
  EXPECT_EQ(list->count(), lines);
  EXPECT_EQ(win->findChild<StatusLine*>("Panel3")->status(), "Stability study stopped.");
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(chartWindows().size(), 1u);

  // After a training run the segments of its solution.
  ask.paramDialogs.push_back([](TForm1& d) {
    d.edit(1)->setText("3");
    d.edit(2)->setText("3");
    d.Button1->click();
  });
  win->action(M::Parameterize1)->trigger();
  // Five OK answers cover the questions the run may ask.
  ask.answers.assign(5, Answer::Ok);
  win->action(M::Run1)->trigger();
  ASSERT_TRUE(win->isReachable(M::Segmentsbootstrap1));
  ask.messages.clear();
  ask.stabilityDialogs.push_back([](StabilityDialogBox& d) {
    // A study of one solution's segments has no range of segments, so the lower bound is hidden.
    EXPECT_TRUE(d.lowerEdit()->isHidden());
    d.pairsEdit()->setText("10");
    d.okClick();
  });
  win->action(M::Segmentsbootstrap1)->trigger();
  ASSERT_TRUE(ask.messages.empty()) << ask.messages[0];
  EXPECT_EQ(list->item(list->count() - 4)->text().left(10), "   segment");
  charts = chartWindows();
  // The earlier global chart is still open, so the segment study makes two.
  ASSERT_EQ(charts.size(), 2u);
  for (StabilityWindow* w : charts) w->close();
}

// Across solutions after a training run of 2..4: the lines in the list
// and a chart window with a column per number of segments, every column
// holding all cases, which saves the layered chart.
TEST(StabilityInWindow, AcrossSolutionsListsSegmentsAndOpensTheLayeredChart) {
  auto ws = Workspace::create();
  // A different fixed seed keeps the run and the across-solutions study repeatable.
  ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(3));
  ScriptedPrompter ask;
  auto win = std::make_unique<TFMain>(*ws, ask);
  win->show();
  TempDir dir;
  ask.dataDialogs.push_back([](TBtnRightDlg& d) {
    d.Edit2->setText("2");
    d.OKBtn->click();
  });
  ask.openFiles.push_back(dir.write("groups.dat", threeGroups()));
  win->action(M::Open1)->trigger();
  ask.paramDialogs.push_back([](TForm1& d) {
    d.edit(1)->setText("2");
    d.edit(2)->setText("4");
    d.edit(3)->setText("5");
    d.edit(4)->setText("5");
    d.CheckBox1->setChecked(false);
    d.Button1->click();
  });
  win->action(M::Parameterize1)->trigger();
  // Across solutions needs a run's solutions, so it is unreachable after parameterizing alone.
  EXPECT_FALSE(win->isReachable(M::Acrosssolutions1));
  ask.answers.assign(5, Answer::Ok);
  win->action(M::Run1)->trigger();
  ASSERT_TRUE(win->isReachable(M::Acrosssolutions1));
  EXPECT_EQ(win->action(M::Acrosssolutions1)->text(), "&Across solutions...");
  ask.messages.clear();
  auto* list = win->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  win->action(M::Acrosssolutions1)->trigger();
  ASSERT_TRUE(ask.messages.empty()) << ask.messages[0];
  EXPECT_EQ(list->item(list->count() - 1)->text().left(15), "k=4 segment 4 (");
  EXPECT_EQ(list->item(list->count() - 10)->text().left(33), "   Stability across solutions, 2 ");
  const auto charts = chartWindows();
  ASSERT_EQ(charts.size(), 1u);
  const StabilityChart& chart = charts[0]->chart1()->chart();
  ASSERT_EQ(chart.layers.size(), 3u);
  // Each layer c holds k = c + 2 segments with c + 2 nodes; the nodes of every layer share out all
  // 90 cases, and from layer 1 on each node's incoming counts sum to its own cases.
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(chart.layers[c].k, static_cast<int>(c) + 2);
    ASSERT_EQ(chart.layers[c].nodes.size(), c + 2);
    int all = 0;
    for (const LayerNode& n : chart.layers[c].nodes) {
      all += n.cases;
      if (c > 0) {
        int from = 0;
        for (int f : n.from) from += f;
        EXPECT_EQ(from, n.cases);
      }
    }
    EXPECT_EQ(all, 90);
  }
  screenshot(charts[0], "across");
  // The SVG must carry the layer labels, checked here by "k=3".
  const std::string svg = stabilityChartBytes(chart, "svg");
  EXPECT_NE(svg.find("k=3"), std::string::npos);
  for (StabilityWindow* w : charts) w->close();
}
