#include "mesh/normals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::literalVertexNormal;
using testing::makeMesh;
using testing::randomMesh;

bool sameBits(Vector3f a, Vector3f b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

void expectNear(Vector3f actual, Vector3f expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(BuildFaceNormals, CounterClockwiseFacePointsAlongZ) {
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
  buildFaceNormals(mesh);
  expectNear(mesh.faceNormals[0], {0, 0, 1}, 0.0f);
  expectNear(mesh.faceNormals[1], {0, 0, -1}, 0.0f);
}

TEST(BuildFaceNormals, DegenerateFacesGetZeroNormal) {
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{0, 1, 2}, {1, 1, 1}, {0, 0, 2}});
  buildFaceNormals(mesh);
  for (uint32_t f = 0; f < 3; ++f) EXPECT_TRUE(sameBits(mesh.faceNormals[f], {0, 0, 0})) << f;
}

TEST(BuildVertexNormals, AveragesTheFacesOfAVertex) {
  // Face 0 lies in the xy plane (normal +z), face 1 in the yz plane (normal +x); they share
  // vertices 0 and 2. Vertex 4 is used by no face.
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}},
                       {{0, 1, 2}, {0, 2, 3}});
  buildFaceNormals(mesh);
  expectNear(mesh.faceNormals[1], {1, 0, 0});
  buildVertexNormals(mesh);
  expectNear(mesh.vertexNormals[0], {0.70710678f, 0, 0.70710678f});
  expectNear(mesh.vertexNormals[2], {0.70710678f, 0, 0.70710678f});
  expectNear(mesh.vertexNormals[1], {0, 0, 1});
  expectNear(mesh.vertexNormals[3], {1, 0, 0});
  EXPECT_TRUE(sameBits(mesh.vertexNormals[4], {0, 0, 0}));
}

TEST(BuildVertexNormals, FaceListingAVertexTwiceCountsOnce) {
  // Face 1 lists vertex 0 twice. Such a face has zero area, so its normal is set by hand to
  // make a double count visible in the direction of the average.
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 0, 1}});
  buildFaceNormals(mesh);
  mesh.faceNormals[1] = {1, 0, 0};
  buildVertexNormals(mesh);
  // Counted once: (0,0,1) + (1,0,0) over 2; counted twice it would lean towards x.
  expectNear(mesh.vertexNormals[0], {0.70710678f, 0, 0.70710678f});
}

TEST(BuildVertexNormals, MatchesFullScanBitForBitOnRandomMeshes) {
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    Mesh mesh = randomMesh(seed);
    buildFaceNormals(mesh);
    buildVertexNormals(mesh);
    for (uint16_t v = 0; v < mesh.vertexCount; ++v) {
      const Vector3f n = mesh.vertexNormals[v];
      ASSERT_TRUE(sameBits(n, literalVertexNormal(mesh, v))) << "seed " << seed << " vertex " << v;
      ASSERT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace karvex
