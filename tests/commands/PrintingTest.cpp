// The print commands against the scripted shell: the listbox's pages, the
// dialog that is cancelled, the messages and the failures.
#include <gtest/gtest.h>

#include "commands/Printing.h"
#include "support/ScriptedShell.h"

using namespace volmar;
using volmar::test::ScriptedShell;

namespace {

class Printing : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};

  // Lines are indented and numbered so that the printed text shows their order.
  void fillList(int n) {
    for (int i = 1; i <= n; ++i) shell.lines.push_back("   line " + std::to_string(i));
  }
};

TEST_F(Printing, ListboxPagesHoldLLinesEachInOneJobWithoutAnEmptyLastPage) {
  // (110 - 10) div 20 = 5 lines a page.
  constexpr int L = 5;
  const struct {
    int lines;
    int pages;
  } cases[] = {{0, 1}, {L - 1, 1}, {L, 1}, {L + 1, 2}, {3 * L, 3}, {3 * L + 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ScriptedShell sh;
    Context cx{*ws, sh};
    // With the top offset of 10 that the y check shows, (110 - 10) div 20 gives the 5 lines a
    // page.
    sh.printPageHeight = 110;
    sh.printTextHeight = 20;
    for (int i = 1; i <= c.lines; ++i) sh.lines.push_back("   line " + std::to_string(i));
    sh.printDialogs = {true};
    print1Click(cx);
    ASSERT_EQ(sh.printJobs.size(), 1u);
    const auto& pages = sh.printJobs[0];
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
    int next = 1;
    for (const auto& page : pages) {
      EXPECT_LE(page.size(), static_cast<std::size_t>(L));
      for (std::size_t k = 0; k < page.size(); ++k) {
        EXPECT_EQ(page[k].x, 30);
        // Each line sits at x 30, and line k of a page sits at y 10 + 20k: 10, 30, 50, 70, 90.
        EXPECT_EQ(page[k].y, 10 + 20 * static_cast<int>(k));
        EXPECT_EQ(page[k].text, "   line " + std::to_string(next++));
      }
      // Every page but the last is full.
      if (&page != &pages.back()) {
        EXPECT_EQ(page.size(), static_cast<std::size_t>(L));
      }
    }
    // next reaches lines + 1 only if every line was printed once, in order, across the pages.
    EXPECT_EQ(next, c.lines + 1);
    EXPECT_EQ(sh.messages, std::vector<std::string>{"Listbox sent to printer."});
  }
}

TEST_F(Printing, APageLowerThanOneLineStillPrintsALineAPage) {
  // (12 - 10) div 20 is 0 lines, yet each page holds one line, so 3 lines give 3 pages.
  shell.printPageHeight = 12;
  shell.printTextHeight = 20;
  fillList(3);
  shell.printDialogs = {true};
  print1Click(ctx);
  ASSERT_EQ(shell.printJobs.size(), 1u);
  EXPECT_EQ(shell.printJobs[0].size(), 3u);
}

TEST_F(Printing, ACancelledPrintDialogPrintsAndShowsNothing) {
  fillList(3);
  // A projected graph with prototypes lets the graph command reach its print dialog instead of
  // being refused first.
  ctx.graphProjected = true;
  ws->NumPrototypes = 2;
  for (auto command : {print1Click, printChart1Click, printAdjacencygraph1Click}) {
    // Each command consumes one queued answer, so the refusal is queued again before every call.
    shell.printDialogs = {false};
    command(ctx);
  }
  EXPECT_EQ(shell.printDialogsShown, 3);
  EXPECT_TRUE(shell.printJobs.empty());
  EXPECT_EQ(shell.chartsPrinted + shell.graphsPrinted + shell.graphShown, 0);
  EXPECT_TRUE(shell.messages.empty());
}

TEST_F(Printing, MessagesWhenDoneAndWhenPrintingFails) {
  const struct {
    void (*command)(Context&);
    bool fails;
    std::string message;
  } cases[] = {
      {printChart1Click, false, "Chart sent to printer."},
      {printChart1Click, true, "Printing failed."},
      {printAdjacencygraph1Click, false, "Graph sent to printer."},
      // Only the chart catches its failure; the others report the error.
      {printAdjacencygraph1Click, true, "no room on the disk"},
      {print1Click, true, "no room on the disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScriptedShell sh;
    Context cx{*ws, sh};
    cx.graphProjected = true;
    ws->NumPrototypes = 2;
    // Only a shell with this string set fails its print; the chart turns the failure into
    // "Printing failed.".
    if (c.fails) sh.printFailure = "no room on the disk";
    sh.printDialogs = {true};
    runCommand(cx, c.command);
    EXPECT_EQ(sh.messages, std::vector<std::string>{c.message});
  }
}

// A view shown only to be printed goes again, also when printing fails; a
// view the person has open stays open.
TEST_F(Printing, TheGraphViewIsShownForPrintingAndLeftAsItWas) {
  ws->NumPrototypes = 3;
  for (bool open : {false, true})
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(open ? "open" : "hidden") + (fails ? ", fails" : ""));
      ScriptedShell sh;
      Context cx{*ws, sh};
      cx.graphProjected = true;
      sh.graphVisible = open;
      if (fails) sh.printFailure = "printer gone";
      sh.printDialogs = {true};
      runCommand(cx, printAdjacencygraph1Click);
      // The view is shown after the print dialog and before printing; it is hidden again only when
      // it was hidden before the command.
      std::vector<std::string> expected{"print-dialog", "show-graph", "print-graph"};
      if (!open) expected.push_back("hide-graph");
      expected.push_back("message");
      EXPECT_EQ(sh.events, expected);
      EXPECT_EQ(sh.graphVisible, open);
    }
}

// Before a training run has projected the graph there is nothing to print:
// refused before the print dialog, with no page printed.
TEST_F(Printing, AGraphNotYetProjectedIsRefusedBeforeThePrintDialog) {
  for (const int prototypes : {0, 3}) {
    ScriptedShell sh;
    // graphProjected is left false, so the refusal does not depend on the number of prototypes.
    Context cx{*ws, sh};
    ws->NumPrototypes = prototypes;  // 3: read from a file, never trained
    sh.printDialogs = {true};
    runCommand(cx, printAdjacencygraph1Click);
    EXPECT_EQ(sh.events, std::vector<std::string>{"message"});
    EXPECT_EQ(sh.messages,
              std::vector<std::string>{"No adjacency graph to print:\r\ntrain first with neighbor update on."});
    EXPECT_EQ(sh.graphsPrinted, 0);
  }
}

TEST_F(Printing, PrinterSetupShowsItsDialogOnly) {
  // Printer setup raises its own dialog count, not the print dialog's, and shows no message.
  printerSetup1Click(ctx);
  EXPECT_EQ(shell.printerSetups, 1);
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_EQ(shell.printDialogsShown, 0);
}

}  // namespace
