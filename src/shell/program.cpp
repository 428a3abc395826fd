// The program: startup, then main-loop passes until the quit message.

#include "shell/program.h"

#include <chrono>
#include <new>

#include "shell/shell.h"

namespace karvex {

namespace {

int runStartedProgram(Program& program, Platform& platform, const ProgramOptions& options,
                      RunStatistics* statistics) {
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
  return exitCode;
}

}  // namespace

int runProgram(Platform& platform, const ProgramOptions& options, RunStatistics* statistics) {
  // A failed allocation ends the program with a message, wherever it happens; the loads and
  // the startup surfaces catch their own and say more.
  int status = kExitOk;
  try {
    Program program;
    status = runStartedProgram(program, platform, options, statistics);
  } catch (const std::bad_alloc&) {
    platform.messageBox(kOutOfMemoryMessage);
    status = kExitBadObject;
  }
  platform.destroyWindow();
  return status;
}

}  // namespace karvex
