// Whole-program tests: each runs the real karvex binary headless in its own temporary
// directory with a small script, then checks the exit status, the --stats lines, the
// messages on standard error and the pixels of the PNG files the script wrote.
//
// All runs use an 800 x 600 screen: the client area is 800 x 630, the view 400 x 500 at
// (0, 30), the panel 400 x 250 at (400, 0), and the mode name is printed at (10, 10).

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "panel/control_table.h"

namespace {

namespace fs = std::filesystem;
using karvex::ButtonId;
using karvex::ControlButton;

const std::string kBinary = KARVEX_PROGRAM;
const fs::path kSamples = fs::path(KARVEX_SOURCE_DIR) / "samples";

constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr int kClientHeight = kScreenHeight + 30;
constexpr int kViewWidth = 400, kViewHeight = 500;  // (800 - 400) & ~3, 600 - 100
constexpr int kPanelX = kScreenWidth - 400;
// The mode name: 36 cells of 8 x 16 pixels at (10, 10).
constexpr int kCaptionX = 10, kCaptionY = 10, kCaptionCells = 36;

constexpr uint32_t kBlack = 0x000000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

const char* const kBadObjectMessage = "Not an 3d object file or read error.";

struct Sample {
  const char* file;
  int vertices, faces;
};
const Sample kTorusKnot{"torus_knot.3ds", 1600, 3200};
const Sample kSpheres{"spheres.3ds", 370, 732};  // a sphere and a cube, two objects
const Sample kRing{"ring.asc", 384, 768};

std::string samplePath(const Sample& sample) { return (kSamples / sample.file).string(); }

std::string meshLine(int vertices, int faces) {
  return "mesh: " + std::to_string(vertices) + " vertices, " + std::to_string(faces) + " faces";
}

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A PNG decoded to pixels 0x00RRGGBB, the program's own pixel values.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Image&) const = default;
};

// Decodes path; fails the current test (and returns an empty image) when it cannot.
Image readPng(const fs::path& path) {
  Image result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return result;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    png_image_free(&image);
    return result;
  }
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  for (size_t k = 0; k < result.pixels.size(); ++k) {
    result.pixels[k] = uint32_t{rgb[3 * k]} << 16 | uint32_t{rgb[3 * k + 1]} << 8 | rgb[3 * k + 2];
  }
  return result;
}

// How often each colour occurs in the rectangle [x0, x1) x [y0, y1).
struct ColourCount {
  size_t total = 0, nonBlack = 0;
  std::set<uint32_t> colours;
};
ColourCount countColours(const Image& image, int x0, int y0, int x1, int y1) {
  ColourCount count;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t pixel = image.at(x, y);
      ++count.total;
      if (pixel != kBlack) ++count.nonBlack;
      count.colours.insert(pixel);
    }
  }
  return count;
}
ColourCount countColours(const Image& image) {
  return countColours(image, 0, 0, image.width, image.height);
}

// The pixels of a rectangle, row by row, for comparing regions of two images.
std::vector<uint32_t> region(const Image& image, int x0, int y0, int x1, int y1) {
  std::vector<uint32_t> pixels;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) pixels.push_back(image.at(x, y));
  }
  return pixels;
}

// Whether text matches pattern whole: in the pattern '*' stands for one or more digits and
// '#' for exactly one; every other character stands for itself.
bool matchesFormat(const std::string& text, const std::string& pattern) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t t = 0;
  for (const char p : pattern) {
    if (p == '*') {
      if (t == text.size() || !isDigit(text[t])) return false;
      while (t < text.size() && isDigit(text[t])) ++t;
    } else if (p == '#') {
      if (t == text.size() || !isDigit(text[t++])) return false;
    } else if (t == text.size() || text[t++] != p) {
      return false;
    }
  }
  return t == text.size();
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  std::string out, err;
};

// One temporary working directory per test; the program runs inside it.
class Karvex : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() /
           ("karvex_e2e_" + name + "_" + std::to_string(static_cast<long>(getpid())));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);  // kept for a look when a test failed
  }

  fs::path file(const std::string& name) const { return dir_ / name; }

  // Runs karvex with these arguments in the test's directory, after the shell commands of
  // prefix (such as a ulimit) when given.
  RunResult run(const std::vector<std::string>& arguments, const std::string& prefix = "") const {
    std::string command = "cd " + shellQuoted(dir_.string()) + " && " + prefix +
                          (prefix.empty() ? "" : " && ") + shellQuoted(kBinary);
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    command += " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    RunResult result;
    if (raw != -1 && WIFEXITED(raw)) {
      result.status = WEXITSTATUS(raw);
    } else if (raw != -1 && WIFSIGNALED(raw)) {
      result.status = 128 + WTERMSIG(raw);
    }
    result.out = readFile(file("stdout.txt"));
    result.err = readFile(file("stderr.txt"));
    return result;
  }

  // Headless on the 800 x 600 screen with --stats and the script text (written to
  // script.txt), on the object.
  RunResult runScript(const std::string& script, const std::string& object) const {
    writeFile(file("script.txt"), script);
    return run({"--headless", "--screen", "800x600", "--stats", "--script", "script.txt", object});
  }

  Image png(const std::string& name) const { return readPng(file(name)); }

  fs::path dir_;
};

