// The OBJ reader: positions, fans of every polygon size, relative indices, and refusals.

#include "fileio/reader_obj.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/mesh_fixtures.h"

namespace karvex {
namespace {

using namespace karvex::test;

bool readObj(const std::string& text, ImportedMesh& mesh, LoadFailure* failure = nullptr) {
  return readObjMesh(reinterpret_cast<const uint8_t*>(text.data()), text.size(), mesh, failure);
}

TEST(ReaderObj, TakesEveryPositionAndFansEveryPolygon) {
  ImportedMesh mesh;
  ASSERT_TRUE(readObj(pyramidObj(), mesh));
  ASSERT_EQ(mesh.positions.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(mesh.positions[k].x, pyramidPositions()[k].x) << k;
    EXPECT_EQ(mesh.positions[k].y, pyramidPositions()[k].y) << k;
    EXPECT_EQ(mesh.positions[k].z, pyramidPositions()[k].z) << k;
  }
  EXPECT_EQ(mesh.triangles, pyramidTriangles());
}

// A fan of n corners has n - 2 triangles, so the third index of the last one sits at 3 * (n - 3) +
// 2 and names the last corner. For 257 corners that is entry 764 with value 256. The sizes 255,
// 256 and 257 lie around the limit of an 8-bit corner count.
TEST(ReaderObj, APolygonOfManyCornersGivesTwoFewerTriangles) {
  for (const int corners : {3, 255, 256, 257, 936}) {
    ImportedMesh mesh;
    ASSERT_TRUE(readObj(polygonObj(corners), mesh)) << corners;
    EXPECT_EQ(mesh.faceCount(), static_cast<uint64_t>(corners - 2)) << corners;
    EXPECT_EQ(mesh.triangles[3 * (corners - 3) + 2], static_cast<uint32_t>(corners - 1));
  }
}

TEST(ReaderObj, RefusesBadNumbersAndIndicesWithTheirByte) {
  struct Case {
    std::string text;
    LoadProblem problem;
    // Byte offset of the token that stopped the reader; 0 for None and for EmptyObject, which have
    // no such place.
    uint64_t at;
  };
  const std::string v3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";  // 24 bytes
  // With v3 in front, "f 1 2 " fills bytes 24 to 29, so the third index starts at byte 30. Three
  // vertices leave 0, 4 and -4 without a target. A two-corner face is no damage but gives no
  // triangle. Without vertices the byte expected is 6, the third corner, although the first two
  // name nothing either.
  for (const Case& c : {
           Case{"v 0 0\n", LoadProblem::Damaged, 5},
           Case{"v 0 x 0\n", LoadProblem::Damaged, 4},
           Case{"v 0 0 1e99\nf 1 1 1\n", LoadProblem::Damaged, 6},
           Case{v3 + "f 1 2 0\n", LoadProblem::Damaged, 30},
           Case{v3 + "f 1 2 -4\n", LoadProblem::Damaged, 30},
           Case{v3 + "f 1 2 4\n", LoadProblem::Damaged, 30},
           Case{v3 + "f 1 2 3/\xff\n", LoadProblem::None, 0},
           Case{v3 + "f 1 2 3 # a comment\n", LoadProblem::None, 0},
           Case{v3 + "f 1 2 x\n", LoadProblem::Damaged, 30},
           Case{v3 + "f 1 2 99999999999999999999\n", LoadProblem::Damaged, 30},
           Case{v3, LoadProblem::EmptyObject, 0},
           Case{v3 + "f 1 2\nl 1 2 3\n", LoadProblem::EmptyObject, 0},
           Case{"f 1 2 3\n", LoadProblem::Damaged, 6},
           Case{"", LoadProblem::EmptyObject, 0},
       }) {
    ImportedMesh mesh;
    LoadFailure failure;
    const bool read = readObj(c.text, mesh, &failure);
    EXPECT_EQ(read, c.problem == LoadProblem::None) << c.text;
    EXPECT_EQ(failure.problem, c.problem) << c.text;
    EXPECT_EQ(failure.amount, c.at) << c.text;
  }
}

}  // namespace
}  // namespace karvex
