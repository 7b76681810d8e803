// volmar-batch with survey weights: a weight column of 1s gives, line for
// line and byte for byte, the run without weights (neural gas and on-line
// k-means with several replications, refinement, recall, the saved files);
// the weight= refusals stop the script and leave nothing imported; the
// one-segment solution and its sum of distances are R survey's weighted
// mean and the weighted sum of squares about it.
#include <gtest/gtest.h>

#include <sstream>

#include "BatchProcess.h"
#include "support/RScript.h"

using namespace volmar::test;

namespace {

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Survey-like answers on five rating scales in three groups, with a weight
// column that is 1 on every row; every fifth row misses a value.
std::string ratingsCsv(int rows) {
  std::ostringstream csv;
  csv << "id,q1,q2,q3,q4,q5,wt\n";
  std::uint64_t s = 17;
  auto next = [&s](int n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
  };
  for (int r = 1; r <= rows; ++r) {
    const int group = next(3);
    csv << "R" << r;
    for (int q = 0; q < 5; ++q) {
      if (r % 5 == 0 && q == 2) {
        csv << ",";
        continue;
      }
      csv << "," << 1 + (group * 2 + q + next(3)) % 7;
    }
    csv << ",1\n";
  }
  return csv.str();
}

// The lines of a run without those that say the data are weighted.
std::string withoutWeightLines(const std::string& text) {
  std::string kept;
  for (const std::string& line : splitLines(text))
    if (!contains(line, "eighted by 'wt'")) kept += line + "\n";
  return kept;
}

}  // namespace

