// Show > "Segment profiles" and File > Save > "Segment description..."
// through the scripted shell: what they need, the chart they hand to the
// window, and the description file's bytes.
#include <gtest/gtest.h>

#include "commands/Profiles.h"
#include "commands/Recall.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"
#include "support/Weights.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

class Profiles : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  // Four cases of two variables in two segments by replication 2 (see the
  // core test for the hand-worked numbers), as a training run leaves them.
  void segments() {
    ws->NumCases = 4;
    ws->NumVars = 2;
    ws->NumPrototypes = 2;
    ws->NumReplications = 2;
    const float data[4][2] = {{0, 2}, {0.5f, 4}, {1, 6}, {0.5f, 8}};
    for (int c = 1; c <= 4; ++c) {
      ws->DataMatrix(c, 1) = data[c - 1][0];
      ws->DataMatrix(c, 2) = data[c - 1][1];
      ws->ClassLabels(c, 2) = static_cast<std::int8_t>(c % 2 == 1 ? 1 : 2);
    }
    const float protos[2][2] = {{0.75f, 5.5f}, {0.5f, 9}};
    for (int p = 1; p <= 2; ++p)
      for (int v = 1; v <= 2; ++v) ws->Prototypes(p, v) = protos[p - 1][v - 1];
    ws->LabelsPrototypes = 2;
    ws->LabelsReplications = 2;
    ctx.names.labelledHere = true;
  }
};

}  // namespace

TEST_F(Profiles, NeedSegmentsOfTheDataHeldWithTheCurrentSettings) {
  runCommand(ctx, showProfilesClick);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0], "There are no segments to describe yet.\r\nTrain (or recall) on the data first.");
  segments();
  ctx.names.labelledHere = false;  // another file was opened since
  runCommand(ctx, saveDescriptionClick);
  EXPECT_EQ(shell.messages.size(), 2u);
  ctx.names.labelledHere = true;
  ws->NumPrototypes = 0;  // the parameter dialog was used since
  runCommand(ctx, showProfilesClick);
  ASSERT_EQ(shell.messages.size(), 3u);
  EXPECT_EQ(shell.messages[2].rfind("The class labels belong to an earlier setting", 0), 0u) << shell.messages[2];
  EXPECT_TRUE(shell.profileCharts.empty());
  EXPECT_TRUE(shell.saveDialogsShown.empty());
}

