// Startup: the layout, the derived values, the startup dialog and object, and refusals.

#include <gtest/gtest.h>

#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

// Calls computeScreenLayout on a bare ShellState, so the size rules are checked without a platform
// or an object. The view is 400 pixels narrower than the screen, rounded down to a multiple of 4:
// 1366 - 400 = 966 gives 964. The screen height is first rounded down to an even number and the
// view is 100 less: 767 becomes 766, then 666.
TEST(ScreenLayout, SizesFollowTheScreen) {
  struct Case {
    int width, height;
    uint16_t viewWidth, viewHeight, screenHeight;
  };
  const Case cases[] = {
      {1920, 1080, 1520, 980, 1080},
      {1366, 768, 964, 668, 768},
      {1366, 767, 964, 666, 766},
      {1921, 1081, 1520, 980, 1080},
  };
  for (const Case& c : cases) {
    ShellState shell;
    computeScreenLayout(shell, c.width, c.height);
    EXPECT_EQ(shell.viewWidth, c.viewWidth) << c.width;
    EXPECT_EQ(shell.viewHeight, c.viewHeight) << c.height;
    EXPECT_EQ(shell.screenHeight, c.screenHeight) << c.height;
  }
}

// The expected numbers follow from a 1520 x 980 view: its centre is (760, 490), and the starting
// zoom equals half its height. The client is 30 rows taller than the screen, the caption's height.
TEST(Startup, DerivedValuesOfA1920x1080Screen) {
  TempDirectory temp;
  const std::string path = temp.file("a.3ds");
  writeFile(path, make3dsObject(8, 12));
  FakePlatform platform;
  platform.screenWidth = 1920;
  platform.screenHeight = 1080;
  Program program;
  ProgramOptions options;
  options.objectPath = path;
  // A status of -1 means startup succeeded and the program may run; other values are exit codes.
  // It is asserted because the checks below index map and panel buffers that startup fills.
  ASSERT_EQ(startProgram(program, platform, options), -1);
  EXPECT_EQ(platform.clientWidth, 1920);
  EXPECT_EQ(platform.clientHeight, 1110);
  EXPECT_EQ(program.view.viewCentreX, 760);
  EXPECT_EQ(program.view.viewCentreY, 490);
  EXPECT_FLOAT_EQ(program.view.zoom, 490.0f);
  EXPECT_EQ(program.mesh.vertexCount, 8);
  EXPECT_EQ(program.mesh.faceCount, 12);
  EXPECT_EQ(program.shell.objectFile.kind, ObjectKind::ThreeDS);
  EXPECT_EQ(platform.dialogsShown, 0);  // the command line answered the dialog
  // The stripe texture and the environment map exist; the light map does not yet.
  EXPECT_EQ(program.maps.textureImage[0], 0xFFFFFFFFu);
  // Texel (256, 256) is the middle of a 512-wide map; the shift leaves only the top byte to
  // compare.
  EXPECT_EQ(program.maps.environmentMap[256 * 512 + 256] >> 24, 0xFFu);
  EXPECT_EQ(program.maps.lightMap[256 * 512 + 256], 0u);
  // The panel is drawn: the first outline's corner is green.
  EXPECT_EQ(program.panelBitmap[2 * kPanelWidth + 2], 0x0000FF00u);
}

// With no object path in the options, startup has to ask through the dialog. No answer is queued
// in the fake platform, which counts as a cancel.
TEST(Startup, DialogCancelEndsSilentlyWithStatusZero) {
  FakePlatform platform;
  Program program;
  EXPECT_EQ(startProgram(program, platform, {}), kExitOk);
  EXPECT_EQ(platform.dialogsShown, 1);
  EXPECT_TRUE(platform.messageBoxes.empty());
  EXPECT_FALSE(platform.windowAlive);
}