// The first line of --stats.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(Karvex, RenderModesDrawTheirOwnKindOfPixels) {
  const RunResult result = runScript(
      "wait 1          # the starting mode 20: Depth peeling transparency\n"
      "view mode20.png\n"
      "key Space 2     # 20 -> 0 -> 1: Flat Shading\n"
      "view mode1.png\n"
      "key Space 12    # 13: green lines without depth\n"
      "view mode13.png\n"
      "key Space       # 14: white vertices\n"
      "view mode14.png\n",
      samplePath(kTorusKnot));
  ASSERT_EQ(result.status, 0) << result.err;

  const ColourCount peeled = countColours(png("mode20.png"));
  EXPECT_GT(peeled.nonBlack, peeled.total / 50) << "the knot shows from the first frames";
  EXPECT_GE(peeled.colours.size(), 100u) << "lit, textured, transparent layers";

  const Image flat = png("mode1.png");
  ASSERT_EQ(flat.width, kViewWidth);
  ASSERT_EQ(flat.height, kViewHeight);
  const ColourCount flatCount = countColours(flat);
  EXPECT_GT(flatCount.nonBlack, flatCount.total / 50) << "the knot covers part of the view";
  EXPECT_GE(flatCount.colours.size(), 8u) << "faces are shaded by their orientation";

  const ColourCount lines = countColours(png("mode13.png"));
  EXPECT_EQ(lines.colours, (std::set<uint32_t>{kBlack, kGreen}));
  EXPECT_GT(lines.nonBlack, 1000u);

  const ColourCount nodes = countColours(png("mode14.png"));
  EXPECT_EQ(nodes.colours, (std::set<uint32_t>{kBlack, kWhite}));
  EXPECT_GT(nodes.nonBlack, 100u);
  EXPECT_LE(nodes.nonBlack, static_cast<size_t>(kTorusKnot.vertices)) << "one pixel per vertex";
}

TEST_F(Karvex, WeightedTransparencyIsReachedWithSpaceAndDrawsTheObject) {
  const RunResult result = runScript(
      "key Space 20    # 20 -> 0 -> ... -> 19: Weighted transparency\n"
      "wait 2\n"
      "view mode19.png\n",
      samplePath(kTorusKnot));
  ASSERT_EQ(result.status, 0) << result.err;
  const ColourCount weighted = countColours(png("mode19.png"));
  EXPECT_GT(weighted.nonBlack, weighted.total / 50) << "the knot covers part of the view";
  EXPECT_GE(weighted.colours.size(), 8u) << "layers add up to many colours";
}

TEST_F(Karvex, EveryModeAndEveryHotkeyRunsCleanly) {
  // Two frames in each render mode, then every button's hotkey a few times round, the
  // shapes of "cur object" and "bezier sr.", the long pipe, and the mouse drags.
  std::string script = "key S\n";
  for (int mode = 0; mode <= 20; ++mode) script += "key Space\nwait 2\n";
  for (const char* key : {"F1", "F1", "F3", "F4", "KP_Add", "KP_Subtract", "F5", "F5", "F5",
                          "F5", "F6", "F6", "F7", "F7", "F7", "Tab", "U", "V", "V", "V", "V",
                          "W", "W", "C", "F", "A", "E", "H", "0x16", "0x16", "F9", "T", "D",
                          "F12", "F12", "F12", "F12", "F11", "F11"}) {
    script += std::string("key ") + key + "\nwait 1\n";
  }
  for (const char* key : {"F2", "F2", "F2", "F2", "F2", "F2", "B", "B", "B", "B", "P", "P", "P",
                          "I"}) {
    script += std::string("key ") + key + "\nwait 2\n";
  }
  // "texture" (panel (40, 170)), a press in the view, a right-button drag over the view.
  script += "click 440 170\nclick 100 200\nrdown 100 100\nmove 120 130\nrup 120 130\nwait 1\n";
  const RunResult result = runScript(script, samplePath(kSpheres));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(matchesFormat(firstLine(result.out), "mesh: * vertices, * faces")) << result.out;
}

TEST_F(Karvex, ModeNameIsPrintedOpaquelyInWhite) {
  const RunResult result = runScript(
      "key Space 14    # 13: \"Simple line without z coord. interp.\" fills all 36 cells\n"
      "shot long.png\n"
      "key Space       # 14: \"Nodes of object\", 15 characters\n"
      "shot short.png\n",
      samplePath(kSpheres));
  ASSERT_EQ(result.status, 0) << result.err;
  const Image longName = png("long.png");
  const Image shortName = png("short.png");
  ASSERT_EQ(longName.width, kScreenWidth);
  ASSERT_EQ(longName.height, kClientHeight);
  ASSERT_EQ(shortName.width, kScreenWidth);

  const int captionRight = kCaptionX + 8 * kCaptionCells, captionBottom = kCaptionY + 16;
  for (const Image* shot : {&longName, &shortName}) {
    const ColourCount caption =
        countColours(*shot, kCaptionX, kCaptionY, captionRight, captionBottom);
    EXPECT_EQ(caption.colours, (std::set<uint32_t>{kBlack, kWhite}));
    // The rest of the caption strip stays black.
    EXPECT_EQ(countColours(*shot, 0, 0, kViewWidth, kCaptionY).nonBlack, 0u);
    EXPECT_EQ(countColours(*shot, 0, captionBottom, kViewWidth, 30).nonBlack, 0u);
    EXPECT_EQ(countColours(*shot, 0, kCaptionY, kCaptionX, captionBottom).nonBlack, 0u);
  }
  EXPECT_NE(region(longName, kCaptionX, kCaptionY, captionRight, captionBottom),
            region(shortName, kCaptionX, kCaptionY, captionRight, captionBottom));
  // The long name has ink in its last cell ("."); the short one none after its 15th.
  EXPECT_GT(countColours(longName, captionRight - 8, kCaptionY, captionRight, captionBottom)
                .nonBlack,
            0u);
  EXPECT_EQ(countColours(shortName, kCaptionX + 8 * 15, kCaptionY, captionRight, captionBottom)
                .nonBlack,
            0u);
}

