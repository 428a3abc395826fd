// libFuzzer target for the text the user hands the program: the input is parsed whole as a
// headless script, and its NUL-separated pieces as a command line.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"
#include "shell/platform/headless/headless_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  karvex::HeadlessScript script;
  std::string error;
  if (karvex::parseHeadlessScript(text, "fuzz", script, error)) {
    for (const karvex::ScriptAction& action : script.actions) {
      if (action.line < 1) std::abort();
    }
  } else if (error.empty()) {
    std::abort();  // a rejected script names what is wrong
  }

  // argv: the program name, then the pieces between NUL bytes (at most 64).
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= size && pieces.size() < 64) {
    const size_t end = text.find('\0', start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<const char*> argv = {"karvex"};
  for (const std::string& piece : pieces) argv.push_back(piece.c_str());
  const karvex::CommandLine line = karvex::parseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (line.action == karvex::CommandAction::Error && line.error.empty()) std::abort();
  if (line.action == karvex::CommandAction::Run) {
    if (line.screenGiven && (line.screenWidth < karvex::kMinScreenWidth ||
                             line.screenHeight < karvex::kMinScreenHeight ||
                             line.screenWidth > karvex::kMaxScreenSide ||
                             line.screenHeight > karvex::kMaxScreenSide)) {
      std::abort();
    }
    if (line.frames == 0 || line.frames < -1) std::abort();
  }
  return 0;
}
