// Whole sessions in the window: open, parameterize, train, and what the
// menu offers afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "ScriptedPrompter.h"
#include "core/Parallel.h"
#include "core/Workspace.h"
#include "support/TempDir.h"
#include "ui/Main.h"
#include "ui/MainChart.h"
#include "ui/Param.h"
#include "ui/QtShell.h"
#include "ui/StatusLine.h"
#include "ui/Unit2.h"
#include "ui/Unit5.h"

using namespace volmar;
using volmar::test::ScriptedPrompter;
using volmar::test::TempDir;
using M = MenuItem;

namespace {

// 24 cases of 2 variables in three loose groups.
std::string threeGroups() {
  // Builds the test data as CRLF lines: case i sits near centre i % 3, so each group gets 8 of the
  // 24 cases.
  std::ostringstream out;
  const double centres[3][2] = {{0, 0}, {5, 1}, {2, 6}};
  for (int i = 0; i < 24; ++i) {
    const double* c = centres[i % 3];
    // The offsets spread a group's cases over -0.2..0.2 in x and -0.2..0.22 in y. For example, i =
    // 4 uses centre {5,1} and gives 5.2 and 1.08.
    out << c[0] + 0.1 * (i % 5) - 0.2 << ' ' << c[1] + 0.07 * (i % 7) - 0.2 << "\r\n";
  }
  return out.str();
}

// Members are built in declaration order and destroyed in reverse, so win, which holds *ws and
// ask, is destroyed before both of them.
class TrainingInWindow : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedPrompter ask;
  std::unique_ptr<TFMain> win = std::make_unique<TFMain>(*ws, ask);
  TempDir dir;

  // Opens the three groups; kind: "" two-way, "k" k-blocks of 3, "s" k-samples.
  void open(const std::string& kind) {
    const std::string data = dir.write("groups.dat", threeGroups());
    ask.dataDialogs.push_back([kind](TBtnRightDlg& d) {
      d.Edit2->setText("2");
      if (kind == "k") {
        d.kblock->click();
        d.bssize->setText("3");
      }
      if (kind == "s") d.ksample->click();
      d.OKBtn->click();
    });
    ask.openFiles.push_back(data);
    // For k-samples, a second file gives each case a subsample of 1 or 2 in turn. It is queued
    // after the data file, so it answers the second file request.
    if (kind == "s") {
      std::string subs;
      for (int i = 0; i < 24; ++i) subs += std::to_string(1 + i % 2) + "\n";
      ask.openFiles.push_back(dir.write("groups.sub", subs));
    }
    win->action(M::Open1)->trigger();
  }

  // edit(1) and edit(2) take lower and upper; with "1" and "3" the chart later holds three bars,
  // labelled up to "3". edit(8) takes reps, and edits 3 and 4 stay fixed.
  void parameterize(const char* lower, const char* upper, const char* reps, bool neighbours = true) {
    ask.paramDialogs.push_back([=](TForm1& d) {
      d.edit(1)->setText(lower);
      d.edit(2)->setText(upper);
      d.edit(3)->setText("3");
      d.edit(4)->setText("4");
      d.edit(8)->setText(reps);
      d.CheckBox1->setChecked(neighbours);
      d.Button1->click();
    });
    win->action(M::Parameterize1)->trigger();
  }

  // An ASSERT here only leaves this helper on failure; the calling test goes on.
  void train() {
    ASSERT_TRUE(win->isReachable(M::Run1));
    win->action(M::Run1)->trigger();
  }

  // Matches by prefix, so "Highest wSSI = " finds the message whatever value follows it.
  bool has(const std::string& message) const {
    for (const auto& m : ask.messages)
      if (m.rfind(message, 0) == 0) return true;
    return false;
  }
};

}  // namespace

TEST_F(TrainingInWindow, ACompletedRunReportsAndEnablesItsAnalyses) {
  open("");
  parameterize("1", "3", "1");
  train();
  // The first message is streamed out to show what was reported instead.
  EXPECT_TRUE(has("Highest wSSI = ")) << ask.messages.front();
  EXPECT_TRUE(has("Training completed."));
  EXPECT_EQ(win->Panel3->text(), "Done.");
  EXPECT_FALSE(win->shell().busyCursor());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  EXPECT_TRUE(win->isReachable(M::Adjacencygraph1));
  EXPECT_TRUE(win->isReachable(M::statNeighborhood1));
  // Comparison needs more than one replication, and the tables need k-blocks or k-samples, so all
  // three stay unreachable here.
  EXPECT_FALSE(win->isReachable(M::Compareoverreplications1));
  EXPECT_FALSE(win->isReachable(M::BlockssamplesxPrototypescontingencytable1));
  EXPECT_FALSE(win->isReachable(M::absfrequencies1));

  // The run wrote the list, the chart and showed the graph view.
  QListWidget* list = win->ListBox1;
  ASSERT_GT(list->count(), 10);
  // The list starts with the lowest number of prototypes, 1.
  EXPECT_EQ(list->item(0)->text(), "   >>> # OF SEGMENTS IS 1 <<<");
  EXPECT_EQ(list->currentRow(), list->count() - 1);
  EXPECT_EQ(win->Chart1->pointCount(Series::Bars), 3);
  EXPECT_EQ(win->Chart1->label(Series::Bars, 2), "3");
  // The bar for one prototype stands higher than the bar for three.
  EXPECT_GT(win->Chart1->value(Series::Bars, 0), win->Chart1->value(Series::Bars, 2));
  EXPECT_FALSE(win->Chart1->leftAxisAutomatic());
  ASSERT_NE(win->graphView(), nullptr);
  EXPECT_TRUE(win->graphView()->isVisible());

  // Refining the last set of prototypes lowers (or keeps) its bar.
  ASSERT_TRUE(win->isReachable(M::Refineprototypes1));
  const double trained = win->Chart1->value(Series::Bars, 2);
  // "20" answers the refinement's question about iterations.
  ask.inputs.push_back("20");
  win->action(M::Refineprototypes1)->trigger();
  // The refinement's last listed line begins with "Conver".
  EXPECT_EQ(list->item(list->count() - 1)->text().left(6), "Conver");
  EXPECT_LE(win->Chart1->value(Series::Bars, 2), trained);
  EXPECT_EQ(win->Panel3->text(), "Done.");
}

