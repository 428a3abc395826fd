// The commands of the buttons, run at the end of the message that activated them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fileio/file_bytes.h"
#include "fileio/reader_3ds.h"
#include "fileio/reader_asc.h"
#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

using CommandsTest = ShellTest;

// Imitates a button press: the option advances first, because the command acts on the option now
// selected, and then the id is left for the dispatcher. The dispatcher must reset the id to 0,
// otherwise the same command would still be pending afterwards.
void activate(Program& program, FakePlatform& platform, ButtonId id) {
  cycleOption(program.controls.button(id));
  program.shell.activatedId = id;
  dispatchCommand(program, platform);
  EXPECT_EQ(program.shell.activatedId, 0);
}

// The two steps are not inverses: 1.2 * 0.8 = 0.96, so a zoom of 100 ends at 96.
TEST_F(CommandsTest, ZoomInThenOutMultipliesBy096) {
  const float zoom = program.view.zoom;
  activate(program, platform, kZoomIn);
  activate(program, platform, kZoomOut);
  EXPECT_FLOAT_EQ(program.view.zoom, zoom * 1.2f * 0.8f);
  EXPECT_NE(program.view.zoom, zoom);
}

TEST_F(CommandsTest, DrawModelClearsTheCaptionAndBuildsTheLightMapForMode1) {
  program.controls.button(kDrawModel).currentOption = 0;  // activation moves it to 1
  // Puts a coloured pixel at column 5, row 5 of the client, inside the caption area, so that
  // clearing it to 0 can be seen.
  platform.client[5 * platform.clientWidth + 5] = 0x123456;
  activate(program, platform, kDrawModel);
  EXPECT_EQ(platform.pixel(5, 5), 0u);
  // Row 256, column 256 of the 512-wide light map, its middle, which is lit once the map has been
  // built.
  EXPECT_NE(program.maps.lightMap[256 * 512 + 256], 0u);

  // Wipes the map so that a rebuild by the next activation would show up as a nonzero middle.
  std::fill(program.maps.lightMap.begin(), program.maps.lightMap.end(), 0u);
  activate(program, platform, kDrawModel);  // 1 -> 2: only the caption strip
  EXPECT_EQ(program.maps.lightMap[256 * 512 + 256], 0u);
}

TEST_F(CommandsTest, TextureAndBumpCommands) {
  activate(program, platform, kTexture);  // "xor "
  // Column 3, row 5: 3 xor 5 = 6, repeated in the three colour bytes.
  EXPECT_EQ(program.maps.textureImage[5 * 512 + 3], 0x00060606u);
  activate(program, platform, kTexture);  // "none"
  EXPECT_EQ(program.maps.textureImage[12345], 0xFFFFFFFFu);
  // Depends on the step before, which left the texture white; the bump heights are taken from that
  // texture.
  activate(program, platform, kBumps);  // "tex ": a white texture gives height 255
  EXPECT_EQ(program.maps.bumpMap[777], 255);
}

TEST_F(CommandsTest, SettingsStoredByTheirCommands) {
  activate(program, platform, kSetTextureColour);  // "blck"
  EXPECT_EQ(program.displace.skipColour, 0u);
  activate(program, platform, kSetTextureColour);  // "whit"
  EXPECT_EQ(program.displace.skipColour, 0x00FFFFFFu);
  // The starting divisor, read before the button is used; the loop below then expects one new
  // value per activation.
  EXPECT_FLOAT_EQ(program.displace.divisor, 5800.0f);
  const float divisors[] = {13000.0f, 30000.0f, 60000.0f, 6800.0f};
  for (float d : divisors) {
    activate(program, platform, kDisplaceFactor);
    EXPECT_FLOAT_EQ(program.displace.divisor, d);
  }
}

TEST_F(CommandsTest, RandomLightsAndShadow) {
  activate(program, platform, kRandomLight);
  for (const LightSource& light : program.lights.lightList) {
    // Random peak colours stay bright: each of the three channels is at least 220.
    for (int k = 0; k < 3; ++k) EXPECT_GE(light.peakColour[k], 220);
  }
  EXPECT_NE(program.maps.lightMap[256 * 512 + 256], 0u);
  // The random shadow moves the spot light sideways only, so its z is kept for comparison, while x
  // must fall in -1000 to 999.
  const float spotZ = program.lights.spotLightPosition[2];
  activate(program, platform, kRandomShadow);
  EXPECT_FLOAT_EQ(program.lights.spotLightPosition[2], spotZ);
  EXPECT_GE(program.lights.spotLightPosition[0], -1000.0f);
  EXPECT_LE(program.lights.spotLightPosition[0], 999.0f);
}