TEST_F(Karvex, PanelShowsGreenOutlinesAndWhiteLabels) {
  const RunResult result = run({"--headless", "--screen", "800x600", "--frames", "1", "--shot",
                                "panel.png", samplePath(kSpheres)});
  ASSERT_EQ(result.status, 0) << result.err;
  const Image shot = png("panel.png");
  ASSERT_EQ(shot.width, kScreenWidth);
  ASSERT_EQ(shot.height, kClientHeight);
  // The first button, "rotary": outline (2, 2) .. (85, 20) of the panel.
  for (int x = 2; x <= 85; ++x) {
    EXPECT_EQ(shot.at(kPanelX + x, 2), kGreen) << "top edge x " << x;
    EXPECT_EQ(shot.at(kPanelX + x, 20), kGreen) << "bottom edge x " << x;
  }
  for (int y = 2; y <= 20; ++y) {
    EXPECT_EQ(shot.at(kPanelX + 2, y), kGreen) << "left edge y " << y;
    EXPECT_EQ(shot.at(kPanelX + 85, y), kGreen) << "right edge y " << y;
  }
  // The label's first glyph starts at x = 5, its option name "y" at x = 95.
  EXPECT_TRUE(countColours(shot, kPanelX + 5, 2, kPanelX + 13, 18).colours.contains(kWhite));
  EXPECT_TRUE(countColours(shot, kPanelX + 95, 2, kPanelX + 103, 18).colours.contains(kWhite));
  // The last button of column three, "Rm red ver", has its outline at (258, 142) .. (340, 160).
  EXPECT_EQ(shot.at(kPanelX + 258, 142), kGreen);
  EXPECT_EQ(shot.at(kPanelX + 340, 160), kGreen);
}

TEST_F(Karvex, ClickOnAButtonActsLikeItsHotkey) {
  // "dr. model" is column one, row six: (2, 122) .. (85, 140) of the panel.
  const RunResult clicked = runScript(
      "shot before.png\nclick " + std::to_string(kPanelX + 40) + " 130\nshot clicked.png\n",
      samplePath(kSpheres));
  ASSERT_EQ(clicked.status, 0) << clicked.err;
  const Image byClick = png("clicked.png");
  EXPECT_NE(region(png("before.png"), 0, 0, kViewWidth, 30), region(byClick, 0, 0, kViewWidth, 30))
      << "the click changed the render mode";
  const RunResult keyed = runScript("key Space\nshot keyed.png\n", samplePath(kSpheres));
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  const Image byKey = png("keyed.png");
  ASSERT_EQ(byClick.width, kScreenWidth);
  ASSERT_EQ(byKey.width, kScreenWidth);

  // Both show mode 0's name and the panel without a pressed look.
  EXPECT_EQ(region(byClick, 0, 0, kViewWidth, 30), region(byKey, 0, 0, kViewWidth, 30));
  EXPECT_EQ(region(byClick, kPanelX, 0, kScreenWidth, 250),
            region(byKey, kPanelX, 0, kScreenWidth, 250));
}

TEST_F(Karvex, KeysNAndMLoadAndMergeA3dsObject) {
  struct Case {
    const char* key;
    int vertices, faces;
  };
  // Merging drops the last four faces of the combined list.
  const Case cases[] = {
      {"N", kSpheres.vertices, kSpheres.faces},
      {"M", kTorusKnot.vertices + kSpheres.vertices, kTorusKnot.faces + kSpheres.faces - 4},
  };
  for (const Case& c : cases) {
    const RunResult result = runScript(
        std::string("key ") + c.key + "\nopen " + samplePath(kSpheres) + "\nwait 2\n",
        samplePath(kTorusKnot));
    ASSERT_EQ(result.status, 0) << c.key << ": " << result.err;
    EXPECT_EQ(firstLine(result.out), meshLine(c.vertices, c.faces)) << c.key;
  }
}

TEST_F(Karvex, FailedLoadsChangeNothing) {
  writeFile(file("notes.txt"), "no object in here\n");
  const std::string loads[] = {
      "open " + file("notes.txt").string(),                // text
      "open " + samplePath(kRing),                          // ASC: key N reads 3DS only
      "open " + file("missing.3ds").string(),               // no such file
      "open cancel",
  };
  // Flat shading with the rotation stopped: every frame is the same image.
  std::string script = "key Space 2\nkey F11\nwait 2\nshot before.png\n";
  for (size_t k = 0; k < std::size(loads); ++k) {
    script += "key N\n" + loads[k] + "\nwait 2\nshot after" + std::to_string(k) + ".png\n";
  }
  const RunResult result = runScript(script, samplePath(kTorusKnot));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(firstLine(result.out), meshLine(kTorusKnot.vertices, kTorusKnot.faces));
  // No message box: only one line of reason on standard error per refused file.
  EXPECT_EQ(result.err, "karvex: cannot load object '" + file("notes.txt").string() +
                            "': not a 3DS object\n"
                            "karvex: cannot load object '" + samplePath(kRing) +
                            "': not a 3DS object\n"
                            "karvex: cannot load object '" + file("missing.3ds").string() +
                            "': no such file\n");

  const Image before = png("before.png");
  ASSERT_EQ(before.width, kScreenWidth);
  EXPECT_GT(countColours(before, 0, 30, kViewWidth, 30 + kViewHeight).nonBlack, 0u);
  for (size_t k = 0; k < std::size(loads); ++k) {
    EXPECT_TRUE(png("after" + std::to_string(k) + ".png") == before) << loads[k];
  }
}

