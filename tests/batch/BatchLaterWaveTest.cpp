// volmar-batch scoring a later wave: prototypes trained on wave 1 and saved
// with their names, wave 2 imported with two columns swapped, the
// prototypes read and recalled, the segments saved by ID. Every respondent
// of wave 2 must get the segment that wave 1's prototypes give by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "BatchProcess.h"

using namespace volmar::test;

namespace {

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, sep);) fields.push_back(f);
  return fields;
}

// A wave of respondents around three centres of (price, quality, service,
// design), written with the columns in `order` (indexes into those four).
std::string wave(const std::string& idPrefix, int respondents, unsigned seed, const std::vector<int>& order) {
  static const char* const names[] = {"price", "quality", "service", "design"};
  static const double centres[3][4] = {{2, 8, 3, 5}, {7, 2, 8, 4}, {5, 5, 5, 9}};
  std::string csv = "resp_id";
  for (int v : order) csv += std::string(",") + names[v];
  csv += "\n";
  unsigned state = seed;
  auto noise = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) % 4001) / 1000.0 - 2.0;  // -2 .. 2
  };
  for (int r = 1; r <= respondents; ++r) {
    const double* c = centres[r % 3];
    std::vector<double> values(4);
    for (int v = 0; v < 4; ++v) values[static_cast<std::size_t>(v)] = std::round((c[v] + noise()) * 10) / 10;
    csv += idPrefix + std::to_string(r);
    for (int v : order) {
      std::ostringstream x;
      x << values[static_cast<std::size_t>(v)];
      csv += "," + x.str();
    }
    csv += "\n";
  }
  return csv;
}

// The nearest prototype (squared Euclidean distance, the lower number on a
// tie) of each row of `rows`, whose columns are named `columns`, to
// prototypes whose columns are named `protoNames`.
int nearest(const std::vector<std::vector<double>>& prototypes, const std::vector<std::string>& protoNames,
            const std::vector<double>& row, const std::vector<std::string>& columns) {
  int best = 0;
  double bestDist = 0;
  for (std::size_t p = 0; p < prototypes.size(); ++p) {
    double d = 0;
    for (std::size_t j = 0; j < protoNames.size(); ++j) {
      const auto v =
          static_cast<std::size_t>(std::find(columns.begin(), columns.end(), protoNames[j]) - columns.begin());
      const double diff = static_cast<double>(static_cast<float>(row[v])) - prototypes[p][j];
      d += diff * diff;
    }
    if (best == 0 || d < bestDist) {
      best = static_cast<int>(p) + 1;
      bestDist = d;
    }
  }
  return best;
}

}  // namespace

