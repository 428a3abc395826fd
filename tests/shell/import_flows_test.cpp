// The imported kinds (OBJ, PLY, STL, glTF) through every entry point: the startup object,
// keys "N" and "M", the "file" rebuild; and the question before a too large mesh is
// simplified.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "fileio/mesh_fitting.h"
#include "fileio/mesh_fixtures.h"
#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

using namespace karvex::test;

// The pyramid in every variant, under a file name of its kind (the glTF buffer beside it).
struct Variant {
  // Doubles as the name the file is written under, so its extension and letter case are part of
  // what is tested.
  const char* name;
  Bytes bytes;
  // Expected counts after loading. They depend on the form of the file: the same pyramid gives 6
  // faces from OBJ, 3 from the strip PLY and 25 from glTF.
  uint16_t vertices, faces;
};

std::vector<Variant> pyramidVariants(const TempDirectory& temp) {
  // neighbour.gltf refers to its buffer by this name, so the buffer must lie in the same directory
  // before that variant is loaded. Callers therefore write the variants into the same temp.
  writeFile(temp.file("pyramid.bin"), pyramidGltfBuffer());
  return {
      {"pyramid.obj", bytesOf(pyramidObj()), 5, 6},
      {"PYRAMID.OBJ", bytesOf(pyramidObj()), 5, 6},
      {"ascii.ply", pyramidPly(PlyForm::Ascii), 5, 6},
      {"little.ply", pyramidPly(PlyForm::Little), 5, 6},
      {"big.ply", pyramidPly(PlyForm::Big), 5, 6},
      {"strips.ply", pyramidPly(PlyForm::Little, true), 5, 3},
      {"binary.stl", pyramidStlBinary(), 5, 6},
      {"Text.Stl", bytesOf(pyramidStlText()), 5, 6},
      {"embedded.gltf", bytesOf(pyramidGltfEmbedded()), 15, 25},
      {"neighbour.gltf", bytesOf(pyramidGltfJson("pyramid.bin")), 15, 25},
      {"pyramid.glb", pyramidGlb(), 15, 25},
      {"glb-named.dat", pyramidGlb(), 15, 25},  // "glTF" at the start decides, not the name
      {"ply-named.txt", pyramidPly(PlyForm::Ascii), 5, 6},
  };
}

