// Help: F1 in every window at its topic, the Help menu's guide entry, and
// the guide shipped inside the program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "ScriptedPrompter.h"
#include "core/Workspace.h"
#include "ui/HelpViewer.h"
#include "ui/HelpWindow.h"
#include "ui/ImportDialog.h"
#include "ui/StabilityWindow.h"
#include "commands/Import.h"
#include "commands/Stability.h"
#include <QPointer>
#include "ui/Main.h"
#include "ui/Param.h"
#include "ui/QtShell.h"
#include "ui/Unit2.h"
#include "ui/Unit5.h"
#include "commands/DataMatrixDialog.h"
#include "commands/ParamDialog.h"

using namespace volmar;
using volmar::test::ScriptedPrompter;
using M = MenuItem;

namespace {

class Help : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedPrompter ask;
  // The window is held by pointer so the dialogs and chart windows in these tests can be parented
  // to it through win.get().
  std::unique_ptr<TFMain> win = std::make_unique<TFMain>(*ws, ask);
};

TEST_F(Help, F1OpensTheTopicOfTheWindowOrDialogInFocus) {
  Context& ctx = win->context();
  ParamDialog params(ctx);
  TForm1 paramDialog(params, win.get());
  DataMatrixDialog data(ctx);
  TBtnRightDlg dataDialog(data, win.get());
  paramDialog.show();
  dataDialog.show();
  win->graphView()->show();
  // Keys go to a control inside each window, as a person's would.
  QTest::keyClick(paramDialog.edit(3), Qt::Key_F1);
  QTest::keyClick(dataDialog.Edit1, Qt::Key_F1);
  QTest::keyClick(win->graphView()->paintBox1(), Qt::Key_F1);
  win->action(M::UserGuide1)->trigger();
  // One topic is recorded per F1, in the order pressed: 30 for the parameter dialog, 20 for the
  // data dialog, 18 for the graph view, then 5 from the User guide menu item.
  EXPECT_EQ(ask.helpTopics, (std::vector<int>{30, 20, 18, 5}));
}

// The import dialog, the stability dialogs and the stability chart open
// their own pages of the guide with F1; Escape closes the chart window.
TEST_F(Help, TheWindowsOfImportAndStabilityOpenTheirOwnPages) {
  SurveyFile file;
  file.path = "survey.csv";
  file.format = "CSV";
  file.rows = 2;
  file.variables.resize(2);
  file.variables[0].name = "id";
  file.variables[1].name = "price";
  ImportDialog import(file, win.get());
  StabilityDialog global = stabilityDialogFor(*ws, StabilityKind::Global);
  StabilityDialog segments = stabilityDialogFor(*ws, StabilityKind::Segments);
  StabilityDialogBox globalBox(global, win.get()), segmentsBox(segments, win.get());
  StabilityChart chart;
  chart.title = "Global stability";
  auto* chartWindow = new StabilityWindow(win->shell(), chart, win.get());
  // The chart window is heap-allocated and watched through a QPointer because Escape may delete it
  // instead of only hiding it; the last check accepts either outcome.
  const QPointer<StabilityWindow> alive(chartWindow);
  chartWindow->show();
  for (QWidget* w : std::initializer_list<QWidget*>{&import, &globalBox, &segmentsBox, chartWindow})
    QTest::keyClick(w, Qt::Key_F1);
  ASSERT_EQ(ask.helpTopics.size(), 4u);
  std::vector<QString> pages;
  // Topic numbers are mapped back to page names, so the test checks where F1 leads without fixing
  // the numbers themselves.
  for (int t : ask.helpTopics) pages.push_back(HelpWindow::pageForTopic(t));
  EXPECT_EQ(pages, (std::vector<QString>{"import.html", "stability.html#global", "stability.html#segments",
                                         "stability.html#chart"}));
  // The window must be active before Escape, or the key may not reach it.
  chartWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(chartWindow));
  QTest::keyClick(chartWindow, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

TEST_F(Help, EveryTopicHasAPageOfTheGuideThatExists) {
  ASSERT_TRUE(HelpWindow::guideAvailable());
  HelpWindow help;
  // 999 is listed with the other topics, so the loop requires even that number to map to a page
  // that loads with a heading or substantial text.
  for (int topic : {1, 5, 10, 12, 18, 20, 26, 30, 40, 41, 42, 43, 44, 45, 55, 999}) {
    SCOPED_TRACE(topic);
    help.showTopic(topic);
    const QString page = HelpWindow::pageForTopic(topic);
    EXPECT_TRUE(help.browser()->source().toString().endsWith(page));
    // A page that exists has a heading; a missing one leaves the browser empty.
    EXPECT_TRUE(help.browser()->document()->toHtml().contains("<h1", Qt::CaseInsensitive) ||
                help.browser()->toPlainText().size() > 200)
        << page.toStdString();
  }
  help.showTopic(30);
  // Topic 30's page must contain a phrase from the parameter guide, which ties the number to real
  // content.
  EXPECT_TRUE(help.browser()->toPlainText().contains("adjacency update parameter"));
}

TEST_F(Help, WithoutAHelpFileF1OpensTheGuideBesideAModalDialog) {
  HelpViewer viewer("/nowhere/Volmar32.chm");
  ParamDialog params(win->context());
  TForm1 dialog(params, win.get());
  dialog.setModal(true);
  dialog.show();
  // There is no help file at the given path, so showTopic opens the built-in guide window at the
  // page for the topic instead.
  viewer.showTopic(&dialog, 30);
  ASSERT_NE(viewer.guideWindow(), nullptr);
  EXPECT_TRUE(viewer.guideWindow()->isVisible());
  EXPECT_TRUE(viewer.guideWindow()->browser()->source().toString().endsWith("parameters.html"));
  // It belongs to the dialog, which would block any other window.
  EXPECT_EQ(viewer.guideWindow()->parentWidget(), &dialog);
  dialog.hide();
  // Called again with the main window once the dialog is hidden, the guide window is parented to
  // the main window and moves to the index page for topic 5.
  viewer.showTopic(win.get(), 5);
  EXPECT_EQ(viewer.guideWindow()->parentWidget(), win.get());
  EXPECT_TRUE(viewer.guideWindow()->browser()->source().toString().endsWith("index.html"));
}

}  // namespace
