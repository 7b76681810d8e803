#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/Stability.h"
#include "core/Workspace.h"

namespace volmar {

// The part files of a global stability study split into tasks: each task
// writes the values of its pairs, and the merge reads every part back.
// Text, CR LF line ends: a heading, the study's identity and settings, one
// "value PROTOTYPES PAIR VALUE" line per pair (the value exactly, in the
// shortest form that reads back to the same double) and an end line that
// shows the file is complete.

// Most pairs a study takes.
inline constexpr int MaxStabilityPairs = 1000;

struct StabilityPart {
  std::string file;
  std::string study;  // the study's identity, in hexadecimal
  int tasks = 0, task = 0;
  StabilitySettings settings;
  struct Value {
    int prototypes;
    int pair;  // 1-based
    double value;
  };
  std::vector<Value> values;
};

// What identifies a study: its data, its parameters, its seed and its split.
std::uint64_t stabilityStudyHash(const Workspace& ws, const StabilitySettings& s, std::uint32_t s0, int tasks);

// The text of task `task` of `tasks` with its values.
std::string stabilityPartText(const StabilitySettings& s, std::uint64_t study, int tasks, int task,
                              const std::vector<StabilityPart::Value>& values);

// Reads a part file; throws CommandError naming the file and what is wrong
// with it.
StabilityPart readStabilityPart(const std::string& file);

}  // namespace volmar
