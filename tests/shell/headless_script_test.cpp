/*
 * Follows a headless run from script text to its results. Text is parsed into a list of actions,
 * the platform plays them one takeMessage call at a time, and the tests compare the messages,
 * dialog answers, pixels, PNG files and diagnostics that come out. The platform reports problems
 * into a stream each test owns, so that stream is declared first and outlives it. Small helpers
 * parse scripts, collect messages, turn pixels into letters and read PNG files back.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "panel/virtual_keys.h"
#include "shell/platform/headless/headless_platform.h"
#include "shell/platform/headless/headless_report.h"
#include "shell/platform/headless/headless_script.h"
#include "shell/platform/headless/png_writer.h"
#include "shell/program.h"

namespace karvex {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the test goes on with whatever was parsed. The name test.txt is what error messages then carry
// as their prefix.
HeadlessScript parseOrFail(const std::string& text) {
  HeadlessScript script;
  std::string error;
  EXPECT_TRUE(parseHeadlessScript(text, "test.txt", script, error)) << error;
  return script;
}

// Reads a PNG back as 8-bit RGB.
bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image;
  // The simplified libpng interface requires a zeroed structure with its version set before the
  // first call.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Has to be set between the two read calls: it makes libpng convert the pixels to RGB, and
  // PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 means tightly packed rows, so pixel (x, y) starts at byte (y * width + x) *
  // 3.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

// TempDir() already ends in a separator, so the prefix becomes part of the file name.
std::string tempPath(const char* name) { return ::testing::TempDir() + "karvex_" + name; }

TEST(HeadlessScript, ParsesEveryAction) {
  // Besides the actions, the text holds a comment line, a blank line, trailing comments, a leading
  // tab and a CRLF ending, none of which may change the result.
  const HeadlessScript script = parseOrFail(
      "# a comment line\n"
      "\n"
      "key F1\n"
      "key KP_Add 3   # trailing comment\n"
      "click 10 -20\n"
      "ldown 1 2\n"
      "\tlup 3 4\r\n"
      "rdown 5 6\n"
      "rup 7 8\n"
      "move -32768 32767\n"
      "open my objects/tea pot#1.3ds  # answer\n"
      "open cancel\n"
      "wait 0\n"
      "wait 25\n"
      "shot out dir/frame.png\n"
      "view view.png\n"
      "quit\n");
  using K = ScriptActionKind;
  struct Expected {
    K kind;
    int line;
  };
  const Expected expected[] = {{K::Key, 3},       {K::Key, 4},     {K::Click, 5},
                               {K::LeftDown, 6},  {K::LeftUp, 7},  {K::RightDown, 8},
                               {K::RightUp, 9},   {K::Move, 10},   {K::Open, 11},
                               {K::OpenCancel, 12}, {K::Wait, 13}, {K::Wait, 14},
                               {K::Shot, 15},     {K::View, 16},   {K::Quit, 17}};
  // Must hold before the loops and the fixed indices below, which would otherwise read past the
  // end.
  ASSERT_EQ(script.actions.size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    EXPECT_EQ(script.actions[k].kind, expected[k].kind) << k;
    EXPECT_EQ(script.actions[k].line, expected[k].line) << k;
  }
  const std::vector<ScriptAction>& a = script.actions;
  EXPECT_EQ(a[0].key, kKeyF1);
  // A key without a count is pressed once.
  EXPECT_EQ(a[0].count, 1);
  EXPECT_EQ(a[1].key, kKeyKeypadAdd);
  EXPECT_EQ(a[1].count, 3);
  EXPECT_EQ(a[2].x, 10);
  EXPECT_EQ(a[2].y, -20);
  EXPECT_EQ(a[6].x, 7);
  EXPECT_EQ(a[6].y, 8);
  // The two ends of the signed 16-bit range that a message coordinate can hold.
  EXPECT_EQ(a[7].x, -32768);
  EXPECT_EQ(a[7].y, 32767);
  // A # inside a word belongs to the path, while one after a blank starts a comment. Inner spaces
  // are kept and those before the comment are dropped.
  EXPECT_EQ(a[8].path, "my objects/tea pot#1.3ds");
  // A wait keeps its number of frames in count, the field a key uses for its repeats; 0 is allowed
  // here but not for a key.
  EXPECT_EQ(a[10].count, 0);
  EXPECT_EQ(a[11].count, 25);
  EXPECT_EQ(a[12].path, "out dir/frame.png");
  EXPECT_EQ(a[13].path, "view.png");
}

TEST(HeadlessScript, KeyNames) {
  // Names are case-sensitive and have one spelling, so "f1", "F01" and "space" give -1. Letters
  // and digits stand for their character code. Other codes are written in hexadecimal from 0x1 to
  // 0xFF, with digits of either case; 0x0 and 0x100 fall just outside.
  const std::pair<const char*, int> cases[] = {
      {"F1", kKeyF1},         {"F9", kKeyF9},   {"F10", kKeyF10},
      {"F11", kKeyF11},       {"F12", kKeyF12}, {"Space", kKeySpace},
      {"Tab", kKeyTab},       {"Escape", kKeyEscape},
      {"KP_Add", kKeyKeypadAdd}, {"KP_Subtract", kKeyKeypadSubtract},
      {"A", 'A'},             {"Z", 'Z'},       {"0", '0'},
      {"9", '9'},             {"0x16", 0x16},   {"0xFF", 0xFF},
      {"0x4d", 0x4D},   {"f1", -1},       {"F0", -1},          {"F13", -1},
      {"F01", -1},      {"a", -1},        {"0x", -1},          {"0x0", -1},
      {"0x100", -1},    {"0x1g", -1},     {"Enter", -1},       {"space", -1},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(scriptKeyCode(name), code) << name;
}

TEST(HeadlessScript, ErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"jump 1 2", "test.txt:1: unknown action 'jump'"},
      {"wait 1\n\nkey", "test.txt:3: key wants a key name"},
      {"key Enter", "test.txt:1: unknown key 'Enter'"},
      {"# c\nkey A 0", "test.txt:2: key count must be a number"},
      {"key A two", "test.txt:1: key count must be a number"},
      {"key A 2 3", "test.txt:1: unexpected '3' after key"},
      {"click 1", "test.txt:1: click wants X Y"},
      {"move 1 40000", "test.txt:1: coordinates must be integers"},
      {"ldown 1.5 2", "test.txt:1: coordinates must be integers"},
      {"rup 1 2 3", "test.txt:1: unexpected '3' after rup"},
      {"open", "test.txt:1: open wants a path or 'cancel'"},
      {"open # no path", "test.txt:1: open wants a path"},
      {"shot", "test.txt:1: shot wants a PNG file name"},
      {"view   ", "test.txt:1: view wants a PNG file name"},
      {"wait", "test.txt:1: wait wants a number of frames"},
      {"wait -1", "test.txt:1: wait wants a number of frames"},
      {"quit now", "test.txt:1: unexpected 'now' after quit"},
      {"Key A", "test.txt:1: unknown action 'Key'"},
  };
  for (const auto& [text, message] : cases) {
    HeadlessScript script;
    std::string error;
    EXPECT_FALSE(parseHeadlessScript(text, "test.txt", script, error)) << text;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // message may go on after it.
    EXPECT_EQ(error.rfind(message, 0), 0u) << text << " -> " << error;
  }
}

TEST(HeadlessScript, ErrorsQuoteAShortEscapedPartOfTheBadText) {
  using namespace std::string_literals;
  // Exactly the longest text quoted whole: 60 bytes appear without dots, and a 61st is replaced by
  // "...".
  const std::string sixty(60, 'Q');
  std::string sixtyNuls;  // 60 NUL bytes as a message shows them
  // The limit counts bytes of the script, not characters shown, so 60 NUL bytes print as 240
  // characters.
  for (int k = 0; k < 60; ++k) sixtyNuls += "\\x00";
  // Held as std::string with the s suffix where a NUL occurs, since a plain literal would end
  // there. Bytes outside printable ASCII appear as \xNN and a backslash is doubled. The 70 tabs
  // after quit are separators, so they neither appear in the quote nor use up its limit.
  const std::pair<std::string, std::string> cases[] = {
      {"jump\x01\x1b[2J", R"(unknown action 'jump\x01\x1B[2J')"},
      {"key A\0"s, R"(unknown key 'A\x00')"},
      {"key \xC3\x89t\xC3\xA9", R"(unknown key '\xC3\x89t\xC3\xA9')"},
      {"key a\\b", R"(unknown key 'a\\b')"},
      {"key " + sixty, "unknown key '" + sixty + "'"},
      {"key " + sixty + "R", "unknown key '" + sixty + "'..."},
      {"key " + std::string(1 << 20, '\0'), "unknown key '" + sixtyNuls + "'..."},
      {"wait " + std::string(100000, '9'),
       "wait wants a number of frames, not '" + std::string(60, '9') + "'..."},
      {"key A 1" + std::string(500, '0'),
       "key count must be a number from 1 to 1000000, not '1" + std::string(59, '0') + "'..."},
      {"quit " + std::string(70, '\t') + "x\x7f", R"(unexpected 'x\x7F' after quit)"},
      {"shot a\0b.png"s, R"(the file name 'a\x00b.png' holds a NUL byte)"},
      {"open \0"s, R"(the file name '\x00' holds a NUL byte)"},
  };
  for (const auto& [text, reason] : cases) {
    HeadlessScript script;
    std::string error;
    EXPECT_FALSE(parseHeadlessScript(text, "test.txt", script, error));
    // The whole message is compared, so nothing unescaped or beyond the limit can follow.
    EXPECT_EQ(error, "test.txt:1: " + reason);
  }
}

TEST(HeadlessScript, LoadReportsAMissingFile) {
  HeadlessScript script;
  std::string error;
  EXPECT_FALSE(loadHeadlessScript(tempPath("no_such_script.txt"), script, error));
  EXPECT_NE(error.find("cannot read the script"), std::string::npos);
  // A folder can be opened on some systems but not read as a file, so it has to be refused as
  // well.
  EXPECT_FALSE(loadHeadlessScript(::testing::TempDir(), script, error));  // a folder
}

// What one takeMessage call gave: nothing, or a message.
struct Pass {
  bool message;
  MessageKind kind = MessageKind::Quit;
  int x = 0, y = 0, key = 0;
};

// Calls takeMessage a fixed number of times and records each outcome, including calls that gave
// nothing, since those are the frames a wait lets pass.
std::vector<Pass> drain(HeadlessPlatform& platform, int passes) {
  std::vector<Pass> result;
  for (int k = 0; k < passes; ++k) {
    WindowMessage message{MessageKind::Quit};
    // Sets only the first member; the others keep their defaults unless a message arrived.
    Pass pass{platform.takeMessage(message)};
    if (pass.message) {
      pass.kind = message.kind;
      pass.x = message.x;
      pass.y = message.y;
      pass.key = message.key;
    }
    result.push_back(pass);
  }
  return result;
}

TEST(HeadlessPlatform, HandsOutOneMessagePerPass) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(
      1920, 1080, parseOrFail("key A 2\nclick 5 6\nwait 2\nmove 1 2\nrdown 3 4\nrup 5 6\nlup 7 8\n"),
      diagnostics);
  using M = MessageKind;
  // A repeated key gives one message per pass, a click gives a press and a release in separate
  // passes, and "wait 2" gives two passes with none. With the four mouse messages and the two that
  // end the run this makes 2 + 2 + 2 + 4 + 2 = 12 passes.
  const std::vector<Pass> expected = {
      {true, M::KeyDown, 0, 0, 'A'},  {true, M::KeyDown, 0, 0, 'A'},
      {true, M::LeftDown, 5, 6},      {true, M::LeftUp, 5, 6},
      {false},                        {false},
      {true, M::MouseMove, 1, 2},     {true, M::RightDown, 3, 4},
      {true, M::RightUp, 5, 6},       {true, M::LeftUp, 7, 8},
      {true, M::KeyDown, 0, 0, kKeyEscape},  // the end of the script: Escape
      {true, M::Quit},                 // and the quit, should Escape not end the program
  };
  const std::vector<Pass> got = drain(platform, static_cast<int>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(got[k].message, expected[k].message) << k;
    // A pass without a message has no kind or position to compare.
    if (!expected[k].message) continue;
    EXPECT_EQ(got[k].kind, expected[k].kind) << k;
    EXPECT_EQ(got[k].x, expected[k].x) << k;
    EXPECT_EQ(got[k].y, expected[k].y) << k;
    EXPECT_EQ(got[k].key, expected[k].key) << k;
  }
  EXPECT_EQ(platform.scriptStatus(), 0);
}

TEST(HeadlessPlatform, PostedQuitComesFirstAndQuitActionEndsTheScript) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(800, 600, parseOrFail("key B\nquit\nkey C\n"), diagnostics);
  // Posted before the script has been touched, yet delivered ahead of "key B", which must still
  // follow it.
  platform.postQuit(7);
  WindowMessage message{MessageKind::KeyDown};
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.kind, MessageKind::Quit);
  EXPECT_EQ(message.exitCode, 7);
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'B');
  // Asked twice to show that the quit repeats instead of letting the script move on to the key
  // behind it.
  for (int k = 0; k < 2; ++k) {  // "key C" never comes
    ASSERT_TRUE(platform.takeMessage(message));
    EXPECT_EQ(message.kind, MessageKind::Quit);
    EXPECT_EQ(message.exitCode, 0);
  }
}

// For N frames the first N - 1 calls give nothing and the Nth gives the quit: with 5, calls 0 to 3
// are empty and call 4 quits. With 1 the loop over empty passes does not run at all.
TEST(HeadlessPlatform, FramesScriptQuitsOnTheLastPass) {
  for (const int frames : {1, 2, 5}) {
    std::ostringstream diagnostics;
    HeadlessPlatform platform(1920, 1080, framesScript(frames), diagnostics);
    const std::vector<Pass> got = drain(platform, frames);
    for (int pass = 0; pass + 1 < frames; ++pass) EXPECT_FALSE(got[pass].message) << frames;
    EXPECT_TRUE(got[frames - 1].message) << frames;
    EXPECT_EQ(got[frames - 1].kind, MessageKind::Quit) << frames;
    EXPECT_EQ(platform.scriptStatus(), 0);
  }
}

// Runs the whole program on such a script and expects one timed pass and one present per requested
// frame, so the pass that receives the quit is still drawn and measured.
TEST(HeadlessPlatform, FramesRunsExactlyThatManyPasses) {
  ProgramOptions options;
  // The macro expands to a string literal, which the compiler joins with the path after it.
  options.objectPath = KARVEX_SOURCE_DIR "/samples/spheres.3ds";
  for (const int frames : {1, 2, 5}) {
    std::ostringstream diagnostics;
    HeadlessPlatform platform(1024, 768, framesScript(frames), diagnostics);
    RunStatistics statistics;
    EXPECT_EQ(runProgram(platform, options, &statistics), 0) << diagnostics.str();
    EXPECT_EQ(statistics.passMilliseconds.size(), static_cast<size_t>(frames));
    EXPECT_EQ(platform.presentCount(), frames);
  }
}

TEST(HeadlessPlatform, DialogsTakeTheNextOpenAnswer) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(1920, 1080,
                            parseOrFail("open start.3ds\n"
                                        "key N\n"
                                        "open cancel\n"
                                        "key M\n"
                                        "open merge me.asc\n"
                                        "key X\n"
                                        "key N 2\n"
                                        "open late.3ds\n"),
                            diagnostics);
  const FileFilter filters[] = {{"All files (*.*)", "*.*"}};
  // Starts with a name already in place, to show that an answer replaces it and a cancel does not
  // touch it.
  std::string name = "remembered.3ds";
  // Called before any message is taken: an open at the head of the script answers a dialog shown
  // at startup.
  ASSERT_TRUE(platform.openFileDialog(filters, 1, name));  // the startup dialog
  EXPECT_EQ(name, "start.3ds");

  WindowMessage message{MessageKind::Quit};
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'N');
  // "open cancel" is consumed as the answer, so the next message is the key after it.
  EXPECT_FALSE(platform.openFileDialog(filters, 1, name));  // "open cancel"
  EXPECT_EQ(name, "start.3ds");

  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'M');
  ASSERT_TRUE(platform.openFileDialog(filters, 1, name));
  EXPECT_EQ(name, "merge me.asc");

  // A dialog with no answer next is cancelled, and the script goes on.
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'X');
  // The next action is a key, not an open, so the dialog is cancelled and that key stays in the
  // script.
  EXPECT_FALSE(platform.openFileDialog(filters, 1, name));

  // The first of two N keys: its dialog is not followed by the answer, the second's is.
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'N');
  // One press of "key N 2" is still to come, so the open behind it is not yet next and this dialog
  // gets no answer.
  EXPECT_FALSE(platform.openFileDialog(filters, 1, name));
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'N');
  // Both presses are used up, which makes the open the next action.
  ASSERT_TRUE(platform.openFileDialog(filters, 1, name));
  EXPECT_EQ(name, "late.3ds");

  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, kKeyEscape);
  EXPECT_EQ(platform.scriptStatus(), 0);
}

// An open that is reached while the shell asks for a message means the expected dialog did not
// appear. The run then ends with the script error status instead of going on to "key B".
TEST(HeadlessPlatform, AnAnswerNoDialogAskedForFailsTheRun) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(1920, 1080, parseOrFail("key A\n\nopen stray.3ds\nkey B\n"),
                            diagnostics);
  WindowMessage message{MessageKind::Quit};
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.key, 'A');  // no dialog follows this key
  ASSERT_TRUE(platform.takeMessage(message));
  EXPECT_EQ(message.kind, MessageKind::Quit);
  EXPECT_EQ(message.exitCode, kScriptErrorStatus);
  // The status is kept in the platform as well as in the quit message, so it can be read after the
  // loop has ended.
  EXPECT_EQ(platform.scriptStatus(), kScriptErrorStatus);
  EXPECT_NE(diagnostics.str().find("test.txt:3: no open-file dialog"), std::string::npos)
      << diagnostics.str();
}

TEST(HeadlessPlatform, MessageBoxPrintsItsText) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(1920, 1080, HeadlessScript{}, diagnostics);
  platform.messageBox("Not an 3d object file or read error.");
  EXPECT_EQ(diagnostics.str(), "Not an 3d object file or read error.\n");
}

// Client pixels as a string of letters, one row per line, for readable expectations.
std::string picture(const HeadlessPlatform& platform) {
  std::string text;
  for (int y = 0; y < platform.clientHeight(); ++y) {
    for (int x = 0; x < platform.clientWidth(); ++x) {
      const uint32_t pixel = platform.clientPixels()[y * platform.clientWidth() + x];
      // Pixel 1 becomes 'a', 2 becomes 'b' and so on; 0 is a dot, so tests here draw with small
      // numbers instead of real colours.
      text += pixel == 0 ? '.' : static_cast<char>('a' + pixel - 1);
    }
    text += '\n';
  }
  return text;
}

TEST(HeadlessPlatform, ShowBitmapStretchesAndClips) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(1920, 1080, HeadlessScript{}, diagnostics);
  ASSERT_TRUE(platform.createWindow("Karvex", "t", 6, 5));
  ASSERT_EQ(platform.clientPixels().size(), 30u);

  // 2 x 2 enlarged to 4 x 4 with its top-left pixel row and column off the client.
  const uint32_t square[] = {1, 2, 3, 4};
  // Doubling uses source columns 0, 0, 1, 1. With the first one off the client, 0, 1, 1 remain,
  // hence "abb"; rows behave the same way, giving one row of "abb" and two of "cdd".
  platform.showBitmap(square, 2, 2, -1, -1, 4, 4);
  EXPECT_EQ(picture(platform),
            "abb...\n"
            "cdd...\n"
            "cdd...\n"
            "......\n"
            "......\n");

  // 4 x 1 shrunk to 2 x 2 (nearest: columns 0 and 2), running off the right edge.
  const uint32_t row[] = {5, 6, 7, 8};
  // Target columns 0 and 1 read source columns 0 and 2, the values 5 and 7. Only the first fits,
  // at client column 5, and both target rows repeat the single source row, so 'e' appears in rows
  // 3 and 4.
  platform.showBitmap(row, 4, 1, 5, 3, 2, 2);
  // Unscaled, running off the bottom.
  const uint32_t column[] = {9, 10, 11};
  // Starts at row 3 of 5, so the values 9 and 10 show as 'i' and 'j' and the third falls below the
  // client.
  platform.showBitmap(column, 1, 3, 0, 3, 1, 3);
  EXPECT_EQ(picture(platform),
            "abb...\n"
            "cdd...\n"
            "cdd...\n"
            "i....e\n"
            "j....e\n");

  // Entirely outside, or empty: nothing changes.
  platform.showBitmap(square, 2, 2, 6, 0, 2, 2);
  // Its two rows end exactly at the top edge, just as the call before starts exactly at the right
  // edge, so neither may touch a pixel.
  platform.showBitmap(square, 2, 2, 0, -2, 2, 2);
  platform.showBitmap(square, 2, 2, 0, 0, 0, 2);
  EXPECT_EQ(picture(platform).substr(0, 7), "abb...\n");
  // Nothing here was drawn at (0, 30), where the next test places its view, so no view size has
  // been recorded.
  EXPECT_EQ(platform.viewWidth(), 0);
}

TEST(HeadlessPlatform, ShotAndViewShowTheLastPresentedFrame) {
  const std::string shot = tempPath("shot.png"), view = tempPath("view.png");
  // Files left by an earlier run would otherwise let the reads below succeed without anything
  // being written.
  std::remove(shot.c_str());
  std::remove(view.c_str());
  std::ostringstream diagnostics;
  HeadlessPlatform platform(
      800, 600, parseOrFail("shot " + shot + "\nwait 1\nview " + view + "\n"), diagnostics);
  // 33 rows leave room for the view in rows 30 and 31 and for one untouched row under it.
  ASSERT_TRUE(platform.createWindow("Karvex", "t", 5, 33));
  const uint32_t first[] = {0xFF102030, 0x00405060, 0x00708090, 0x00A0B0C0,
                            0x00D0E0F0, 0x00010203};  // the fourth byte is ignored
  const uint32_t second[6] = {0x00FF0000, 0x00FF0000, 0x00FF0000,
                              0x0000FF00, 0x0000FF00, 0x0000FF00};

  // Pass 1: the view (3 x 2 at (0, 30)) shows the first frame; the shot runs, then the
  // wait takes the pass.
  platform.showBitmap(first, 3, 2, 0, 30, 3, 2);
  platform.present();
  WindowMessage message{MessageKind::Quit};
  // The shot takes no pass of its own: it is written during this call, and the call then gives
  // nothing because of the wait.
  EXPECT_FALSE(platform.takeMessage(message));
  // Pass 2: the second frame; the view output runs before the end of the script.
  platform.showBitmap(second, 3, 2, 0, 30, 3, 2);
  platform.present();
  ASSERT_TRUE(platform.takeMessage(message));
  // The view file is written in the same call that reaches the end of the script and hands out
  // Escape.
  EXPECT_EQ(message.key, kKeyEscape);
  EXPECT_EQ(platform.viewWidth(), 3);
  EXPECT_EQ(platform.viewHeight(), 2);

  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readPng(shot, width, height, rgb));
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 33);
  // Byte offset of row 30 in the shot: 30 rows of 5 pixels of 3 bytes, 450.
  const size_t at30 = 30 * 5 * 3;
  EXPECT_EQ(rgb[0], 0);  // outside the view: still black
  EXPECT_EQ(rgb[at30 + 0], 0x10);
  EXPECT_EQ(rgb[at30 + 1], 0x20);
  EXPECT_EQ(rgb[at30 + 2], 0x30);
  // One row further is 15 bytes and two columns are 6, so this reads byte 471, the red of the
  // sixth source pixel.
  EXPECT_EQ(rgb[at30 + 3 * 5 + 3 * 2 + 0], 0x01);  // row 31, column 2: 0x00010203
  EXPECT_EQ(rgb[at30 + 3 * 5 + 3 * 2 + 2], 0x03);
  EXPECT_EQ(rgb[at30 + 3 * 3], 0);  // column 3: right of the view

  ASSERT_TRUE(readPng(view, width, height, rgb));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // Only the view's 3 x 2 pixels, a red row and a green row, and from the second frame, while the
  // shot above kept the first.
  const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 0, 255, 0, 0,
                                         0, 255, 0, 0, 255, 0, 0, 255, 0};
  EXPECT_EQ(rgb, expected);
  EXPECT_FALSE(platform.outputFailed());
}

TEST(HeadlessPlatform, FramebufferOutlivesTheWindowAndFailuresAreReported) {
  std::ostringstream diagnostics;
  HeadlessPlatform platform(1920, 1080, HeadlessScript{}, diagnostics);
  // With no window there are no pixels to write; the failure is returned and also remembered in
  // outputFailed().
  EXPECT_FALSE(platform.writeViewPng(tempPath("nothing.png")));  // no window, no view
  EXPECT_TRUE(platform.outputFailed());
  ASSERT_TRUE(platform.createWindow("Karvex", "t", 4, 3));
  const uint32_t white = 0x00FFFFFF;
  // One white pixel stretched over the whole 4 x 3 client.
  platform.showBitmap(&white, 1, 1, 0, 0, 4, 3);
  platform.destroyWindow();
  // An empty bitmap after the window is gone must neither fail nor change the pixels.
  platform.showBitmap(&white, 1, 1, 0, 0, 0, 0);

  const std::string path = tempPath("after_destroy.png");
  ASSERT_TRUE(platform.writeClientPng(path));
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(readPng(path, width, height, rgb));
  // 4 x 3 pixels of 3 bytes, all 255: the picture can still be written after destroyWindow.
  EXPECT_EQ(rgb, std::vector<uint8_t>(4 * 3 * 3, 255));

  // The folder does not exist and is not created, so the write fails and the reason goes to the
  // diagnostics.
  EXPECT_FALSE(platform.writeClientPng(tempPath("no_such_dir/x.png")));
  EXPECT_NE(diagnostics.str().find("cannot write the PNG file"), std::string::npos);
}

TEST(HeadlessReport, PrintsTheTwoStatisticsLines) {
  RunStatistics statistics;
  statistics.vertexCount = 530;
  statistics.faceCount = 1024;
  // Unsorted on purpose for the median: in order they are 1.0, 2.5, 3.0, 4.0, the middle pair
  // averages 2.75 ms, and 1000 / 2.75 gives 363.6 fps.
  statistics.passMilliseconds = {4.0, 1.0, 3.0, 2.5};  // median of 2.5 and 3.0
  EXPECT_EQ(formatRunStatistics(statistics),
            "mesh: 530 vertices, 1024 faces\nframes: 4, median 2.750 ms, 363.6 fps\n");
  // With an odd count the median is the middle value after sorting, 5.0, not the 2.0 that stands
  // in the middle here; 1000 / 5 gives 200 fps.
  statistics.passMilliseconds = {8.0, 2.0, 5.0};
  EXPECT_EQ(formatRunStatistics(statistics),
            "mesh: 530 vertices, 1024 faces\nframes: 3, median 5.000 ms, 200.0 fps\n");
  // Without any pass there is no median to divide by, so both figures are printed as zero.
  EXPECT_EQ(formatRunStatistics(RunStatistics{}),
            "mesh: 0 vertices, 0 faces\nframes: 0, median 0.000 ms, 0.0 fps\n");
}

}  // namespace
}  // namespace karvex
