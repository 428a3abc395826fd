/*
 * Exercises the life of a mesh: sizing its arrays from the counts, normalising positions, building
 * the edge list and refreshing what is derived from positions and faces. The counts are set first,
 * because the allocation functions read the array sizes from them. A refresh then centres and
 * scales the positions, unless the variant without normalising is used, and rebuilds normals,
 * texture coordinates and edges from the result. Small meshes are checked against values worked
 * out by hand; random and very large ones against slow, literal versions of the same rules.
 */
#include "mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <utility>

#include "mesh/normals.h"
#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::literalEdgeList;
using testing::literalVertexNormal;
using testing::makeMesh;
using testing::randomMesh;
using testing::torusMesh;

// The edges array has room for three edges per face, but shared edges are stored once, so entries
// from edgeCount on are not part of the list. Two faces with a common edge fill 5 of 6 places.
std::vector<MeshEdge> edgesOf(const Mesh& mesh) {
  return {mesh.edges.begin(), mesh.edges.begin() + mesh.edgeCount};
}

TEST(AllocateMesh, SizesEveryArrayForTheCountsZeroFilled) {
  Mesh mesh;
  mesh.vertexCount = 5;
  mesh.faceCount = 3;
  // Old contents of another size: allocation has to drop them, not just resize, or the ones would
  // survive in the sum checked at the end.
  mesh.positions.assign(100, {1, 1, 1});
  allocateMesh(mesh);
  EXPECT_EQ(mesh.positions.size(), 5u + kVertexSlack);
  EXPECT_EQ(mesh.faces.size(), 3u + kFaceSlack);
  EXPECT_EQ(mesh.edges.size(), 9u);
  EXPECT_EQ(mesh.faceNormals.size(), 3u);
  EXPECT_EQ(mesh.vertexNormals.size(), 5u);
  EXPECT_EQ(mesh.viewNormals.size(), 5u);
  EXPECT_EQ(mesh.screenVertices.size(), 5u + kVertexSlack);
  // One texture coordinate more than there are vertices: 5 + 1.
  EXPECT_EQ(mesh.texCoords.size(), 6u);
  for (const Vector3f& p : mesh.positions) EXPECT_EQ(p.x + p.y + p.z, 0.0f);
}

TEST(AllocateDerived, KeepsPositionsAndFaces) {
  Mesh mesh = makeMesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}});
  // The derived arrays follow the new count of 2, while positions keeps its old size and even the
  // third vertex, which face 0 still uses.
  mesh.vertexCount = 2;  // counts changed in place
  mesh.faceCount = 1;
  allocateDerived(mesh);
  EXPECT_EQ(mesh.positions.size(), 3u + kVertexSlack);
  EXPECT_EQ(mesh.positions[2].z, 9.0f);
  EXPECT_EQ(mesh.faces[0].c, 2);
  EXPECT_EQ(mesh.texCoords.size(), 3u);
  EXPECT_EQ(mesh.screenVertices.size(), 2u + kVertexSlack);
  releaseDerived(mesh);
  EXPECT_TRUE(mesh.edges.empty() && mesh.texCoords.empty() && mesh.viewNormals.empty());
  EXPECT_FALSE(mesh.positions.empty());
  releaseMesh(mesh);
  EXPECT_TRUE(mesh.positions.empty() && mesh.faces.empty());
}

TEST(NormalizeToUnitBox, BoxBecomesUnitBox) {
  std::vector<Vector3f> points = {{0, 0, 0}, {4, 2, 1}, {1, 1, 0.5f}};
  normalizeToUnitBox(points.data(), 3);
  // The box has centre (2, 1, 0.5) and largest half-extent 2, so (1, 1, 0.5) becomes (-0.5, 0, 0).
  // One scale serves all axes, which keeps proportions. The values are exact in binary, hence
  // EXPECT_EQ.
  const Vector3f expected[] = {{-1, -0.5f, -0.25f}, {1, 0.5f, 0.25f}, {-0.5f, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points[i].x, expected[i].x) << i;
    EXPECT_EQ(points[i].y, expected[i].y) << i;
    EXPECT_EQ(points[i].z, expected[i].z) << i;
  }
}