TEST(BatchWeights, WeightsOfOneGiveTheUnweightedRunByteForByte) {
  TempDir dir;
  const std::string data = dir.write("ratings.csv", ratingsCsv(600));
  auto script = [&](const std::string& tag, const std::string& weight) {
    const std::string f = dir.file(tag);
    return "import " + data + " id=id vars=q1,q2,q3,q4,q5" + weight +
           "\n"
           "parameterize lower=1 upper=5 trials=3 epochs=4 reps=1 neighbor=on\n"
           "train\n"
           "parameterize lower=4 upper=4 trials=3 epochs=4 reps=3 neighbor=on\n"
           "train\n"
           "refine replications=all\n"
           "save prototypes " +
           f + "-gas.pro\nsave labels " + f + "-gas.lab\nsave info " + f + "-gas.info\nsave segments " + f +
           "-gas.csv\n"
           "parameterize lower=3 upper=3 trials=2 epochs=3 reps=2 neighbor=off rate=0.9\n"
           "train\n"
           "refine\n"
           "save prototypes " +
           f + "-km.pro\nsave labels " + f + "-km.lab\nreadprototypes " + f +
           "-gas.pro\n"
           "recall\n"
           "save labels " +
           f + "-recall.lab\n";
  };
  const BatchResult plain = runScript(dir, script("plain", ""), {"--seed", "5", "--threads", "2"});
  const BatchResult unit = runScript(dir, script("unit", " weight=wt"), {"--seed", "5", "--threads", "2"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(unit.status, 0) << unit.err;
  // The weighted run says so: in the import's report and before each run.
  EXPECT_TRUE(contains(unit.err, "The data are weighted by 'wt' (sum of weights 480).")) << unit.err;
  EXPECT_TRUE(contains(unit.out, "   Weighted by 'wt' (survey weights of 480 cases).\n")) << unit.out;
  EXPECT_FALSE(contains(plain.out + plain.err, "eight")) << "an unweighted run mentions weights";
  EXPECT_EQ(withoutWeightLines(unit.out), plain.out);
  EXPECT_EQ(withoutWeightLines(unit.err), withoutWeightLines(plain.err));
  for (const char* file : {"-gas.pro", "-gas.lab", "-gas.info", "-gas.csv", "-km.pro", "-km.lab", "-recall.lab"}) {
    SCOPED_TRACE(file);
    const std::string a = readFile(dir.file(std::string("plain") + file));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(readFile(dir.file(std::string("unit") + file)), a);
  }
}

TEST(BatchWeights, RefusedWeightsStopTheScriptWithTheirMessage) {
  TempDir dir;
  const std::string data = dir.write("w.csv", "q1,q2,wt,name\n1,2,1,a\n2,3,0,b\n3,1,2,c\n");
  struct Refusal {
    const char* words;
    const char* message;
  };
  const Refusal refusals[] = {
      {"weight=nope", "message: The file has no variable 'nope'.\n"},
      {"weight=name vars=q1,q2",
       "message: The variable 'name' holds text and cannot be the weight: survey weights are positive numbers.\n"},
      {"weight=wt vars=q1,wt", "message: 'wt' is the weight and cannot also be a data variable."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.words);
    const BatchResult run = runScript(dir, "import " + data + " " + r.words + "\nshow variables\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, r.message)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // vars= left out takes every numeric variable but the weight; the row of
  // weight 0 is left out and counted, and the variables view marks the
  // weight's row.
  const BatchResult ok = runScript(dir, "import " + data + " weight=wt\nshow variables\n");
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(contains(ok.err, "Left out: 'wt' is the weight.")) << ok.err;
  EXPECT_TRUE(contains(ok.err, "Of the cases left out, 1 had a missing, zero or negative weight in 'wt'.")) << ok.err;
  EXPECT_TRUE(contains(ok.out, "wt\t\tnumber (weight)\t2\t1\t1.5\t")) << ok.out;
}

TEST(BatchWeights, OneSegmentIsTheSurveyPackagesWeightedMean) {
  TempDir dir;
  std::ostringstream csv;
  csv << "q1,q2,q3,wt\n";
  std::uint64_t s = 3;
  for (int r = 0; r < 200; ++r) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    const int a = static_cast<int>((s >> 33) % 7) + 1, b = static_cast<int>((s >> 40) % 5) + 1;
    csv << a << "," << b << "," << (a + b) % 6 << "," << 0.25 * static_cast<double>((s >> 50) % 12 + 1) << "\n";
  }
  const std::string data = dir.write("w.csv", csv.str());
  const BatchResult run =
      runScript(dir,
                "import " + data + " weight=wt\nparameterize lower=1 upper=1\ntrain\nsave prototypes " +
                    dir.file("one.pro") + "\n",
                {"--seed", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string r = runR(dir, R"(
suppressMessages(library(survey))
d <- read.csv("w.csv")
design <- svydesign(ids = ~1, weights = ~wt, data = d)
m <- coef(svymean(~q1 + q2 + q3, design))
x <- as.matrix(d[, c("q1", "q2", "q3")])
ss <- sum(d$wt * rowSums(sweep(x, 2, m)^2))
cat(sprintf("%.3f", m), "\n")
cat(sprintf("sum(dist^2) = %.3f", ss), "\n")
)");
  const auto lines = splitLines(r);
  ASSERT_GE(lines.size(), 2u) << r;
  std::istringstream means(lines[0]), mine(readFile(dir.file("one.pro")));
  for (int v = 0; v < 3; ++v) {
    double expected = 0, got = 0;
    means >> expected;
    mine >> got;
    EXPECT_NEAR(got, expected, 1e-3) << "variable " << v + 1;
  }
  // The sum is kept as a 32-bit float: equal up to its roundings.
  const std::string key = "sum(dist^2) = ";
  const std::size_t at = run.out.find(key);
  ASSERT_NE(at, std::string::npos) << run.out;
  const double got = std::stod(run.out.substr(at + key.size()));
  const double expected = std::stod(lines[1].substr(lines[1].find(key) + key.size()));
  EXPECT_NEAR(got, expected, 1e-5 * expected) << run.out;
}

// The analyses after a weighted recall, through volmar-batch from the
// import on: the class shares are shares of the weight, and the profiles,
// the description and the stability study name the weight and its tests.
TEST(BatchWeights, EveryAnalysisAfterAWeightedRecallWeighsAndSaysSo) {
  TempDir dir;
  std::ostringstream csv;
  csv << "id,q1,q2,gender,age,wt\n";
  double weightNear0 = 0, total = 0;  // the cases nearer the first prototype
  for (int r = 1; r <= 120; ++r) {
    const int q1 = r % 2 == 0 ? 1 + r % 3 : 6 + r % 2, q2 = 1 + r % 5;
    const double wt = 0.5 + (r % 4);
    csv << r << "," << q1 << "," << q2 << "," << (r % 3 == 0 ? "f" : "m") << "," << 20 + r % 50 << "," << wt << "\n";
    total += wt;
    if (q1 <= 3) weightNear0 += wt;
  }
  const std::string data = dir.write("w.csv", csv.str());
  dir.write("two.pro", " 2.000 3.000\r\n 6.500 3.000\r\n");
  const BatchResult run = runScript(
      dir,
      "import " + data +
          " id=id vars=q1,q2 descriptors=gender,age weight=wt\nparameterize lower=2 upper=2\nreadprototypes " +
          dir.file("two.pro") + "\nrecall\nshow profiles\nsave description " + dir.file("d.csv") +
          "\ndescribe tables=" + dir.file("t.csv") + "\nstability segments pairs=4\n",
      {"--seed", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ostringstream share;
  share.setf(std::ios::fixed);
  share.precision(2);
  share << "class #1: " << 100 * weightNear0 / total << "%";
  EXPECT_TRUE(contains(run.out, share.str())) << share.str() << "\n" << run.out;
  EXPECT_TRUE(contains(run.out, "Rao-Scott")) << run.out;
  // The summary's n counts cases for categories as for numbers.
  EXPECT_TRUE(contains(readFile(dir.file("t.csv")), "gender,,categories,120,Rao-Scott F,"))
      << readFile(dir.file("t.csv"));
  EXPECT_TRUE(contains(run.out, "Wald F")) << run.out;
  for (const std::string& text : {run.out, readFile(dir.file("d.csv")), readFile(dir.file("t.csv"))})
    EXPECT_TRUE(contains(text, "eighted by")) << text.substr(0, 400);
  EXPECT_TRUE(contains(run.out,
                       "Segment-level stability (bootstrap), Jaccard coefficient, 2 segments, 4 pairs, refined, "
                       "weighted by 'wt'"))
      << run.out;
}
