// The program: startup, then main-loop passes until the quit message.

#include "shell/program.h"

#include <chrono>

#include "shell/shell.h"

namespace karvex {

int runProgram(Platform& platform, const ProgramOptions& options, RunStatistics* statistics) {
  Program program;
  const int status = startProgram(program, platform, options);
  if (status >= 0) return status;

  int exitCode = kExitOk;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    const bool running = runLoopPass(program, platform, exitCode);
    const auto end = std::chrono::steady_clock::now();
    if (statistics != nullptr) {
      statistics->passMilliseconds.push_back(
          std::chrono::duration<double, std::milli>(end - start).count());
    }
    if (!running) break;
  }
  if (statistics != nullptr) {
    statistics->vertexCount = program.mesh.vertexCount;
    statistics->faceCount = program.mesh.faceCount;
  }
  platform.destroyWindow();
  return exitCode;
}

}  // namespace karvex
