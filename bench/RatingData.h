#pragma once

#include <cstdint>

#include "core/Workspace.h"

namespace volmar {

// 30000 respondents of 12 groups, each rating 100 items 1..7 around its own
// profile; with `weights`, each respondent also draws a survey weight in
// [0.3, 3) after its ratings. Then the settings of a training run with
// Euclidean distances.
inline void fillRatings(Workspace& ws, bool weights = false) {
  ws.NumCases = 30000;
  ws.NumVars = 100;
  std::uint32_t s = 7;
  auto next = [&s] { return s = s * 1664525u + 1013904223u; };
  float profile[12][100];
  for (auto& group : profile)
    for (float& v : group) v = static_cast<float>(next() >> 8 & 7) * 0.75f + 1.5f;
  for (int i = 1; i <= ws.NumCases; ++i) {
    const int g = static_cast<int>((next() >> 8) % 12);
    for (int v = 1; v <= ws.NumVars; ++v) {
      const float noise = static_cast<float>(static_cast<int>((next() >> 8) % 5) - 2);
      float x = profile[g][v - 1] + noise;
      x = x < 1.0f ? 1.0f : (x > 7.0f ? 7.0f : x);
      ws.DataMatrix(i, v) = static_cast<float>(static_cast<int>(x + 0.5f));
    }
    if (weights) ws.CaseWeight[i] = 0.3 + 2.7 * static_cast<double>(next() >> 8) / 16777216.0;
  }
  ws.Weighted = weights;
  ws.BlockSize = 1;
  ws.InitLearningRate = 0.3;
  ws.InitNeighborRange = 2;
  ws.InitLifetime = 1;
  ws.DistanceKind = DistEuclidean;
  ws.ParamsEntered = true;
}

}  // namespace volmar
