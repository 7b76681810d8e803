// Results belong to their data: prototypes held across an import keep the
// names of the variables they were formed with (shown, saved, written to the
// names file beside the prototypes file, matched by name when read or
// recalled for other data), and labels of data read before are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "commands/BlockTables.h"
#include "commands/Import.h"
#include "commands/Profiles.h"
#include "commands/PrototypeNames.h"
#include "commands/PrototypesTable.h"
#include "commands/ReadPrototypes.h"
#include "commands/Recall.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "commands/SegmentsFiles.h"
#include "commands/Stability.h"
#include "core/Distances.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::readFile;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

// Wave 1: price, quality, service for four respondents, two clear groups.
constexpr const char* Wave1 =
    "id,price,quality,service\n"
    "a1,1,8,2\n"
    "a2,1.5,7,2.5\n"
    "a3,6,1,9\n"
    "a4,6.5,2,8\n";
// Wave 2: the same variables, quality and service swapped in the file.
constexpr const char* Wave2 =
    "id,price,service,quality\n"
    "b1,6,9,1\n"
    "b2,1,2,8\n"
    "b3,3,5,7\n";

class PrototypeNames : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  void SetUp() override {
    ws->DistanceKind = DistEuclidean;
    ws->NumReplications = 1;
  }

  void import(const std::string& name, const std::string& csv) {
    shell.openFiles.push_back(dir.write(name, csv));
    runCommand(ctx, [&](Context& c) {
      importClick(c, {}, [&](const SurveyFile& f) {
        ImportOptions o;
        o.id = "id";
        o.variables = defaultImportVariables(f, "id");
        return std::optional(o);
      });
    });
    ASSERT_TRUE(ctx.names.imported) << (shell.messages.empty() ? "" : shell.messages.back());
    shell.messages.clear();  // the import's report
  }

  // Wave 1 imported, two prototypes of its variables, the cases recalled:
  // prototypes and labels belong to wave 1.
  void wave1Segmented() {
    import("wave1.csv", Wave1);
    ws->NumPrototypes = 2;
    const float protos[2][3] = {{1.2f, 7.5f, 2.3f}, {6.2f, 1.5f, 8.5f}};
    for (int p = 1; p <= 2; ++p)
      for (int v = 1; v <= 3; ++v) ws->Prototypes(p, v) = protos[p - 1][v - 1];
    runCommand(ctx, recallClick);
    ASSERT_TRUE(ctx.names.labelledHere);
    shell.messages.clear();
    shell.lines.clear();
  }

  // The wave-1 prototype's value of a variable, by name.
  static float wave1Value(int p, const std::string& name) {
    const float protos[2][3] = {{1.2f, 7.5f, 2.3f}, {6.2f, 1.5f, 8.5f}};
    const std::vector<std::string> names{"price", "quality", "service"};
    const auto v = std::find(names.begin(), names.end(), name) - names.begin();
    return protos[p - 1][v];
  }

  // Every prototype column of the workspace holds the wave-1 values of the
  // data variable of its place.
  void expectWave1PrototypesInDataOrder() {
    for (int p = 1; p <= 2; ++p)
      for (int v = 1; v <= ws->NumVars; ++v)
        EXPECT_EQ(ws->Prototypes(p, v), wave1Value(p, ctx.names.variable(v))) << p << " " << ctx.names.variable(v);
  }
};

}  // namespace

TEST_F(PrototypeNames, LaterWaveShowsAndSavesThePrototypesUnderTheirOwnNames) {
  wave1Segmented();
  import("wave2.csv", "id,service,quality,price,design\nb1,1,2,3,4\n");
  runCommand(ctx, prototypes1Click);
  ASSERT_EQ(shell.prototypesTables.size(), 1u);
  const auto& cells = shell.prototypesTables.back();
  // Three columns of wave 1, not the four of wave 2, under wave 1's names.
  EXPECT_EQ(cells[1], (std::vector<std::string>{"name:", "price", "quality", "service"}));
  EXPECT_EQ(cells[2], (std::vector<std::string>{"type 1", "1.2", "7.5", "2.3"}));

  shell.saveFiles.push_back(dir.file("later.wgt"));
  runCommand(ctx, prototypes2Click);
  EXPECT_EQ(readFile(dir.file("later.wgt")), " 1.200 7.500 2.300 \r\n 6.200 1.500 8.500 \r\n");
  EXPECT_EQ(readFile(dir.file("later.wgt.names")), "price\nquality\nservice\n");
}