// The object file is valid, so only the screen size can cause a refusal. The cases miss the
// minimum by one pixel in each direction separately, and 406 x 103 is refused although the layout
// rules would still leave a tiny view.
TEST(Startup, ScreensBelowTheMinimumAreRefusedWithTheMinimumNamed) {
  TempDirectory temp;
  const std::string path = temp.file("a.3ds");
  writeFile(path, make3dsObject(8, 12));
  struct Case {
    int width, height;
    bool accepted;
  };
  const Case cases[] = {{640, 500, true},  {639, 500, false}, {640, 499, false},
                        {406, 103, false}, {0, 0, false},     {641, 501, true}};
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.screenWidth = c.width;
    platform.screenHeight = c.height;
    Program program;
    ProgramOptions options;
    options.objectPath = path;
    const int status = startProgram(program, platform, options);
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    if (c.accepted) {
      EXPECT_EQ(status, -1);
      EXPECT_TRUE(platform.messageBoxes.empty());
      continue;
    }
    // A refused screen shares its exit status with an unreadable object, so the message text is
    // what tells the two apart.
    EXPECT_EQ(status, kExitBadObject);
    ASSERT_EQ(platform.messageBoxes.size(), 1u);
    EXPECT_EQ(platform.messageBoxes[0],
              "The screen is too small for Karvex: it needs at least 640 x 500 pixels, this one "
              "has " + std::to_string(c.width) + " x " + std::to_string(c.height) + ".");
    EXPECT_FALSE(platform.windowAlive);
  }
}

TEST(Startup, BadObjectShowsTheMessageAndSaysWhyOnStandardError) {
  TempDirectory temp;
  // With three vertices the valid indices are 0 to 2, so raising the last index from 2 to 3 is the
  // smallest possible overrun. The expected reason names the offset of this same byte.
  std::vector<uint8_t> badIndex = make3dsObject(3, 1);
  badIndex[badIndex.size() - 4] = 3;  // the third index of the only face
  const struct {
    const char* name;
    // A std::string, since contents may hold zero bytes: "bad.3ds" passes its length of 6
    // explicitly, or the text would end at the first zero. Its length field, at byte 2, says 5,
    // less than the 6-byte chunk header itself.
    std::string contents;
    std::string reason;
  } cases[] = {
      {"empty.asc", "", "not a 3DS or ASC object"},
      {"text.asc", "no object here", "not a 3DS or ASC object"},
      {"short.3ds", "MM", "not a 3DS or ASC object"},
      {"bad.3ds", std::string("MM\x05\0\0\0", 6), "damaged at byte 2"},
      {"index.3ds", std::string(badIndex.begin(), badIndex.end()),
       "damaged at byte " + std::to_string(badIndex.size() - 4)},
      {"none.asc", "Vertices: 0 Faces: 1", "holds no vertices or no faces"},
      {"many.asc", "Vertices: 65535 Faces: 1", "more than 65,534 vertices or faces"},
      {"missing.3ds", "", "no such file"},  // not written below
      {"folder.3ds", "", "is a directory"},  // made a directory below
  };
  for (const auto& c : cases) {
    const std::string path = temp.file(c.name);
    const std::string name = c.name;
    if (name == "folder.3ds") {
      std::filesystem::create_directories(path);
    } else if (name != "missing.3ds") {
      writeFile(path, c.contents);
    }
    FakePlatform platform;
    Program program;
    ProgramOptions options;
    options.objectPath = path;
    // Made anew for each case, so the exact comparison below sees one case's output only and
    // std::cerr is restored before the next.
    CapturedStderr errors;
    EXPECT_EQ(startProgram(program, platform, options), kExitBadObject) << c.name;
    ASSERT_EQ(platform.messageBoxes.size(), 1u) << c.name;
    EXPECT_EQ(platform.messageBoxes[0], "Not an 3d object file or read error.");
    EXPECT_EQ(errors.text(), "karvex: cannot load object '" + path + "': " + c.reason + "\n");
    EXPECT_FALSE(platform.windowAlive);
  }
}

// The name ends in .3ds but the contents are ASC text, so the kind must come from the contents.
// The path arrives as a dialog answer here, which also checks that the dialog's name is kept.
TEST(Startup, AscTextIsReadWhateverItsName) {
  TempDirectory temp;
  const std::string path = temp.file("object.3ds");
  writeFile(path,
            "Tri-mesh, Vertices: 3 Faces: 1\r\nVertex list:\r\n"
            "Vertex 0: X: 0 Y: 0 Z: 0\r\nVertex 1: X: 1 Y: 0 Z: 0\r\nVertex 2: X: 0 Y: 1 Z: 0\r\n"
            "Face list:\r\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\r\n");
  FakePlatform platform;
  platform.dialogAnswers.push_back(path);
  Program program;
  ASSERT_EQ(startProgram(program, platform, {}), -1);
  EXPECT_EQ(program.shell.objectFile.kind, ObjectKind::Asc);
  EXPECT_EQ(program.mesh.vertexCount, 3);
  EXPECT_EQ(program.shell.objectDialogName, path);
}

}  // namespace
}  // namespace karvex::testing
