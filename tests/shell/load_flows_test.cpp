// Keys "N", "M" and "X": loads, merges and refusals.

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

using LoadFlowsTest = ShellTest;

TEST_F(LoadFlowsTest, KeyNReplacesTheMeshAndKeepsTheNewImage) {
  const std::string path = temp.file("two.3ds");
  writeFile(path, make3dsObject(20, 30));
  platform.dialogAnswers.push_back(path);
  pressKey('N');
  EXPECT_EQ(program.mesh.vertexCount, 20);
  EXPECT_EQ(program.mesh.faceCount, 30);
  EXPECT_EQ(program.mesh.mergedCount, 0);
  // Three entries for each face, 30 * 3 = 90.
  EXPECT_EQ(program.mesh.edges.size(), 90u);
  // A later "file" rebuild uses the new image.
  program.controls.button(kCurrentObject).currentOption = option::kObjectFile;
  buildCurrentObject(program);
  EXPECT_EQ(program.mesh.vertexCount, 20);
}

TEST_F(LoadFlowsTest, KeyMMergesAndDropsTheLastFourFaces) {
  // 4 vertices and 4 faces, then a file of 8 vertices and 12 faces.
  program.controls.button(kCurrentObject).currentOption = option::kObjectTetrahedron;
  // Sets a known small mesh, so the sums are easy to follow: 4 + 8 = 12 vertices and 4 + 12 - 4 =
  // 12 faces. The dropped faces are the last of the joined list, so all four of the tetrahedron
  // stay.
  buildCurrentObject(program);
  const std::string path = temp.file("eight.3ds");
  writeFile(path, make3dsObject(8, 12));
  platform.dialogAnswers.push_back(path);
  pressKey('M');
  EXPECT_EQ(program.mesh.vertexCount, 12);
  EXPECT_EQ(program.mesh.faceCount, 12);
  EXPECT_EQ(program.mesh.mergedCount, 8);
  // Face 4 is the first one from the file. Its indices are shifted by the 4 vertices already
  // present, so index 0 of the file becomes 4.
  EXPECT_EQ(program.mesh.faces[4].a, 4);  // the merged faces point at their own vertices
  for (uint16_t f = 0; f < program.mesh.faceCount; ++f) {
    EXPECT_LT(program.mesh.faces[f].c, program.mesh.vertexCount);
  }
}

TEST_F(LoadFlowsTest, MergeOfFourFacesOrFewerLeavesAnEmptyMeshThatDrawsNothing) {
  struct Case {
    uint16_t currentFaces, mergedFaces;
  };
  // Four faces in all, and fewer: the count stops at 0 instead of wrapping.
  for (const Case& c : {Case{3, 1}, Case{0, 4}, Case{1, 1}}) {
    program.controls.button(kCurrentObject).currentOption = option::kObjectTetrahedron;
    buildCurrentObject(program);
    // Only the count is lowered; the tetrahedron keeps its 4 vertices. With the 3 from the file
    // that makes the 7 expected below, whatever the number of faces.
    program.mesh.faceCount = c.currentFaces;
    const std::string path = temp.file("tiny.3ds");
    writeFile(path, make3dsObject(3, c.mergedFaces));
    platform.dialogAnswers.push_back(path);
    pressKey('M');
    // The cases give 3 + 1, 0 + 4 and 1 + 1 faces. In the last, 2 - 4 in 16 bits would wrap to
    // 65,534 and the drawing below would run through faces that do not exist, hence the ASSERT.
    ASSERT_EQ(program.mesh.faceCount, 0) << c.currentFaces << " + " << c.mergedFaces;
    EXPECT_EQ(program.mesh.vertexCount, 7);
    EXPECT_EQ(program.mesh.mergedCount, 3);
    EXPECT_EQ(program.mesh.edgeCount, 0u);

    // The face and line modes draw nothing; the node mode still shows the seven vertices.
    for (const uint8_t mode : {1, 13, 14}) {
      program.controls.button(kDrawModel).currentOption = mode;
      int exitCode = 0;
      // One pass of the main loop draws the mesh into the view buffer in the mode just set.
      ASSERT_TRUE(runLoopPass(program, platform, exitCode));
      const std::vector<uint32_t> view(program.surfaces.viewBuffer.begin(), program.surfaces.viewBuffer.end());
      const auto lit = std::count_if(view.begin(), view.end(), [](uint32_t p) { return p != 0; });
      if (mode == 14) {
        EXPECT_GT(lit, 0) << "mode " << int{mode};
        // An upper bound only, since vertices that fall on the same pixel are counted once.
        EXPECT_LE(lit, 7) << "mode " << int{mode};
      } else {
        EXPECT_EQ(lit, 0) << "mode " << int{mode};
      }
    }
  }
}