TEST(BatchLaterWave, SwappedColumnsAreScoredByNameWithTheFirstWavesPrototypes) {
  TempDir dir;
  const std::string wave1 = dir.write("wave1.csv", wave("A", 60, 7, {0, 1, 2, 3}));
  // Wave 2: quality and service swapped in the file.
  const std::string wave2 = dir.write("wave2.csv", wave("B", 45, 11, {0, 2, 1, 3}));
  const std::string wgt = dir.file("wave1.wgt");
  const std::string segments = dir.file("wave2-segments.csv");
  const BatchResult r = runScript(dir,
                                  "import " + wave1 + " id=resp_id vars=price,quality,service,design\n" +
                                      "parameterize lower=3 upper=3 trials=5 epochs=10 reps=3\n"
                                      "train\n"
                                      "save prototypes " +
                                      wgt + "\nimport " + wave2 + " id=resp_id vars=price,service,quality,design\n" +
                                      "show prototypes\n"
                                      "parameterize lower=3 upper=3 trials=5 epochs=10 reps=3\n"
                                      "readprototypes " +
                                      wgt + "\nrecall\nsave segments " + segments + "\nshow prototypes\n",
                                  {"--seed", "5"});
  ASSERT_EQ(r.status, 0) << r.err;

  // The prototypes file as other programs read it, the names beside it.
  ASSERT_EQ(readFile(wgt + ".names"), "price\nquality\nservice\ndesign\n");
  const auto names = splitLines(readFile(wgt + ".names"));
  std::vector<std::vector<double>> prototypes;
  for (const std::string& line : splitLines(readFile(wgt))) {
    if (line.empty()) continue;
    std::istringstream in(line);
    std::vector<double> p;
    for (double x; in >> x;) p.push_back(x);
    ASSERT_EQ(p.size(), 4u) << line;
    prototypes.push_back(p);
  }
  ASSERT_EQ(prototypes.size(), 3u);
  const std::vector<std::string> protoNames(names.begin(), names.begin() + 4);

  // Before the read, wave 1's prototypes under wave 1's names; after the
  // read and recall, in wave 2's order under wave 2's names.
  const auto out = splitLines(r.out);
  const auto firstShow = std::find(out.begin(), out.end(), "name:\tprice\tquality\tservice\tdesign");
  ASSERT_NE(firstShow, out.end()) << r.out;
  EXPECT_TRUE(contains(r.out,
                       "Prototype columns put in the order of the data's variables (they were price, quality, "
                       "service, design).\n"))
      << r.out;
  EXPECT_NE(std::find(firstShow, out.end(), "name:\tprice\tservice\tquality\tdesign"), out.end()) << r.out;

  // Every respondent of wave 2 in the segment the prototypes give by name;
  // by position many would be in another.
  const auto rows = splitLines(readFile(wave2));
  const std::vector<std::string> columns = split(rows[0], ',');
  std::map<std::string, int> expected;
  int byPositionDiffers = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    const auto f = split(rows[i], ',');
    std::vector<double> row;
    for (std::size_t j = 1; j < f.size(); ++j) row.push_back(std::stod(f[j]));
    const std::vector<std::string> dataNames(columns.begin() + 1, columns.end());
    expected[f[0]] = nearest(prototypes, protoNames, row, dataNames);
    byPositionDiffers += nearest(prototypes, dataNames, row, dataNames) != expected[f[0]];
  }
  EXPECT_GT(byPositionDiffers, 5);
  const auto seg = splitLines(readFile(segments));
  ASSERT_EQ(seg.size(), 46u);  // header, 45 rows
  EXPECT_EQ(seg[0], "resp_id,segment\r");
  for (std::size_t i = 1; i < seg.size(); ++i) {
    const auto f = split(seg[i].substr(0, seg[i].size() - 1), ',');
    ASSERT_EQ(f.size(), 2u) << seg[i];
    EXPECT_EQ(std::stoi(f[1]), expected.at(f[0])) << f[0];
  }
}

TEST(BatchLaterWave, LabelsOfTheDataReadBeforeAreRefused) {
  TempDir dir;
  const std::string wave1 = dir.write("wave1.csv", wave("A", 30, 3, {0, 1, 2, 3}));
  const std::string train = "import " + wave1 +
                            " id=resp_id vars=price,quality,service,design\n"
                            "parameterize lower=2 upper=2 trials=3 epochs=5 reps=2\n"
                            "train\n";
  struct Case {
    std::string after;  // what comes between the training and the save
    std::string save;
    std::string message;
  };
  const std::string reimport = "import " + wave1 + " id=resp_id vars=price,quality,service,design\n";
  const std::string open = "open " + irisPath() + " vars=4\n";
  const Case cases[] = {
      {reimport, "save segments", "The segments held belong to the data read before;\nmessage: train or recall first."},
      {reimport, "save labels",
       "The class labels held belong to the data read before;\nmessage: train or recall first."},
      {open, "save labels", "The class labels held belong to the data read before;\nmessage: train or recall first."},
      {open, "save segments", "The segments held belong to the data read before;\nmessage: train or recall first."},
  };
  for (const Case& c : cases) {
    const std::string file = dir.file("out.txt");
    const BatchResult r = runScript(dir, train + c.after + c.save + " " + file + "\n");
    EXPECT_EQ(r.status, 1) << c.after << c.save;
    EXPECT_TRUE(contains(r.err, "message: " + c.message + "\n")) << c.after << c.save << "\n" << r.err;
    EXPECT_FALSE(std::ifstream(file).good()) << c.save;
  }
  // A names file left beside a new prototypes file is not replaced unasked.
  const std::string wgt = dir.file("p.wgt");
  dir.write("p.wgt.names", "left\n");
  const BatchResult r = runScript(dir, train + "save prototypes " + wgt + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, wgt + ".names exists and was not replaced; add replace=yes to overwrite it")) << r.err;
  EXPECT_FALSE(std::ifstream(wgt).good());
  EXPECT_EQ(readFile(wgt + ".names"), "left\n");
}