TEST_F(PrototypeNames, LabelsOfTheDataReadBeforeAreRefusedUntilTrainOrRecall) {
  wave1Segmented();
  import("wave2.csv", Wave2);
  const std::string segments = "The segments held belong to the data read before;\r\ntrain or recall first.";
  const std::string labels = "The class labels held belong to the data read before;\r\ntrain or recall first.";
  struct Case {
    const char* what;
    void (*command)(Context&);
    std::string message;
  };
  const Case cases[] = {
      {"save labels", classlabels1Click, labels},
      {"save segments", saveSegmentsClick, segments},
      {"save description", saveDescriptionClick, segments},
      {"show profiles", showProfilesClick, segments},
      {"segment stability", segmentStabilityClick, segments},
      {"contingency table", blockssamplesxPrototypescontingencytable1Click, labels},
  };
  for (const Case& c : cases) {
    shell.messages.clear();
    shell.saveFiles.push_back(dir.file(std::string(c.what) + ".out"));
    runCommand(ctx, c.command);
    EXPECT_EQ(shell.messages, std::vector<std::string>{c.message}) << c.what;
    EXPECT_TRUE(shell.saveDialogsShown.empty()) << c.what;
    EXPECT_TRUE(shell.profileCharts.empty()) << c.what;
    EXPECT_FALSE(fileExists(dir.file(std::string(c.what) + ".out"))) << c.what;
    shell.saveFiles.clear();
  }
  // A recall with the held prototypes makes the labels wave 2's: the
  // segments are written, by wave 2's IDs.
  shell.messages.clear();
  runCommand(ctx, recallClick);
  shell.saveFiles.push_back(dir.file("wave2.csv.out"));
  runCommand(ctx, saveSegmentsClick);
  EXPECT_EQ(shell.messages.back(), "Segments with IDs written.");
  EXPECT_EQ(readFile(dir.file("wave2.csv.out")), "id,segment\r\nb1,2\r\nb2,1\r\nb3,1\r\n");
}

TEST_F(PrototypeNames, RecallMatchesThePrototypesHeldToALaterWaveByName) {
  wave1Segmented();
  import("wave2.csv", Wave2);
  // Several replications in the parameters: the recall's labels are the
  // ones held all the same, one column.
  ws->NumReplications = 3;
  runCommand(ctx, recallClick);
  ASSERT_TRUE(shell.messages.empty()) << shell.messages.front();
  EXPECT_EQ(shell.lines.front(),
            "Prototype columns put in the order of the data's variables (they were price, quality, service).");
  expectWave1PrototypesInDataOrder();
  EXPECT_EQ(ctx.prototypeNames, (std::vector<std::string>{"price", "service", "quality"}));
  EXPECT_EQ(ws->LabelsPrototypes, 2);
  EXPECT_EQ(ws->LabelsReplications, 1);
  // b1 is near prototype 2 by name, b2 and b3 near prototype 1 (b3 only
  // by name: by position it would be nearer prototype 2).
  EXPECT_EQ(ws->ClassLabels(1, 1), 2);
  EXPECT_EQ(ws->ClassLabels(2, 1), 1);
  EXPECT_EQ(ws->ClassLabels(3, 1), 1);

  // Prototypes of other variables are refused, nothing changed.
  import("wave3.csv", "id,price,quality,design\nc1,1,2,3\n");
  const float before = ws->Prototypes(1, 2);
  shell.messages.clear();
  shell.lines.clear();
  runCommand(ctx, recallClick);
  EXPECT_EQ(shell.messages,
            std::vector<std::string>{"The prototypes were formed with other variables than the data held:\r\n"
                                     "Not among the prototypes' variables: design.\r\n"
                                     "Not among the data's variables: service.\r\n"
                                     "Recall needs prototypes of the data's variables: train on these data, or read "
                                     "prototypes made for them."});
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_EQ(ws->Prototypes(1, 2), before);
  EXPECT_EQ(ws->LabelsPrototypes, 0);
}

