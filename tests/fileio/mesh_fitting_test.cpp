// Welding and simplification to fit into 65,534 vertices and faces.

#include "fileio/mesh_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "mesh/mesh.h"

namespace karvex {
namespace {

// A wavy sheet of n x n quads, two triangles each; with split set every triangle has
// corners of its own (a soup whose identical positions must be welded first).
ImportedMesh sheet(uint32_t n, bool split) {
  // Height depends only on the grid point, so corners copied from the same point in split mode
  // carry identical floats and can be welded exactly. Point (1, 0) gets 7 % 5 = 2 and so z = 0.1;
  // point (1, 1) gets 10 % 5 = 0.
  ImportedMesh mesh;
  const auto point = [n](uint32_t i, uint32_t j) {
    return Vector3f{static_cast<float>(i) / n, static_cast<float>(j) / n,
                    0.05f * static_cast<float>((i * 7 + j * 3) % 5)};
  };
  if (!split) {
    // Stored row by row, which puts point (i, j) at index j * (n + 1) + i; the unsplit branch
    // below computes its indices from that order.
    for (uint32_t j = 0; j <= n; ++j) {
      for (uint32_t i = 0; i <= n; ++i) mesh.positions.push_back(point(i, j));
    }
  }
  for (uint32_t j = 0; j < n; ++j) {
    for (uint32_t i = 0; i < n; ++i) {
      // Both triangles run along the diagonal from (i, j) to (i + 1, j + 1) and turn the same way
      // round.
      const uint32_t corners[6][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1},
                                      {i, j}, {i + 1, j + 1}, {i, j + 1}};
      for (const auto& c : corners) {
        if (split) {
          // The index is taken before the push, so it names the position that the next line
          // appends.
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

// The limit itself still fits and one more does not. Vertices go back to 3 before the faces are
// raised, so the last refusal can come only from the face count.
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
  // Welding joins vertices and drops no triangle: 100 x 100 quads of two triangles stay 20,000
  // faces.
  EXPECT_EQ(reached.faces, 20000u);
  EXPECT_EQ(mesh.vertexCount(), reached.vertices);
  EXPECT_TRUE(indicesInRange(mesh));
}

TEST(MeshFitting, SimplifiesLargeMeshesUnderBothLimits) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split);
    // Both forms start above both limits: unsplit has 261 x 261 = 68,121 vertices, split has 3 x
    // 135,200 = 405,600.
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

// A closed torus of rings x sides quads, two triangles each.
ImportedMesh torus(uint32_t rings, uint32_t sides) {
  // The tube has radius 1 around a circle of radius 3. No ring or side is stored twice at the
  // seam; the triangles close it through their indices.
  ImportedMesh mesh;
  for (uint32_t i = 0; i < rings; ++i) {
    for (uint32_t j = 0; j < sides; ++j) {
      const double a = 6.283185307179586 * i / rings, b = 6.283185307179586 * j / sides;
      const double r = 3 + std::cos(b);
      mesh.positions.push_back({static_cast<float>(r * std::cos(a)),
                                static_cast<float>(r * std::sin(a)),
                                static_cast<float>(std::sin(b))});
    }
  }
  // Wraps both ways, so the last ring joins the first. With 400 rings of 120 sides, index(400, 5)
  // is 5, the same vertex as index(0, 5).
  const auto index = [&](uint32_t i, uint32_t j) { return (i % rings) * sides + j % sides; };
  for (uint32_t i = 0; i < rings; ++i) {
    for (uint32_t j = 0; j < sides; ++j) {
      for (const uint32_t k : {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j),
                               index(i + 1, j + 1), index(i, j + 1)}) {
        mesh.triangles.push_back(k);
      }
    }
  }
  return mesh;
}

TEST(MeshFitting, AClosedMeshStaysClosedAndTheResultIsRepeatable) {
  // The 400 x 120 = 48,000 vertices fit already; the face count alone forces the simplification.
  ImportedMesh first = torus(400, 120);  // 96,000 triangles
  ASSERT_TRUE(simplifyToFit(first));
  EXPECT_TRUE(meshFits(first));
  // Every edge still has a triangle on each side: the parts meet without a crack.
  std::map<std::pair<uint32_t, uint32_t>, int> uses;
  for (size_t k = 0; k < first.triangles.size(); k += 3) {
    for (int e = 0; e < 3; ++e) {
      // Neighbouring triangles may run along an edge in opposite directions. Ordering the two ends
      // gives both the same key, so 5 to 2 and 2 to 5 count as one edge.
      const uint32_t a = first.triangles[k + e], b = first.triangles[k + (e + 1) % 3];
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  int open = 0;
  // A count of 1 is a hole and 3 or more is an edge where extra triangles meet; either one adds to
  // open.
  for (const auto& [edge, count] : uses) open += count != 2;
  EXPECT_EQ(open, 0);
  // Built afresh, because the first mesh was simplified in place. The comparison is bit for bit,
  // so even a changed sign of zero would show.
  ImportedMesh second = torus(400, 120);
  ASSERT_TRUE(simplifyToFit(second));
  EXPECT_EQ(second.triangles, first.triangles);
  EXPECT_EQ(0, std::memcmp(second.positions.data(), first.positions.data(),
                           first.positions.size() * sizeof(Vector3f)));
}

TEST(MeshFitting, SeparateTrianglesFitToo) {
  // 70,000 triangles that share no corner: every vertex is on a border.
  ImportedMesh mesh;
  // The triangles stand 1 apart with legs of 0.5, so no two corners coincide and the 210,000
  // vertices cannot be reduced by joining equal positions.
  for (uint32_t k = 0; k < 70000; ++k) {
    const float x = static_cast<float>(k % 300), y = static_cast<float>(k / 300);
    for (const Vector3f p :
         {Vector3f{x, y, 0}, Vector3f{x + 0.5f, y, 0}, Vector3f{x, y + 0.5f, 0}}) {
      mesh.triangles.push_back(static_cast<uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(p);
    }
  }
  ASSERT_TRUE(simplifyToFit(mesh));
  EXPECT_TRUE(meshFits(mesh));
  // An empty mesh would pass the size check too, so something must be left.
  EXPECT_FALSE(mesh.triangles.empty());
  EXPECT_TRUE(indicesInRange(mesh));
}

// Covers zero, the largest number without a comma, and numbers with one and two commas.
TEST(MeshFitting, GroupedCounts) {
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(999), "999");
  EXPECT_EQ(groupedCount(65534), "65,534");
  EXPECT_EQ(groupedCount(1234567), "1,234,567");
}

}  // namespace
}  // namespace karvex
