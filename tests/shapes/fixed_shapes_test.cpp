/*
 * Checks the heart and tetrahedron meshes, first as their builders leave them and then after
 * refreshMesh. The data tests build into a mesh that still holds a larger object, so stale counts
 * or a leftover merged part would show. They compare a few vertices and faces exactly and run
 * through all face indices. The refresh tests start from an empty mesh and look at what scaling
 * does to the coordinates.
 */
#include "shapes/fixed_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh/mesh.h"

namespace karvex {
namespace {

void expectPosition(const Mesh& mesh, int index, Vector3f expected) {
  const Vector3f& p = mesh.positions[index];
  EXPECT_EQ(p.x, expected.x) << "vertex " << index;
  EXPECT_EQ(p.y, expected.y) << "vertex " << index;
  EXPECT_EQ(p.z, expected.z) << "vertex " << index;
}

// Corner order counts: the same triangle starting from another corner fails.
void expectFace(const Mesh& mesh, int index, uint16_t a, uint16_t b, uint16_t c) {
  const FaceIndices& f = mesh.faces[index];
  EXPECT_EQ(f.a, a) << "face " << index;
  EXPECT_EQ(f.b, b) << "face " << index;
  EXPECT_EQ(f.c, c) << "face " << index;
}

void expectIndicesInRange(const Mesh& mesh) {
  for (int i = 0; i < mesh.faceCount; ++i) {
    const FaceIndices& f = mesh.faces[i];
    EXPECT_LT(f.a, mesh.vertexCount) << "face " << i;
    EXPECT_LT(f.b, mesh.vertexCount) << "face " << i;
    EXPECT_LT(f.c, mesh.vertexCount) << "face " << i;
    // A repeated corner would make a face without area.
    EXPECT_TRUE(f.a != f.b && f.b != f.c && f.c != f.a) << "face " << i;
  }
}

// A mesh left over from an earlier, larger object with a merged part.
Mesh previousMesh() {
  Mesh mesh;
  mesh.vertexCount = 300;
  mesh.faceCount = 500;
  allocateMesh(mesh);
  // Nonzero, so that a builder which leaves the field alone is noticed.
  mesh.mergedCount = 40;
  return mesh;
}

TEST(FixedShapesTest, HeartData) {
  Mesh mesh = previousMesh();
  buildHeart(mesh);
  ASSERT_EQ(mesh.vertexCount, 76);
  ASSERT_EQ(mesh.faceCount, 108);
  EXPECT_EQ(mesh.mergedCount, 0);
  // At least, not exactly: the arrays may keep the size of the earlier 300-vertex mesh.
  ASSERT_GE(mesh.positions.size(), 76u);
  ASSERT_GE(mesh.faces.size(), 108u);

  expectPosition(mesh, 0, {125, 175, 0});
  expectPosition(mesh, 12, {175, 250, -20});
  expectPosition(mesh, 38, {175, 250, 40});
  expectPosition(mesh, 52, {50, 250, -25});
  expectPosition(mesh, 75, {150, 240, -125});
  // Faces 0 and 44 share the edge between vertices 0 and 1 and run along it in opposite
  // directions, as neighbours with one winding do.
  expectFace(mesh, 0, 1, 0, 12);
  expectFace(mesh, 44, 0, 1, 26);
  expectFace(mesh, 90, 52, 53, 64);
  expectFace(mesh, 107, 69, 62, 75);
  expectIndicesInRange(mesh);
}

TEST(FixedShapesTest, TetrahedronData) {
  Mesh mesh = previousMesh();
  buildTetrahedron(mesh);
  ASSERT_EQ(mesh.vertexCount, 4);
  ASSERT_EQ(mesh.faceCount, 4);
  EXPECT_EQ(mesh.mergedCount, 0);

  expectPosition(mesh, 0, {-1, -1, 1});
  expectPosition(mesh, 3, {0, -1, -1});
  expectFace(mesh, 0, 0, 1, 2);
  expectFace(mesh, 3, 1, 0, 3);
  expectIndicesInRange(mesh);
}

TEST(FixedShapesTest, TetrahedronKeepsItsCoordinatesThroughRefresh) {
  Mesh mesh;
  buildTetrahedron(mesh);
  refreshMesh(mesh, TexMapping::PlanarXY);
  expectPosition(mesh, 0, {-1, -1, 1});
  expectPosition(mesh, 1, {1, -1, 1});
  expectPosition(mesh, 2, {0, 1, 0});
  expectPosition(mesh, 3, {0, -1, -1});
  // Four faces have 12 sides, and each edge is shared by two of them: 12 / 2 = 6.
  EXPECT_EQ(mesh.edgeCount, 6u);
}

TEST(FixedShapesTest, HeartFitsUnitBoxAfterRefresh) {
  Mesh mesh;
  buildHeart(mesh);
  refreshMesh(mesh, TexMapping::Spherical);
  float largest = 0;
  for (int i = 0; i < mesh.vertexCount; ++i) {
    const Vector3f& p = mesh.positions[i];
    for (float c : {p.x, p.y, p.z}) {
      EXPECT_LE(std::abs(c), 1.0f);
      largest = std::max(largest, std::abs(c));
    }
  }
  // Staying within 1 is not enough, since a mesh shrunk too far would pass that; some coordinate
  // has to reach 1.
  EXPECT_FLOAT_EQ(largest, 1.0f);
}

}  // namespace
}  // namespace karvex
