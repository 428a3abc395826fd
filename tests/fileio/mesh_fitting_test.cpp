#include "fileio/mesh_fitting.h"

#include <gtest/gtest.h>

#include "mesh/mesh.h"

namespace karvex {
namespace {

// A wavy sheet of n x n quads, two triangles each; with split set every triangle has
// corners of its own (a soup whose identical positions must be welded first).
ImportedMesh sheet(uint32_t n, bool split) {
  ImportedMesh mesh;
  const auto point = [n](uint32_t i, uint32_t j) {
    return Vector3f{static_cast<float>(i) / n, static_cast<float>(j) / n,
                    0.05f * static_cast<float>((i * 7 + j * 3) % 5)};
  };
  if (!split) {
    for (uint32_t j = 0; j <= n; ++j) {
      for (uint32_t i = 0; i <= n; ++i) mesh.positions.push_back(point(i, j));
    }
  }
  for (uint32_t j = 0; j < n; ++j) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t corners[6][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1},
                                      {i, j}, {i + 1, j + 1}, {i, j + 1}};
      for (const auto& c : corners) {
        if (split) {
          mesh.triangles.push_back(static_cast<uint32_t>(mesh.positions.size()));
          mesh.positions.push_back(point(c[0], c[1]));
        } else {
          mesh.triangles.push_back(c[1] * (n + 1) + c[0]);
        }
      }
    }
  }
  return mesh;
}

TEST(MeshFitting, CountsAgainstTheLimits) {
  ImportedMesh mesh;
  mesh.positions.resize(kMaxMeshElements);
  mesh.triangles.resize(3 * kMaxMeshElements);
  EXPECT_TRUE(meshFits(mesh));
  mesh.positions.resize(kMaxMeshElements + 1);
  EXPECT_FALSE(meshFits(mesh));
  mesh.positions.resize(3);
  mesh.triangles.resize(3 * (kMaxMeshElements + 1));
  EXPECT_FALSE(meshFits(mesh));
}

TEST(MeshFitting, WeldingAloneCanFit) {
  // 100 x 100 quads as a soup: 120,000 corners, 10,201 distinct positions.
  ImportedMesh mesh = sheet(100, true);
  FitCounts reached;
  ASSERT_TRUE(simplifyToFit(mesh, &reached));
  EXPECT_EQ(reached.vertices, 101u * 101u);
  EXPECT_EQ(reached.faces, 20000u);
  EXPECT_EQ(mesh.vertexCount(), reached.vertices);
  EXPECT_TRUE(indicesInRange(mesh));
}

TEST(MeshFitting, SimplifiesLargeMeshesUnderBothLimits) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split);
    ImportedMesh mesh = sheet(260, split);  // 135,200 triangles
    FitCounts reached;
    ASSERT_TRUE(simplifyToFit(mesh, &reached));
    EXPECT_TRUE(meshFits(mesh));
    EXPECT_GT(mesh.faceCount(), 30000u);  // simplified to fit, not far below
    EXPECT_EQ(mesh.faceCount(), reached.faces);
    EXPECT_EQ(mesh.vertexCount(), reached.vertices);
    EXPECT_TRUE(indicesInRange(mesh));
  }
}

TEST(MeshFitting, SeparateTrianglesFitToo) {
  // 70,000 triangles that share no corner: every vertex is on a border.
  ImportedMesh mesh;
  for (uint32_t k = 0; k < 70000; ++k) {
    const float x = static_cast<float>(k % 300), y = static_cast<float>(k / 300);
    for (const Vector3f p : {Vector3f{x, y, 0}, Vector3f{x + 0.5f, y, 0}, Vector3f{x, y + 0.5f, 0}}) {
      mesh.triangles.push_back(static_cast<uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(p);
    }
  }
  ASSERT_TRUE(simplifyToFit(mesh));
  EXPECT_TRUE(meshFits(mesh));
  EXPECT_FALSE(mesh.triangles.empty());
  EXPECT_TRUE(indicesInRange(mesh));
}

TEST(MeshFitting, GroupedCounts) {
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(999), "999");
  EXPECT_EQ(groupedCount(65534), "65,534");
  EXPECT_EQ(groupedCount(1234567), "1,234,567");
}

}  // namespace
}  // namespace karvex
