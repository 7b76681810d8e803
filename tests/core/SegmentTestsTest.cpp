#include "core/SegmentTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/RScript.h"
#include "support/TempDir.h"

using namespace volmar;

namespace {

// The numbers R printed, one per line.
std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line == "NA" ? NAN : std::stod(line));
  return out;
}

void expectClose(double mine, double r, const std::string& what) {
  if (std::isnan(r)) {
    EXPECT_TRUE(std::isnan(mine)) << what;
    return;
  }
  EXPECT_NEAR(mine, r, 1e-10 * std::max(1.0, std::fabs(r))) << what << ": mine " << mine << ", R " << r;
}

}  // namespace

// The distributions against R's pchisq, pf, pt, pbeta and pgamma, from the
// middle of each to far tails and large degrees of freedom.
TEST(SegmentTests, DistributionsAgreeWithR) {
  struct Case {
    double x, a, b;
  };
  const std::vector<Case> chi = {{0.5, 1, 0},   {3.84, 1, 0},  {138.29, 9, 0}, {12.0, 3, 0},
                                 {0.01, 40, 0}, {250, 200, 0}, {1e-6, 2, 0},   {80, 4, 0}};
  const std::vector<Case> f = {{1.0, 3, 1449}, {12.345, 3, 1449}, {0.2, 1, 1}, {4.5, 29, 29970}, {60, 2, 12}};
  const std::vector<Case> t = {{0.5, 10, 0}, {2.0, 1449, 0}, {-3.2, 5, 0}, {8, 30000, 0}, {0.0, 7, 0}};
  const std::vector<Case> beta = {{0.3, 2, 5}, {0.999, 0.5, 0.5}, {1e-5, 3, 1.5}, {0.5, 200, 210}};
  const std::vector<Case> gamma = {{0.5, 0.5, 0}, {10, 2, 0}, {150, 120, 0}, {1e-3, 4, 0}};
  std::string script = "options(digits = 17)\n";
  for (const Case& c : chi)
    script += "cat(sprintf('%.17g', pchisq(" + std::to_string(c.x) + ", " + std::to_string(c.a) +
              ", lower.tail = FALSE)), '\\n')\n";
  for (const Case& c : f)
    script += "cat(sprintf('%.17g', pf(" + std::to_string(c.x) + ", " + std::to_string(c.a) + ", " +
              std::to_string(c.b) + ", lower.tail = FALSE)), '\\n')\n";
  for (const Case& c : t)
    script += "cat(sprintf('%.17g', 2 * pt(-abs(" + std::to_string(c.x) + "), " + std::to_string(c.a) + ")), '\\n')\n";
  for (const Case& c : beta)
    script += "cat(sprintf('%.17g', pbeta(" + std::to_string(c.x) + ", " + std::to_string(c.a) + ", " +
              std::to_string(c.b) + ")), '\\n')\n";
  for (const Case& c : gamma)
    script += "cat(sprintf('%.17g', pgamma(" + std::to_string(c.x) + ", " + std::to_string(c.a) + ")), '\\n')\n";
  test::TempDir dir;
  const std::vector<double> r = numbersOf(test::runR(dir, script));
  ASSERT_EQ(r.size(), chi.size() + f.size() + t.size() + beta.size() + gamma.size());
  std::size_t k = 0;
  for (const Case& c : chi) expectClose(chiSquareUpper(c.x, c.a), r[k++], "pchisq " + std::to_string(c.x));
  for (const Case& c : f) expectClose(fUpper(c.x, c.a, c.b), r[k++], "pf " + std::to_string(c.x));
  for (const Case& c : t) expectClose(tTwoSided(c.x, c.a), r[k++], "pt " + std::to_string(c.x));
  for (const Case& c : beta) expectClose(regularizedBeta(c.x, c.a, c.b), r[k++], "pbeta " + std::to_string(c.x));
  for (const Case& c : gamma) expectClose(regularizedGammaP(c.a, c.x), r[k++], "pgamma " + std::to_string(c.x));
  // P and Q add up to one.
  EXPECT_NEAR(regularizedGammaP(3.5, 2.0) + regularizedGammaQ(3.5, 2.0), 1.0, 1e-14);
}

