// The segments described by descriptor variables, end to end: a CSV file
// imported with descriptors of every kind, trained, its segments saved;
// then R merges the segments into the file and computes every test itself,
// reads the .xlsx back with readxl and compares.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "BatchProcess.h"
#include "core/SegmentTests.h"
#include "support/RScript.h"

using namespace volmar::test;

namespace {

// Substring search used by every check on the captured output and on the table file.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Three clear clusters in x1, x2; age numeric with missing values; gender
// text with blanks; brand text with a comma in one name, "Dell" only in
// the first cluster (the other segments have no case of it); row 51 lacks
// x1 and is left out.
std::string surveyCsv() {
  // An id, the two clustering variables and three descriptors; only x1 and x2 form the segments.
  std::string csv = "id,x1,x2,age,gender,brand\n";
  // 300 rows; c = i % 3 puts 100 rows in each cluster.
  for (int i = 0; i < 300; ++i) {
    const int c = i % 3;
    // Row r51 (i = 50) has a blank x1 and is left out, leaving 299 cases. Otherwise the cluster's
    // base is 0, 10 or 20, plus (i*37 % 11)/10, which is 0 to 1.0. For example, i = 4 gives c = 1,
    // 148 % 11 = 5, so x1 is 10.5.
    const std::string x1 = i == 50 ? "" : std::to_string(c * 10 + (i * 37 % 11) / 10.0);
    const std::string x2 = std::to_string(-5 * c + (i * 17 % 7) / 10.0);
    // Age is blank where i % 17 == 3, that is i = 3, 20, ..., 292: 18 rows, the count the import
    // report names. Gender is blank where i % 23 == 4: 13 rows of the 300.
    const std::string age = i % 17 == 3 ? "" : std::to_string(20 + c * 8 + (i * 13 % 29));
    // c/2 is integer division, so clusters 0 and 1 share the threshold 2 and cluster 2 has 3,
    // giving cluster 2 more "f" answers.
    const std::string gender = i % 23 == 4 ? "" : (i * 7 % 5 < 2 + c / 2 ? "f" : "m");
    // Cluster 0 gets "Dell" on every fourth i and "Alpha" otherwise. Because c is i % 3, i % 3 ==
    // 1 holds exactly in cluster 1, so "Big, Co" fills cluster 1 and "Cyan" fills cluster 2. The
    // quotes keep the comma inside one field.
    const std::string brand = c == 0 ? (i % 4 == 0 ? "Dell" : "Alpha") : (i % 3 == 1 ? "\"Big, Co\"" : "Cyan");
    csv += "r" + std::to_string(i + 1) + "," + x1 + "," + x2 + "," + age + "," + gender + "," + brand + "\n";
  }
  return csv;
}

// Reads R's space-separated printed numbers back. R's "NA" becomes NaN; any other word that is not
// a number makes std::stod throw.
std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word == "NA" ? NAN : std::stod(word));
  return out;
}

}  // namespace