TEST(NormalizeToUnitBox, LargestExtentOnAnyAxisAndSign) {
  // Largest half-extent on z, all coordinates negative.
  std::vector<Vector3f> points = {{-3, -3, -10}, {-2, -2.5f, -2}};
  // On z the centre is -6 and the half-extent 4. That 4 divides the other axes too: x = -3 is 0.5
  // below its centre -2.5 and gives -0.125; y = -2.5 is 0.25 above -2.75 and gives 0.0625.
  normalizeToUnitBox(points.data(), 2);
  EXPECT_EQ(points[0].z, -1.0f);
  EXPECT_EQ(points[1].z, 1.0f);
  EXPECT_EQ(points[0].x, -0.125f);
  EXPECT_EQ(points[1].y, 0.0625f);
}

TEST(NormalizeToUnitBox, RandomPointsStayInsideUnitBox) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::vector<Vector3f> points(1 + rng() % 20);
    // Scales run from 2^-20 to 2^19. The cast comes before the subtraction, which would otherwise
    // wrap around in unsigned arithmetic.
    const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 40) - 20);
    for (Vector3f& p : points) {
      // A braced list is evaluated left to right, so a seed gives the same points with any
      // compiler that has the same randomFloat results.
      p = {testing::randomFloat(rng, -1, 3) * scale, testing::randomFloat(rng, 7, 8) * scale,
           testing::randomFloat(rng, -5, -4) * scale};
    }
    normalizeToUnitBox(points.data(), static_cast<uint32_t>(points.size()));
    float largest = 0;
    for (const Vector3f& p : points) {
      for (float c : {p.x, p.y, p.z}) {
        // No tolerance upwards: rounding may leave the largest coordinate just short of 1, but not
        // beyond it.
        ASSERT_LE(std::fabs(c), 1.0f);
        largest = std::max(largest, std::fabs(c));
      }
    }
    // A single point has no extent; it is moved to the origin and largest stays 0.
    if (points.size() > 1) {
      EXPECT_NEAR(largest, 1.0f, 1e-6f);
    }
  }
}

// The half-extent is 0 here, so dividing by it would give NaN, which EXPECT_EQ never accepts as 0.
TEST(NormalizeToUnitBox, CoincidentPointsAreOnlyCentred) {
  std::vector<Vector3f> points = {{2, -3, 5}, {2, -3, 5}, {2, -3, 5}};
  normalizeToUnitBox(points.data(), 3);
  for (const Vector3f& p : points) {
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
  }
  normalizeToUnitBox(nullptr, 0);  // empty: nothing to do
}

TEST(BuildEdgeList, OneFaceGivesItsThreeEdgesInOrder) {
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{3, 1, 2}});
  buildEdgeList(mesh);
  // Edges follow the corners round the face, closing with (2, 3), and keep their direction instead
  // of being sorted by index.
  EXPECT_EQ(edgesOf(mesh), (std::vector<MeshEdge>{makeEdge(3, 1), makeEdge(1, 2), makeEdge(2, 3)}));
}

TEST(BuildEdgeList, SharedEdgeKeepsItsFirstDirection) {
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  buildEdgeList(mesh);
  // The second face begins with (2, 1), already present as (1, 2), so it adds two edges and not
  // three.
  EXPECT_EQ(edgesOf(mesh), (std::vector<MeshEdge>{makeEdge(0, 1), makeEdge(1, 2), makeEdge(2, 0),
                                                  makeEdge(1, 3), makeEdge(3, 2)}));
  EXPECT_EQ(edgeFirst(mesh.edges[1]), 1);
  EXPECT_EQ(edgeSecond(mesh.edges[1]), 2);
}

TEST(BuildEdgeList, MatchesLinearSearchOnRandomMeshes) {
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    Mesh mesh = randomMesh(seed);
    buildEdgeList(mesh);
    // Compares order and direction as well as the set of edges.
    ASSERT_EQ(edgesOf(mesh), literalEdgeList(mesh)) << "seed " << seed;
  }
}

TEST(RefreshMesh, EmptyMeshIsSafe) {
  Mesh unallocated;
  refreshMesh(unallocated, TexMapping::Spherical);
  EXPECT_EQ(unallocated.edgeCount, 0u);
  ASSERT_EQ(unallocated.texCoords.size(), 1u);  // the entry behind the (absent) last vertex

  Mesh empty;
  allocateMesh(empty);
  refreshMesh(empty, TexMapping::PlanarXY);
  EXPECT_EQ(empty.edgeCount, 0u);
  // The extra entry is computed even with no vertices; the zero-filled position behind the end
  // maps to 256.
  EXPECT_EQ(empty.texCoords[0].u, 256);
}

