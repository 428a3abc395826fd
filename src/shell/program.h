#pragma once
// The program: startup, the main loop and the window procedure, run on a platform backend.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform/platform.h"

namespace karvex {

struct ProgramOptions {
  // The startup object; when empty the open dialog asks for it.
  std::string objectPath;
  // Meshes over the limits are simplified without asking (--fit).
  bool fitLargeMeshes = false;
};

// Filled while the program runs, for --stats.
struct RunStatistics {
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  std::vector<double> passMilliseconds;  // one entry per main-loop pass
};

// Runs startup and the main loop until the quit message; returns the exit status
// (0 after a quit or a cancelled startup dialog; 1 when the startup object is unreadable,
// the screen is too small, or memory ran out, each after a message box).
int runProgram(Platform& platform, const ProgramOptions& options, RunStatistics* statistics);

}  // namespace karvex