TEST_F(Profiles, TheWindowGetsTheChartOfTheLastReplicationsSegments) {
  segments();
  ctx.profileThresholds = {0.5, 40};
  runCommand(ctx, showProfilesClick);
  ASSERT_TRUE(shell.messages.empty()) << shell.messages[0];
  ASSERT_EQ(shell.profileCharts.size(), 1u);
  const ProfileChart& c = shell.profileCharts[0];
  EXPECT_EQ(c.names, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(c.fileOrder, (std::vector<int>{1, 2}));
  EXPECT_EQ(c.numbers.size, (std::vector<int>{2, 2}));
  EXPECT_EQ(segmentTitle(c.numbers, 1), "Segment 1: 2 cases (50.0 %)");
  // The thresholds last chosen: .25 above a mean of .5 is .71 SDs, 4 above
  // 5 is 1.79 SDs (markers by A = .5; neither variable has two values, so
  // B does not apply).
  EXPECT_EQ(c.thresholds.absolute, 0.5);
  EXPECT_EQ(c.prototypes, 2);
  EXPECT_EQ(c.replication, 2);
  const std::string rule =
      "Marker variable: 0.5 SD or more from the sample mean, or for a variable of two values a difference of 40 % "
      "of its rarer answer's share";
  EXPECT_EQ(profileLines(c),
            (std::vector<std::string>{"Segment profiles of 2 prototypes, replication 2, by the prototypes", rule,
                                      "Segment 1: 2 cases (50.0 %)", "1\t1\t0.7500\t0.5000\tyes",
                                      "1\t2\t5.5000\t5.0000\tno", "Segment 2: 2 cases (50.0 %)",
                                      "2\t1\t0.5000\t0.5000\tno", "2\t2\t9.0000\t5.0000\tyes"}));
  // By the segments' means (4 and 6 are .45 SDs from 5: markers at A = .4).
  ctx.profileThresholds = {0.4, 40, true};
  runCommand(ctx, showProfilesClick);
  ASSERT_EQ(shell.profileCharts.size(), 2u);
  const std::vector<std::string> byMeans = profileLines(shell.profileCharts[1]);
  ASSERT_EQ(byMeans.size(), 8u);
  EXPECT_EQ(byMeans[0], "Segment profiles of 2 prototypes, replication 2, by the segments' means");
  EXPECT_EQ(
      std::vector<std::string>(byMeans.begin() + 3, byMeans.end()),
      (std::vector<std::string>{"1\t1\t0.5000\t0.5000\tno", "1\t2\t4.0000\t5.0000\tyes", "Segment 2: 2 cases (50.0 %)",
                                "2\t1\t0.5000\t0.5000\tno", "2\t2\t6.0000\t5.0000\tyes"}));
  SegmentProfiles one;
  one.size = {1};
  one.share = {0.0333333f};
  EXPECT_EQ(segmentTitle(one, 1), "Segment 1: 1 case (0.0 %)");
}

TEST_F(Profiles, TheDescriptionFileHoldsSizesThenOneRowPerVariable) {
  segments();
  ctx.names.imported = true;
  ctx.names.variables = {"likes, \"really\"", "age"};
  const std::string file = dir.file("segments.csv");
  shell.saveFiles.push_back(file);
  runCommand(ctx, saveDescriptionClick);
  ASSERT_EQ(shell.messages, std::vector<std::string>{"Segment description written."});
  EXPECT_EQ(shell.status(), "Done.");
  ASSERT_EQ(shell.saveDialogsShown.size(), 1u);
  EXPECT_EQ(shell.saveDialogsShown[0].filters[0], "Segment description (*.csv)|*.csv");
  // Sample SDs: sqrt(.125) = .35355, sqrt(5) = 2.23607.
  EXPECT_EQ(volmar::test::readFile(file),
            "variable,sample mean,sample sd,segment 1 prototype,segment 1 mean,segment 1 sd,segment 1 marker,"
            "segment 2 prototype,segment 2 mean,segment 2 sd,segment 2 marker\r\n"
            "cases,4,,2,,,,2,,,\r\n"
            "share %,100.0,,50.0,,,,50.0,,,\r\n"
            "prototypes,2,,,,,,,,,\r\n"
            "replication,2,,,,,,,,,\r\n"
            "markers by,prototype,,,,,,,,,\r\n"
            "\"likes, \"\"really\"\"\",0.5000,0.3536,0.7500,0.5000,0.5000,yes,0.5000,0.5000,0.0000,no\r\n"
            "age,5.0000,2.2361,5.5000,4.0000,2.0000,no,9.0000,6.0000,2.0000,yes\r\n");
  // A segment without cases has no mean or SD of its cases.
  for (int c = 1; c <= 4; ++c) ws->ClassLabels(c, 2) = 1;
  shell.saveFiles.push_back(file);
  shell.answers.push_back(Answer::Yes);
  runCommand(ctx, saveDescriptionClick);
  EXPECT_EQ(shell.questions.back(), "Replace " + file + "?");
  const std::string text = volmar::test::readFile(file);
  EXPECT_NE(text.find("cases,4,,4,,,,0,,,\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",no,9.0000,,,yes\r\n"), std::string::npos) << text;
}

TEST_F(Profiles, ChartFilesAreNamedByTheirKindAndWrittenThroughTheSaveProcedure) {
  EXPECT_EQ(chartFileKind("a/b.PNG"), ChartFileKind::Png);
  EXPECT_EQ(chartFileKind("b.svg"), ChartFileKind::Svg);
  EXPECT_EQ(chartFileKind("b.pdf"), ChartFileKind::Pdf);
  EXPECT_EQ(chartFileKind("b.bmp"), std::nullopt);
  EXPECT_EQ(chartFileKind("b.svg/x"), std::nullopt);
  FileDialog dialog;
  const std::string file = dir.file("chart.svg");
  shell.saveFiles.push_back(file);
  std::optional<ChartFileKind> asked;
  EXPECT_TRUE(saveProfileChart(shell, dialog, [&](ChartFileKind k) {
    asked = k;
    return std::string("<svg/>");
  }));
  EXPECT_EQ(asked, ChartFileKind::Svg);
  EXPECT_EQ(volmar::test::readFile(file), "<svg/>");
  EXPECT_EQ(shell.messages.back(), "Chart file written.");
  // Another extension is refused, nothing written.
  shell.saveFiles.push_back(dir.file("chart.jpg"));
  EXPECT_FALSE(saveProfileChart(shell, dialog, [](ChartFileKind) { return std::string("x"); }));
  EXPECT_EQ(shell.messages.back().rfind("The chart is saved as a PNG, SVG or PDF file:", 0), 0u);
  EXPECT_EQ(volmar::test::namesIn(dir.path()), std::vector<std::string>{"chart.svg"});
  // A renderer that fails leaves the old file as it was.
  shell.saveFiles.push_back(file);
  shell.answers.push_back(Answer::Yes);
  EXPECT_FALSE(saveProfileChart(
      shell, dialog, [](ChartFileKind) -> std::string { throw std::runtime_error("the chart could not be drawn"); }));
  EXPECT_EQ(shell.messages.back(), "Could not write to file.\r\nthe chart could not be drawn");
  EXPECT_EQ(volmar::test::readFile(file), "<svg/>");
}

// Weighted profiles. A case of weight 2 counts as the case twice: the
// weighted profiles of four cases equal the unweighted ones of the data
// with the weighted cases repeated (sizes aside, which stay the number of
// cases). Every weight 1 changes nothing but the lines that say so.
TEST_F(Profiles, WeightedProfilesCountACaseByItsWeight) {
  segments();
  const ProfileChart plain = profileChart(ctx);
  const std::vector<std::string> plainLines = profileLines(plain);
  const std::string plainCsv = descriptionCsvText(plain);

  struct Weights {
    std::vector<double> w;
    std::vector<int> repeats;  // the data with each case this many times
  };
  const Weights cases[] = {{{1, 1, 1, 1}, {1, 1, 1, 1}}, {{2, 1, 3, 1}, {2, 1, 3, 1}}, {{1, 4, 1, 2}, {1, 4, 1, 2}}};
  for (const Weights& c : cases) {
    SCOPED_TRACE(c.w[0] + 10 * c.w[1] + 100 * c.w[2]);
    segments();
    test::giveWeights(ctx, c.w, "wgt");
    const ProfileChart weighted = profileChart(ctx);
    EXPECT_EQ(weighted.weightName, "wgt");
    // The same data with each case repeated, unweighted.
    std::unique_ptr<Workspace> rws = Workspace::create();
    ScriptedShell rshell;
    Context rctx{*rws, rshell};
    int n = 0;
    for (int k = 1; k <= 4; ++k)
      for (int r = 0; r < c.repeats[static_cast<std::size_t>(k - 1)]; ++r) {
        ++n;
        rws->DataMatrix(n, 1) = ws->DataMatrix(k, 1);
        rws->DataMatrix(n, 2) = ws->DataMatrix(k, 2);
        rws->ClassLabels(n, 2) = ws->ClassLabels(k, 2);
      }
    rws->NumCases = n;
    rws->NumVars = 2;
    rws->NumPrototypes = rws->NumReplications = rws->LabelsPrototypes = rws->LabelsReplications = 2;
    for (int p = 1; p <= 2; ++p)
      for (int v = 1; v <= 2; ++v) rws->Prototypes(p, v) = ws->Prototypes(p, v);
    rctx.names.labelledHere = true;
    const ProfileChart repeated = profileChart(rctx);
    const SegmentProfiles &a = weighted.numbers, &b = repeated.numbers;
    EXPECT_TRUE(a.weighted);
    for (int s = 1; s <= 2; ++s) {
      EXPECT_NEAR(a.share[static_cast<std::size_t>(s - 1)], b.share[static_cast<std::size_t>(s - 1)], 1e-5);
      EXPECT_DOUBLE_EQ(a.weightedSize[static_cast<std::size_t>(s - 1)], b.size[static_cast<std::size_t>(s - 1)]);
      EXPECT_EQ(a.size[static_cast<std::size_t>(s - 1)], plain.numbers.size[static_cast<std::size_t>(s - 1)]);
      for (int v = 1; v <= 2; ++v) {
        EXPECT_NEAR(a.segmentMean(s, v), b.segmentMean(s, v), 1e-12);
        EXPECT_NEAR(a.segmentSd(s, v), b.segmentSd(s, v), 1e-12);
        EXPECT_EQ(weighted.marker(s, v), repeated.marker(s, v));
      }
    }
    for (int v = 1; v <= 2; ++v) {
      EXPECT_NEAR(a.variables[static_cast<std::size_t>(v - 1)].mean, b.variables[static_cast<std::size_t>(v - 1)].mean,
                  1e-12);
      EXPECT_NEAR(a.variables[static_cast<std::size_t>(v - 1)].sd, b.variables[static_cast<std::size_t>(v - 1)].sd,
                  1e-12);
    }
    // What says it is weighted.
    const std::vector<std::string> lines = profileLines(weighted);
    EXPECT_EQ(lines[0], plainLines[0] + ", weighted by 'wgt'");
    ASSERT_EQ(lines.size(), plainLines.size());
    const std::string csv = descriptionCsvText(weighted);
    EXPECT_NE(csv.find("\r\nweighted by,wgt,"), std::string::npos) << csv;
    if (c.w == std::vector<double>{1, 1, 1, 1}) {
      EXPECT_EQ(lines[2], "Segment 1: 2 cases, weighted 2 (50.0 %)");
      for (std::size_t k = 1; k < lines.size(); ++k)
        if (lines[k].rfind("Segment ", 0) != 0) {
          EXPECT_EQ(lines[k], plainLines[k]);
        }
      // The file: the plain one with the two rows that say it is weighted.
      const std::size_t at = csv.find("weighted by,");
      const std::size_t end = csv.find("\r\n", csv.find("weighted cases,")) + 2;
      EXPECT_EQ(csv.substr(0, at) + csv.substr(end), plainCsv);
      EXPECT_EQ(csv.substr(at, end - at), "weighted by,wgt,,,,,,,,,\r\nweighted cases,4,,2,,,,2,,,\r\n");
    }
  }
  EXPECT_EQ(weightText(398.25), "398.25");
  EXPECT_EQ(weightText(12), "12");
  EXPECT_EQ(weightText(0.125), "0.13");
  // Unweighted again: no line says weighted.
  ws->Weighted = false;
  EXPECT_EQ(profileLines(profileChart(ctx)), plainLines);
}
