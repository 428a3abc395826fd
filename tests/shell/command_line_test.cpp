// The command-line parser: accepted forms, --help and --version, and the errors.

#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvex {
namespace {

// Builds an argument list shaped like the one main receives, with the program name at index 0, so
// {"--stats"} arrives as a count of 2. The vector is taken by value, so the insert leaves the list
// of the test case alone. No null pointer follows the last argument, which means the parser has to
// rely on the count.
CommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "karvex");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// One accepted command line and the fields it must produce. A text option that is absent is
// expected as "", and frames as -1, which cannot be mistaken for a given count because counts
// start at 1.
struct GoodCase {
  std::vector<const char*> arguments;
  bool headless;
  int screenWidth, screenHeight;  // 0 x 0: not given
  const char* script;
  int frames;
  const char* shot;
  bool stats;
  const char* object;
};

TEST(CommandLine, AcceptsBothForms) {
  // Options and the object name may come in either order, and the size separator may be x or X.
  // After "--" an argument with a leading dash is the object name, and a lone "-" is an object
  // name even without it.
  const GoodCase cases[] = {
      {{}, false, 0, 0, "", -1, "", false, ""},
      {{"teapot.3ds"}, false, 0, 0, "", -1, "", false, "teapot.3ds"},
      {{"--screen", "1280x800", "a.asc"}, false, 1280, 800, "", -1, "", false, "a.asc"},
      {{"a.asc", "--screen", "1366X767"}, false, 1366, 767, "", -1, "", false, "a.asc"},
      {{"--headless"}, true, 0, 0, "", -1, "", false, ""},
      {{"--headless", "--frames", "10", "--stats", "--shot", "out.png", "t.3ds"},
       true, 0, 0, "", 10, "out.png", true, "t.3ds"},
      {{"--stats", "--script", "s.txt", "--headless", "--screen", "800x600"},
       true, 800, 600, "s.txt", -1, "", true, ""},
      {{"--headless", "--frames", "1"}, true, 0, 0, "", 1, "", false, ""},
      {{"--screen", "640x500"}, false, 640, 500, "", -1, "", false, ""},
      {{"--screen", "8192x8192"}, false, 8192, 8192, "", -1, "", false, ""},
      {{"--headless", "--shot", "my shot.png", "--", "-odd name.3ds"},
       true, 0, 0, "", -1, "my shot.png", false, "-odd name.3ds"},
      {{"-"}, false, 0, 0, "", -1, "", false, "-"},
  };
  for (const GoodCase& c : cases) {
    const CommandLine line = parse(c.arguments);
    // Names the failing case by its first argument; front() on an empty vector is undefined, hence
    // the check.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    // Ends the test at the first refused line, printing the parser's own reason, before fields of
    // a failed parse are compared.
    ASSERT_EQ(line.action, CommandAction::Run) << line.error;
    EXPECT_EQ(line.headless, c.headless);
    // An expected width of 0 doubles as "no --screen", so the size fields are compared only when
    // the option was given.
    EXPECT_EQ(line.screenGiven, c.screenWidth != 0);
    if (line.screenGiven) {
      EXPECT_EQ(line.screenWidth, c.screenWidth);
      EXPECT_EQ(line.screenHeight, c.screenHeight);
    }
    EXPECT_EQ(line.scriptPath, c.script);
    EXPECT_EQ(line.frames, c.frames);
    EXPECT_EQ(line.shotPath, c.shot);
    EXPECT_EQ(line.stats, c.stats);
    EXPECT_EQ(line.objectPath, c.object);
  }
}

// --fit is valid with and without --headless and at any place before "--". In the last case it
// follows "--", so it is the object name and the flag stays false.
TEST(CommandLine, FitWithAndWithoutHeadless) {
  struct Case {
    std::vector<const char*> arguments;
    bool fit, headless;
  };
  for (const Case& c : {Case{{"big.ply"}, false, false}, Case{{"--fit", "big.ply"}, true, false},
                        Case{{"--headless", "big.ply", "--fit"}, true, true},
                        Case{{"--headless", "--", "--fit"}, false, true}}) {
    const CommandLine line = parse(c.arguments);
    ASSERT_EQ(line.action, CommandAction::Run) << line.error;
    EXPECT_EQ(line.fit, c.fit);
    EXPECT_EQ(line.headless, c.headless);
  }
  EXPECT_NE(usageText().find("--fit"), std::string::npos);
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
  EXPECT_EQ(parse({"--help"}).action, CommandAction::Help);
  EXPECT_EQ(parse({"-h"}).action, CommandAction::Help);
  // Parsing stops at --help, so the unknown option behind it is not reported.
  EXPECT_EQ(parse({"--headless", "--help", "--bogus"}).action, CommandAction::Help);
  EXPECT_EQ(parse({"--version"}).action, CommandAction::Version);
  // Two object names are an error on their own, but --version has already settled the action.
  EXPECT_EQ(parse({"--version", "a", "b"}).action, CommandAction::Version);
  // An error before them is still an error.
  EXPECT_EQ(parse({"--bogus", "--help"}).action, CommandAction::Error);
  EXPECT_NE(usageText().find("--headless [--screen WxH]"), std::string::npos);
}