TEST_F(Karvex, BadRawTextureShowsItsMessageAndGoesOn) {
  writeFile(file("notes.txt"), "no texture in here\n");
  const RunResult result =
      runScript("key X\nopen notes.txt\nwait 2\n", samplePath(kSpheres));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "karvex: cannot load texture 'notes.txt': smaller than 786,432 bytes\n"
            "Not an RAW 512X512 file or read error.\n");
  EXPECT_EQ(firstLine(result.out), meshLine(kSpheres.vertices, kSpheres.faces));
}

TEST_F(Karvex, SavedObjectsReadBackWithTheSameCounts) {
  const RunResult saved = runScript("wait 2\nkey F8\nwait 1\n", samplePath(kSpheres));
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string expected = meshLine(kSpheres.vertices, kSpheres.faces);
  ASSERT_EQ(firstLine(saved.out), expected);

  for (const char* name : {"object.asc", "object.3ds"}) {
    ASSERT_TRUE(fs::is_regular_file(file(name))) << name;
    const RunResult reread = run({"--headless", "--screen", "800x600", "--frames", "1", "--stats",
                                  file(name).string()});
    ASSERT_EQ(reread.status, 0) << name << ": " << reread.err;
    EXPECT_EQ(firstLine(reread.out), expected) << name;
  }
  EXPECT_EQ(readFile(file("object.3ds")).substr(0, 2), "MM");
}

TEST_F(Karvex, StartupAndCommandLineFailures) {
  writeFile(file("notes.txt"), "no object in here\n");
  writeFile(file("empty.asc"), "");
  writeFile(file("huge.3ds"), "MM");
  fs::resize_file(file("huge.3ds"), uint64_t{2} << 30);  // sparse: refused from its size
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* script;  // written to script.txt when not null
    int status;
    std::string errorContains;
  };
  const std::vector<std::string> headless = {"--headless", "--screen", "800x600"};
  const auto with = [&headless](std::vector<std::string> more) {
    std::vector<std::string> all = headless;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"text object", with({"--frames", "1", "notes.txt"}), nullptr, 1, kBadObjectMessage},
      {"empty object", with({"--frames", "1", "empty.asc"}), nullptr, 1, kBadObjectMessage},
      {"missing object", with({"--frames", "1", "missing.3ds"}), nullptr, 1, kBadObjectMessage},
      // Standard error says why, after the message box's text.
      {"why a text object fails", with({"--frames", "1", "notes.txt"}), nullptr, 1,
       "karvex: cannot load object 'notes.txt': not a 3DS or ASC object\n"},
      {"why a missing object fails", with({"--frames", "1", "missing.3ds"}), nullptr, 1,
       "karvex: cannot load object 'missing.3ds': no such file\n"},
      {"why a 2 GB object fails", with({"--frames", "1", "huge.3ds"}), nullptr, 1,
       "karvex: cannot load object 'huge.3ds': larger than 256 MiB\n"},
      {"dialog answered with a text file", with({"--script", "script.txt"}), "open notes.txt\n", 1,
       kBadObjectMessage},
      {"dialog cancelled", with({"--script", "script.txt"}), "open cancel\nwait 5\n", 0, ""},
      {"dialog without an answer", with({"--frames", "1"}), nullptr, 0, ""},
      {"bad --frames", with({"--frames", "x", samplePath(kSpheres)}), nullptr, 2, "--frames"},
      {"unknown option", with({"--fast", samplePath(kSpheres)}), nullptr, 2, "--fast"},
      {"headless option without --headless", {"--shot", "a.png", samplePath(kSpheres)}, nullptr, 2,
       "--shot"},
      {"bad --screen", {"--headless", "--screen", "800", samplePath(kSpheres)}, nullptr, 2,
       "--screen"},
      {"--screen below the minimum", {"--headless", "--screen", "406x103", samplePath(kSpheres)},
       nullptr, 2, "from 640x500 to 8192x8192"},
      {"--screen above the maximum",
       {"--headless", "--screen", "32767x32767", samplePath(kSpheres)}, nullptr, 2,
       "from 640x500 to 8192x8192"},
      {"--frames 0", with({"--frames", "0", samplePath(kSpheres)}), nullptr, 2, "--frames"},
      {"empty OBJECT", with({"--frames", "1", ""}), nullptr, 2, "OBJECT is an empty file name"},
      {"script error", with({"--script", "script.txt", samplePath(kSpheres)}),
       "wait 1\n# a comment\nfrobnicate 3\n", 2, "script.txt:3"},
      {"missing script", with({"--script", "nothing.txt", samplePath(kSpheres)}), nullptr, 2,
       "nothing.txt"},
      {"open answer without a dialog", with({"--script", "script.txt", samplePath(kSpheres)}),
       "wait 1\nopen notes.txt\n", 2, "script.txt:2"},
      {"shot that cannot be written",
       with({"--frames", "1", "--shot", "no/such/dir/a.png", samplePath(kSpheres)}), nullptr, 1,
       "no/such/dir/a.png"},
  };
  for (const Case& c : cases) {
    if (c.script != nullptr) writeFile(file("script.txt"), c.script);
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << c.what << "\nstderr: " << result.err;
    EXPECT_NE(result.err.find(c.errorContains), std::string::npos)
        << c.what << "\nstderr: " << result.err;
    if (c.errorContains.empty()) {
      EXPECT_EQ(result.err, "") << c.what;
    }
    EXPECT_EQ(result.out, "") << c.what;
  }
}

