// The command-line parser and the --help text.

#include "shell/command_line.h"

#include <charconv>
#include <string_view>

namespace karvex {
namespace {

// A decimal number without sign in [0, limit]; false for anything else.
bool parseNumber(std::string_view text, int limit, int& value) {
  // The first character must be a digit because from_chars would also accept a leading minus. The
  // empty test comes first, since front() needs a character to read.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars stops at the first non-digit without an error: "12x" parses as 12 with end before
  // the x, so end must reach the end of the text. A number too large for int comes back as an
  // error. On failure value keeps what it had.
  if (error != std::errc() || end != text.data() + text.size() || parsed > limit) return false;
  value = parsed;
  return true;
}

// "WxH" with the width in kMinScreenWidth..kMaxScreenSide and the height in
// kMinScreenHeight..kMaxScreenSide.
bool parseScreenSize(std::string_view text, int& width, int& height) {
  // The split is at the first x of either case, so "800x600x2" leaves "600x2" as the height, which
  // parseNumber refuses.
  const size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return false;
  // The && order matters: the lower bounds are compared only after both numbers are stored. A bad
  // height can leave width already written, so a caller must discard both on false.
  return parseNumber(text.substr(0, cross), kMaxScreenSide, width) &&
         parseNumber(text.substr(cross + 1), kMaxScreenSide, height) &&
         width >= kMinScreenWidth && height >= kMinScreenHeight;
}

// Shared by the --screen error and the help text, so both quote the limits that parseScreenSize
// enforces.
std::string screenRangeText() {
  return std::to_string(kMinScreenWidth) + "x" + std::to_string(kMinScreenHeight) + " to " +
         std::to_string(kMaxScreenSide) + "x" + std::to_string(kMaxScreenSide);
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
CommandLine failure(std::string message) {
  CommandLine result;
  result.action = CommandAction::Error;
  result.error = std::move(message);
  return result;
}

}  // namespace

// One pass from left to right that returns at the first error. Checks between options wait until
// after the loop, because options may come in any order.
CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool objectGiven = false, optionsEnded = false;
  bool scriptGiven = false, framesGiven = false, shotGiven = false, statsGiven = false;
  // The first headless-only option seen, for the message when --headless is missing.
  std::string headlessOnly;

  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    // A lone "-" is too short to be an option and is taken as OBJECT, as is everything after "--".
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (!isOption) {
      // An empty objectPath means that no object was given, so an empty argument is refused
      // instead of being mistaken for that.
      if (argument.empty()) return failure("OBJECT is an empty file name");
      if (objectGiven) return failure("more than one OBJECT: '" + std::string(argument) + "'");
      line.objectPath = argument;
      objectGiven = true;
      continue;
    }
    // Only the first "--" gets here; a second one is no longer an option and becomes the OBJECT.
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns a fresh result, so the options before it are dropped, but an error in an earlier
    // argument has already returned.
    if (argument == "--help" || argument == "-h") {
      CommandLine help;
      help.action = CommandAction::Help;
      return help;
    }
    if (argument == "--version") {
      CommandLine version;
      version.action = CommandAction::Version;
      return version;
    }
    // Repeating this flag is accepted, unlike the other options.
    if (argument == "--headless") {
      line.headless = true;
      continue;
    }
    if (argument == "--fit") {
      if (line.fit) return failure("--fit given twice");
      line.fit = true;
      continue;
    }
    if (argument == "--stats") {
      if (statsGiven) return failure("--stats given twice");
      statsGiven = line.stats = true;
      if (headlessOnly.empty()) headlessOnly = argument;
      continue;
    }

    // The options with a value.
    const bool isScreen = argument == "--screen", isScript = argument == "--script";
    const bool isFrames = argument == "--frames", isShot = argument == "--shot";
    if (!isScreen && !isScript && !isFrames && !isShot) {
      return failure("unknown option '" + std::string(argument) + "'");
    }
    // The next argument is taken as the value whatever it looks like: "--shot --stats" names a
    // file "--stats" and does not turn statistics on.
    if (k + 1 >= argc) return failure(std::string(argument) + " needs a value");
    const std::string_view value = argv[++k];
    if (isScreen) {
      if (line.screenGiven) return failure("--screen given twice");
      if (!parseScreenSize(value, line.screenWidth, line.screenHeight)) {
        return failure("--screen wants WIDTHxHEIGHT from " + screenRangeText() + ", not '" +
                       std::string(value) + "'");
      }
      line.screenGiven = true;
      continue;
    }
    // --screen has already continued above, so it stays valid in a windowed run; the three options
    // that get here do not.
    if (headlessOnly.empty()) headlessOnly = argument;
    if (isFrames) {
      if (framesGiven) return failure("--frames given twice");
      // parseNumber lets 0 through, hence the separate test for at least 1. The upper limit keeps
      // the count well inside int.
      if (!parseNumber(value, 1 << 30, line.frames) || line.frames < 1) {
        return failure("--frames wants a number of frames from 1, not '" + std::string(value) +
                       "'");
      }
      framesGiven = true;
    } else if (value.empty()) {
      // Empty paths mean "not given" in CommandLine, so an empty value would silently switch the
      // option off.
      return failure(std::string(argument) + " needs a file name");
    } else if (isScript) {
      if (scriptGiven) return failure("--script given twice");
      line.scriptPath = value;
      scriptGiven = true;
    } else {
      if (shotGiven) return failure("--shot given twice");
      line.shotPath = value;
      shotGiven = true;
    }
  }

  // Checked only now because --headless may follow the options that need it, as in "--stats
  // --headless".
  if (!line.headless && !headlessOnly.empty()) return failure(headlessOnly + " needs --headless");
  // runHeadless looks at the frame count only when there is no script, so accepting both would
  // ignore --frames without a word.
  if (scriptGiven && framesGiven) return failure("--frames cannot be combined with --script");
  return line;
}

std::string usageText() {
  return "Usage: karvex [--screen WxH] [--fit] [OBJECT]\n"
         "       karvex --headless [--screen WxH] [--fit] [--script FILE] [--frames N]\n"
         "              [--shot PNG] [--stats] [OBJECT]\n"
         "\n"
         "Spins a mesh (.3ds, .asc, .obj, .ply, .stl, .gltf or .glb) in a window and renders\n"
         "it in software. Without OBJECT an open-file dialog asks for one.\n"
         "\n"
         "  --screen WxH   use this screen size instead of the display's, from\n"
         "                 " + screenRangeText() + " (headless default: 1920x1080)\n"
         "  --fit          simplify a mesh of more than 65,534 vertices or faces to fit,\n"
         "                 without asking (headless runs refuse such a mesh without it)\n"
         "  --headless     run without a display; input comes from the script\n"
         "  --script FILE  headless input, one action a line (key, click, ldown, lup, rdown,\n"
         "                 rup, move, open, wait, shot, view, quit)\n"
         "  --frames N     headless, without a script: N frames, then quit as with Escape\n"
         "  --shot PNG     headless: write the window's client area as PNG at exit\n"
         "  --stats        headless: print the mesh size and the frame times at exit\n"
         "  --help         show this text\n"
         "  --version      show the version\n"
         "\n"
         "Exit status: 0 on success, 1 when the object cannot be read, 2 for a bad command\n"
         "line or script.\n";
}

}  // namespace karvex