// R's HairEyeColor summed over sex: hair colour as the segments, eye
// colour as the categories; then a table with an empty cell (a segment
// with no case of a category) and a category no segment has.
TEST(SegmentTests, ChiSquareAndAdjustedResidualsAgreeWithR) {
  test::TempDir dir;
  const std::vector<double> r = numbersOf(test::runR(dir, R"(
t <- margin.table(HairEyeColor, c(1, 2))
x <- chisq.test(t)
out <- c(x$statistic, x$parameter, x$p.value, as.vector(x$stdres), as.vector(t))
e <- matrix(c(10, 0, 5, 8, 3, 7, 4, 9, 12), nrow = 3)
y <- suppressWarnings(chisq.test(e))
out <- c(out, y$statistic, y$parameter, y$p.value, as.vector(y$stdres))
cat(sprintf('%.17g', out), sep = '\n')
)"));
  ASSERT_EQ(r.size(), 3u + 16u + 16u + 3u + 9u);
  // Cases from the counts: hair (rows of R's table) is the segment.
  auto casesOf = [](const std::vector<double>& counts, int rows, int cols, std::vector<int>& seg,
                    std::vector<int>& cat) {
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i)
        for (int n = 0; n < static_cast<int>(counts[static_cast<std::size_t>(j * rows + i)]); ++n) {
          seg.push_back(i + 1);
          cat.push_back(j + 1);
        }
  };
  std::vector<int> seg, cat;
  casesOf(std::vector<double>(r.begin() + 19, r.begin() + 35), 4, 4, seg, cat);
  // Missing values and cases outside every segment count nowhere.
  seg.push_back(2);
  cat.push_back(0);
  seg.push_back(0);
  cat.push_back(3);
  const CategoricalTest t = testCategorical(seg, cat, 4, 4);
  EXPECT_EQ(t.n, 592);
  expectClose(t.chiSquare, r[0], "chi-square");
  EXPECT_EQ(t.df, r[1]);
  expectClose(t.p, r[2], "p");
  EXPECT_NEAR(t.cramersV, std::sqrt(r[0] / (592.0 * 3)), 1e-12);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      expectClose(t.residuals[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)],
                  r[3 + static_cast<std::size_t>(j * 4 + i)], "residual");
  EXPECT_EQ(fixedSignificant(t.chiSquare, 5, 2), "138.29");
  EXPECT_EQ(pValueText(t.p), "< 0.0001");

  // The empty cell: segment 2 has no case of category 1; a fourth segment
  // and a fourth category hold nothing and take no part in the test.
  std::vector<int> seg2, cat2;
  casesOf({10, 0, 5, 8, 3, 7, 4, 9, 12}, 3, 3, seg2, cat2);
  const CategoricalTest e = testCategorical(seg2, cat2, 4, 4);
  EXPECT_EQ(e.counts[0][1], 0);
  expectClose(e.chiSquare, r[35], "chi-square with an empty cell");
  EXPECT_EQ(e.df, r[36]);
  expectClose(e.p, r[37], "p with an empty cell");
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      expectClose(e.residuals[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)],
                  r[38 + static_cast<std::size_t>(j * 3 + i)], "residual with an empty cell");
  EXPECT_TRUE(std::isnan(e.residuals[3][0]));
  EXPECT_TRUE(std::isnan(e.residuals[0][3]));
}