TEST(RefreshMesh, DegenerateMeshHasNoNaN) {
  // All points equal, a zero-area face, an unused vertex.
  Mesh mesh = makeMesh({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2}, {0, 0, 1}});
  refreshMesh(mesh, TexMapping::Spherical);
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ(mesh.positions[v].x, 0.0f);
    EXPECT_EQ(mesh.vertexNormals[v].x, 0.0f);
    EXPECT_EQ(mesh.vertexNormals[v].y, 0.0f);
    EXPECT_EQ(mesh.vertexNormals[v].z, 0.0f);
    EXPECT_EQ(mesh.texCoords[v].u, 256);
    EXPECT_EQ(mesh.texCoords[v].v, 256);
  }
  for (uint32_t f = 0; f < 2; ++f) EXPECT_EQ(mesh.faceNormals[f].z, 0.0f);
  // The second face adds just (0,0): its (0,1) is there already, and (1,0) is the same edge
  // reversed.
  EXPECT_EQ(mesh.edgeCount, 4u);  // (0,1), (1,2), (2,0), (0,0)
}

TEST(RefreshMesh, WithoutNormalizingKeepsPositions) {
  Mesh mesh = makeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
  refreshMeshWithoutNormalizing(mesh, TexMapping::PlanarXY);
  EXPECT_EQ(mesh.positions[1].x, 4.0f);
  EXPECT_EQ(mesh.faceNormals[0].z, 1.0f);
  EXPECT_EQ(mesh.edgeCount, 3u);
  refreshMesh(mesh, TexMapping::PlanarXY);
  // The x range 0 to 4 has centre 2 and half-extent 2, so 4 becomes 1.
  EXPECT_EQ(mesh.positions[1].x, 1.0f);
}

TEST(RefreshMesh, LargestMeshRefreshes) {
  // 434 * 151 = 65534, the most vertices a mesh may have, so the last index is 65533.
  Mesh mesh = torusMesh(434, 151);
  ASSERT_EQ(mesh.vertexCount, kMaxMeshElements);
  ASSERT_EQ(mesh.faceCount, kMaxMeshElements);
  refreshMesh(mesh, TexMapping::Spherical);

  std::set<std::pair<uint16_t, uint16_t>> distinct;
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    for (auto [a, b] : {std::pair{face.a, face.b}, {face.b, face.c}, {face.c, face.a}}) {
      // Ordering each pair makes both directions of an edge one key, which gives a count
      // independent of buildEdgeList.
      distinct.insert({std::min(a, b), std::max(a, b)});
    }
  }
  EXPECT_EQ(mesh.edgeCount, distinct.size());
  // Edges come in order of first appearance, so the edges of the first faces are a prefix.
  Mesh head = mesh;
  // The literal search slows with the square of the edge count, so it runs on 600 faces, at most
  // 1800 edges.
  head.faceCount = 600;
  const std::vector<MeshEdge> headEdges = literalEdgeList(head);
  ASSERT_LE(headEdges.size(), mesh.edgeCount);
  EXPECT_TRUE(std::equal(headEdges.begin(), headEdges.end(), mesh.edges.begin()));

  for (uint16_t v : {0, 1, 150, 151, 30000, 65533}) {
    const Vector3f expected = literalVertexNormal(mesh, v);
    // Comparing bits also tells -0 from 0 and leaves no room for a different rounding of the sum.
    EXPECT_EQ(std::bit_cast<uint32_t>(mesh.vertexNormals[v].x), std::bit_cast<uint32_t>(expected.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(mesh.vertexNormals[v].y), std::bit_cast<uint32_t>(expected.y));
    EXPECT_EQ(std::bit_cast<uint32_t>(mesh.vertexNormals[v].z), std::bit_cast<uint32_t>(expected.z));
  }
  EXPECT_EQ(mesh.texCoords.size(), size_t{kMaxMeshElements} + 1);
}

}  // namespace
}  // namespace karvex
