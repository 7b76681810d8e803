// volmar-batch's segment profiles on the shipped samples: the chart in
// three formats, the markers `show profiles` lists against a computation
// of this test's own, and the description file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "BatchProcess.h"
#include "support/Pdf.h"

using namespace volmar::test;

namespace {

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::vector<std::string> fields(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, sep)) out.push_back(f);
  // std::getline drops an empty last field, so a trailing separator adds one here: "a,b," gives
  // "a", "b" and "", while "a,,b" already gives three fields. An empty line gives none.
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// The iris sample's columns, read here with the stream's own number parsing.
std::vector<std::vector<double>> irisColumns() {
  std::ifstream in(irisPath());
  std::vector<std::vector<double>> cols(4);
  double x[4];
  // Reads four whitespace-separated numbers at a time and stops at the first read that fails, so a
  // short last row is dropped.
  while (in >> x[0] >> x[1] >> x[2] >> x[3])
    for (int v = 0; v < 4; ++v) cols[static_cast<std::size_t>(v)].push_back(x[v]);
  return cols;
}

}  // namespace

TEST(BatchProfiles, ChartFilesAndMarkersOfTheIrisSegments) {
  TempDir dir;
  const std::string labels = dir.file("labels.lst");
  // One script trains three prototypes, saves the labels and lists the profiles with markers at
  // 0.8 SD and 30 %. It writes the chart in each of the three formats and the description file;
  // the fixed seed keeps the run repeatable.
  const BatchResult r = runScript(dir,
                                  "open " + irisPath() +
                                      " vars=4\n"
                                      "parameterize lower=3 upper=3 trials=5 epochs=10 reps=2\n"
                                      "train\n"
                                      "save labels " +
                                      labels +
                                      "\n"
                                      "show profiles absolute=0.8 relative=30\n"
                                      "profiles " +
                                      dir.file("iris.png") +
                                      " order=similarity\n"
                                      "profiles " +
                                      dir.file("iris.svg") +
                                      "\n"
                                      "profiles " +
                                      dir.file("iris.pdf") +
                                      "\n"
                                      "save description " +
                                      dir.file("iris.csv") + "\n",
                                  {"--seed", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "message: Segment description written.\n")) << r.err;

  // This test's own numbers: means and SDs (of the cases as they are) of
  // the file's columns, and the segment sizes of the last replication.
  const auto cols = irisColumns();
  ASSERT_EQ(cols[0].size(), 150u);
  // Mean and SD divide by 150, the SD by n rather than n - 1, and the listed values below are held
  // to these numbers.
  std::vector<double> mean(4), sd(4);
  for (std::size_t v = 0; v < 4; ++v) {
    for (double x : cols[v]) mean[v] += x / 150;
    for (double x : cols[v]) sd[v] += (x - mean[v]) * (x - mean[v]) / 150;
    sd[v] = std::sqrt(sd[v]);
  }
  std::map<int, int> sizes;
  {
    std::ifstream in(labels);
    // Each labels line is read as two integers and only the second is counted, so sizes[s] ends up
    // as the number of cases put in segment s.
    int first = 0, last = 0;
    while (in >> first >> last) ++sizes[last];
  }

  // A heading, the rule, then each segment's title and one line per
  // variable; no variable of iris has only two values, so only A counts:
  // marker when |p - mean| >= 0.8 SD.
  const auto out = splitLines(r.out);
  EXPECT_TRUE(std::find(out.begin(), out.end(), "Segment profiles of 3 prototypes, replication 2, by the prototypes") !=
              out.end())
      << r.out;
  for (int s = 1; s <= 3; ++s) {
    // sizes[s] inserts zero for a segment no case fell into, so its title would read "0 cases".
    const std::string title = "Segment " + std::to_string(s) + ": " + std::to_string(sizes[s]) + " cases";
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(title, 0) == 0; }))
        << title;
  }
  int lines = 0, markers = 0;
  std::map<std::pair<int, std::size_t>, std::string> listed;
  for (const std::string& line : splitLines(r.out)) {
    const auto f = fields(line, '\t');
    // Marker lines are exactly the five-field tab lines: segment, variable number, prototype
    // value, sample mean and yes or no; headings and titles have other counts.
    if (f.size() != 5) continue;
    ++lines;
    const int s = std::stoi(f[0]);
    // Variable numbers are listed from 1; the index here is from 0, so a listed 4 gives index 3.
    const std::size_t v = static_cast<std::size_t>(std::stoi(f[1]) - 1);
    ASSERT_GE(s, 1);
    ASSERT_LE(s, 3);
    ASSERT_LT(v, 4u);
    const double proto = std::stod(f[2]);
    EXPECT_NEAR(std::stod(f[3]), mean[v], 5e-5) << line;
    const double diff = std::fabs(proto - mean[v]);
    // The rule includes its bound. With mean 3.0 and SD 0.5, a prototype of 3.5 is 1.0 SD away and
    // gets "yes"; one of 3.3 is 0.6 SD away and gets "no".
    const bool expected = diff / sd[v] >= 0.8;
    EXPECT_EQ(f[4], expected ? "yes" : "no") << line;
    listed[{s, v}] = f[4];
    markers += expected;
  }
  // Three segments times four variables.
  EXPECT_EQ(lines, 12);
  EXPECT_GE(markers, 1);

  // The description: sizes and shares from the labels file, what is
  // profiled, markers by the thresholds last chosen (0.8 and 30 %), the
  // same as listed.
  const auto csv = splitLines(readFile(dir.file("iris.csv")));
  // Header, cases, share, prototypes, replication and markers by, then one row per variable.
  ASSERT_EQ(csv.size(), 10u);
  EXPECT_EQ(csv[0].rfind("variable,sample mean,sample sd,segment 1 prototype,", 0), 0u) << csv[0];
  std::string sizeRow = "cases,150,";
  // After "cases,150," comes the empty sample-SD field, then one four-column block per segment,
  // beginning with its size: 3 + 3 * 4 = 15 fields.
  for (int s = 1; s <= 3; ++s) sizeRow += "," + std::to_string(sizes[s]) + ",,,";
  // The file's lines end in CRLF, and splitLines cuts only at '\n', so each row keeps its '\r'.
  EXPECT_EQ(csv[1], sizeRow + "\r");
  const auto shares = fields(csv[2], ',');
  ASSERT_EQ(shares.size(), 3u + 3 * 4);
  EXPECT_EQ(shares[0], "share %");
  for (int s = 1; s <= 3; ++s)
    EXPECT_NEAR(std::stod(shares[static_cast<std::size_t>(3 + 4 * (s - 1))]), sizes[s] * 100.0 / 150, 0.051) << s;
  EXPECT_EQ(csv[3], "prototypes,3,,,,,,,,,,,,,\r");
  EXPECT_EQ(csv[4], "replication,2,,,,,,,,,,,,,\r");
  EXPECT_EQ(csv[5], "markers by,prototype,,,,,,,,,,,,,\r");
  for (std::size_t v = 0; v < 4; ++v) {
    // The '\r' is cut off first, or it would stick to the last field.
    const auto f = fields(csv[v + 6].substr(0, csv[v + 6].size() - 1), ',');
    ASSERT_EQ(f.size(), 3u + 3 * 4);
    // The iris variables have no names, so the first field is the variable number.
    EXPECT_EQ(f[0], std::to_string(v + 1));
    EXPECT_NEAR(std::stod(f[2]), sd[v], 5e-5);
    // The fourth column of each segment's block is its marker, which must match what `show
    // profiles` listed for that segment and variable.
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(f[static_cast<std::size_t>(3 + 4 * (s - 1) + 3)], (listed[{s, v}])) << s;
  }

  // The chart files: a PNG image, an SVG drawing and a PDF page with ink.
  const std::string png = readFile(dir.file("iris.png"));
  // The size check comes first so that reading the header cannot run short; bytes 1 to 3 of the
  // PNG signature spell "PNG".
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_GT(png.size(), 5000u);  // more than a blank page compresses to
  const std::string svg = readFile(dir.file("iris.svg"));
  EXPECT_TRUE(contains(svg, "<svg")) << svg.substr(0, 200);
  EXPECT_TRUE(contains(svg, "Segment 1: " + std::to_string(sizes[1]) + " case"));
  EXPECT_EQ(pdfPageCount(dir.file("iris.pdf")), 1);
  EXPECT_GT(pdfInkPixels(dir.file("iris.pdf"), 1), 500);
  EXPECT_TRUE(contains(pdfPageText(dir.file("iris.pdf"), 1), "Marker variable"));

  // An existing file is replaced only with replace=yes; another kind of
  // file is refused before anything runs.
  BatchResult again = runScript(dir,
                                "open " + irisPath() +
                                    " vars=4\nparameterize lower=2 upper=2\ntrain\n"
                                    "profiles " +
                                    dir.file("iris.png") + "\n",
                                {"--seed", "4"});
  // The same file name without replace=yes must fail and leave the first image byte for byte.
  EXPECT_NE(again.status, 0);
  EXPECT_TRUE(contains(again.err, "exists and was not replaced; add replace=yes")) << again.err;
  EXPECT_EQ(readFile(dir.file("iris.png")), png);
  // An unknown extension is refused, and so is `show profiles` before any training.
  again = runScript(dir, "open " + irisPath() + " vars=4\nprofiles " + dir.file("x.bmp") + "\n");
  EXPECT_NE(again.status, 0);
  EXPECT_TRUE(contains(again.err, "the chart is saved as FILE.png, FILE.svg or FILE.pdf")) << again.err;
  again = runScript(dir, "open " + irisPath() + " vars=4\nshow profiles\n");
  EXPECT_NE(again.status, 0);
  EXPECT_TRUE(contains(again.err, "Show > Segment profiles is disabled in the menu until")) << again.err;
}

