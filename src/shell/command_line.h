#pragma once
// The program's command line:
//   karvex [--screen WxH] [--fit] [OBJECT]
//   karvex --headless [--screen WxH] [--fit] [--script FILE] [--frames N] [--shot PNG] [--stats]
//          [OBJECT]
// plus --help and --version. Parsing only: nothing is opened or checked on disk here.

#include <string>

#include "shell/screen_limits.h"

namespace karvex {

constexpr const char* kKarvexVersion = "0.1.0";
constexpr int kExitUsage = 2;  // a bad command line or a bad headless script

// Screen size of the headless backend when --screen is not given.
constexpr int kHeadlessScreenWidth = 1920;
constexpr int kHeadlessScreenHeight = 1080;

enum class CommandAction { Run, Help, Version, Error };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::string error;  // CommandAction::Error: what is wrong, without the program name

  bool headless = false;
  bool screenGiven = false;
  int screenWidth = 0, screenHeight = 0;  // only when screenGiven
  std::string scriptPath;                 // headless: empty for none
  int frames = -1;                        // headless: >= 1, or -1 when --frames is not given
  std::string shotPath;                   // headless: written at exit
  bool stats = false;                     // headless
  bool fit = false;                       // simplify too large meshes without asking
  std::string objectPath;                 // empty: the startup dialog asks
};

// Parses argv[1..argc-1]. Options may come in any order; "--" ends the options, so an
// OBJECT may start with '-' (but may not be empty). --screen takes sizes from
// kMinScreenWidth x kMinScreenHeight to kMaxScreenSide x kMaxScreenSide. --help or --version wins over the arguments after it.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string usageText();

}  // namespace karvex