// Sanitizer runtimes reserve far more address space than any limit below leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST_F(Karvex, SurfacesThatDoNotFitInMemoryEndWithAMessage) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer runtime needs more address space";
  // The largest screen needs about 3.3 GB of view surfaces; 1.5 GB of address space is
  // plenty for everything else.
  const RunResult result = run({"--headless", "--screen", "8192x8192", "--frames", "1",
                                samplePath(kSpheres)},
                               "ulimit -v 1500000");
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("Not enough memory for the view of a 8192 x 8192 screen"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(Karvex, HelpAndVersion) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos) << help.out;
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(matchesFormat(version.out, "karvex *.*.*\n")) << version.out;
}

TEST_F(Karvex, StatsPrintExactlyTwoLines) {
  const RunResult result =
      run({"--headless", "--screen", "800x600", "--frames", "5", "--stats", samplePath(kRing)});
  ASSERT_EQ(result.status, 0) << result.err;
  // --frames counts main-loop passes, the one that takes Escape and the last one included.
  EXPECT_TRUE(matchesFormat(result.out, "mesh: 384 vertices, 768 faces\n"
                                         "frames: 5, median *.### ms, *.# fps\n"))
      << result.out;
}

TEST_F(Karvex, SameScriptGivesIdenticalImages) {
  // Flat shading with two threads and Phong shading with four, after the same number of
  // rotation steps.
  const std::string script =
      "key Space 2\nwait 5\nshot flat.png\nkey Space 14\nwait 3\nshot phong.png\n";
  ASSERT_EQ(runScript(script, samplePath(kTorusKnot)).status, 0);
  const std::string flat = readFile(file("flat.png")), phong = readFile(file("phong.png"));
  ASSERT_FALSE(flat.empty());
  ASSERT_FALSE(phong.empty());
  ASSERT_EQ(runScript(script, samplePath(kTorusKnot)).status, 0);
  EXPECT_TRUE(readFile(file("flat.png")) == flat);
  EXPECT_TRUE(readFile(file("phong.png")) == phong);
}

// The client point of a button's middle, for a "click" line of a script.
std::string clickOn(ButtonId id) {
  const ControlButton b = karvex::defaultControlTable().button(id);
  return "click " + std::to_string(kPanelX + (b.left + b.right) / 2) + " " +
         std::to_string((b.top + b.bottom) / 2) + "\n";
}

// An open tube of 12 segments by 3 rings as an ASC file, whose seam column is written twice
// (vertices 12, 25, 38 and 51 repeat 0, 13, 26 and 39), plus one vertex that no face uses.
std::string seamedTubeAsc() {
  constexpr int columns = 13, rings = 4;
  std::string text = "Named Object: \"Tube\"\nTri-mesh, Vertices: 53 Faces: 72\nVertex list:\n";
  const double twoPi = 6.283185307179586;
  for (int r = 0; r < rings; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double a = twoPi * (c % 12) / 12;
      char line[128];
      std::snprintf(line, sizeof line, "Vertex %d: X: %.6f Y: %.6f Z: %.6f\n", r * columns + c,
                    std::cos(a), r * 0.5, std::sin(a));
      text += line;
    }
  }
  text += "Vertex 52: X: 0.0 Y: 0.75 Z: 0.0\nFace list:\n";
  int face = 0;
  for (int r = 0; r + 1 < rings; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      text += "Face " + std::to_string(face++) + ": A:" + std::to_string(a) + " B:" +
              std::to_string(d) + " C:" + std::to_string(e) + "\n";
      text += "Face " + std::to_string(face++) + ": A:" + std::to_string(a) + " B:" +
              std::to_string(e) + " C:" + std::to_string(b) + "\n";
    }
  }
  return text;
}

TEST_F(Karvex, CleanUpButtonsWeldTheSeamAndDropTheLooseVertex) {
  writeFile(file("tube.asc"), seamedTubeAsc());
  struct Case {
    std::string clicks;
    int vertices;
  };
  const Case cases[] = {
      {"", 53},
      {clickOn(karvex::kRemoveRedundant), 49},  // the four seam vertices
      {clickOn(karvex::kRemoveUnused), 52},
      {clickOn(karvex::kRemoveRedundant) + clickOn(karvex::kRemoveUnused), 48},
  };
  for (const Case& c : cases) {
    const RunResult result = runScript("key Space 2\n" + c.clicks + "wait 2\nview tube.png\n",
                                       file("tube.asc").string());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(firstLine(result.out), meshLine(c.vertices, 72)) << c.clicks;
    EXPECT_GT(countColours(png("tube.png")).nonBlack, 1000u) << c.clicks;
  }
}

