#include "commands/Describe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "commands/Import.h"
#include "commands/VariablesView.h"
#include "support/ScriptedShell.h"
#include "support/RScript.h"
#include "support/TempDir.h"
#include "support/Weights.h"

using namespace volmar;
using namespace volmar::test;

namespace {

class Describe : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  // Six rows: row 3 lacks x and is left out; row 5 lacks its score and
  // its brand, and stays. The brand is text although some of its values
  // are numbers; the score has three values, the age more than twenty.
  void importSurvey() {
    std::string csv = "id,x,score,brand,age\n";
    const char* brands[] = {"Zeta", "10", "Alpha", "Zeta", "", "Alpha", "10", "Zeta"};
    for (int i = 0; i < 30; ++i)
      csv += "r" + std::to_string(i + 1) + "," + (i == 2 ? "" : std::to_string(i % 2)) + "," +
             (i == 4 ? "" : std::to_string(1 + i % 3)) + "," + brands[i % 8] + "," + std::to_string(18 + i * 2) + "\n";
    shell.openFiles.push_back(dir.write("survey.csv", csv));
    runCommand(ctx, [&](Context& c) {
      importClick(c, {}, [&](const SurveyFile&) {
        ImportOptions o;
        o.id = "id";
        o.variables = {"x"};
        o.descriptors = {"score", "brand", "age"};
        return std::optional(o);
      });
    });
  }

  // Two segments as a training run would leave them: by the value of x.
  void segmentByX() {
    ws->NumPrototypes = ws->LabelsPrototypes = 2;
    ws->NumReplications = ws->LabelsReplications = 1;
    for (int c = 1; c <= ws->NumCases; ++c) ws->ClassLabels(c, 1) = static_cast<std::int8_t>(1 + ws->DataMatrix(c, 1));
    ctx.names.labelledHere = true;
  }
};

}  // namespace

TEST_F(Describe, DescriptorsKeptPerRowAndDescribedByKind) {
  importSurvey();
  ASSERT_EQ(ws->NumCases, 29) << (shell.messages.empty() ? "" : shell.messages.back());
  const DataNames& n = ctx.names;
  ASSERT_EQ(n.descriptors.size(), 3u);
  const Descriptor& brand = n.descriptors[1];
  EXPECT_TRUE(brand.isText());
  EXPECT_EQ(brand.texts, (std::vector<std::string>{"Zeta", "10", "Alpha"}));
  ASSERT_EQ(brand.values.size(), 30u);
  EXPECT_EQ(brand.values[1], 2);
  EXPECT_TRUE(std::isnan(brand.values[4]));
  EXPECT_TRUE(std::isnan(n.descriptors[0].values[4]));
  EXPECT_EQ(n.descriptors[0].missing, 1);
  EXPECT_EQ(n.caseOfRow[4], 4);  // missing a descriptor only: kept
  EXPECT_EQ(n.caseOfRow[2], 0);
  const GridCells vars = variablesTableCells(ctx);
  ASSERT_EQ(vars.size(), 5u);
  EXPECT_EQ(vars[3][2], "text (describe)");
  EXPECT_EQ(vars[4][2], "number (describe)");

  // Without segments the command refuses.
  runCommand(ctx, describeSegmentsClick);
  EXPECT_EQ(shell.messages.back(),
            std::string("There are no segments to describe yet.") + LineBreak + "Train (or recall) on the data first.");

  segmentByX();
  shell.inputs.push_back("");  // the default: every descriptor
  runCommand(ctx, describeSegmentsClick);
  ASSERT_EQ(shell.descriptions.size(), 1u) << shell.messages.back();
  const SegmentDescription& d = *shell.descriptions[0];
  ASSERT_EQ(d.variables.size(), 3u);
  EXPECT_EQ(d.sizes, (std::vector<int>{14, 15}));
  const DescribedVariable& score = d.variables[0];
  EXPECT_TRUE(score.categorical);  // three values
  EXPECT_EQ(score.table.n, 28);
  const DescribedVariable& b = d.variables[1];
  EXPECT_TRUE(b.categorical);
  EXPECT_EQ(b.categories, (std::vector<std::string>{"10", "Alpha", "Zeta"}));
  EXPECT_EQ(b.table.n, 25);
  const DescribedVariable& age = d.variables[2];
  EXPECT_FALSE(age.categorical);
  EXPECT_EQ(age.numbers.total.n, 29);
  // One line per variable in the list, in the form of the summaries.
  ASSERT_GE(shell.lines.size(), 3u);
  EXPECT_EQ(shell.lines[shell.lines.size() - 3].rfind("score: chi-square = ", 0), 0u);
  EXPECT_EQ(shell.lines[shell.lines.size() - 2].rfind("brand: chi-square = ", 0), 0u);
  EXPECT_EQ(shell.lines.back().rfind("age: F = ", 0), 0u);
  // Brand's table: count, column % and residual per category.
  EXPECT_EQ(b.rows[0][1].shown(), "Segment 1 (A)");
  EXPECT_EQ(b.rows[1][0].shown(), "10");
  EXPECT_EQ(b.rows[2][0].shown(), "  column %");

  // A segmentation variable is described as such; an unknown name refused.
  const SegmentDescription x = describeSegments(ctx, {"x"});
  EXPECT_TRUE(x.variables[0].formedSegments);
  EXPECT_NE(x.variables[0].summary.find("(descriptive only: it formed the segments)"), std::string::npos);
  EXPECT_THROW(describeSegments(ctx, {"height"}), CommandError);

  // New data: the segments held are refused by name.
  importSurvey();
  try {
    describeSegments(ctx, {});
    ADD_FAILURE() << "segments of earlier data were described";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string("The segments held belong to the data read before;") + LineBreak + "train or recall first.");
  }
}