TEST_F(LoadFlowsTest, RefusedLoadsChangeNothingAndSayWhyOnStandardError) {
  const std::string asc = temp.file("object.asc");
  writeFile(asc,
            "Tri-mesh, Vertices: 3 Faces: 1\r\nVertex list:\r\nVertex 0: X: 0 Y: 0 Z: 0\r\n"
            "Vertex 1: X: 1 Y: 0 Z: 0\r\nVertex 2: X: 0 Y: 1 Z: 0\r\nFace list:\r\n"
            "Face 0: A:0 B:1 C:2\r\n");
  // Merged into the 8 vertices of the start object, 65,530 more exceed the vertex limit.
  const std::string big = temp.file("big.3ds");
  // The file itself stays below the limit of 65,534; only the sum 8 + 65,530 = 65,538 exceeds it.
  // So the refusal must come from the merge, before the current mesh is touched.
  writeFile(big, make3dsObject(65530, 10));
  // A directory with an object's extension: the path exists but cannot be read as a file.
  std::filesystem::create_directories(temp.file("folder.3ds"));
  struct Case {
    std::string answer;
    uint16_t key;
    std::string reason;  // empty: nothing on standard error (the dialog was cancelled)
  };
  const Case cases[] = {
      {"", 'N', ""},
      {asc, 'N', "not a 3DS object"},
      {temp.file("missing.3ds"), 'N', "no such file"},
      {temp.file("folder.3ds"), 'M', "is a directory"},
      {big, 'M', "more than 65,534 vertices or faces"},
  };
  for (const Case& c : cases) {
    // Copied before each key press, as the comparison needs the state from before the load.
    const std::vector<Vector3f> positions(program.mesh.positions);
    const std::vector<uint8_t> image = program.shell.objectFile.bytes;
    platform.dialogAnswers.push_back(c.answer);
    CapturedStderr errors;
    pressKey(c.key);
    EXPECT_EQ(program.mesh.vertexCount, 8) << c.answer;
    EXPECT_EQ(program.mesh.faceCount, 12) << c.answer;
    EXPECT_EQ(program.mesh.positions[5].x, positions[5].x) << c.answer;
    EXPECT_EQ(program.shell.objectFile.bytes, image) << c.answer;
    // Unlike a bad texture, an object refused by a key is reported on standard error alone.
    EXPECT_TRUE(platform.messageBoxes.empty()) << c.answer;
    EXPECT_EQ(errors.text(), c.reason.empty() ? std::string()
                                              : "karvex: cannot load object '" + c.answer +
                                                    "': " + c.reason + "\n");
  }
}

TEST_F(LoadFlowsTest, RawTextureLoadsAndRefusals) {
  // 512 * 512 pixels of 3 bytes each make 786,432 bytes.
  std::vector<uint8_t> raw(786432, 0);
  raw[0] = 10;
  raw[1] = 20;
  raw[2] = 30;
  const std::string good = temp.file("good.raw");
  writeFile(good, raw);
  // One byte short is enough for a refusal.
  raw.pop_back();
  const std::string shortFile = temp.file("short.raw");
  writeFile(shortFile, raw);

  platform.dialogAnswers.push_back(good);
  pressKey('X');
  // The first byte of the file lands in the lowest byte of the pixel: 10, 20, 30 are 0x0A, 0x14,
  // 0x1E, which gives 0x001E140A.
  EXPECT_EQ(program.maps.textureImage[0], 0x001E140Au);
  EXPECT_TRUE(platform.messageBoxes.empty());

  // A marker that neither file would produce, so even a partial load of the short file would show.
  program.maps.textureImage[0] = 0x42;
  platform.dialogAnswers.push_back(shortFile);
  {
    CapturedStderr errors;
    pressKey('X');
    EXPECT_EQ(errors.text(), "karvex: cannot load texture '" + shortFile +
                                 "': smaller than 786,432 bytes\n");
  }
  EXPECT_EQ(program.maps.textureImage[0], 0x42u);
  // Must hold before the first box is read below.
  ASSERT_EQ(platform.messageBoxes.size(), 1u);
  EXPECT_EQ(platform.messageBoxes[0], "Not an RAW 512X512 file or read error.");

  // Each dialog remembers its own file; a second load works like the first.
  EXPECT_EQ(program.shell.textureDialogName, shortFile);
  // The texture dialog keeps the name of a refused file too, and the object dialog is not affected
  // by it.
  EXPECT_NE(program.shell.objectDialogName, shortFile);
  platform.dialogAnswers.push_back(good);
  pressKey('X');
  EXPECT_EQ(program.maps.textureImage[0], 0x001E140Au);
}

}  // namespace
}  // namespace karvex::testing