TEST_F(Karvex, BezierSurfaceShowsTheTeapot) {
  // "bezier sr." to "pot", flat shading.
  const RunResult result = runScript(
      clickOn(karvex::kBezierSurface) + "key Space 2\nwait 3\nview pot.png\n" +
          clickOn(karvex::kBezierSurface) + clickOn(karvex::kBezierSurface) + "wait 1\n",
      samplePath(kRing));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(firstLine(result.out), meshLine(1022, 2048)) << "the teaspoon last";
  const Image pot = png("pot.png");
  ASSERT_EQ(pot.width, kViewWidth);
  const ColourCount count = countColours(pot);
  EXPECT_GT(count.nonBlack, count.total / 20) << "the teapot covers a good part of the view";
  EXPECT_GE(count.colours.size(), 16u) << "faces shaded by their orientation";
  // The view's middle row crosses the pot's body.
  EXPECT_NE(pot.at(kViewWidth / 2, kViewHeight / 2), kBlack);
}

// A flat kite in the xy plane, already in the unit box. Its vertex 4, (0, 0.5, 0), lies on
// the y axis, so the first rotation steps about y leave it at view (200, 375).
const char* const kKiteAsc =
    "Named Object: \"Kite\"\n"
    "Tri-mesh, Vertices: 5 Faces: 3\n"
    "Vertex list:\n"
    "Vertex 0: X: 0.0 Y: -1.0 Z: 0.0\n"
    "Vertex 1: X: -0.5 Y: 0.0 Z: 0.0\n"
    "Vertex 2: X: 0.5 Y: 0.0 Z: 0.0\n"
    "Vertex 3: X: 0.0 Y: 1.0 Z: 0.0\n"
    "Vertex 4: X: 0.0 Y: 0.5 Z: 0.0\n"
    "Face list:\n"
    "Face 0: A: 0 B: 2 C: 1 AB:1 BC:1 CA:1\n"
    "Face 1: A: 1 B: 2 C: 4 AB:1 BC:1 CA:1\n"
    "Face 2: A: 4 B: 2 C: 3 AB:1 BC:1 CA:1\n";

constexpr uint32_t kYellow = 0xFFFF00;

// The X of "Vertex N:" in a saved object.asc, or NaN when there is no such line.
double savedVertexX(const std::string& asc, int n) {
  const std::string tag = "Vertex  " + std::to_string(n) + ":  X:";
  const size_t at = asc.find(tag);
  if (at == std::string::npos) return std::nan("");
  return std::stod(asc.substr(at + tag.size()));
}

TEST_F(Karvex, DraggingAVertexMarkerMovesTheVertex) {
  writeFile(file("kite.asc"), kKiteAsc);
  const RunResult result = runScript(
      "key Space 2      # Flat Shading\n"
      "key V            # edit mesh. vert: markers, no more rotation\n"
      "wait 2\n"
      "view before.png\n"
      "ldown 201 405    # press at view (200, 375): vertex 4's marker\n"
      "move 260 405     # the drag point (260, 375)\n"
      "wait 1\n"
      "view during.png\n"
      "lup 260 405\n"
      "wait 2\n"
      "view after.png\n"
      "key F8\n"
      "wait 1\n",
      file("kite.asc").string());
  ASSERT_EQ(result.status, 0) << result.err;
  const Image before = png("before.png"), during = png("during.png"), after = png("after.png");
  ASSERT_EQ(before.width, kViewWidth);
  EXPECT_EQ(before.at(200, 375), kYellow);
  EXPECT_NE(before.at(260, 375), kYellow);
  for (const Image* image : {&during, &after}) {
    EXPECT_EQ(image->at(260, 375), kYellow);
    EXPECT_EQ(image->at(257, 372), kYellow);  // the 6 x 6 square (257, 372) .. (262, 377)
    EXPECT_NE(image->at(200, 375), kYellow);
  }
  // The saved view positions: vertex 4 moved 60 pixels across, the others stayed.
  const std::string asc = readFile(file("object.asc"));
  EXPECT_NEAR(savedVertexX(asc, 4), 260.0, 1e-3);
  EXPECT_NEAR(savedVertexX(asc, 0), 200.0, 1e-3);
}

TEST_F(Karvex, DoTriangSplitsTheFacesReachingIntoTheArea) {
  writeFile(file("kite.asc"), kKiteAsc);
  // The whole kite but its top and bottom vertex lies inside the initial area: all three
  // faces split, 5 + 7 edge midpoints.
  const RunResult whole = runScript("wait 1\nkey T\nwait 1\n", file("kite.asc").string());
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(firstLine(whole.out), meshLine(12, 12));

  // Corner A dragged from (7, 7) to (150, 300): only vertex 4 at (200, 375) is inside, so
  // only its two faces split.
  const RunResult part = runScript(
      "key W            # set t.area on\n"
      "wait 1\n"
      "ldown 8 37       # on corner A's handle at view (7, 7)\n"
      "move 151 330\n"
      "lup 151 330\n"
      "wait 1\n"
      "view area.png\n"
      "key T\n"
      "wait 1\n",
      file("kite.asc").string());
  ASSERT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(firstLine(part.out), meshLine(10, 9));
  const Image area = png("area.png");
  EXPECT_EQ(area.at(150, 300), kYellow);      // handle A
  EXPECT_EQ(area.at(393, 493), kYellow);      // handle B
  EXPECT_EQ(area.at(250, 300), kGreen);       // the outline's top edge
  EXPECT_EQ(area.at(393, 400), kGreen);       // its right edge
  EXPECT_NE(area.at(7, 7), kYellow);          // nothing left at A's old place
}

