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
// shortest form that reads back to the same double) and the end line
// "end sha256 DIGEST", DIGEST being the SHA-256 of every byte before that
// line. The digest shows the file complete and unchanged since its task
// wrote it; nothing may follow the end line.

// Most pairs a study takes.
inline constexpr int MaxStabilityPairs = 1000;

// Most bytes a part file can hold: the heading and settings, and a value
// line of at most 64 bytes for every pair of the largest study.
inline constexpr std::uintmax_t MaxStabilityPartBytes = 2u << 20;

struct StabilityPart {
  std::string file;
  std::string study;  // the study's identity, in hexadecimal
  int tasks = 0, task = 0;
  StabilitySettings settings;
  struct Value {
    int prototypes;
    int pair;  // 1-based
    double value;
    int line = 0;  // where the part file holds it, 1-based
  };
  std::vector<Value> values;
};

// What identifies a study: its data, its parameters, its seed and its split
// (the SHA-256 of them, in hexadecimal).
std::string stabilityStudyId(const Workspace& ws, const StabilitySettings& s, std::uint32_t s0, int tasks);

// The text of task `task` of `tasks` with its values, its end line carrying
// the digest of the lines before it.
std::string stabilityPartText(const StabilitySettings& s, const std::string& study, int tasks, int task,
                              const std::vector<StabilityPart::Value>& values);

// Reads a part file; throws CommandError naming the file and what is wrong
// with it: too large to be a part, cut off, changed after it was written
// (the digest does not match), written by a version without digests, a
// setting or pair given twice, a value that is not finite or lies outside
// [-1, 1], a pair that is not its task's.
StabilityPart readStabilityPart(const std::string& file);

}  // namespace volmar
