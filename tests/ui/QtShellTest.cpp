/*
 * Tests the Qt shell that the main window hands to commands, and the helpers that turn filter
 * strings into Qt name filters and into file-dialog presets. The fixture builds a workspace, a
 * scripted prompter and a main window over both, then binds the window's shell; the shell tests
 * drive that shell and read the effect back from the window's widgets (status panel, output list,
 * chart, graph view). Several tests rely on shell calls being repaint points that run the event
 * loop, so queued events, layouts and scrollbar ranges are settled right after a call returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>

#include "ScriptedPrompter.h"
#include "core/Workspace.h"
#include "ui/Main.h"
#include "ui/MainChart.h"
#include "ui/QtShell.h"
#include "ui/StatusLine.h"
#include "ui/Unit5.h"
#include "ui/QtPrompter.h"
#include "support/TempDir.h"
#include <QMenuBar>

using namespace volmar;
using volmar::test::ScriptedPrompter;
using volmar::test::TempDir;

namespace {

// Members are built in declaration order: the window takes the workspace and the prompter by
// reference and the shell reference is taken from the window, so moving any of these lines above
// the ones they use would bind to unbuilt objects.
class QtShellOnWindow : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedPrompter ask;
  TFMain win{*ws, ask};
  QtShell& sh = win.shell();
};

}  // namespace

// The part before '|' is kept verbatim, even when it already holds parentheses, and the patterns
// after it are appended in parentheses. For "Data|*.dat;*.txt" the ';' becomes a space, giving
// "Data (*.dat *.txt)"; in "All files(*.*)|*.*" only the pattern "*.*" turns into "*".
TEST(FileDialogFilters, KeepTheDescriptionAndTurnStarDotStarIntoAnyName) {
  EXPECT_EQ(qtNameFilter("Data files (*.dat)|*.dat"), "Data files (*.dat) (*.dat)");
  EXPECT_EQ(qtNameFilter("All files(*.*)|*.*"), "All files(*.*) (*)");
  EXPECT_EQ(qtNameFilter("Blocks(sample)xPrototypes|*.bsp"), "Blocks(sample)xPrototypes (*.bsp)");
  EXPECT_EQ(qtNameFilter("Data|*.dat;*.txt"), "Data (*.dat *.txt)");
}

// DontUseNativeDialog gives Qt's own widget dialog, so its "fileTypeCombo" child exists to be
// found. HideNameFilterDetails drops the trailing parenthesised pattern from each entry, so the
// combo must show exactly the description the filter string started with.
TEST(FileDialogFilters, TheDialogListsTheDescriptionsExactly) {
  FileDialog d;
  d.filters = {"Data files (*.dat)|*.dat", "All files(*.*)|*.*", "Blocks(sample)xPrototypes|*.bsp"};
  QFileDialog dlg;
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setOption(QFileDialog::HideNameFilterDetails);
  dlg.setNameFilters(qtNameFilters(d));
  auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "Data files (*.dat)");
  EXPECT_EQ(combo->itemText(1), "All files(*.*)");
  EXPECT_EQ(combo->itemText(2), "Blocks(sample)xPrototypes");
}

// repaintPoints counts the times the shell actually repainted: 10000 calls with the same text must
// leave the count unchanged, and one new text must add exactly one.
TEST_F(QtShellOnWindow, AnUnchangedStatusTextCostsNothing) {
  sh.setStatus("Refresh adjacency matrix...");
  EXPECT_EQ(win.Panel3->text(), "Refresh adjacency matrix...");
  const long before = sh.repaintPoints();
  for (int i = 0; i < 10000; ++i) sh.setStatus("Refresh adjacency matrix...");
  EXPECT_EQ(sh.repaintPoints(), before);
  sh.setStatus("Classify...");
  EXPECT_EQ(sh.repaintPoints(), before + 1);
  EXPECT_EQ(win.Panel3->text(), "Classify...");
}

// Each posted lambda runs only when the event loop is pumped, so the delivered count after each
// call shows whether that call processed pending events.
TEST_F(QtShellOnWindow, RepaintPointsLetPendingEventsThroughButNoInput) {
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  int delivered = 0;
  auto post = [&] {
    QMetaObject::invokeMethod(
        &win, [&] { ++delivered; }, Qt::QueuedConnection);
  };
  post();
  sh.setStatus("Update...");
  EXPECT_EQ(delivered, 1);
  post();
  sh.appendLine("epoch #: 1");
  sh.selectLastLine();
  EXPECT_EQ(delivered, 2);
  post();
  sh.refreshChart();
  EXPECT_EQ(delivered, 3);
  post();
  sh.showGraphView();
  EXPECT_EQ(delivered, 4);
  post();
  sh.repaintList();
  EXPECT_EQ(delivered, 5);
  // Appending alone is no repaint point.
  post();
  sh.appendLine("more");
  EXPECT_EQ(delivered, 5);
  // Delivers the last queued lambda now, while the local counter it captures by reference still
  // exists.
  QApplication::processEvents();
}

// 300 lines are more than the viewport holds, so the last row can only be inside the viewport if
// selecting it scrolled the list.
TEST_F(QtShellOnWindow, SelectingTheLastLineScrollsItIntoView) {
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  for (int i = 1; i <= 300; ++i) sh.appendLine("line " + std::to_string(i));
  EXPECT_EQ(win.ListBox1->count(), 300);
  sh.selectLastLine();
  EXPECT_EQ(win.ListBox1->currentRow(), 299);
  const QRect last = win.ListBox1->visualItemRect(win.ListBox1->item(299));
  EXPECT_TRUE(win.ListBox1->viewport()->rect().contains(last));
  sh.clearLines();
  EXPECT_EQ(win.ListBox1->count(), 0);
  // On an empty list there is no last row; the call must simply return.
  sh.selectLastLine();  // nothing to select
}

// Points are addressed by index in the order addPoint created them, so index 2 is the third label,
// "3". Setting the left axis to 0..275 (1.1 × 250) makes it manual: a later bar of 900 leaves the
// maximum at 275. Index 9 is past the four points and must change nothing.
TEST_F(QtShellOnWindow, ChartSeriesAreAddressedByPositionWithTheirLabels) {
  MainChart& chart = *win.Chart1;
  sh.setChartTitle("Sum of distances (bars), wSSI (line)");
  sh.setChartFoot("# of classes (prototypes)");
  sh.clearSeries(Series::Bars);
  sh.clearSeries(Series::Line);
  EXPECT_EQ(chart.pointCount(Series::Bars), 0);
  for (int n = 1; n <= 4; ++n) {
    sh.addPoint(Series::Bars, 0, std::to_string(n));
    sh.addPoint(Series::Line, 0, std::to_string(n));
  }
  sh.setLeftAxis(0, 1.1 * 250.0);
  sh.setPointValue(Series::Bars, 2, 250.0);
  sh.setPointValue(Series::Line, 2, 0.42);
  sh.setPointValue(Series::Bars, 9, 1.0);  // no such point: ignored
  sh.refreshChart();
  EXPECT_EQ(chart.value(Series::Bars, 2), 250.0);
  EXPECT_EQ(chart.value(Series::Line, 2), 0.42);
  EXPECT_EQ(chart.label(Series::Bars, 3), "4");
  EXPECT_EQ(chart.pointCount(Series::Bars), 4);
  // The left axis stays where it was set, whatever the bars do.
  EXPECT_FALSE(chart.leftAxisAutomatic());
  EXPECT_DOUBLE_EQ(chart.leftMin(), 0.0);
  EXPECT_DOUBLE_EQ(chart.leftMax(), 275.0);
  sh.addPoint(Series::Bars, 900.0, "5");
  EXPECT_DOUBLE_EQ(chart.leftMax(), 275.0);
  // The line series only holds 0 and 0.42, and its axis is expected to top out at 1.0.
  EXPECT_EQ(chart.rightMax(), 1.0);
}

TEST_F(QtShellOnWindow, TheLeftAxisGoesFromASmallToAHugeRangeInOneStep) {
  // The axis must not lay out the huge range with the small range's tick
  // step on the way (millions of ticks: the program would hang here).
  sh.setLeftAxis(0, 2.0);
  win.show();
  // Lets the chart lay out the small 0..2 range first, so the jump to 1.1e9 happens on an axis
  // that already has ticks.
  QCoreApplication::processEvents();
  sh.setLeftAxis(0, 1.1e9);
  sh.refreshChart();
  EXPECT_DOUBLE_EQ(win.Chart1->leftMax(), 1.1e9);
  sh.setLeftAxis(0, 3.0);
  sh.refreshChart();
  EXPECT_DOUBLE_EQ(win.Chart1->leftMax(), 3.0);
}

// Labels are not merged: two points both labelled "0" stay two points.
TEST_F(QtShellOnWindow, RepeatedLabelsAreKept) {
  sh.clearSeries(Series::Bars);
  sh.clearSeries(Series::Line);
  sh.addPoint(Series::Bars, 1, "0");
  sh.addPoint(Series::Bars, 2, "0");
  EXPECT_EQ(win.Chart1->pointCount(Series::Bars), 2);
  EXPECT_EQ(win.Chart1->label(Series::Bars, 1), "0");
}

// Qt's override cursors stack, so this checks the shell pushes one cursor however often busy is
// set, a single false removes it, and a further false does not pop anything else.
TEST_F(QtShellOnWindow, TheBusyCursorIsSetOnceAndTakenBackOnce) {
  sh.setBusyCursor(true);
  sh.setBusyCursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  sh.setBusyCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  sh.setBusyCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A line wider than the list (the adjacency rows of 30 prototypes) can be
// scrolled to its end; a new run's list starts narrow again.
TEST_F(QtShellOnWindow, TheOutputListScrollsAcrossToTheEndOfItsWidestLine) {
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  std::string row;
  // Thirty "1 0 " pairs make a 120-character row, wider than the list's viewport.
  for (int j = 0; j < 30; ++j) row += "1 0 ";
  sh.appendLine("adjacency matrix:");
  for (int i = 0; i < 30; ++i) sh.appendLine(row);
  sh.appendLine(" ");
  sh.selectLastLine();
  QListWidget& list = *win.ListBox1;
  const int textWidth = list.fontMetrics().horizontalAdvance(QString::fromStdString(row));
  ASSERT_GT(textWidth, list.viewport()->width());
  // The end of the row is reachable when the scroll range plus the visible width covers the text
  // width.
  EXPECT_GE(list.horizontalScrollBar()->maximum() + list.viewport()->width(), textWidth);
  sh.clearLines();
  sh.appendLine("epoch #: 1 | sum(dist^2) = 1.000");
  // The scrollbar range is updated through the event loop, so it is only meaningful after
  // processing events.
  QApplication::processEvents();
  // A maximum of 0 shows the width left over from the cleared wide rows was discarded.
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
}

// A graph view exists from the start, hidden; createGraphView replaces it with a fresh hidden one,
// and showGraphView shows whichever is current.
TEST_F(QtShellOnWindow, EachRunGetsANewHiddenGraphView) {
  TForm5* first = sh.graphView();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isVisible());
  sh.showGraphView();
  EXPECT_TRUE(sh.graphView()->isVisible());
  sh.createGraphView();
  EXPECT_FALSE(sh.graphView()->isVisible());
  sh.showGraphView();
  EXPECT_TRUE(sh.graphView()->isVisible());
}

// Presets are traced per case: a bare pattern "*.wgt" is shown as the name and, having no folder,
// falls back to "/elsewhere"; survey.dat does not match "*.wgt", so the name is empty though its
// folder is still used; filterIndex is 1-based, so index 2 selects "All files|*.*" and the name
// matches; with no filters at all the name is kept.
TEST(FileDialogPresets, ShowThePatternAndOnlyANameTheFilterMatches) {
  TempDir dir;
  const std::string data = dir.write("survey.dat", "1");
  struct Case {
    std::vector<std::string> filters;
    int index;
    std::string fileName;
    QString name;
  } cases[] = {
      {{"Weights (*.wgt)|*.wgt"}, 1, "*.wgt", "*.wgt"},
      {{"Weights (*.wgt)|*.wgt"}, 1, data, ""},  // the data file is not offered for prototypes
      {{"Data|*.dat;*.asc", "All|*.*"}, 1, data, "survey.dat"},
      {{"Text|*.txt", "All files|*.*"}, 2, data, "survey.dat"},
      {{}, 1, data, "survey.dat"},
  };
  for (const Case& c : cases) {
    FileDialog d;
    d.filters = c.filters;
    d.filterIndex = c.index;
    d.fileName = c.fileName;
    const FilePreset p = filePreset(d, QStringLiteral("/elsewhere"));
    EXPECT_EQ(p.name, c.name) << c.fileName;
    // The folder of a preset path is kept whatever the name.
    EXPECT_EQ(p.folder, c.fileName == "*.wgt" ? QStringLiteral("/elsewhere") : QString::fromStdString(dir.path()));
  }
}

// The view must not cover the menu bar and, when the screen has no room beside the window, must
// not cover the chart either.
TEST_F(QtShellOnWindow, TheGraphViewOpensBesideTheMainWindowOrWhereItWasLeft) {
  win.show();
  sh.createGraphView();
  TForm5* view = win.graphView();
  const QRect menu(win.menuBar()->mapToGlobal(QPoint(0, 0)), win.menuBar()->size());
  EXPECT_FALSE(view->frameGeometry().intersects(menu));
  // The screen has no room beside the window: the view covers the output
  // list, not the chart.
  const QRect chart(win.Chart1->mapToGlobal(QPoint(0, 0)), win.Chart1->size());
  EXPECT_FALSE(view->frameGeometry().intersects(chart));
  view->show();
  // A view the user moved keeps that position when the next run creates its replacement.
  view->move(123, 456);
  const QPoint left = view->pos();
  sh.createGraphView();
  EXPECT_EQ(win.graphView()->pos(), left);
}

// While a command runs, a window a dialog opened beside itself (the guide
// F1 opens) takes keys and its own shortcuts as the dialog does.
TEST_F(QtShellOnWindow, AWindowADialogOwnsTakesInputWhileACommandRuns) {
  // The modal dialog makes input to other windows blocked; beside is a separate top-level window
  // owned by the dialog, and its edit and Escape shortcut must still work between beginCommand and
  // endCommand.
  QDialog dialog(&win);
  dialog.setModal(true);
  QWidget beside(&dialog, Qt::Window);
  auto* edit = new QLineEdit(&beside);
  bool closed = false;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &beside);
  QObject::connect(escape, &QShortcut::activated, [&] { closed = true; });
  dialog.show();
  beside.show();
  beside.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&beside));
  // Confirms the modal state the test depends on before the command starts.
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  win.shell().beginCommand();
  QTest::keyClicks(edit, "abc");
  QTest::keyClick(edit, Qt::Key_Escape);  // its window's own shortcut
  win.shell().endCommand();
  EXPECT_EQ(edit->text(), "abc");
  EXPECT_TRUE(closed);
}
