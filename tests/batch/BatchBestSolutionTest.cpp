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

using namespace volmar::test;

namespace {

using Data = std::vector<std::vector<double>>;

// A fixed pseudo-random stream: uniform in [0, 1) and standard normal.
struct Stream {
  std::uint64_t s;
  double uniform() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
  double normal() {
    const double u = std::max(uniform(), 1e-300), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

// Gaussian groups of unit spread around centres drawn in [-spread, spread],
// cases of the groups interleaved; values rounded as the data file holds them.
Data gaussianGroups(std::uint64_t seed, int groups, int each, int vars, double spread) {
  Stream r{seed};
  Data centres(static_cast<std::size_t>(groups));
  for (auto& c : centres)
    for (int v = 0; v < vars; ++v) c.push_back((2 * r.uniform() - 1) * spread);
  Data x;
  for (int i = 0; i < each; ++i)
    for (const auto& c : centres) {
      std::vector<double> row;
      for (double m : c) row.push_back(std::round((m + r.normal()) * 1e4) / 1e4);
      x.push_back(row);
    }
  return x;
}

// Yes/no answers to 11 questions by respondents of `groups` planted
// segments, each answering yes with its own probability per question.
Data binaryAnswers(std::uint64_t seed, int groups, int cases) {
  Stream r{seed};
  Data p(static_cast<std::size_t>(groups));
  for (auto& g : p)
    for (int v = 0; v < 11; ++v) g.push_back(r.uniform() < 0.5 ? 0.15 : 0.85);
  Data x;
  for (int i = 0; i < cases; ++i) {
    const auto& g = p[static_cast<std::size_t>(i % groups)];
    std::vector<double> row;
    for (double q : g) row.push_back(r.uniform() < q ? 1 : 0);
    x.push_back(row);
  }
  return x;
}

double dist2(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t v = 0; v < a.size(); ++v) s += (a[v] - b[v]) * (a[v] - b[v]);
  return s;
}

// Lloyd's iterations from k-means++ seeds (the greedy form: the best of
// 2 + ln k candidates for each further seed), best of ten starts.
double lloydWithRestarts(const Data& x, int k, std::uint64_t seed) {
  Stream r{seed};
  const std::size_t n = x.size();
  double best = std::numeric_limits<double>::infinity();
  for (int start = 0; start < 10; ++start) {
    Data c{x[static_cast<std::size_t>(r.uniform() * static_cast<double>(n))]};
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = dist2(x[i], c[0]);
    while (static_cast<int>(c.size()) < k) {
      const int tries = 2 + static_cast<int>(std::log(k));
      double bestPot = std::numeric_limits<double>::infinity();
      std::vector<double> bestD;
      std::size_t bestI = 0;
      for (int t = 0; t < tries; ++t) {
        double total = 0;
        for (double e : d) total += e;
        const double target = r.uniform() * total;
        std::size_t i = 0;
        for (double acc = 0; i + 1 < n && (acc += d[i]) < target; ++i) {
        }
        std::vector<double> nd(n);
        double pot = 0;
        for (std::size_t j = 0; j < n; ++j) pot += nd[j] = std::min(d[j], dist2(x[j], x[i]));
        if (pot < bestPot) bestPot = pot, bestD = nd, bestI = i;
      }
      c.push_back(x[bestI]);
      d = bestD;
    }
    double previous = std::numeric_limits<double>::infinity();
    for (;;) {
      std::vector<int> label(n);
      double sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        double m = std::numeric_limits<double>::infinity();
        for (int j = 0; j < k; ++j)
          if (const double e = dist2(x[i], c[static_cast<std::size_t>(j)]); e < m) m = e, label[i] = j;
        sum += m;
      }
      if (sum >= previous) break;
      previous = sum;
      Data mean(static_cast<std::size_t>(k), std::vector<double>(x[0].size(), 0));
      std::vector<int> count(static_cast<std::size_t>(k), 0);
      for (std::size_t i = 0; i < n; ++i) {
        const auto j = static_cast<std::size_t>(label[i]);
        ++count[j];
        for (std::size_t v = 0; v < x[i].size(); ++v) mean[j][v] += x[i][v];
      }
      for (std::size_t j = 0; j < c.size(); ++j)
        if (count[j] > 0)
          for (std::size_t v = 0; v < mean[j].size(); ++v) c[j][v] = mean[j][v] / count[j];
    }
    best = std::min(best, previous);
  }
  return best;
}

}  // namespace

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