// Weighted data described through the command, against R's survey package
// on the same rows (the survey file read by R, segments by x as above):
// the weighted counts of the score (svytable), the age's weighted means and
// SDs (svymean, square root of svyvar), the Rao-Scott F of the score
// (svychisq) and the Wald F of the age (svyglm + regTermTest), each over
// the cases with a value. Then every weight 1: the tables are the
// unweighted ones but for the lines that name the weights and the tests.
TEST_F(Describe, WeightedDescriptionAgreesWithRsSurvey) {
  importSurvey();
  ASSERT_EQ(ws->NumCases, 29);
  segmentByX();
  std::vector<double> weights;
  for (int c = 1; c <= ws->NumCases; ++c) weights.push_back(0.5 + (c * 7 % 5) * 0.75);
  test::giveWeights(ctx, weights, "wt");
  shell.inputs.push_back("");
  runCommand(ctx, describeSegmentsClick);
  ASSERT_EQ(shell.descriptions.size(), 1u) << shell.messages.back();
  const SegmentDescription& d = *shell.descriptions[0];
  EXPECT_EQ(d.weightName, "wt");
  EXPECT_EQ(shell.lines[shell.lines.size() - 3].rfind("score: Rao-Scott F = ", 0), 0u) << shell.lines.back();
  EXPECT_EQ(shell.lines.back().rfind("age: Wald F = ", 0), 0u) << shell.lines.back();
  EXPECT_NE(shell.lines.back().find(", weighted by 'wt'"), std::string::npos);

  std::string w;
  for (const double x : weights) w += (w.empty() ? "" : ",") + std::to_string(x);
  const std::string csv = dir.file("survey.csv");
  std::istringstream out(test::runR(dir, "suppressPackageStartupMessages(library(survey))\nd <- read.csv('" + csv +
                                             "')\nd <- d[!is.na(d$x), ]\nd$w <- c(" + w + R"()
d$s <- factor(1 + d$x)
sc <- d[!is.na(d$score), ]
s1 <- svydesign(ids = ~1, weights = ~w, data = sc)
a <- svydesign(ids = ~1, weights = ~w, data = d)
x <- svychisq(~score + s, s1)
m <- regTermTest(svyglm(age ~ s, a), ~s)
o <- c(as.vector(svytable(~score + s, s1)), x$statistic, x$parameter, x$p.value, m$Ftest, m$df, m$ddf, m$p,
       coef(svyby(~age, ~s, a, svymean)), sqrt(coef(svyby(~age, ~s, a, svyvar))))
cat(sprintf('%.17g', o), sep = '\n')
)"));
  std::vector<double> r;
  for (std::string line; std::getline(out, line);) r.push_back(std::stod(line));
  ASSERT_EQ(r.size(), 6u + 4u + 4u + 4u);
  const DescribedVariable& score = d.variables[0];
  for (std::size_t s = 0; s < 2; ++s)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(score.table.counts[c][s], r[s * 3 + c], 1e-9);
  EXPECT_NEAR(score.table.designF, r[6], 1e-9 * r[6]);
  EXPECT_NEAR(score.table.designDf1, r[7], 1e-9 * r[7]);
  EXPECT_NEAR(score.table.designDf2, r[8], 1e-9 * r[8]);
  EXPECT_NEAR(score.table.designP, r[9], 1e-9);
  const DescribedVariable& age = d.variables[2];
  EXPECT_NEAR(age.numbers.F, r[10], 1e-9 * r[10]);
  EXPECT_EQ(age.numbers.df1, r[11]);
  EXPECT_EQ(age.numbers.df2, r[12]);
  EXPECT_NEAR(age.numbers.pF, r[13], 1e-9);
  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_NEAR(age.numbers.groups[s].mean, r[14 + s], 1e-9);
    EXPECT_NEAR(age.numbers.groups[s].sd, r[16 + s], 1e-9);
  }
  // The table and the file say so and name the tests.
  const std::string text = descriptionCsvText(d);
  for (const char* said :
       {"Rao-Scott F", "Wald F", "Weighted n", "Weighted by 'wt'", "Pairwise p (Wald t tests, Holm)"})
    EXPECT_NE(text.find(said), std::string::npos) << said;
  for (const auto& row : age.rows) {  // no design-based form of it
    if (!row.empty()) {
      EXPECT_NE(row[0].shown(), "Kruskal-Wallis H");
    }
  }

  // Every weight 1: rows that hold figures are those of the unweighted description.
  ws->Weighted = false;
  const SegmentDescription plain = describeSegments(ctx, {});
  test::giveWeights(ctx, std::vector<double>(29, 1.0), "wt");
  const SegmentDescription ones = describeSegments(ctx, {});
  for (std::size_t v = 0; v < plain.variables.size(); ++v) {
    const DescriptionRows &a = plain.variables[v].rows, &b = ones.variables[v].rows;
    SCOPED_TRACE(plain.variables[v].name);
    // The counts, shares and residuals (categories) or n, means, SDs and medians (numbers).
    const std::size_t figures = plain.variables[v].categorical ? 3 * plain.variables[v].categories.size() + 3 : 5;
    for (std::size_t k = 0; k < figures; ++k) {
      const std::size_t at = !plain.variables[v].categorical && k >= 2 ? k + 1 : k;  // past "Weighted n"
      ASSERT_LT(at, b.size());
      std::vector<std::string> x, y;
      for (const DescriptionCell& c : a[k]) x.push_back(c.shown());
      for (const DescriptionCell& c : b[at]) y.push_back(c.shown());
      EXPECT_EQ(x, y) << "row " << k;
    }
  }
}