// A numeric variable over five segments (one without cases), with ties and
// missing values: group statistics, the analysis of variance, Kruskal-Wallis,
// Holm's pairwise t tests and the box plots' numbers against R.
TEST(SegmentTests, MeansTestsAgreeWithR) {
  std::vector<int> seg;
  std::vector<double> x;
  for (int i = 0; i < 157; ++i) {
    const int s = 1 + (i * 7) % 4 + (i % 11 == 0 ? 1 : 0) * (i % 4 == 3 ? -1 : 0);
    seg.push_back(s < 1 ? 1 : s);
    // Whole numbers give ties; every 13th value is missing.
    x.push_back(i % 13 == 5 ? NAN : std::floor(20 + 3.0 * seg.back() + 9 * std::sin(i * 1.7)));
  }
  std::string values, segments;
  for (std::size_t i = 0; i < x.size(); ++i) {
    values += (i > 0 ? "," : "") + (std::isnan(x[i]) ? std::string("NA") : std::to_string(x[i]));
    segments += (i > 0 ? "," : "") + std::to_string(seg[i]);
  }
  test::TempDir dir;
  const std::vector<double> r = numbersOf(test::runR(dir, "x <- c(" + values + ")\ng <- factor(c(" + segments + R"())
ok <- !is.na(x)
o <- oneway.test(x ~ g, var.equal = TRUE)
k <- kruskal.test(x[ok], g[ok])
a <- summary(aov(x ~ g))[[1]]
eta2 <- a[1, 2] / sum(a[, 2])
pw <- pairwise.t.test(x, g, p.adjust.method = 'holm')$p.value
out <- c(o$statistic, o$parameter, o$p.value, eta2, k$statistic, k$parameter, k$p.value,
         tapply(x[ok], g[ok], length), tapply(x[ok], g[ok], mean), tapply(x[ok], g[ok], sd),
         tapply(x[ok], g[ok], median), mean(x, na.rm = TRUE), sd(x, na.rm = TRUE), median(x, na.rm = TRUE),
         pw[lower.tri(pw, diag = TRUE)],
         unlist(tapply(x[ok], g[ok], function(v) {
           q <- quantile(v, c(0.25, 0.75)); r <- 1.5 * diff(q)
           c(q, min(v[v >= q[1] - r]), max(v[v <= q[2] + r]))
         })))
cat(sprintf('%.17g', out), sep = '\n')
)"));
  ASSERT_EQ(r.size(), 8u + 16u + 3u + 6u + 16u);
  const NumericTest t = testNumeric(seg, x, 5);
  ASSERT_TRUE(t.tested);
  expectClose(t.F, r[0], "F");
  EXPECT_EQ(t.df1, r[1]);
  EXPECT_EQ(t.df2, r[2]);
  expectClose(t.pF, r[3], "p of F");
  expectClose(t.eta2, r[4], "eta squared");
  expectClose(t.H, r[5], "H");
  EXPECT_EQ(t.dfH, r[6]);
  expectClose(t.pH, r[7], "p of H");
  for (std::size_t s = 0; s < 4; ++s) {
    EXPECT_EQ(t.groups[s].n, r[8 + s]);
    expectClose(t.groups[s].mean, r[12 + s], "mean");
    expectClose(t.groups[s].sd, r[16 + s], "SD");
    expectClose(t.groups[s].median, r[20 + s], "median");
  }
  EXPECT_EQ(t.groups[4].n, 0);
  expectClose(t.total.mean, r[24], "total mean");
  expectClose(t.total.sd, r[25], "total SD");
  expectClose(t.total.median, r[26], "total median");
  // R's lower triangle by columns: (2,1), (3,1), (4,1), (3,2), (4,2), (4,3).
  const std::vector<std::pair<int, int>> pairs = {{1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {3, 2}};
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const auto [a, b] = pairs[k];
    expectClose(t.pairP[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)], r[27 + k], "pairwise p");
    expectClose(t.pairP[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)], r[27 + k], "pairwise p");
  }
  EXPECT_TRUE(std::isnan(t.pairP[0][4]));
  // The box plots' quartiles and whiskers.
  for (std::size_t s = 0; s < 4; ++s) {
    expectClose(t.groups[s].q1, r[33 + 4 * s], "first quartile");
    expectClose(t.groups[s].q3, r[34 + 4 * s], "third quartile");
    expectClose(t.groups[s].low, r[35 + 4 * s], "lower whisker");
    expectClose(t.groups[s].high, r[36 + 4 * s], "upper whisker");
  }
}

TEST(SegmentTests, NumbersForTheLines) {
  struct Row {
    double x;
    int sig, dec;
    const char* shown;
  };
  for (const Row& row : std::vector<Row>{{138.2935, 5, 2, "138.29"},
                                         {0.27901, 4, 4, "0.2790"},
                                         {12.3449, 5, 2, "12.345"},
                                         {0.0249999, 4, 4, "0.02500"},
                                         {1234567.0, 5, 2, "1234567.00"},
                                         {0, 4, 4, "0.0000"}})
    EXPECT_EQ(fixedSignificant(row.x, row.sig, row.dec), row.shown) << row.x;
  EXPECT_EQ(pValueText(0.00009), "< 0.0001");
  EXPECT_EQ(pValueText(0.00012), "= 0.0001200");
  EXPECT_EQ(pValueText(0.03125), "= 0.03125");
  EXPECT_EQ(pValueText(0.5), "= 0.5000");
  const std::vector<double> holm = holmAdjust({0.01, 0.04, NAN, 0.03});
  EXPECT_NEAR(holm[0], 0.03, 1e-15);
  EXPECT_NEAR(holm[1], 0.06, 1e-15);
  EXPECT_TRUE(std::isnan(holm[2]));
  EXPECT_NEAR(holm[3], 0.06, 1e-15);
}