TEST(ImportFlows, EveryVariantIsTheStartupObjectAndTheKeptOne) {
  TempDirectory temp;
  for (const Variant& v : pyramidVariants(temp)) {
    SCOPED_TRACE(v.name);
    const std::string path = temp.file(v.name);
    writeFile(path, v.bytes);
    // A new platform and program for each variant, so no mesh or kept image of the previous file
    // can satisfy the checks.
    FakePlatform platform;
    Program program;
    ProgramOptions options;
    options.objectPath = path;
    // Start-up returns -1 when the program may run on, and an exit code such as kExitBadObject
    // otherwise. A failure ends the test here because the checks below read the mesh.
    ASSERT_EQ(startProgram(program, platform, options), -1);
    EXPECT_EQ(program.mesh.vertexCount, v.vertices);
    EXPECT_EQ(program.mesh.faceCount, v.faces);
    EXPECT_TRUE(isImportedKind(program.shell.objectFile.kind));
    // The "file" option rebuilds the same mesh from the kept image, after another object.
    program.controls.button(kCurrentObject).currentOption = option::kObjectTetrahedron;
    // Replaces the mesh first, so the counts checked after the rebuild cannot be left over from
    // start-up.
    buildCurrentObject(program);
    program.controls.button(kCurrentObject).currentOption = option::kObjectFile;
    buildCurrentObject(program);
    EXPECT_EQ(program.mesh.vertexCount, v.vertices);
    EXPECT_EQ(program.mesh.faceCount, v.faces);
    float largest = 0;  // refreshed into the unit box: the largest half-extent is 1
    for (uint16_t k = 0; k < program.mesh.vertexCount; ++k) {
      const Vector3f& p = program.mesh.positions[k];
      largest = std::max({largest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    }
    // Compared exactly, so a scale that ends slightly below or above 1 fails too.
    EXPECT_EQ(largest, 1.0f);
    EXPECT_TRUE(platform.messageBoxes.empty());
  }
}

using ImportKeysTest = ShellTest;

// One program serves all variants, so from the second one on, key N starts from the doubled mesh
// that key M left. The zero mergedCount thus also shows that N clears the mark of an earlier
// merge.
TEST_F(ImportKeysTest, KeysNAndMTakeEveryVariant) {
  for (const Variant& v : pyramidVariants(temp)) {
    SCOPED_TRACE(v.name);
    const std::string path = temp.file(v.name);
    writeFile(path, v.bytes);
    // The answer is queued before the key press, because the dialog opens and is answered while
    // the key is handled.
    platform.dialogAnswers.push_back(path);
    pressKey('N');
    EXPECT_EQ(program.mesh.vertexCount, v.vertices);
    EXPECT_EQ(program.mesh.faceCount, v.faces);
    EXPECT_EQ(program.mesh.mergedCount, 0);
    platform.dialogAnswers.push_back(path);
    pressKey('M');  // merged onto itself: the last four faces are dropped
    EXPECT_EQ(program.mesh.vertexCount, 2 * v.vertices);
    // For the OBJ pyramid 2 * 6 - 4 = 8 faces, for the strip PLY 2 * 3 - 4 = 2, for glTF 2 * 25 -
    // 4 = 46. Vertices are not dropped, and equal ones of the two copies are not joined.
    EXPECT_EQ(program.mesh.faceCount, 2 * v.faces - 4);
    EXPECT_EQ(program.mesh.mergedCount, v.vertices);
  }
}

TEST_F(ImportKeysTest, RefusedImportsChangeNothingAndGiveOneLine) {
  const std::string ascPath = temp.file("a.asc");
  writeFile(ascPath,
            "Tri-mesh, Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X: 0 Y: 0 Z: 0\n"
            "Vertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\nFace list:\n"
            "Face 0: A:0 B:1 C:2\n");
  // Each text fails in its own way: a face that names vertices 2 and 3 when only one exists, a
  // header cut off before its end, a loop with a single vertex, a buffer path that leaves the
  // directory, and a file without geometry.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"broken.obj", "v 0 0 0\nf 1 2 3\n"},
      {"broken.ply", "ply\nformat ascii 1.0\nend"},
      {"broken.stl", "solid x\nouter loop\nvertex 0 0 0\nendloop\n"},
      {"broken.gltf",
       "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [{\"uri\": \"../x.bin\", "
       "\"byteLength\": 4}]}"},
      {"empty.obj", "# nothing\n"},
  };
  // Taken once before the loop: as no refusal may change the mesh, the same counts must hold after
  // all ten key presses.
  const uint16_t vertices = program.mesh.vertexCount, faces = program.mesh.faceCount;
  for (const auto& c : cases) {
    const std::string path = temp.file(c.name);
    writeFile(path, c.text);
    for (const char key : {'N', 'M'}) {
      // A capture for each key press, so the count of lines below covers one refusal only.
      CapturedStderr captured;
      platform.dialogAnswers.push_back(path);
      pressKey(key);
      EXPECT_EQ(program.mesh.vertexCount, vertices) << c.name;
      EXPECT_EQ(program.mesh.faceCount, faces) << c.name;
      const std::string text = captured.text();
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test. The reason after the prefix is left open, as it differs by file.
      EXPECT_EQ(text.rfind("karvex: cannot load object '" + path + "': ", 0), 0u) << text;
    }
  }
  // An ASC file stays refused by these keys, as before.
  CapturedStderr captured;
  platform.dialogAnswers.push_back(ascPath);
  pressKey('N');
  EXPECT_EQ(program.mesh.vertexCount, vertices);
  EXPECT_NE(captured.text().find("not a 3DS object"), std::string::npos) << captured.text();
  EXPECT_TRUE(platform.messageBoxes.empty());
}

// A binary PLY of a wavy sheet of n x n quads: (n + 1)^2 vertices, 2 n^2 triangles.
Bytes sheetPly(uint32_t n) {
  // The counts in the header must agree with the loops below. For n = 200 they are 201 * 201 =
  // 40,401 vertices and 2 * 200 * 200 = 80,000 faces.
  const std::string header =
      "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string((n + 1) * (n + 1)) +
      "\nproperty float x\nproperty float y\nproperty float z\n"
      "element face " +
      std::to_string(2 * n * n) + "\nproperty list uchar uint vertex_indices\nend_header\n";
  Bytes out = bytesOf(header);
  // Both loops include n, as n quads in a row need n + 1 points. Rows are written one after
  // another, so point (i, j) gets index j * (n + 1) + i, on which the faces rely.
  for (uint32_t j = 0; j <= n; ++j) {
    for (uint32_t i = 0; i <= n; ++i) {
      putFloat(out, static_cast<float>(i));
      putFloat(out, static_cast<float>(j));
      putFloat(out, static_cast<float>((i * 7 + j * 3) % 5) * 0.1f);
    }
  }
  for (uint32_t j = 0; j < n; ++j) {
    for (uint32_t i = 0; i < n; ++i) {
      // The corners run around the quad, with c diagonally opposite a. For n = 200 the first quad
      // is 0, 1, 202, 201, split along a-c into 0, 1, 202 and 0, 202, 201, both turning the same
      // way.
      const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      for (const auto& t : {std::array<uint32_t, 3>{a, b, c}, std::array<uint32_t, 3>{a, c, d}}) {
        // The list length as one byte, then three 32-bit indices, as the header's "list uchar
        // uint" declares.
        out.push_back(3);
        for (const uint32_t index : t) putU32(out, index);
      }
    }
  }
  return out;
}

TEST(ImportFlows, ATooLargeMeshIsSimplifiedOnlyWhenTheUserAgrees) {
  TempDirectory temp;
  const std::string path = temp.file("sheet.ply");
  // Only the faces exceed the limit of 65,534; the vertices alone would fit.
  writeFile(path, sheetPly(200));  // 40,401 vertices, 80,000 faces
  struct Case {
    const char* what;
    bool fitOption;
    // Replies for the question, in order. Empty for --fit, where no question may be asked.
    std::deque<bool> answers;
    bool loaded;
    size_t questions;
  };
  for (const Case& c :
       {Case{"Cancel", false, {false}, false, 1}, Case{"Simplify", false, {true}, true, 1},
        Case{"--fit", true, {}, true, 0}}) {
    SCOPED_TRACE(c.what);
    FakePlatform platform;
    platform.questionAnswers = c.answers;
    Program program;
    ProgramOptions options;
    options.objectPath = path;
    options.fitLargeMeshes = c.fitOption;
    CapturedStderr captured;
    const int status = startProgram(program, platform, options);
    // Checked before the first question is read, which would be out of range if none had been
    // asked.
    ASSERT_EQ(platform.questions.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(platform.questions[0],
                "This mesh has 40,401 vertices and 80,000 faces; Karvex takes at most 65,534 of "
                "each.\nSimplify it to fit? [Simplify / Cancel]");
    }
    const std::string text = captured.text();
    if (c.loaded) {
      ASSERT_EQ(status, -1);
      EXPECT_LE(program.mesh.faceCount, kMaxMeshElements);
      // The lower bound catches a simplification that meets the limit by throwing away far too
      // much of the sheet.
      EXPECT_GT(program.mesh.faceCount, 30000);
      // The resulting counts are taken from the mesh, as the test fixes only their range; the line
      // must report what was really loaded.
      EXPECT_EQ(text, "karvex: simplified '" + path +
                          "' from 40,401 vertices and 80,000 faces to " +
                          groupedCount(program.mesh.vertexCount) + " vertices and " +
                          groupedCount(program.mesh.faceCount) + " faces\n");
      EXPECT_TRUE(platform.messageBoxes.empty());
    } else {
      // At start-up a refusal ends the program, so it shows a message box besides the line on
      // standard error. The keys give the line alone.
      EXPECT_EQ(status, kExitBadObject);
      EXPECT_EQ(
          text,
          "karvex: cannot load object '" + path +
              "': 40,401 vertices and 80,000 "
              "faces, more than 65,534 vertices or faces; not simplified (--fit simplifies)\n");
      EXPECT_EQ(platform.messageBoxes, std::vector<std::string>{kBadObjectMessage});
    }
  }
}

TEST_F(ImportKeysTest, CancelledSimplificationLeavesTheMeshAsItWas) {
  const std::string path = temp.file("sheet.ply");
  writeFile(path, sheetPly(200));
  const uint16_t vertices = program.mesh.vertexCount;
  // A copy, so that the image can be compared byte for byte after the key press.
  const std::vector<uint8_t> kept = program.shell.objectFile.bytes;
  platform.questionAnswers = {false};
  platform.dialogAnswers.push_back(path);
  CapturedStderr captured;
  pressKey('N');
  EXPECT_EQ(program.mesh.vertexCount, vertices);
  EXPECT_EQ(program.shell.objectFile.bytes, kept);
  EXPECT_EQ(platform.questions.size(), 1u);
  // The same file is offered again, now with consent: an earlier refusal must not stand in the way
  // of a later load.
  platform.questionAnswers = {true};
  platform.dialogAnswers.push_back(path);
  pressKey('N');
  EXPECT_GT(program.mesh.faceCount, 30000);
  EXPECT_TRUE(isImportedKind(program.shell.objectFile.kind));
}

}  // namespace
}  // namespace karvex::testing