TEST(BatchDescribe, DescriptorsImportedTrainedDescribedAndReadBackByR) {
  TempDir dir;
  const std::string data = dir.write("data.csv", surveyCsv());
  // Import with descriptors, then list variables, train three prototypes, and save segments for R
  // to merge. The first describe covers every descriptor into a CSV file; the second names age,
  // brand and the data variable x1, writing an .xlsx workbook and a PDF chart. --seed 5 fixes the
  // run.
  const BatchResult r = runScript(dir,
                                  "import " + data +
                                      " id=id vars=x1,x2 descriptors=age,gender,brand\n"
                                      "show variables\n"
                                      "parameterize lower=3 upper=3 trials=2 epochs=5 reps=1\n"
                                      "train\n"
                                      "save segments " +
                                      dir.file("seg.csv") +
                                      "\n"
                                      "describe tables=" +
                                      dir.file("t.csv") +
                                      "\n"
                                      "describe vars=age,brand,x1 tables=" +
                                      dir.file("t.xlsx") + " chart=" + dir.file("c.pdf") + "\n",
                                  {"--seed", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err,
                       "3 descriptors kept beside the data (cases missing one stay in): age (18 missing), "
                       "gender (13 missing), brand."))
      << r.err;
  // show variables marks each descriptor with its kind: number or text.
  EXPECT_TRUE(contains(r.out, "number (describe)")) << r.out;
  EXPECT_TRUE(contains(r.out, "text (describe)")) << r.out;

  // R computes the tests on the merged file and checks the workbook.
  const std::string got = runR(dir, R"(
library(readxl)
d <- read.csv('data.csv', stringsAsFactors = FALSE, na.strings = c('', 'NA'))
s <- read.csv('seg.csv', stringsAsFactors = FALSE)
m <- merge(d, s, by = 'id')
m <- m[!is.na(m$segment), ]
stopifnot(nrow(m) == 299, length(unique(m$segment)) == 3)
g <- factor(m$segment)
o <- oneway.test(age ~ g, data = m, var.equal = TRUE)
ok <- !is.na(m$age)
k <- kruskal.test(m$age[ok], g[ok])
a <- summary(aov(age ~ g, data = m))[[1]]
eta2 <- a[1, 2] / sum(a[, 2])
tb <- table(g, m$brand)
cb <- suppressWarnings(chisq.test(tb))
tg <- table(g, m$gender)
cg <- suppressWarnings(chisq.test(tg))
vb <- sqrt(cb$statistic / (sum(tb) * (min(dim(tb)) - 1)))
vg <- sqrt(cg$statistic / (sum(tg) * (min(dim(tg)) - 1)))
ox <- oneway.test(x1 ~ g, data = m, var.equal = TRUE)
pw <- pairwise.t.test(m$age, g, p.adjust.method = 'holm')$p.value
near <- function(a, b, tol = 1e-9) isTRUE(all.equal(as.numeric(unlist(a)), as.numeric(unlist(b)), tolerance = tol))
# The workbook: a summary sheet, then a sheet per variable, numbers as numbers.
stopifnot(identical(excel_sheets('t.xlsx'), c('Summary', 'age', 'brand', 'x1')))
sm <- read_excel('t.xlsx', sheet = 'Summary', col_names = FALSE, col_types = 'list', .name_repair = 'minimal')
stopifnot(identical(as.character(unlist(sm[2:4, 1])), c('age', 'brand', 'x1')))
stopifnot(near(unlist(sm[2:3, 6]), c(o$statistic, cb$statistic)), near(sm[4, 6], ox$statistic, 1e-4))
stopifnot(near(unlist(sm[2:3, 9]), c(o$p.value, cb$p.value)), near(sm[2, 12], k$statistic))
stopifnot(near(sm[2, 11], eta2), near(sm[3, 11], vb), grepl('descriptive only', unlist(sm[4, 15])))
b <- read_excel('t.xlsx', sheet = 'brand', col_names = FALSE, col_types = 'list', .name_repair = 'minimal')
stopifnot(identical(as.character(unlist(b[c(2, 5, 8, 11), 1])), colnames(tb)))
for (j in 1:4) {
  stopifnot(near(unlist(b[3 * j - 1, 2:4]), tb[, j]))                 # counts
  stopifnot(near(unlist(b[3 * j, 2:4]), tb[, j] / rowSums(tb)))      # column shares
  stopifnot(near(unlist(b[3 * j + 1, 2:4]), cb$stdres[, j]))         # adjusted residuals
}
stopifnot(any(tb[, 'Dell'] == 0))
ag <- read_excel('t.xlsx', sheet = 'age', col_names = FALSE, col_types = 'list', .name_repair = 'minimal')
stopifnot(near(unlist(ag[3, 2:4]), tapply(m$age, g, mean, na.rm = TRUE)))
stopifnot(near(unlist(ag[5, 2:4]), tapply(m$age, g, median, na.rm = TRUE)))
stopifnot(near(ag[18, 2], pw[1, 1]), near(ag[19, 2], pw[2, 1]), near(ag[19, 3], pw[2, 2]))
cat(sprintf('%.17g', c(o$statistic, o$parameter, o$p.value, eta2, k$statistic, k$parameter, k$p.value,
    cb$statistic, cb$parameter, cb$p.value, vb, cg$statistic, cg$parameter, cg$p.value, vg,
    pw[1, 1], pw[2, 1], pw[2, 2])), '\n')
)");
  // 19 numbers, because oneway.test reports two df. In order: v[0] F, v[1..2] df, v[3] p, v[4]
  // eta2, v[5..7] Kruskal H, df and p, v[8..11] brand chi-square, df, p and V, v[12..15] the same
  // for gender, v[16..18] Holm pairwise p.
  const std::vector<double> v = numbersOf(got);
  ASSERT_EQ(v.size(), 19u) << got;
  using volmar::fixedSignificant;
  using volmar::pValueText;
  // df values come from R as doubles, so they are rounded to whole numbers before they are
  // compared as text.
  auto whole = [](double x) { return std::to_string(static_cast<long>(std::lround(x))); };
  // The expected lines are built from R's numbers with the library's own formatters, so the check
  // compares printed text exactly, with no tolerance.
  const std::string age = "age: F = " + fixedSignificant(v[0], 5, 2) + ", df = " + whole(v[1]) + ", " + whole(v[2]) +
                          ", p " + pValueText(v[3]) + ", eta2 = " + fixedSignificant(v[4], 4, 4) +
                          "; H = " + fixedSignificant(v[5], 5, 2) + ", df = " + whole(v[6]) + ", p " +
                          pValueText(v[7]) + "\n";
  const std::string brand = "brand: chi-square = " + fixedSignificant(v[8], 5, 2) + ", df = " + whole(v[9]) + ", p " +
                            pValueText(v[10]) + ", Cramer's V = " + fixedSignificant(v[11], 4, 4) + "\n";
  const std::string gender = "gender: chi-square = " + fixedSignificant(v[12], 5, 2) + ", df = " + whole(v[13]) +
                             ", p " + pValueText(v[14]) + ", Cramer's V = " + fixedSignificant(v[15], 4, 4) + "\n";
  // Every descriptor once in the first description, the named ones again.
  EXPECT_TRUE(contains(r.out, age + gender + brand + age + brand + "x1: F = ")) << r.out << "\nexpected:\n"
                                                                                << age << gender << brand;
  // x1 is a clustering variable, so it gets only a descriptive note, not a test.
  EXPECT_TRUE(contains(r.out, "(descriptive only: it formed the segments)\n")) << r.out;

  // The CSV file: the summary first, a blank line, then each table; the
  // brand with a comma quoted.
  const std::string csv = readFile(dir.file("t.csv"));
  // The text up to the first CRLF is the summary header; the file's lines end in CRLF.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "Variable,Label,Described as,n,Test,Statistic,df,df 2,p,Effect size,Value,Kruskal-Wallis H,df,p,Note");
  // The brand name that holds a comma must be written quoted. Dell must get its own row even
  // though two segments have no case of it.
  EXPECT_TRUE(contains(csv, "\r\n\"Big, Co\",")) << csv;
  EXPECT_TRUE(contains(csv, "\r\nDell,")) << csv;
  EXPECT_TRUE(contains(csv, "\r\nMean above (p < 0.05),")) << csv;
  // The charts, one panel per variable, as a PDF file.
  EXPECT_EQ(readFile(dir.file("c.pdf")).substr(0, 5), "%PDF-");
}