TEST_F(PrototypeNames, NamesFileRoundTripPutsTheColumnsInTheDataOrderAndRefusesOtherNames) {
  wave1Segmented();
  const std::string wgt = dir.file("wave1.wgt");
  shell.saveFiles.push_back(wgt);
  runCommand(ctx, prototypes2Click);
  ASSERT_EQ(shell.messages, std::vector<std::string>{"Prototypes file written."});
  // The prototypes file keeps its layout; the names go beside it.
  EXPECT_EQ(readFile(wgt), prototypesFileText(*ws));
  EXPECT_EQ(readFile(wgt + ".names"), "price\nquality\nservice\n");

  import("wave2.csv", Wave2);
  for (int p = 1; p <= 2; ++p)
    for (int v = 1; v <= 3; ++v) ws->Prototypes(p, v) = 0;
  shell.messages.clear();
  shell.openFiles.push_back(wgt);
  runCommand(ctx, readprototypesfromfile1Click);
  EXPECT_EQ(shell.messages, std::vector<std::string>{"2 prototypes read."});
  EXPECT_EQ(shell.lines,
            std::vector<std::string>{
                "Prototype columns put in the order of the data's variables (they were price, quality, service)."});
  expectWave1PrototypesInDataOrder();

  // Names files that do not fit the data: refused with the names, the
  // prototypes as they were.
  struct Case {
    const char* names;
    const char* listed;
  };
  const Case cases[] = {
      {"price\nquality\n", "Not among the prototypes' variables: service."},
      {"price\r\nquality\r\nservice\r\ndesign\r\n", "Not among the data's variables: design."},
      {"price\nquality\nspend\n",
       "Not among the prototypes' variables: service.\r\nNot among the data's variables: spend."},
      {"price\nprice\nservice\nquality\n", "Named more than once: price."},
  };
  for (const Case& c : cases) {
    dir.write("wave1.wgt.names", c.names);
    shell.messages.clear();
    shell.lines.clear();
    shell.openFiles.push_back(wgt);
    runCommand(ctx, readprototypesfromfile1Click);
    EXPECT_EQ(shell.messages,
              std::vector<std::string>{"The prototypes in " + fullFileName(wgt) +
                                       " were formed with other variables than the data held "
                                       "(their names are in " +
                                       fullFileName(wgt + ".names") + "):\r\n" + c.listed + "\r\nNothing was read."})
        << c.names;
    EXPECT_TRUE(shell.lines.empty());
    expectWave1PrototypesInDataOrder();
  }
  // A byte order mark and the same order: read as it stands, no line.
  dir.write("wave1.wgt.names", "\xEF\xBB\xBFprice\nservice\nquality");
  shell.messages.clear();
  shell.openFiles.push_back(wgt);
  runCommand(ctx, readprototypesfromfile1Click);
  EXPECT_EQ(shell.messages, std::vector<std::string>{"2 prototypes read."});
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_EQ(ws->Prototypes(1, 2), 7.5f);  // the file's second column, quality, taken for service
}

TEST_F(PrototypeNames, NamesFileIsReplacedOnlyAsThePrototypesFileIs) {
  wave1Segmented();
  const std::string wgt = dir.file("p.wgt");
  dir.write("p.wgt.names", "left\n");
  // A names file beside a new prototypes file: asked; No goes back to the
  // dialog, which is cancelled: nothing written.
  shell.saveFiles = {wgt, ""};
  shell.answers = {Answer::No};
  runCommand(ctx, prototypes2Click);
  EXPECT_EQ(shell.questions, std::vector<std::string>{"Replace " + fullFileName(wgt + ".names") + "?"});
  EXPECT_FALSE(fileExists(wgt));
  EXPECT_EQ(readFile(wgt + ".names"), "left\n");
  // Yes: both written.
  shell.saveFiles = {wgt};
  shell.answers = {Answer::Yes};
  runCommand(ctx, prototypes2Click);
  EXPECT_EQ(readFile(wgt + ".names"), "price\nquality\nservice\n");
  EXPECT_TRUE(fileExists(wgt));
  // Prototypes without names replacing them take the names file away: it
  // named the prototypes replaced.
  ctx.prototypeNames = {"1", "2", "3"};
  ctx.prototypeNamesImported = false;
  shell.questions.clear();
  shell.saveFiles = {wgt};
  shell.answers = {Answer::Yes};
  runCommand(ctx, prototypes2Click);
  EXPECT_EQ(shell.questions, std::vector<std::string>{"Replace " + fullFileName(wgt) + "?"});
  EXPECT_FALSE(fileExists(wgt + ".names"));
  EXPECT_EQ(shell.messages.back(), "Prototypes file written.");
}
