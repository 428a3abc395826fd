// The merge of a second object: combined arrays, offset indices, the dropped faces,
// mergedCount, the refresh, and refusals that leave the mesh alone.

#include "mesh/merge.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::makeMesh;

// The eight corners of an axis-aligned box from lo to hi, and faces cycling through them.
Mesh boxObject(float lo, float hi, uint16_t faceCount) {
  std::vector<Vector3f> corners;
  for (int k = 0; k < 8; ++k) {
    corners.push_back({k & 1 ? hi : lo, k & 2 ? hi : lo, k & 4 ? hi : lo});
  }
  std::vector<FaceIndices> faces;
  for (uint16_t f = 0; f < faceCount; ++f) {
    faces.push_back({static_cast<uint16_t>(f % 8), static_cast<uint16_t>((f + 1) % 8),
                     static_cast<uint16_t>((f + 3) % 8)});
  }
  return makeMesh(corners, faces);
}

TEST(MergeMesh, CombinesBothObjectsEachInItsOwnUnitBox) {
  Mesh mesh = boxObject(0.0f, 1.0f, 4);
  Mesh second = boxObject(100.0f, 300.0f, 12);
  const uint32_t marker = 0xFFFFFFFFu;  // what a reader leaves behind the last vertex
  std::memcpy(&second.positions[8].x, &marker, sizeof marker);

  ASSERT_EQ(mergeMesh(mesh, second, TexMapping::PlanarXY), MergeOutcome::Merged);
  EXPECT_EQ(mesh.vertexCount, 16);
  EXPECT_EQ(mesh.faceCount, 12);  // 4 + 12 faces, the last four dropped
  EXPECT_EQ(mesh.mergedCount, 8);
  // Both boxes became the unit box on their own, so the refresh leaves them there.
  for (int k = 0; k < 8; ++k) {
    const Vector3f expected = {k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f};
    for (int object = 0; object < 2; ++object) {
      const Vector3f p = mesh.positions[8 * object + k];
      EXPECT_EQ(p.x, expected.x) << object << " " << k;
      EXPECT_EQ(p.y, expected.y) << object << " " << k;
      EXPECT_EQ(p.z, expected.z) << object << " " << k;
    }
  }
  // The current faces first, then the second object's, pointing at its own vertices.
  const Mesh before = boxObject(0.0f, 1.0f, 4);
  for (uint16_t f = 0; f < 4; ++f) EXPECT_EQ(mesh.faces[f].b, before.faces[f].b) << f;
  for (uint16_t f = 0; f < 8; ++f) {
    EXPECT_EQ(mesh.faces[4 + f].a, second.faces[f].a + 8) << f;
    EXPECT_EQ(mesh.faces[4 + f].b, second.faces[f].b + 8) << f;
    EXPECT_EQ(mesh.faces[4 + f].c, second.faces[f].c + 8) << f;
  }
  // The end marker behind the second object's vertices stays behind the last vertex.
  EXPECT_EQ(std::bit_cast<uint32_t>(mesh.positions[16].x), marker);
  // Refreshed: normals, texture coordinates and edges of the 12 drawn faces.
  EXPECT_EQ(mesh.texCoords.size(), 17u);
  EXPECT_EQ(mesh.texCoords[15].u, 512);
  EXPECT_GT(mesh.edgeCount, 0u);
  EXPECT_LE(mesh.edgeCount, 36u);
}

TEST(MergeMesh, DropsTheLastFourFacesAndStopsAtZero) {
  struct Case {
    uint16_t oldFaces, newFaces, faceCount;
  };
  const Case cases[] = {
      {4, 12, 12}, {4, 1, 1}, {2, 3, 1},
      {3, 1, 0},  // exactly four faces in all: none stay
      {2, 2, 0}, {0, 4, 0},
      {1, 1, 0}, {0, 3, 0},  // fewer than four: the count stops at 0 instead of wrapping
  };
  for (const Case& c : cases) {
    Mesh mesh = boxObject(0.0f, 1.0f, c.oldFaces);
    const Mesh second = boxObject(-1.0f, 3.0f, c.newFaces);
    ASSERT_EQ(mergeMesh(mesh, second, TexMapping::Spherical), MergeOutcome::Merged);
    EXPECT_EQ(mesh.faceCount, c.faceCount) << c.oldFaces << " + " << c.newFaces;
    EXPECT_EQ(mesh.vertexCount, 16) << c.oldFaces << " + " << c.newFaces;
    EXPECT_EQ(mesh.mergedCount, 8) << c.oldFaces << " + " << c.newFaces;
    if (c.faceCount == 0) {
      EXPECT_EQ(mesh.edgeCount, 0u) << c.oldFaces << " + " << c.newFaces;
    }
  }
}

TEST(MergeMesh, CombinedObjectsOverTheLimitLeaveTheMeshAlone) {
  struct Case {
    uint16_t oldVertices, oldFaces, newVertices, newFaces;
  };
  const Case cases[] = {{65530, 10, 5, 1}, {8, 65530, 8, 5}, {65534, 65534, 1, 1}};
  for (const Case& c : cases) {
    Mesh mesh;
    mesh.vertexCount = c.oldVertices;
    mesh.faceCount = c.oldFaces;
    allocateMesh(mesh);
    mesh.positions[3] = {1, 2, 3};
    mesh.mergedCount = 2;
    Mesh second;
    second.vertexCount = c.newVertices;
    second.faceCount = c.newFaces;
    allocateMesh(second);
    EXPECT_EQ(mergeMesh(mesh, second, TexMapping::PlanarXY), MergeOutcome::TooLarge);
    EXPECT_EQ(mesh.vertexCount, c.oldVertices);
    EXPECT_EQ(mesh.faceCount, c.oldFaces);
    EXPECT_EQ(mesh.mergedCount, 2);
    EXPECT_EQ(mesh.positions[3].z, 3.0f);
  }
}

TEST(MergeMesh, ReachesTheLimitExactly) {
  Mesh mesh = boxObject(0.0f, 1.0f, 12);
  Mesh second;
  second.vertexCount = static_cast<uint16_t>(kMaxMeshElements - 8);
  second.faceCount = static_cast<uint16_t>(kMaxMeshElements - 12);
  allocateMesh(second);
  for (uint32_t i = 0; i < second.vertexCount; ++i) {
    second.positions[i] = {static_cast<float>(i % 7), static_cast<float>(i % 11), 0.0f};
  }
  for (uint32_t f = 0; f < second.faceCount; ++f) {
    second.faces[f] = {static_cast<uint16_t>(f), static_cast<uint16_t>(f + 1),
                       static_cast<uint16_t>(f + 2)};
  }
  ASSERT_EQ(mergeMesh(mesh, second, TexMapping::PlanarXY), MergeOutcome::Merged);
  EXPECT_EQ(mesh.vertexCount, kMaxMeshElements);
  EXPECT_EQ(mesh.faceCount, kMaxMeshElements - 4);
  for (uint32_t f = 0; f < mesh.faceCount; ++f) ASSERT_LT(mesh.faces[f].c, mesh.vertexCount);
}

}  // namespace
}  // namespace karvex