// Refusals: no segments yet, segments of earlier data, a name that is no
// variable, a file that exists without replace=yes.
TEST(BatchDescribe, RefusalsSayWhy) {
  TempDir dir;
  const std::string data = dir.write("data.csv", surveyCsv());
  const std::string import = "import " + data + " id=id vars=x1,x2 descriptors=age,gender,brand\n";
  const std::string train = "parameterize lower=2 upper=2 trials=1 epochs=2 reps=1\ntrain\n";
  struct Case {
    std::string script, message;
  };
  // Six refusals. Describe before any training. A variable that does not exist. A second import
  // after training, which leaves the segments belonging to earlier data. A tables file that
  // already exists. A tables name that is neither .csv nor .xlsx. x1 named both as a data variable
  // and as a descriptor.
  const std::vector<Case> cases = {
      {import + "describe\n", "Analysis > Describe segments... is disabled in the menu until"},
      {import + train + "describe vars=height\n", "message: There is no variable \"height\" to describe the segments"},
      {import + train + import + "describe\n", "Analysis > Describe segments... is disabled in the menu until"},
      {import + train + "describe vars=age tables=" + dir.write("old.csv", "keep") + "\n",
       "exists and was not replaced; add replace=yes to overwrite it"},
      {import + train + "describe tables=t.txt\n", "tables= names a FILE.csv or a FILE.xlsx"},
      {"import " + data + " id=id vars=x1,x2 descriptors=x1\n", "is a data variable and cannot also be a descriptor"},
  };
  for (const Case& c : cases) {
    // Only a nonzero status is required, not a particular one, together with the message in
    // standard error.
    const BatchResult r = runScript(dir, c.script, {"--seed", "1"});
    EXPECT_NE(r.status, 0) << c.script;
    EXPECT_TRUE(contains(r.err, c.message)) << c.script << "\n" << r.err;
  }
  // The case that named old.csv was refused, so the file still holds its original text.
  EXPECT_EQ(readFile(dir.file("old.csv")), "keep");
}