TEST_F(Karvex, DoDisplMovesTheVerticesByTheTexture) {
  // Stopped after one step; saved with and without displacement by the stripe texture,
  // and by a white texture, which "set t. col" on "whit" leaves alone.
  const std::string start = "key F11\nwait 1\n";
  ASSERT_EQ(runScript(start + "key F8\nwait 1\n", samplePath(kTorusKnot)).status, 0);
  const std::string plain = readFile(file("object.asc"));
  ASSERT_EQ(runScript(start + "key D\nkey F8\nwait 1\n", samplePath(kTorusKnot)).status, 0);
  const std::string displaced = readFile(file("object.asc"));
  ASSERT_EQ(runScript(start + "key F7 2\nkey D\nkey F8\nwait 1\n", samplePath(kTorusKnot)).status,
            0);
  const std::string white = readFile(file("object.asc"));
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(displaced, plain);
  EXPECT_EQ(white, plain);
}

// The curve editor: 400 x 400 at (400, 100) of the client area on the 800 x 600 screen.
constexpr int kEditorX = 400, kEditorY = 100, kEditorSide = 400;
constexpr uint32_t kEditorGrey = 0x1F1F1F, kMarkerRed = 0xFF0000, kMarkerCyan = 0x00FFFF;

// The bounding box of the pixels of one colour in a rectangle; empty when there is none.
struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  bool empty() const { return x2 < 0; }
  bool operator==(const Box&) const = default;
};
Box boxOf(const Image& image, uint32_t colour, int x0, int y0, int x1, int y1) {
  Box box;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (image.at(x, y) != colour) continue;
      box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
    }
  }
  return box;
}

TEST_F(Karvex, GeneratedObjectsShowTheEditorWithItsMarkers) {
  struct Case {
    int presses;  // of "cur object" from "file"
    int vertices, faces;
  };
  const Case cases[] = {{3, 288, 528}, {4, 264, 456}, {5, 288, 504}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    const RunResult result = runScript(
        "key Space 2\nkey F2 " + std::to_string(c.presses) + "\nwait 2\nshot shot.png\n",
        samplePath(kSpheres));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(firstLine(result.out), meshLine(c.vertices, c.faces));
    const Image shot = png("shot.png");
    ASSERT_EQ(shot.height, kClientHeight);
    const ColourCount editor =
        countColours(shot, kEditorX, kEditorY, kEditorX + kEditorSide, kEditorY + kEditorSide);
    for (uint32_t colour : {kEditorGrey, kMarkerRed, kMarkerCyan, kGreen, kWhite}) {
      EXPECT_TRUE(editor.colours.contains(colour)) << std::hex << colour;
    }
    // Axis handle A at (15, 15): its marker is (10, 13) .. (14, 17).
    EXPECT_EQ(shot.at(kEditorX + 12, kEditorY + 15), kMarkerCyan);
    // Nothing below the editor; the current segment outlined in green in the view.
    EXPECT_EQ(countColours(shot, kEditorX, kEditorY + kEditorSide, kScreenWidth, kClientHeight)
                  .nonBlack,
              0u);
    EXPECT_FALSE(boxOf(shot, kGreen, 0, 30, kViewWidth, 30 + kViewHeight).empty());
  }
}

// The rotation is stopped ("run / stop", F11), so only the drags change the view.
const std::string kStoppedRevolution = "key Space 2\nkey F11\nkey F2 3\nwait 2\n";

TEST_F(Karvex, ProfileAndAxisDragsRebuildTheObjectAtOnce) {
  // Headless runs repeat their random numbers: the first run finds a profile point's
  // marker, the second drags it.
  ASSERT_EQ(runScript(kStoppedRevolution + "shot editor.png\n", samplePath(kSpheres)).status, 0);
  const Image editor = png("editor.png");
  int pressX = -1, pressY = -1;  // the first red pixel: part of some profile point's marker
  for (int y = kEditorY; y < kEditorY + kEditorSide && pressX < 0; ++y) {
    for (int x = kEditorX; x < kEditorX + kEditorSide && pressX < 0; ++x) {
      if (editor.at(x, y) == kMarkerRed) pressX = x, pressY = y;
    }
  }
  ASSERT_GE(pressX, 0);
  const int toX = pressX - kEditorX < 200 ? kEditorX + 350 : kEditorX + 50;
  const int toY = pressY - kEditorY < 200 ? kEditorY + 330 : kEditorY + 40;
  auto dragLine = [](int x0, int y0, int x1, int y1) {
    return "ldown " + std::to_string(x0) + " " + std::to_string(y0) + "\nmove " +
           std::to_string(x1) + " " + std::to_string(y1) + "\nlup " + std::to_string(x1) + " " +
           std::to_string(y1) + "\nwait 2\n";
  };
  const RunResult result = runScript(
      kStoppedRevolution + "shot start.png\nview before.png\nwait 2\nview still.png\n" +
          dragLine(pressX, pressY, toX, toY) + "view point.png\nshot moved.png\n" +
          dragLine(kEditorX + 27, kEditorY + 30, kEditorX + 120, kEditorY + 60) +
          "view axis.png\nshot axis_editor.png\n",
      samplePath(kSpheres));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(firstLine(result.out), meshLine(288, 528));
  const Image before = png("before.png"), point = png("point.png"), axis = png("axis.png");
  EXPECT_EQ(png("start.png"), editor) << "the same profile in both runs";
  EXPECT_EQ(png("still.png"), before);
  EXPECT_NE(point, before);
  EXPECT_NE(axis, point);
  // The dragged markers are drawn where they were left.
  EXPECT_EQ(png("moved.png").at(toX - 3, toY), kMarkerRed);
  EXPECT_EQ(png("axis_editor.png").at(kEditorX + 117, kEditorY + 60), kMarkerCyan);
}

