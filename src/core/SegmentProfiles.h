#pragma once

#include <vector>

#include "core/Workspace.h"

namespace volmar {

// The numbers behind the segment profiles: how each segment (the cases one
// prototype won) stands against the whole sample, variable by variable.
//
// Standard deviations are those of the cases as they are (divided by the
// number of cases, not by one less), so that a segment of one case has a
// spread of 0 rather than none.

// Thresholds of the marker decision, and what it compares with the sample.
// A segment's value is its prototype or, with `bySegmentMeans`, the mean of
// its cases.
//
// Both rules measure the difference from the sample mean in units that a
// linear recoding of the variable (x -> a x + b, a != 0: 0/1 as 1/2, 1..5 as
// -2..+2, a reversed or rescaled scale) changes by the same factor as the
// difference itself, so that the same answers give the same markers however
// they are coded:
// - A, in the variable's standard deviations (SD scales by |a|);
// - B, only for a variable with two values (yes/no answers), in per cent of
//   the share of its rarer answer: the difference over the distance between
//   the two values is the difference in the share of either answer, and the
//   rarer answer's share stays the same when the coding is swapped. A
//   relative rule on the mean itself would change with the zero point.
struct MarkerThresholds {
  double absolute = 0.5;  // SDs
  double relative = 50;   // per cent of the rarer answer's share
  bool bySegmentMeans = false;
};

// What is known about one variable of the whole sample.
struct VariableSpread {
  double mean = 0;
  double sd = 0;
  bool outsideUnit = false;  // some value lies below 0 or above 1
  double low = 0, high = 0;  // lowest and highest value of the cases
  bool twoValued = false;    // exactly two distinct values (low and high)
};

// Whether a segment whose value is `centre` on a variable stands out from
// the sample there: |centre - mean| reaches A standard deviations, or, for
// a two-valued variable, the difference in the share of the high answer
// reaches B per cent of the rarer answer's share. A constant variable (SD
// 0) is never a marker: all its cases answered alike, so no segment
// differs from the sample on it. Differences within a millionth of a
// threshold count as reaching it, so that values that print alike (or are
// coded differently in 32-bit floats) are decided alike.
bool isMarker(double centre, const VariableSpread& v, const MarkerThresholds& t);

struct SegmentProfiles {
  int numVars = 0;
  int numSegments = 0;
  int numCases = 0;
  std::vector<VariableSpread> variables;  // [v - 1]
  std::vector<int> size;                  // [s - 1], cases labelled s
  std::vector<double> share;              // [s - 1], per cent of all cases
  // Weighted cases (ws.Weighted): means, SDs and shares are weighted (an SD
  // is the root of the weighted mean square about the weighted mean);
  // weightedSize[s - 1] and totalWeight are the sums of the weights, and
  // share is a segment's per cent of the total weight. `size` stays the
  // number of cases.
  bool weighted = false;
  std::vector<double> weightedSize;  // [s - 1]
  double totalWeight = 0;
  // [(s - 1) * numVars + (v - 1)]: prototype s's value, and the mean and SD
  // of the cases of segment s (0 for a segment without cases).
  std::vector<double> prototype, caseMean, caseSd;

  double prototypeValue(int s, int v) const { return prototype[index(s, v)]; }
  double segmentMean(int s, int v) const { return caseMean[index(s, v)]; }
  double segmentSd(int s, int v) const { return caseSd[index(s, v)]; }
  // The segment's value the profile shows: its prototype, or its cases'
  // mean with `bySegmentMeans`.
  double centre(int s, int v, const MarkerThresholds& t) const {
    return t.bySegmentMeans ? segmentMean(s, v) : prototypeValue(s, v);
  }
  // A segment without cases has no mean: by its cases' means it shows no marker.
  bool marker(int s, int v, const MarkerThresholds& t) const {
    if (t.bySegmentMeans && size[static_cast<std::size_t>(s - 1)] == 0) return false;
    return isMarker(centre(s, v, t), variables[static_cast<std::size_t>(v - 1)], t);
  }
  std::size_t index(int s, int v) const {
    return static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(numVars) + static_cast<std::size_t>(v - 1);
  }
};

// The profiles of prototypes 1..NumPrototypes over cases 1..NumCases and
// variables 1..NumVars, each case in the segment of its label in
// ClassLabels column `labelColumn`. Sums are taken in extended precision.
// Shares are those the output list reports (ClassShare); weighted cases
// (ws.Weighted, CaseWeight) count by their weights.
SegmentProfiles ComputeSegmentProfiles(const Workspace& ws, int labelColumn);

// The variables 1..n ordered so that similar ones stand together: a
// complete-linkage hierarchical clustering on the distances d (n x n, row
// major, symmetric; only i < j is read). Each step joins the two clusters
// whose largest distance between members is smallest; of equal candidates
// the pair whose lower-numbered cluster comes first wins, a cluster being
// numbered by its lowest variable. The joined cluster lists the members of
// the lower-numbered cluster first, then those of the other, each in its
// own order. Returns the variable numbers (1-based) in that final order.
std::vector<int> CompleteLinkageOrder(const std::vector<double>& d, int n);

// Squared Euclidean distances between the data columns of variables
// 1..NumVars over cases 1..NumCases (n x n, row major).
std::vector<double> VariableDistances(const Workspace& ws);

}  // namespace volmar
