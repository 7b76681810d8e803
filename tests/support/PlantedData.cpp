/*
 * Builds seeded test data with planted group structure and computes reference scores for
 * clustering: a small random stream draws Gaussian groups, groups on separate axes and yes/no
 * answers, and the same seed always gives the same rows. lloydWithRestarts gives a k-means sum of
 * squared distances to measure a solution against, and sumToClassMeans scores a given labelling by
 * the same sum.
 */
#include "support/PlantedData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace volmar::test {

namespace {
// A fixed pseudo-random stream: uniform in [0, 1) and standard normal.
struct Stream {
  std::uint64_t s;
  double uniform() {
    // A 64-bit linear congruential step, wrapping modulo 2^64.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits scaled by 2^-53 give a multiple of 2^-53 in [0, 1).
    return static_cast<double>(s >> 11) * 0x1p-53;
  }
  double normal() {
    // Box–Muller transform; u is kept at least 1e-300 so a draw of 0 cannot reach log(0).
    const double u = std::max(uniform(), 1e-300), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

double dist2(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t v = 0; v < a.size(); ++v) s += (a[v] - b[v]) * (a[v] - b[v]);
  return s;
}

}  // namespace

// Gaussian groups of unit spread around centres drawn in [-spread, spread],
// cases of the groups interleaved; values rounded as the data file holds them.
Data gaussianGroups(std::uint64_t seed, int groups, int each, int vars, double spread) {
  Stream r{seed};
  Data centres(static_cast<std::size_t>(groups));
  for (auto& c : centres)
    for (int v = 0; v < vars; ++v) c.push_back((2 * r.uniform() - 1) * spread);
  Data x;
  // Rows go group 0, 1, ..., groups - 1 and repeat each times, so row i belongs to group i %
  // groups.
  for (int i = 0; i < each; ++i)
    for (const auto& c : centres) {
      std::vector<double> row;
      // Four decimals, e.g. 1.234567 becomes 1.2346.
      for (double m : c) row.push_back(std::round((m + r.normal()) * 1e4) / 1e4);
      x.push_back(row);
    }
  return x;
}

Data equidistantGroups(std::uint64_t seed, int groups, int each, double spread) {
  Stream r{seed};
  Data x;
  for (int i = 0; i < each; ++i)
    for (int g = 0; g < groups; ++g) {
      std::vector<double> row;
      // There are as many variables as groups: group g's centre is spread on axis g and 0
      // elsewhere, so any two centres lie spread times √2 apart.
      for (int v = 0; v < groups; ++v) row.push_back(std::round(((v == g ? spread : 0) + r.normal()) * 1e4) / 1e4);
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

// Lloyd's iterations from k-means++ seeds (the greedy form: the best of
// 2 + ln k candidates for each further seed), best of ten starts.
double lloydWithRestarts(const Data& x, int k, std::uint64_t seed) {
  Stream r{seed};
  const std::size_t n = x.size();
  double best = std::numeric_limits<double>::infinity();
  for (int start = 0; start < 10; ++start) {
    // The first seed is a uniformly drawn case; uniform() < 1 keeps the index below n.
    Data c{x[static_cast<std::size_t>(r.uniform() * static_cast<double>(n))]};
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = dist2(x[i], c[0]);
    while (static_cast<int>(c.size()) < k) {
      // Candidates per further seed: 2 + floor(ln k), e.g. 3 for k = 6.
      const int tries = 2 + static_cast<int>(std::log(k));
      double bestPot = std::numeric_limits<double>::infinity();
      std::vector<double> bestD;
      std::size_t bestI = 0;
      for (int t = 0; t < tries; ++t) {
        double total = 0;
        for (double e : d) total += e;
        const double target = r.uniform() * total;
        std::size_t i = 0;
        // Picks the first case whose running total of d passes the target, so a case is drawn with
        // probability proportional to its squared distance to the nearest seed; i stops at n - 1
        // so rounding cannot run past the end.
        for (double acc = 0; i + 1 < n && (acc += d[i]) < target; ++i) {
        }
        std::vector<double> nd(n);
        double pot = 0;
        for (std::size_t j = 0; j < n; ++j) pot += nd[j] = std::min(d[j], dist2(x[j], x[i]));
        // Keeps the candidate whose addition leaves the smallest sum of nearest squared distances,
        // and its updated distances.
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
      // Stops once the sum no longer falls; previous then holds this start's lowest sum. A class
      // left empty keeps its old centre.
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

double sumToClassMeans(const Data& x, const std::vector<int>& labels, int k) {
  Data mean(static_cast<std::size_t>(k), std::vector<double>(x.empty() ? 0 : x[0].size(), 0));
  std::vector<int> count(static_cast<std::size_t>(k), 0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Labels outside 1..k are left out of both the means and the sum.
    if (labels[i] < 1 || labels[i] > k) continue;
    const auto j = static_cast<std::size_t>(labels[i] - 1);
    ++count[j];
    for (std::size_t v = 0; v < x[i].size(); ++v) mean[j][v] += x[i][v];
  }
  for (std::size_t j = 0; j < mean.size(); ++j)
    for (double& m : mean[j]) m /= std::max(count[j], 1);
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (labels[i] >= 1 && labels[i] <= k) sum += dist2(x[i], mean[static_cast<std::size_t>(labels[i] - 1)]);
  return sum;
}

}  // namespace volmar::test