TEST_F(TrainingInWindow, WithoutNeighbourUpdateTheGraphStaysHiddenAndDisabled) {
  open("");
  // Passing false leaves CheckBox1 unchecked, so no neighbour update happens.
  parameterize("2", "3", "1", false);
  train();
  EXPECT_TRUE(has("Training completed."));
  EXPECT_FALSE(win->isReachable(M::Adjacencygraph1));
  EXPECT_FALSE(win->graphView()->isVisible());
}

TEST_F(TrainingInWindow, ReplicationsEnableTheComparison) {
  open("");
  parameterize("3", "3", "3");
  train();
  EXPECT_TRUE(has("Training completed."));
  // With three replications the "Highest wSSI = " message is not shown.
  EXPECT_FALSE(has("Highest wSSI = "));
  EXPECT_TRUE(win->isReachable(M::Compareoverreplications1));
}

// After a run of replications the refinement asks whether to refine them
// all; Yes lists each and keeps the best in the chart and the list.
TEST_F(TrainingInWindow, RefiningEveryReplicationKeepsTheBest) {
  open("");
  parameterize("3", "3", "3");
  train();
  ask.inputs.push_back("20");
  ask.answers.push_back(Answer::Yes);
  const auto asked = ask.questions.size();
  win->action(M::Refineprototypes1)->trigger();
  // The first question takes the queued "20" and the second takes Yes.
  ASSERT_EQ(ask.questions.size(), asked + 2);  // the iterations, then the replications
  EXPECT_EQ(ask.questions.back(), std::string("The last training run has 3 replications.\r\n"
                                              "Refine each of them and keep the best (Yes),\r\n"
                                              "or the last one only (No)?"));
  QListWidget* list = win->ListBox1;
  std::vector<double> ends;
  // Collects each replication's end value, the number after " -> " on lines that start with "
  // replication ".
  for (int i = 0; i < list->count(); ++i) {
    const std::string l = list->item(i)->text().toStdString();
    if (l.rfind("   replication ", 0) == 0) ends.push_back(std::stod(l.substr(l.find(" -> ") + 4)));
  }
  ASSERT_EQ(ends.size(), 3u);
  const std::string last = list->item(list->count() - 1)->text().toStdString();
  EXPECT_EQ(last.rfind("Replication ", 0), 0u) << last;
  EXPECT_EQ(list->currentRow(), list->count() - 1);
  // The chart value is rounded to three places before comparing with the listed values; for
  // example, 1.23456 becomes 1.235.
  EXPECT_DOUBLE_EQ(std::round(win->Chart1->value(Series::Bars, 2) * 1000) / 1000,
                   *std::min_element(ends.begin(), ends.end()));
  EXPECT_EQ(win->Panel3->text(), "Done.");
}

TEST_F(TrainingInWindow, KBlocksEnableTheContingencyTableAndThePairwiseTables) {
  open("k");
  parameterize("2", "3", "1");
  train();
  EXPECT_TRUE(win->isReachable(M::BlockssamplesxPrototypescontingencytable1));
  EXPECT_TRUE(win->isReachable(M::absfrequencies1));
  EXPECT_TRUE(win->isReachable(M::standardizeddeviations1));
}

TEST_F(TrainingInWindow, KSamplesEnableTheContingencyTableButNotThePairwiseTables) {
  open("s");
  // The subsample file is read during Open1, before any parameters are set.
  EXPECT_TRUE(has("Subsample indicator read."));
  parameterize("2", "3", "1");
  train();
  EXPECT_TRUE(win->isReachable(M::BlockssamplesxPrototypescontingencytable1));
  EXPECT_FALSE(win->isReachable(M::Crosstabulateblockspairwise1));
  EXPECT_FALSE(win->isReachable(M::absfrequencies1));
}