// Weighted cases against R's survey package (svydesign(ids = ~1, weights =
// ~w): weights only, with replacement): the Rao-Scott F of svychisq, the
// Wald F of svyglm with regTermTest, the weighted means (svymean), SDs
// (square root of svyvar) and counts (svytable) per segment. Each data set
// is made here and written into the script; one has a segment without a
// case of a category, one has a missing value and a case outside every
// segment (both left out, as R is given only the cases that count).
TEST(SegmentTests, WeightedTestsAgreeWithRsSurvey) {
  struct Data {
    const char* what;
    int segments, categories, cases;
    unsigned seed;
    bool emptyCell;
  };
  const Data data[] = {{"3 x 4", 3, 4, 90, 7u, false},
                       {"2 x 2", 2, 2, 40, 11u, false},
                       {"4 x 3, an empty cell", 4, 3, 120, 23u, true},
                       {"5 x 6", 5, 6, 200, 5u, false}};
  for (const Data& d : data) {
    SCOPED_TRACE(d.what);
    unsigned state = d.seed;
    auto next = [&]() {
      state = state * 1103515245u + 12345u;
      return (state >> 8) & 0xffffu;
    };
    std::vector<int> seg, cat;
    std::vector<double> y, w;
    std::string rs, rk, ry, rw;
    for (int i = 0; i < d.cases; ++i) {
      const int s = 1 + static_cast<int>(next() % static_cast<unsigned>(d.segments));
      int k = 1 + static_cast<int>(next() % static_cast<unsigned>(d.categories));
      if (d.emptyCell && s == d.segments && k == d.categories) k = 1;
      const double value = static_cast<double>(next() % 1000) / 100.0 + s * 0.4;
      const double weight = 0.25 + static_cast<double>(next() % 400) / 100.0;
      seg.push_back(s);
      cat.push_back(k);
      y.push_back(value);
      w.push_back(weight);
      const std::string sep = i > 0 ? "," : "";
      rs += sep + std::to_string(s);
      rk += sep + std::to_string(k);
      char t[64];
      std::snprintf(t, sizeof t, "%.17g", value);
      ry += sep + t;
      std::snprintf(t, sizeof t, "%.17g", weight);
      rw += sep + t;
    }
    test::TempDir dir;
    const std::vector<double> r =
        numbersOf(test::runR(dir,
                             "suppressPackageStartupMessages(library(survey))\n"
                             "d <- data.frame(s = factor(c(" +
                                 rs + ")), k = factor(c(" + rk + ")), y = c(" + ry + "), w = c(" + rw + R"())
des <- svydesign(ids = ~1, weights = ~w, data = d)
x <- svychisq(~k + s, des)
m <- regTermTest(svyglm(y ~ s, des), ~s)
out <- c(x$statistic, x$parameter, x$p.value, m$Ftest, m$df, m$ddf, m$p,
         coef(svyby(~y, ~s, des, svymean)), sqrt(coef(svyby(~y, ~s, des, svyvar))),
         as.vector(svytable(~k + s, des)))
cat(sprintf('%.17g', out), sep = '\n')
)"));
    const auto S = static_cast<std::size_t>(d.segments), C = static_cast<std::size_t>(d.categories);
    ASSERT_EQ(r.size(), 8u + 2 * S + S * C);
    // A case outside every segment and a missing value change nothing.
    seg.push_back(0);
    cat.push_back(1);
    y.push_back(5);
    w.push_back(9);
    seg.push_back(1);
    cat.push_back(0);
    y.push_back(NAN);
    w.push_back(9);
    const CategoricalTest t = testCategorical(seg, cat, d.segments, d.categories, &w);
    ASSERT_TRUE(t.weighted && t.tested);
    expectClose(t.designF, r[0], "Rao-Scott F");
    EXPECT_NEAR(t.designDf1, r[1], 1e-9 * r[1]) << "ndf";
    EXPECT_NEAR(t.designDf2, r[2], 1e-9 * r[2]) << "ddf";
    EXPECT_NEAR(t.designP, r[3], 1e-9) << "p of the Rao-Scott F";
    for (std::size_t s = 0; s < S; ++s)
      for (std::size_t c = 0; c < C; ++c) expectClose(t.counts[c][s], r[8 + 2 * S + s * C + c], "weighted count");
    // The numeric variable: the missing value is that of the second case added.
    const NumericTest n = testNumeric(seg, y, d.segments, &w);
    ASSERT_TRUE(n.weighted && n.tested);
    expectClose(n.F, r[4], "Wald F");
    EXPECT_EQ(n.df1, r[5]);
    EXPECT_EQ(n.df2, r[6]);
    EXPECT_NEAR(n.pF, r[7], 1e-9) << "p of the Wald F";
    for (std::size_t s = 0; s < S; ++s) {
      expectClose(n.groups[s].mean, r[8 + s], "weighted mean");
      expectClose(n.groups[s].sd, r[8 + S + s], "weighted SD");
    }
    EXPECT_TRUE(std::isnan(n.H));
  }
}

// With every weight 1 the weighted figures are the unweighted ones, and the
// Rao-Scott correction leaves the chi-square as it is (Delta is the
// identity up to n / (n - 1)); weights that double every case change no
// share, mean or test.
TEST(SegmentTests, UnitAndDoubledWeightsGiveTheUnweightedFigures) {
  std::vector<int> seg, cat;
  std::vector<double> y;
  for (int i = 0; i < 57; ++i) {
    seg.push_back(1 + i % 3);
    cat.push_back(1 + (i * 7) % 4);
    y.push_back((i * 37) % 11 + 0.5 * (i % 3));
  }
  const CategoricalTest plain = testCategorical(seg, cat, 3, 4);
  const NumericTest plainN = testNumeric(seg, y, 3);
  for (const double weight : {1.0, 2.0}) {
    SCOPED_TRACE(weight);
    const std::vector<double> w(seg.size(), weight);
    const CategoricalTest t = testCategorical(seg, cat, 3, 4, &w);
    for (std::size_t c = 0; c < 4; ++c)
      for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_DOUBLE_EQ(t.counts[c][s], weight * plain.counts[c][s]);
        EXPECT_NEAR(t.residuals[c][s], plain.residuals[c][s], 1e-12);
      }
    EXPECT_NEAR(t.chiSquare, plain.chiSquare, 1e-10);
    EXPECT_NEAR(t.cramersV, plain.cramersV, 1e-12);
    const double n = static_cast<double>(seg.size());
    EXPECT_NEAR(t.designF, plain.chiSquare / plain.df * (n - 1) / n, 1e-9);
    EXPECT_NEAR(t.designDf1, plain.df, 1e-9);
    const NumericTest u = testNumeric(seg, y, 3, &w);
    for (std::size_t s = 0; s < 3; ++s) {
      EXPECT_NEAR(u.groups[s].mean, plainN.groups[s].mean, 1e-12);
      EXPECT_NEAR(u.groups[s].sd, plainN.groups[s].sd, 1e-12);
      EXPECT_EQ(u.groups[s].median, plainN.groups[s].median);
      EXPECT_EQ(u.groups[s].q1, plainN.groups[s].q1);
      EXPECT_DOUBLE_EQ(u.groups[s].weight, weight * plainN.groups[s].n);
    }
    EXPECT_NEAR(u.eta2, plainN.eta2, 1e-12);
  }
  // Unequal weights: the heavy case pulls the weighted median.
  const std::vector<int> one{1, 1, 1, 1};
  const std::vector<double> v{1, 2, 3, 4}, w{1, 1, 1, 9};
  const NumericTest h = testNumeric(one, v, 1, &w);
  EXPECT_DOUBLE_EQ(h.groups[0].mean, (1 + 2 + 3 + 36) / 12.0);
  EXPECT_GT(h.groups[0].median, 3.0);
  EXPECT_LE(h.groups[0].q1, h.groups[0].median);
  EXPECT_LE(h.groups[0].median, h.groups[0].q3);
}