TEST(BatchProfiles, ImportedVariablesAreListedByName) {
  TempDir dir;
  const BatchResult r = runScript(dir,
                                  "import " + std::string(VOLMAR_SAMPLE_DATA_DIR) +
                                      "/survey-sample.csv id=resp_id vars=price,quality,service,design missing=99\n"
                                      "parameterize lower=2 upper=2 trials=3 epochs=5\n"
                                      "train\n"
                                      "show profiles order=similarity\n",
                                  {"--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, int> named;
  for (const std::string& line : splitLines(r.out)) {
    const auto f = fields(line, '\t');
    if (f.size() == 5) ++named[f[1]];
  }
  // Each of the four names appears once per prototype, two times in all.
  EXPECT_EQ(named, (std::map<std::string, int>{{"price", 2}, {"quality", 2}, {"service", 2}, {"design", 2}}));
}

// A hundred variables whose 60-character names differ only at their end:
// saved charts carry every name whole; centre=mean profiles by the
// segments' means, which `show profiles` lists and the description follows.
TEST(BatchProfiles, WholeNamesInChartFilesAndProfilesBySegmentMeans) {
  TempDir dir;
  std::vector<std::string> names;
  for (int v = 1; v <= 100; ++v) {
    std::string n = "How much do you agree with the statement about the topic";
    // The base text is cut or padded to 57 characters, and 1000 + v gives a three-digit suffix: v
    // = 7 gives "007". The names thus differ only in their last three characters.
    n.resize(57, ' ');
    n += std::to_string(1000 + v).substr(1);
    ASSERT_EQ(n.size(), 60u);
    names.push_back(n);
  }
  std::string csv;
  for (int v = 0; v < 100; ++v) csv += (v ? "," : "") + names[static_cast<std::size_t>(v)];
  csv += "\n";
  std::uint32_t r = 7;
  for (int c = 0; c < 40; ++c) {
    for (int v = 0; v < 100; ++v) {
      r = r * 1103515245u + 12345u;
      // The generator gives values from 1 to 5. Odd rows add 2 to every third variable, so there
      // is a pattern for the segments to follow, and values reach 7.
      csv += (v ? "," : "") + std::to_string(1 + (r >> 16) % 5 + (c % 2 == 1 && v % 3 == 0 ? 2 : 0));
    }
    csv += "\n";
  }
  // The import gives no id= or vars=, so every column of the file is used as a variable.
  const BatchResult run = runScript(dir,
                                    "import " + dir.write("names.csv", csv) +
                                        "\n"
                                        "parameterize lower=3 upper=3 trials=2 epochs=3\n"
                                        "train\n"
                                        "profiles " +
                                        dir.file("names.svg") +
                                        "\n"
                                        "profiles " +
                                        dir.file("names.pdf") +
                                        "\n"
                                        "show profiles\n"
                                        "show profiles centre=mean\n"
                                        "save description " +
                                        dir.file("description.csv") + "\n",
                                    {"--seed", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = readFile(dir.file("names.svg"));
  const std::string pdf = pdfPageText(dir.file("names.pdf"), 1);
  // An empty text would make the count of names found in the PDF say nothing about the names.
  ASSERT_FALSE(pdf.empty()) << "pdftotext gave no text";
  int inSvg = 0, inPdf = 0;
  for (const std::string& n : names) {
    inSvg += contains(svg, n);
    inPdf += contains(pdf, n);
  }
  EXPECT_EQ(inSvg, 100);
  EXPECT_EQ(inPdf, 100);
  EXPECT_TRUE(contains(svg, "Segment profiles of 3 prototypes, replication 1, by the prototypes"));

  // The values listed: prototypes first, then the segments' means, each as
  // the description file gives them (its columns in file order).
  const auto rows = splitLines(readFile(dir.file("description.csv")));
  // Six heading rows and a hundred variable rows.
  ASSERT_EQ(rows.size(), 106u);
  // Thirteen more commas give the row its 15 fields.
  EXPECT_EQ(rows[5], "markers by,mean" + std::string(13, ',') + "\r");
  std::map<std::pair<int, std::string>, std::pair<std::string, std::string>> described;  // prototype, mean
  for (std::size_t i = 6; i < rows.size(); ++i) {
    const auto f = fields(rows[i].substr(0, rows[i].size() - 1), ',');
    ASSERT_EQ(f.size(), 15u) << rows[i];
    for (int s = 1; s <= 3; ++s)
      described[{s, f[0]}] = {f[static_cast<std::size_t>(3 + 4 * (s - 1))],
                              f[static_cast<std::size_t>(4 + 4 * (s - 1))]};
  }
  int listed = 0, byMeans = 0;
  bool meansPart = false;
  for (const std::string& line : splitLines(run.out)) {
    // Each heading sets whether the lines after it list prototypes or segment means, until the
    // next heading.
    if (line.rfind("Segment profiles of", 0) == 0) meansPart = contains(line, "by the segments' means");
    const auto f = fields(line, '\t');
    if (f.size() != 5) continue;
    const auto& d = described[{std::stoi(f[0]), f[1]}];
    // A segment with no cases has an empty mean column, so it is left out of both parts.
    if (d.second.empty()) continue;  // a segment without cases
    EXPECT_EQ(f[2], meansPart ? d.second : d.first) << line;
    ++listed;
    byMeans += meansPart;
  }
  EXPECT_GE(byMeans, 100);
  // Each segment and variable that is listed at all is listed once in each part, so the total is
  // twice the count in the means part.
  EXPECT_EQ(listed, 2 * byMeans);
}