TEST_F(TrainingInWindow, ReadingPrototypesEnablesRecall) {
  open("");
  parameterize("2", "2", "1");
  // Two prototypes of two values each, matching lower = upper = 2 and the two variables.
  ask.openFiles.push_back(dir.write("two.wgt", " 0.000 0.000 \r\n 5.000 1.000 \r\n"));
  ASSERT_TRUE(win->isReachable(M::Readprototypesfromfile1));
  win->action(M::Readprototypesfromfile1)->trigger();
  EXPECT_TRUE(has("2 prototypes read."));
  EXPECT_TRUE(win->isReachable(M::Recall));
  EXPECT_TRUE(win->isReachable(M::Refineprototypes1));
  EXPECT_EQ(win->Panel3->text(), "Done.");
}

// Closing the window during a run asks once, stops the run at its next
// epoch or trial (on one thread or several) and then closes the window.
TEST_F(TrainingInWindow, ClosingTheWindowDuringARunStopsItAndCloses) {
  // Runs once on one engine thread and once on two. Each pass resets win before replacing ws,
  // because the window refers to the workspace.
  for (int threads : {1, 2}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    SetEngineThreads(threads);
    win.reset();
    ws = Workspace::create();
    win = std::make_unique<TFMain>(*ws, ask);
    win->show();
    ask.messages.clear();
    ask.questions.clear();
    open("");
    parameterize("2", "6", "1");
    // Yes answers "Quit Volmar?".
    ask.answers.push_back(Answer::Yes);
    // The zero-delay timer fires only once the event loop runs, which happens inside the run that
    // train() starts.
    QTimer::singleShot(0, win.get(), [this] { win->close(); });
    train();
    EXPECT_EQ(ask.questions, std::vector<std::string>{"Quit Volmar?"});
    EXPECT_FALSE(has("Training completed."));
    EXPECT_EQ(win->Panel3->status(), QString("Training stopped."));
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(win->commandRunning());
  }
  // Sets the engine threads back to 0 for the tests that follow.
  SetEngineThreads(0);
}

// During a run the status line shows where it stands and a Stop button;
// the button, or Escape in the window, stops the run in its second number
// of prototypes on two threads. The window keeps the first number's
// results, hides the progress and takes the next run as usual.
TEST_F(TrainingInWindow, StopOrEscapeEndsTheRunAndKeepsTheCompletedNumbers) {
  // Two engine threads, as the test name's comment says.
  SetEngineThreads(2);
  open("");
  parameterize("2", "3", "1");
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Stop");
    QString shownWhere;
    bool buttonShown = false;
    // Fires when a row is appended. It acts only when the last row is the heading for 3 segments,
    // the second number after lower = 2. It records the Stop button and progress text, then stops
    // the run by Escape or by a click.
    const auto conn = QObject::connect(win->ListBox1->model(), &QAbstractItemModel::rowsInserted, [&] {
      const QListWidgetItem* last = win->ListBox1->item(win->ListBox1->count() - 1);
      if (!last || last->text() != "   >>> # OF SEGMENTS IS 3 <<<") return;
      QPushButton* stop = win->shell().stopButton();
      buttonShown = stop && !stop->isHidden() && stop->isEnabled();
      shownWhere = win->shell().progressBar() ? win->shell().progressBar()->format() : QString();
      if (escape)
        QTest::keyClick(win->ListBox1, Qt::Key_Escape);
      else if (stop)
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    ask.messages.clear();
    train();
    // Disconnecting stops the handler from firing again in the next pass or in the final run.
    QObject::disconnect(conn);
    EXPECT_TRUE(buttonShown);
    EXPECT_TRUE(shownWhere.startsWith("3 prototypes, seeding")) << shownWhere.toStdString();
    EXPECT_FALSE(has("Training completed."));
    EXPECT_EQ(win->Panel3->text(), "Training stopped.");
    EXPECT_TRUE(win->shell().progressBar()->isHidden());
    EXPECT_TRUE(win->shell().stopButton()->isHidden());
    QStringList lines;
    for (int i = 0; i < win->ListBox1->count(); ++i) lines << win->ListBox1->item(i)->text();
    EXPECT_EQ(lines.filter(QRegularExpression("^Training stopped: 3 prototypes,$")).size(), 1);
    EXPECT_TRUE(lines.contains("Results kept for 2 prototypes."));
    // The run stopped during 3 prototypes, so the workspace keeps 2.
    EXPECT_EQ(ws->NumPrototypes, 2);
    EXPECT_GT(win->Chart1->value(Series::Bars, 1), 0);
    // The bar for 3 prototypes stays at 0 because that number never completed.
    EXPECT_EQ(win->Chart1->value(Series::Bars, 2), 0);
    EXPECT_TRUE(win->isReachable(M::statNeighborhood1));
    EXPECT_FALSE(win->commandRunning());
  }
  ask.messages.clear();
  // After both stops, a further run from the same parameters completes and reaches 3 prototypes.
  train();
  EXPECT_TRUE(has("Training completed."));
  EXPECT_EQ(ws->NumPrototypes, 3);
  SetEngineThreads(0);
}
