// The program's entry: the command line picks the backend, the program runs on it, and a
// headless run writes its shot and statistics at exit.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "shell/command_line.h"
#include "shell/platform/headless/headless_platform.h"
#include "shell/platform/headless/headless_report.h"
#include "shell/program.h"
#if KARVEX_HAVE_SDL
#include "shell/platform/sdl/sdl_platform.h"
#endif

namespace karvex {
namespace {

// Both failures share status 1, so the exit status alone cannot tell them apart.
constexpr int kExitNoDisplay = 1;
constexpr int kExitOutputFailed = 1;

// Runs the program on the headless backend, then writes the outputs and settles the exit status,
// in that order.
int runHeadless(const CommandLine& line, const ProgramOptions& options) {
  // The whole script is read before anything runs, so its errors come first.
  HeadlessScript script;
  if (!line.scriptPath.empty()) {
    std::string error;
    if (!loadHeadlessScript(line.scriptPath, script, error)) {
      std::cerr << "karvex: " << error << "\n";
      return kExitUsage;
    }
  } else if (line.frames >= 0) {
    // The count is -1 when --frames was not given; with no script file either, the
    // default-constructed script is used.
    script = framesScript(line.frames);
  }

  const int width = line.screenGiven ? line.screenWidth : kHeadlessScreenWidth;
  const int height = line.screenGiven ? line.screenHeight : kHeadlessScreenHeight;
  // The script is moved into the platform and must not be used here afterwards.
  HeadlessPlatform platform(width, height, std::move(script), std::cerr);
  RunStatistics statistics;
  // Statistics are requested only for --stats; otherwise the program gets a null pointer.
  int status = runProgram(platform, options, line.stats ? &statistics : nullptr);

  // The shot is written before outputFailed() is asked below, so the question comes after the last
  // output made through the platform.
  if (!line.shotPath.empty()) platform.writeClientPng(line.shotPath);
  if (line.stats) std::cout << formatRunStatistics(statistics) << std::flush;

  // A script failure wins over the program's own status, and a failed output only replaces a
  // status of 0, so an earlier error is not hidden.
  if (platform.scriptStatus() != 0) return platform.scriptStatus();
  if (status == 0 && platform.outputFailed()) status = kExitOutputFailed;
  return status;
}

int runWindowed(const CommandLine& line, const ProgramOptions& options) {
#if KARVEX_HAVE_SDL
  std::string error;
  // A size of 0 by 0 tells the backend that the user chose none.
  std::unique_ptr<Platform> platform = line.screenGiven
      ? createSdlPlatform(line.screenWidth, line.screenHeight, error)
      : createSdlPlatform(0, 0, error);
  if (!platform) {
    std::cerr << "karvex: " << error << " (--headless runs without one)\n";
    return kExitNoDisplay;
  }
  return runProgram(*platform, options, nullptr);
#else
  (void)line;
  (void)options;
  std::cerr << "karvex: this build has no window backend; use --headless\n";
  return kExitNoDisplay;
#endif
}

}  // namespace
}  // namespace karvex

int main(int argc, char** argv) {
  using namespace karvex;
  const CommandLine line = parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandAction::Help:
      std::cout << usageText();
      return 0;
    case CommandAction::Version:
      std::cout << "karvex " << kKarvexVersion << "\n";
      return 0;
    case CommandAction::Error:
      // Errors go to standard error, while help and version go to standard output, where they can
      // be piped.
      std::cerr << "karvex: " << line.error << "\nTry 'karvex --help' for more information.\n";
      return kExitUsage;
    case CommandAction::Run:
      break;
  }
  // Only the object and the fit choice travel in the options; the screen size, script and outputs
  // are read from the command line by the run functions.
  ProgramOptions options;
  options.objectPath = line.objectPath;
  options.fitLargeMeshes = line.fit;
  return line.headless ? runHeadless(line, options) : runWindowed(line, options);
}
