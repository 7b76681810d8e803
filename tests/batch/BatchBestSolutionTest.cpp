// The best solution of a training run refined replication by replication,
// beside plain k-means with ten k-means++ restarts worked out here: on
// planted groups (one more group than segments, so that a pair has to be
// merged, and fewer) and on binary answers, the refined best is never worse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

#include "BatchProcess.h"
#include "support/PlantedData.h"

using namespace volmar::test;

TEST(BatchBestSolution, RefiningEveryReplicationIsNeverWorseThanKMeansWithTenRestarts) {
  const struct {
    const char* name;
    Data x;
    int k;
  } cases[] = {
      {"six groups in 2 variables, five segments", gaussianGroups(1, 6, 300, 2, 10), 5},
      {"six groups in 10 variables, five segments", gaussianGroups(2, 6, 300, 10, 3), 5},
      {"six groups in 10 variables, four segments", gaussianGroups(3, 6, 300, 10, 2), 4},
      {"six groups in 5 variables, seven segments", gaussianGroups(4, 6, 250, 5, 4), 7},
      {"binary answers of five segments, five segments", binaryAnswers(5, 5, 1453), 5},
      {"binary answers of five segments, four segments", binaryAnswers(6, 5, 1453), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      std::ofstream f(dir.file("data.dat"));
      for (const auto& row : c.x) {
        for (std::size_t v = 0; v < row.size(); ++v) f << (v ? " " : "") << row[v];
        f << "\n";
      }
    }
    const std::string k = std::to_string(c.k);
    const BatchResult r =
        runScript(dir,
                  "open " + dir.file("data.dat") + " cases=" + std::to_string(c.x.size()) +
                      " vars=" + std::to_string(c.x[0].size()) + "\nparameterize lower=" + k + " upper=" + k +
                      " trials=10 epochs=10 reps=10\ntrain\nrefine replications=all\n" + "save info " +
                      dir.file("info.txt") + "\n",
                  {"--seed", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    double refined = std::numeric_limits<double>::infinity();
    std::ifstream info(dir.file("info.txt"));
    for (double s = 0; info >> s;) refined = std::min(refined, s);
    const double kmeans = lloydWithRestarts(c.x, c.k, 99);
    // The program sums float distances: equal optima agree to about 1e-6.
    EXPECT_LE(refined, kmeans * (1 + 1e-5)) << "k-means: " << kmeans;
  }
}