TEST_F(CommandsTest, CurrentObjectCyclesFileHeartTetrahedron) {
  activate(program, platform, kCurrentObject);  // "hrt "
  EXPECT_EQ(program.mesh.vertexCount, 76);
  EXPECT_EQ(program.mesh.faceCount, 108);
  activate(program, platform, kCurrentObject);  // "tetr"
  EXPECT_EQ(program.mesh.vertexCount, 4);
  EXPECT_FLOAT_EQ(program.mesh.positions[0].x, -1.0f);
  // Taken at the tetrahedron. Two activations have been used, and four more pass the remaining
  // objects and return to "file". Some of those objects rescale the zoom, so equality at the end
  // shows that the scaling is undone.
  const float zoom = program.view.zoom;
  for (int i = 0; i < 4; ++i) activate(program, platform, kCurrentObject);  // back to "file"
  EXPECT_EQ(program.controls.option(kCurrentObject), option::kObjectFile);
  EXPECT_EQ(program.mesh.vertexCount, 8);
  EXPECT_EQ(program.mesh.faceCount, 12);
  EXPECT_FLOAT_EQ(program.view.zoom, zoom);
}

TEST_F(CommandsTest, TexMappingRecomputesTheCoordinates) {
  activate(program, platform, kTexMapping);  // "p.xz"
  const Vector3f p = program.mesh.positions[3];
  // A position of 0 maps to 256 and 1 to 512, the middle and the end of a 512-texel side. The
  // product is computed in double and rounded to nearest, so the expectation has to round the same
  // way instead of truncating.
  EXPECT_EQ(program.mesh.texCoords[3].u, static_cast<int16_t>(std::nearbyint(256.0 * p.y + 256)));
  EXPECT_EQ(program.mesh.texCoords[3].v, static_cast<int16_t>(std::nearbyint(256.0 * p.z + 256)));
}

TEST_F(CommandsTest, SaveWritesBothFilesThatReadBack) {
  int exitCode = 0;
  // The save writes the transformed screenVertices, which hold nothing useful until a frame has
  // been computed.
  ASSERT_TRUE(runLoopPass(program, platform, exitCode));  // screenVertices of a frame
  const std::filesystem::path previous = std::filesystem::current_path();
  // The save uses bare file names, so the working directory is moved to the temporary folder for
  // the call and put back straight after, before later tests can be affected.
  std::filesystem::current_path(temp.path());
  activate(program, platform, kSaveObject);
  std::filesystem::current_path(previous);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile(temp.file("object.3ds"), bytes));
  const auto counts = read3dsCounts(bytes.data(), bytes.size());
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->vertices, 8u);
  EXPECT_EQ(counts->faces, 12u);
  // The buffers are larger than the counts by the slack constants, as the reader's callers are
  // expected to provide.
  std::vector<Vector3f> positions(counts->vertices + kVertexSlack);
  std::vector<FaceIndices> faces(counts->faces + kFaceSlack);
  ASSERT_TRUE(read3dsMesh(bytes.data(), bytes.size(), positions.data(), faces.data()));
  for (int i = 0; i < 8; ++i) {
    // Compared exactly, with no tolerance: the binary format keeps the floats bit for bit.
    EXPECT_EQ(positions[i].x, program.mesh.screenVertices[i].x);
    EXPECT_EQ(positions[i].z, program.mesh.screenVertices[i].z);
  }
  for (int f = 0; f < 12; ++f) EXPECT_EQ(faces[f].c, program.mesh.faces[f].c);

  ASSERT_TRUE(readWholeFile(temp.file("object.asc"), bytes));
  const auto ascCounts =
      readAscCounts(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ASSERT_TRUE(ascCounts);
  EXPECT_EQ(ascCounts->vertices, 8u);
  EXPECT_EQ(ascCounts->faces, 12u);
}

TEST_F(CommandsTest, FailedSaveSaysWhichFileAndWhyAndKeepsTheOldOne) {
  int exitCode = 0;
  ASSERT_TRUE(runLoopPass(program, platform, exitCode));
  // A directory named object.3ds cannot be replaced by a file (not even by root).
  std::filesystem::create_directories(temp.path() / "object.3ds" / "inside");
  // An existing file that the second half of the save has to overwrite although the first half
  // fails.
  writeFile(temp.file("object.asc"), "old text");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  // Must exist before the save runs, since it collects what is written to stderr from here on.
  CapturedStderr errors;
  activate(program, platform, kSaveObject);
  std::filesystem::current_path(previous);

  // One box for two files: only the failed one is reported to the user, and stderr gets its own
  // wording of the same reason.
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0], "Could not save object.3ds: Is a directory.");
  EXPECT_EQ(errors.text(), "karvex: cannot save 'object.3ds': Is a directory\n");
  // The failed save must not have removed the directory or what is in it.
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "object.3ds" / "inside"));
  // The other file is written all the same.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile(temp.file("object.asc"), bytes));
  EXPECT_TRUE(readAscCounts(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace
}  // namespace karvex::testing