// A refused command line and a fragment its error text must contain; the rest of the wording is
// free to change.
struct BadCase {
  std::vector<const char*> arguments;
  const char* messagePart;
};

TEST(CommandLine, RejectsWithAClearMessage) {
  // The size cases sit one step outside each limit, such as 639 and 8193. 32767 still gets the
  // range message, while 40000 gets the one about the form. An option that takes a value consumes
  // the next argument even if it looks like an option, so "--frames --stats" complains about the
  // number. Most --frames cases include --headless so that the missing-headless error does not
  // hide the one under test.
  const BadCase cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--screen"}, "--screen needs a value"},
      {{"--screen", "1280"}, "WIDTHxHEIGHT"},
      {{"--screen", "1280x"}, "WIDTHxHEIGHT"},
      {{"--screen", "x800"}, "WIDTHxHEIGHT"},
      {{"--screen", "0x800"}, "WIDTHxHEIGHT"},
      // Sizes outside 640x500 to 8192x8192, with the range in the message.
      {{"--screen", "639x800"}, "from 640x500 to 8192x8192, not '639x800'"},
      {{"--screen", "800x499"}, "from 640x500 to 8192x8192"},
      {{"--screen", "406x103"}, "from 640x500 to 8192x8192"},
      {{"--screen", "8193x800"}, "from 640x500 to 8192x8192"},
      {{"--screen", "800x8193"}, "from 640x500 to 8192x8192"},
      {{"--screen", "32767x32767"}, "from 640x500 to 8192x8192"},
      {{"--screen", "-5x800"}, "WIDTHxHEIGHT"},
      {{"--screen", "1280x800x2"}, "WIDTHxHEIGHT"},
      {{"--screen", "40000x800"}, "WIDTHxHEIGHT"},
      {{"--screen", "1280x800", "--screen", "800x600"}, "--screen given twice"},
      {{"--headless", "--frames"}, "--frames needs a value"},
      {{"--headless", "--frames", "ten"}, "--frames wants a number"},
      {{"--headless", "--frames", "-1"}, "--frames wants a number"},
      {{"--headless", "--frames", "0"}, "--frames wants a number of frames from 1, not '0'"},
      {{"--headless", "--frames", "00"}, "--frames wants a number"},
      {{"--headless", "--frames", "99999999999"}, "--frames wants a number"},
      {{"--headless", "--frames", "--stats"}, "--frames wants a number"},
      {{"--headless", "--script", "s", "--frames", "3"}, "cannot be combined"},
      {{"--headless", "--shot"}, "--shot needs a value"},
      {{"--headless", "--shot", ""}, "--shot needs a file name"},
      {{"--headless", "--stats", "--stats"}, "--stats given twice"},
      {{"--fit", "--fit"}, "--fit given twice"},
      {{"--shot", "a.png"}, "--shot needs --headless"},
      {{"--script", "s.txt"}, "--script needs --headless"},
      {{"--frames", "5"}, "--frames needs --headless"},
      {{"--stats", "a.3ds"}, "--stats needs --headless"},
      {{"a.3ds", "b.3ds"}, "more than one OBJECT"},
      {{""}, "OBJECT is an empty file name"},
      {{"--headless", "--", ""}, "OBJECT is an empty file name"},
  };
  for (const BadCase& c : cases) {
    const CommandLine line = parse(c.arguments);
    SCOPED_TRACE(c.messagePart);
    ASSERT_EQ(line.action, CommandAction::Error);
    // Searches for the fragment anywhere in the message and prints the full message on a mismatch.
    EXPECT_NE(line.error.find(c.messagePart), std::string::npos) << line.error;
  }
}

}  // namespace
}  // namespace karvex
