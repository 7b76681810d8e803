#pragma once

#include <cstdint>
#include <vector>

// Planted data for checks of the fits, and plain k-means to compare with.
namespace volmar::test {

using Data = std::vector<std::vector<double>>;

// Gaussian groups of unit spread around centres drawn in [-spread, spread]
// (a fixed pseudo-random stream per seed), the cases of the groups
// interleaved, values rounded to 4 decimals.
Data gaussianGroups(std::uint64_t seed, int groups, int each, int vars, double spread);

// The same with the centres equally far apart: group g around `spread` on
// axis g of as many variables as groups.
Data equidistantGroups(std::uint64_t seed, int groups, int each, double spread);

// Yes/no (1/0) answers to 11 questions by respondents of `groups` planted
// segments, each answering yes with probability 0.15 or 0.85 per question.
Data binaryAnswers(std::uint64_t seed, int groups, int cases);

// Lloyd's iterations from k-means++ seeds (the greedy form: the best of
// 2 + ln k candidates for each further seed), the smallest sum of squared
// distances of ten starts.
double lloydWithRestarts(const Data& x, int k, std::uint64_t seed);

// Sum of squared distances of the cases to the means of their classes
// (labels 1..k; other labels are not counted).
double sumToClassMeans(const Data& x, const std::vector<int>& labels, int k);

}  // namespace volmar::test
