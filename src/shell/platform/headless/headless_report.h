#pragma once
// The --stats report of a headless run.

#include <string>

#include "shell/program.h"

namespace karvex {

// Median of the pass times in milliseconds (mean of the middle two for an even count);
// 0 without passes.
double medianMilliseconds(const std::vector<double>& passMilliseconds);

// Exactly two lines:
//   mesh: V vertices, F faces
//   frames: N, median X.XXX ms, P.P fps
// where N counts the main-loop passes and fps is 1000 / median (0.0 without passes).
std::string formatRunStatistics(const RunStatistics& statistics);

}  // namespace karvex
