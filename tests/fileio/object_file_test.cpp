/*
 * Checks how the bytes of an object file are given a kind and then turned into a mesh. The
 * classification tests feed bytes, with or without a path, to classifyObjectFile. The rebuild
 * tests wrap bytes and kind in an ObjectFileImage through imageOf, which passes no path, and hand
 * it to rebuildFromObjectFile. A successful rebuild replaces the mesh and resets its merge count,
 * while a refused one must leave the earlier mesh as it was. The last test runs the seed files on
 * disk through the same steps.
 */
#include "fileio/object_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/chunk_builder.h"

namespace karvex {
namespace {

using namespace karvex::test;

TEST(ClassifyObjectFile, OnlyTheFirstLittleEndianWordDecides) {
  struct Case {
    Bytes bytes;
    ObjectKind kind;
  };
  // Asc is the answer when nothing else matches, also for an empty image or a single byte. Two
  // bytes 0x4D are enough for ThreeDS, whatever follows them; whether the rest is readable is left
  // to the rebuild.
  for (const Case& c : {Case{{}, ObjectKind::Asc}, Case{{0x4D}, ObjectKind::Asc},
                        Case{{0x4D, 0x4D}, ObjectKind::ThreeDS},
                        Case{{0x4D, 0x4D, 0xFF, 0xFF}, ObjectKind::ThreeDS},
                        Case{{0x4D, 0x4C, 0, 0}, ObjectKind::Asc},
                        Case{{'T', 'r', 'i', '-'}, ObjectKind::Asc}}) {
    EXPECT_EQ(classifyObjectFile(c.bytes.data(), c.bytes.size()), c.kind) << c.bytes.size();
  }
}

TEST(ClassifyObjectFile, TheSignaturesDecideBeforeTheExtension) {
  struct Case {
    std::string start;
    const char* path;
    ObjectKind kind;
  };
  // Signatures are case-sensitive, so "PLY" and "gltf" in a .txt fall through to Asc, while
  // extensions match in either case. Only the last extension of the file name counts: "a.stl.txt",
  // a bare "stl" and the directory "obj.d" select nothing.
  for (const Case& c : {
           Case{"MM", "a.obj", ObjectKind::ThreeDS},
           Case{"ply\n", "a.obj", ObjectKind::Ply},
           Case{"ply\n", "", ObjectKind::Ply},
           Case{"glTF", "a.stl", ObjectKind::Glb},
           Case{"{}", "a.gltf", ObjectKind::Gltf},
           Case{"{}", "dir.obj/A.GLTF", ObjectKind::Gltf},
           Case{"v 0 0 0", "a.obj", ObjectKind::Obj},
           Case{"v 0 0 0", "Model.OBJ", ObjectKind::Obj},
           Case{"solid", "Model.STL", ObjectKind::Stl},
           Case{"solid", "a.stl.txt", ObjectKind::Asc},
           Case{"solid", "stl", ObjectKind::Asc},
           Case{"v 0 0 0", "obj.d/mesh", ObjectKind::Asc},
           Case{"Tri-mesh", "a.asc", ObjectKind::Asc},
           Case{"PLY", "a.txt", ObjectKind::Asc},
           Case{"gltf", "a.txt", ObjectKind::Asc},
       }) {
    const Bytes bytes(c.start.begin(), c.start.end());
    EXPECT_EQ(classifyObjectFile(bytes.data(), bytes.size(), c.path), c.kind)
        << c.start << " " << c.path;
  }
}

// The kind is worked out before the bytes are moved into the image, since the moved-from vector no
// longer holds them.
ObjectFileImage imageOf(Bytes bytes) {
  const ObjectKind kind = classifyObjectFile(bytes.data(), bytes.size());
  return {std::move(bytes), kind};
}

ObjectFileImage textImage(const std::string& text) { return imageOf(Bytes(text.begin(), text.end())); }

// The same triangle, spanning (0, 0, 0) to (4, 2, 0), in both formats.
ObjectFileImage triangle3ds() {
  return imageOf(file3ds({meshObject("tri", {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {{0, 1, 2}})}));
}

// Describes the same three vertices and one face as triangle3ds, so one set of expectations serves
// both readers.
const char* const kTriangleAsc =
    "Tri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
    "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 4 Y: 0 Z: 0\nVertex 2: X: 0 Y: 2 Z: 0\n"
    "Face list:\nFace 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\n";

TEST(RebuildFromObjectFile, BuildsTheRefreshedMeshFromEitherKind) {
  for (const ObjectFileImage& image : {triangle3ds(), textImage(kTriangleAsc)}) {
    Mesh mesh;
    // A non-zero start makes the reset to 0 visible.
    mesh.mergedCount = 5;
    ASSERT_TRUE(rebuildFromObjectFile(image, mesh, TexMapping::PlanarXY));
    ASSERT_EQ(mesh.vertexCount, 3);
    ASSERT_EQ(mesh.faceCount, 1);
    EXPECT_EQ(mesh.mergedCount, 0);
    // Centred on (2, 1, 0) and scaled by the largest half-extent 2.
    const Vector3f expected[3] = {{-1, -0.5f, 0}, {1, -0.5f, 0}, {-1, 0.5f, 0}};
    // Vertex 1 at (4, 0, 0) becomes ((4 - 2) / 2, (0 - 1) / 2, 0) = (1, -0.5, 0). One scale is
    // used for all axes, so the triangle keeps its proportions.
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(mesh.positions[i].x, expected[i].x, 1e-6) << i;
      EXPECT_NEAR(mesh.positions[i].y, expected[i].y, 1e-6) << i;
      EXPECT_NEAR(mesh.positions[i].z, expected[i].z, 1e-6) << i;
    }
    EXPECT_EQ(mesh.faces[0].a, 0);
    EXPECT_EQ(mesh.faces[0].b, 1);
    EXPECT_EQ(mesh.faces[0].c, 2);
    // The arrays are longer than the counts by the slack, so loops over a mesh must stop at
    // vertexCount and faceCount and not at size().
    EXPECT_EQ(mesh.positions.size(), 3 + kVertexSlack);
    EXPECT_EQ(mesh.faces.size(), 1 + kFaceSlack);
    EXPECT_EQ(mesh.edgeCount, 3u);
    EXPECT_EQ(mesh.texCoords.size(), 4u);
  }
}

// A rejected file, whichever pass rejects it, leaves every field of the mesh as it was.
TEST(RebuildFromObjectFile, RejectedFilesLeaveTheMeshAlone) {
  Mesh mesh;
  ASSERT_TRUE(rebuildFromObjectFile(triangle3ds(), mesh, TexMapping::Spherical));
  // The successful rebuild left 0 here; with 1 a reset by a refused file would show.
  mesh.mergedCount = 1;
  const Mesh before = mesh;

  // One byte more than the length stored in the main chunk makes the image invalid.
  Bytes shortMain = triangle3ds().bytes;
  shortMain.push_back(0);
  // Only the face record is broken: it names vertex 3 where 0 to 2 exist, so the counts and the
  // vertex lines before it still read well.
  std::string badIndex = kTriangleAsc;
  badIndex.replace(badIndex.find("C:2"), 3, "C:3");
  // The text is valid as Asc, so the refusal shows that the stored kind picks the reader and the
  // bytes are not classified again.
  ObjectFileImage textAs3ds = textImage(kTriangleAsc);
  textAs3ds.kind = ObjectKind::ThreeDS;
  for (const ObjectFileImage& image :
       {imageOf(shortMain), textImage(""), textImage("Tri-mesh, Vertices: 3 Faces: 0\n"),
        textImage(badIndex), textAs3ds}) {
    EXPECT_FALSE(rebuildFromObjectFile(image, mesh, TexMapping::PlanarXY));
    EXPECT_EQ(mesh.vertexCount, before.vertexCount);
    EXPECT_EQ(mesh.faceCount, before.faceCount);
    EXPECT_EQ(mesh.edgeCount, before.edgeCount);
    EXPECT_EQ(mesh.mergedCount, before.mergedCount);
    // Compares the whole arrays, including the slack behind the counted elements.
    EXPECT_EQ(0, std::memcmp(mesh.positions.data(), before.positions.data(),
                             before.positions.size() * sizeof(Vector3f)));
    EXPECT_EQ(0, std::memcmp(mesh.faces.data(), before.faces.data(),
                             before.faces.size() * sizeof(FaceIndices)));
    EXPECT_EQ(mesh.positions.size(), before.positions.size());
    EXPECT_EQ(mesh.edges, before.edges);
    EXPECT_EQ(mesh.texCoords.size(), before.texCoords.size());
  }
}

}  // namespace
}  // namespace karvex

namespace karvex {
namespace {

// The fuzzers' seed files are valid objects, so that mutation starts from readable files.
TEST(RebuildFromObjectFile, ReadsEveryFuzzSeed) {
  // Counts the files read, so that empty folders cannot let the test pass without checking
  // anything. A missing folder fails as well, because directory_iterator throws.
  int seeds = 0;
  for (const char* folder : {"reader_3ds_fuzz", "reader_asc_fuzz"}) {
    const std::filesystem::path path = std::filesystem::path(KARVEX_SOURCE_DIR) / "fuzz/corpus" / folder;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      // Binary mode keeps line ends as stored. The extra parentheses stop the line from being
      // parsed as a function declaration.
      Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const ObjectFileImage image = imageOf(std::move(bytes));
      // The folder name tells which kind is expected, and here the bytes alone must lead to it.
      EXPECT_EQ(image.kind == ObjectKind::ThreeDS, std::string(folder) == "reader_3ds_fuzz");
      Mesh mesh;
      EXPECT_TRUE(rebuildFromObjectFile(image, mesh, TexMapping::PlanarXZ));
      ++seeds;
    }
  }
  EXPECT_GE(seeds, 6);
}

}  // namespace
}  // namespace karvex