TEST_F(Karvex, SegmentTurnAndCurSegmChangeTheOutlinedSegment) {
  const RunResult result = runScript(kStoppedRevolution +
                                         "view before.png\n"
                                         "ldown 200 200\nmove 300 150\nlup 300 150\nwait 2\n"
                                         "view turned.png\n"
                                         "key F9\nwait 2\nview second.png\n",
                                     samplePath(kSpheres));
  ASSERT_EQ(result.status, 0) << result.err;
  const Image before = png("before.png"), turned = png("turned.png"), second = png("second.png");
  EXPECT_NE(turned, before);
  const Box first = boxOf(turned, kGreen, 0, 0, kViewWidth, kViewHeight);
  const Box other = boxOf(second, kGreen, 0, 0, kViewWidth, kViewHeight);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(other.empty());
  EXPECT_NE(first, other) << "the outline moves to segment 1";
}

TEST_F(Karvex, NextModelEditShowsAndDragsTheMergedObjectHandles) {
  const RunResult result = runScript(
      "key Space 2\nkey F11\nkey M\nopen " + samplePath(kSpheres) +
          "\nwait 2\nkey 0x16\nwait 1\nshot handles.png\nview before.png\n"
          "ldown 597 300\nmove 650 250\nlup 650 250\nwait 2\nview after.png\nshot moved.png\n",
      samplePath(kSpheres));
  ASSERT_EQ(result.status, 0) << result.err;
  const Image handles = png("handles.png");
  EXPECT_EQ(handles.at(kEditorX + 197, kEditorY + 200), kMarkerCyan);  // handle 1
  EXPECT_EQ(handles.at(kEditorX + 2, kEditorY + 200), 0xFF00FFu);      // handle 2
  EXPECT_EQ(handles.at(kEditorX + 387, kEditorY + 200), 0xFFFF00u);    // handle 3
  EXPECT_EQ(png("moved.png").at(647, 250), kMarkerCyan);
  EXPECT_NE(png("after.png"), png("before.png")) << "the merged object moved";
}

}  // namespace

// The long pipe: "edit" shows the path (white curve, green polygon, yellow markers) instead
// of the mesh, a control point drags with the left button, "calc" sweeps the tube along the
// edited curve and "off" brings back the file object.
TEST_F(Karvex, LongPipePathEditsAndBuildsTheTube) {
  const std::string edit =
      "key Space 2      # Flat Shading\n"
      "key P            # Long pipe: edit\n"
      "wait 2\n"
      "view edit.png\n"
      "ldown 201 280    # press at view (200, 250): control point 0's marker\n"
      "move 301 280\n"
      "wait 1\n"
      "lup 301 280\n"
      "wait 2\n"
      "view moved.png\n"
      "key P            # calc\n"
      "wait 2\n"
      "view tube.png\n";
  const RunResult result = runScript(edit, samplePath(kRing));
  ASSERT_EQ(result.status, 0) << result.err;
  const Image editing = png("edit.png"), moved = png("moved.png"), tube = png("tube.png");
  ASSERT_EQ(editing.width, kViewWidth);
  // Without rotation, point 0 (the origin) lies at the view centre.
  EXPECT_EQ(editing.at(200, 250), kYellow);
  const ColourCount colours = countColours(editing);
  EXPECT_TRUE(colours.colours.count(kWhite));
  EXPECT_TRUE(colours.colours.count(kGreen));
  EXPECT_EQ(colours.colours.size(), 4u);  // black, white, green and yellow only
  // The dragged marker stays where it was released.
  EXPECT_EQ(moved.at(301, 250), kYellow);
  EXPECT_NE(moved.at(200, 250), kYellow);
  EXPECT_GT(countColours(tube).nonBlack, 1000u);
  // s = 8, Bezier, q = 12: 84 rings of four.
  EXPECT_EQ(firstLine(result.out), meshLine(336, 656));

  const RunResult off = runScript(edit + "key P            # off\nwait 1\n", samplePath(kRing));
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(firstLine(off.out), meshLine(kRing.vertices, kRing.faces));
}

// "b. derives" on: the teapot's control net, green lines and yellow markers, over the flat
// shaded pot; off again: none.
TEST_F(Karvex, ControlNetOverlaysTheTeapot) {
  const RunResult result = runScript(
      clickOn(karvex::kBezierSurface) + "key Space 2\nkey F11\nwait 2\nview plain.png\n" +
          "key E\nwait 1\nview net.png\nkey E\nwait 1\nview off.png\n",
      samplePath(kRing));
  ASSERT_EQ(result.status, 0) << result.err;
  const ColourCount plain = countColours(png("plain.png")), net = countColours(png("net.png"));
  EXPECT_FALSE(plain.colours.count(kYellow));
  EXPECT_TRUE(net.colours.count(kYellow));
  EXPECT_TRUE(net.colours.count(kGreen));
  EXPECT_EQ(png("off.png"), png("plain.png"));
}