// An SPSS file: value-labelled and numeric descriptors come through the
// reader (the categories named by their labels, a missing value kept out);
// a text descriptor is refused with the way out.
TEST(BatchDescribe, SpssValueLabelledDescriptorsAgreeWithR) {
  TempDir dir;
  // R builds the SPSS file with haven. edu is value-labelled 1 to 3, with NA where i %% 19 == 5;
  // income is numeric and city is text.
  runR(dir, R"(
n <- 120
i <- 0:(n - 1)
c <- i %% 3
edu <- labelled(as.numeric(1 + (i * 7 + c) %% 3), c(low = 1, mid = 2, high = 3))
edu[i %% 19 == 5] <- NA
d <- data.frame(id = i + 1, x1 = c * 10 + (i %% 5) / 10, x2 = -4 * c + (i %% 7) / 10,
                income = 1000 + 150 * c + (i * 37) %% 211, city = ifelse(c == 0, 'Ulm', 'Graz'))
d$edu <- edu
write_sav(d, 'w.sav')
)");
  const std::string sav = dir.file("w.sav");
  const BatchResult r = runScript(dir,
                                  "import " + sav +
                                      " id=id vars=x1,x2 descriptors=edu,income\n"
                                      "parameterize lower=3 upper=3 trials=2 epochs=5 reps=1\n"
                                      "train\n"
                                      "save segments " +
                                      dir.file("seg.csv") + "\ndescribe tables=" + dir.file("t.csv") + "\n",
                                  {"--seed", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // R merges the saved segments and computes chi-square on edu's plain codes and a one-way F on
  // income, to check the batch's printed figures.
  const std::vector<double> v = numbersOf(runR(dir, R"(
d <- read_sav('w.sav')
s <- read.csv('seg.csv')
m <- merge(d, s, by = 'id')
m <- m[!is.na(m$segment), ]
cb <- suppressWarnings(chisq.test(table(m$segment, zap_labels(m$edu))))
o <- oneway.test(income ~ factor(segment), data = m, var.equal = TRUE)
cat(sprintf('%.17g', c(cb$statistic, cb$parameter, o$statistic)), '\n')
)"));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(contains(r.out, "edu: chi-square = " + volmar::fixedSignificant(v[0], 5, 2) +
                                  ", df = " + std::to_string(static_cast<int>(v[1])) + ", p "))
      << r.out << v[0];
  // x1 and x2 are never missing here, so all 120 cases are kept: df 2 for three segments, and 120
  // - 3 = 117.
  EXPECT_TRUE(contains(r.out, "income: F = " + volmar::fixedSignificant(v[2], 5, 2) + ", df = 2, 117, p ")) << r.out;
  const std::string csv = readFile(dir.file("t.csv"));
  // In the tables file, edu's categories appear under their value labels, not their codes.
  for (const char* label : {"\r\nlow,", "\r\nmid,", "\r\nhigh,"}) EXPECT_TRUE(contains(csv, label)) << label;

  // A text variable from an SPSS file cannot be a descriptor: the import is refused with status 1.
  const BatchResult text = runScript(dir, "import " + sav + " id=id vars=x1,x2 descriptors=city\n");
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(contains(text.err,
                       "descriptors of SPSS files must be numeric or value-labelled variables (text "
                       "descriptors can come from a CSV file)"))
      << text.err;
}
