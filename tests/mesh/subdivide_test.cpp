// Subdivision inside the triangulation area: the split of single faces, shared midpoints,
// the area's borders, the front-facing rule, the limit, and the hashed edge table against a
// literal scan of the edge cache on seeded random meshes.

#include "mesh/subdivide.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::makeMesh;
using testing::randomFloat;

constexpr Matrix3 kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// A mesh whose last frame put vertex i at view[i], facing the viewer (view normal z < 0).
Mesh viewedMesh(const std::vector<Vector3f>& view, const std::vector<FaceIndices>& faces) {
  Mesh mesh = makeMesh(view, faces);
  for (size_t i = 0; i < view.size(); ++i) {
    mesh.screenVertices[i] = view[i];
    mesh.viewNormals[i] = {0.0f, 0.0f, -1.0f};
  }
  return mesh;
}

TriangulationArea area(float ax, float ay, float bx, float by) { return {ax, ay, bx, by}; }

std::vector<FaceIndices> facesOf(const Mesh& mesh) {
  return {mesh.faces.begin(), mesh.faces.begin() + mesh.faceCount};
}

TEST(SubdivideMesh, OneFaceInsideBecomesFourWithItsWindingAndThreeMidpoints) {
  Mesh mesh = viewedMesh({{10, 10, 2}, {30, 10, 4}, {10, 50, 6}}, {{0, 1, 2}});
  ASSERT_TRUE(subdivideMesh(mesh, area(0, 0, 100, 100), kIdentity, false));
  EXPECT_EQ(mesh.vertexCount, 6);
  EXPECT_EQ(mesh.faceCount, 4);
  // m01 = 3, m12 = 4, m20 = 5; (m20, a, m01), (m12, m01, b), (m20, m01, m12), (m12, c, m20).
  const std::vector<FaceIndices> expected = {{5, 0, 3}, {4, 3, 1}, {5, 3, 4}, {4, 2, 5}};
  EXPECT_EQ(facesOf(mesh), expected);
  const Vector3f midpoints[3] = {{20, 10, 3}, {20, 30, 5}, {10, 30, 4}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(mesh.positions[3 + k].x, midpoints[k].x) << k;
    EXPECT_FLOAT_EQ(mesh.positions[3 + k].y, midpoints[k].y) << k;
    EXPECT_FLOAT_EQ(mesh.positions[3 + k].z, midpoints[k].z) << k;
  }
  EXPECT_EQ(mesh.positions.size(), 6u + kVertexSlack);
  EXPECT_EQ(mesh.faces.size(), 4u + kFaceSlack);
}

TEST(SubdivideMesh, AdjacentFacesShareTheMidpointOfTheirEdgeWhateverItsDirection) {
  // The faces meet along (1, 2) and (2, 1): 2 faces become 8, 4 vertices become 9.
  Mesh mesh = viewedMesh({{10, 10, 0}, {30, 10, 0}, {10, 30, 0}, {30, 30, 0}}, {{0, 1, 2}, {2, 1, 3}});
  ASSERT_TRUE(subdivideMesh(mesh, area(0, 0, 100, 100), kIdentity, false));
  EXPECT_EQ(mesh.vertexCount, 9);
  EXPECT_EQ(mesh.faceCount, 8);
  // Second face: m(2,1) is 5, the m12 of the first; m(1,3) = 7, m(3,2) = 8.
  const std::vector<FaceIndices> expected = {{6, 0, 4}, {5, 4, 1}, {6, 4, 5}, {5, 2, 6},
                                             {8, 2, 5}, {7, 5, 1}, {8, 5, 7}, {7, 3, 8}};
  EXPECT_EQ(facesOf(mesh), expected);
}

TEST(SubdivideMesh, AFaceOutsideTheAreaStaysWholeAndLeavesATJunction) {
  // Face 0 has vertex 0 inside; face 1 (sharing edge (1, 2)) lies wholly outside.
  Mesh mesh = viewedMesh({{10, 10, 0}, {60, 10, 0}, {10, 60, 0}, {60, 60, 0}}, {{0, 1, 2}, {2, 1, 3}});
  ASSERT_TRUE(subdivideMesh(mesh, area(0, 0, 50, 50), kIdentity, false));
  EXPECT_EQ(mesh.vertexCount, 7);
  EXPECT_EQ(mesh.faceCount, 5);
  const FaceIndices copied{2, 1, 3};
  EXPECT_EQ(facesOf(mesh).back(), copied);  // the midpoint 5 of (1, 2) is on its edge
}

TEST(SubdivideMesh, BordersAndTheFrontFacingRuleDecideWhichFacesSplit) {
  // One face per case: its three vertices at the same view point (a degenerate face that
  // still splits), with a view normal z.
  const struct {
    float x, y, normalZ;
    bool frontFacingOnly;
    bool splits;
  } cases[] = {
      {20, 20, 1, false, true},    {20, 20, 1, true, false},    {20, 20, -1, true, true},
      {20, 20, -0.0f, true, true}, {20, 20, 0.0f, true, false},  // the sign bit decides
      {10, 20, 1, false, true},    {20, 10, 1, false, true},    // left and top border: in
      {50, 20, 1, false, false},   {20, 40, 1, false, false},   // right and bottom: out
      {9.99f, 20, 1, false, false}, {49.99f, 39.99f, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(c.x, c.y)));
    Mesh mesh = viewedMesh({{c.x, c.y, 0}, {c.x, c.y, 0}, {c.x, c.y, 0}}, {{0, 1, 2}});
    for (int i = 0; i < 3; ++i) mesh.viewNormals[i].z = c.normalZ;
    // Corners given max first: either may be the upper left one.
    ASSERT_TRUE(subdivideMesh(mesh, area(50, 40, 10, 10), kIdentity, c.frontFacingOnly));
    EXPECT_EQ(mesh.faceCount, c.splits ? 4 : 1);
    EXPECT_EQ(mesh.vertexCount, c.splits ? 6 : 3);
  }
}

TEST(SubdivideMesh, PositionsComeBackThroughTheInverseRotation) {
  // A quarter turn about x sends model (x, y, z) to view (x, -z, y).
  const Matrix3 quarterX{{1, 0, 0, 0, 0, 1, 0, -1, 0}};
  Mesh mesh = viewedMesh({{20, 20, 1}, {40, 20, 1}, {20, 40, 1}}, {{0, 1, 2}});
  mesh.mergedCount = 2;
  ASSERT_TRUE(subdivideMesh(mesh, area(0, 0, 100, 100), quarterX, false));
  const Vector3f expected[4] = {{20, 1, -20}, {40, 1, -20}, {20, 1, -40}, {30, 1, -20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(mesh.positions[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(mesh.positions[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(mesh.positions[i].z, expected[i].z) << i;
  }
  // The merged object's placement is now in its positions: it is part of the main object.
  EXPECT_EQ(mesh.mergedCount, 0);
}

TEST(SubdivideMesh, OverTheLimitOrWithoutFacesNothingChanges) {
  const struct {
    uint32_t vertices, faces;
    bool runs;
  } cases[] = {{16000, 16000, true}, {16001, 1, false}, {3, 16001, false}, {3, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertices);
    std::vector<Vector3f> view(c.vertices, Vector3f{20, 20, 0});
    std::vector<FaceIndices> faces(c.faces, FaceIndices{0, 1, 2});
    Mesh mesh = viewedMesh(view, faces);
    EXPECT_EQ(canSubdivide(mesh), c.vertices <= 16000 && c.faces <= 16000);
    const std::vector<Vector3f> positions = mesh.positions;
    EXPECT_EQ(subdivideMesh(mesh, area(0, 0, 100, 100), kIdentity, false), c.runs);
    if (!c.runs) {
      EXPECT_EQ(mesh.vertexCount, c.vertices);
      EXPECT_EQ(mesh.faceCount, c.faces);
      EXPECT_EQ(std::memcmp(mesh.positions.data(), positions.data(),
                            positions.size() * sizeof(Vector3f)), 0);
    }
  }
}

// The subdivision as its rules state it: the edge cache searched from its most recent
// entry back, for the edge in either direction.
struct LiteralResult {
  std::vector<Vector3f> positions;
  std::vector<FaceIndices> faces;
};
LiteralResult literalSubdivision(const Mesh& mesh, const TriangulationArea& box,
                                 const Matrix3& rotation, bool frontFacingOnly) {
  std::vector<Vector3f> view(mesh.screenVertices.begin(),
                             mesh.screenVertices.begin() + mesh.vertexCount);
  auto qualifies = [&](uint16_t v) {
    const bool facing = !frontFacingOnly || std::signbit(mesh.viewNormals[v].z);
    return facing && insideArea(box, view[v].x, view[v].y);
  };
  std::vector<std::pair<MeshEdge, uint16_t>> cache;
  auto midpoint = [&](uint16_t first, uint16_t second) -> uint16_t {
    for (size_t k = cache.size(); k-- > 0;) {
      if (cache[k].first == makeEdge(first, second) || cache[k].first == makeEdge(second, first)) {
        return cache[k].second;
      }
    }
    const Vector3f p = view[first], q = view[second];
    view.push_back({p.x + (q.x - p.x) / 2, p.y + (q.y - p.y) / 2, p.z + (q.z - p.z) / 2});
    cache.push_back({makeEdge(first, second), static_cast<uint16_t>(view.size() - 1)});
    return static_cast<uint16_t>(view.size() - 1);
  };
  LiteralResult result;
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = mesh.faces[f];
    if (!qualifies(face.a) && !qualifies(face.b) && !qualifies(face.c)) {
      result.faces.push_back(face);
      continue;
    }
    const uint16_t m01 = midpoint(face.a, face.b);
    const uint16_t m12 = midpoint(face.b, face.c);
    const uint16_t m20 = midpoint(face.c, face.a);
    result.faces.push_back({m20, face.a, m01});
    result.faces.push_back({m12, m01, face.b});
    result.faces.push_back({m20, m01, m12});
    result.faces.push_back({m12, face.c, m20});
  }
  const Matrix3 inverse = invertMatrix(rotation);
  for (const Vector3f& p : view) result.positions.push_back(transformPoint(inverse, p));
  return result;
}

// View coordinates on a coarse grid around the area (so that points land exactly on its
// borders and coincide) or anywhere near it.
float viewCoordinate(std::mt19937& rng) {
  return rng() % 2 ? static_cast<float>(10 * (rng() % 8)) : randomFloat(rng, -5, 75);
}

TEST(SubdivideMesh, HashedEdgeTableGivesTheArraysOfTheLiteralScan) {
  int splitSome = 0, keptSome = 0;  // seeds that split faces, and that kept faces whole
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const uint32_t vertices = 1 + rng() % (seed % 10 == 0 ? 2000 : 60);
    const uint32_t faces = 1 + rng() % (3 * vertices);
    std::vector<Vector3f> view(vertices);
    for (Vector3f& p : view) p = {viewCoordinate(rng), viewCoordinate(rng), randomFloat(rng, -9, 9)};
    std::vector<FaceIndices> indices(faces);
    for (FaceIndices& f : indices) {
      // Faces of a small neighbourhood, so that edges are shared, some of them degenerate.
      const uint32_t base = rng() % vertices;
      auto near = [&] { return static_cast<uint16_t>((base + rng() % 4) % vertices); };
      f = {near(), near(), near()};
    }
    Mesh mesh = viewedMesh(view, indices);
    const float zs[4] = {-1.0f, 1.0f, -0.0f, 0.0f};
    for (uint32_t i = 0; i < vertices; ++i) mesh.viewNormals[i].z = zs[rng() % 4];
    const TriangulationArea box = area(static_cast<float>(10 * (rng() % 8)),
                                       static_cast<float>(10 * (rng() % 8)),
                                       static_cast<float>(10 * (rng() % 8)), randomFloat(rng, 0, 70));
    const bool frontFacingOnly = rng() % 2 != 0;
    const float angle = randomFloat(rng, 0, 6.28f);
    const Matrix3 rotation = eulerRotation(std::sin(angle), std::cos(angle), std::sin(2 * angle),
                                           std::cos(2 * angle), std::sin(3 * angle),
                                           std::cos(3 * angle));

    const LiteralResult expected = literalSubdivision(mesh, box, rotation, frontFacingOnly);
    splitSome += expected.faces.size() > faces;
    keptSome += expected.faces.size() < 4 * faces;
    ASSERT_TRUE(subdivideMesh(mesh, box, rotation, frontFacingOnly));
    ASSERT_EQ(mesh.vertexCount, expected.positions.size());
    ASSERT_EQ(facesOf(mesh), expected.faces);
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(mesh.positions[i].x),
                std::bit_cast<uint32_t>(expected.positions[i].x)) << i;
      ASSERT_EQ(std::bit_cast<uint32_t>(mesh.positions[i].y),
                std::bit_cast<uint32_t>(expected.positions[i].y)) << i;
      ASSERT_EQ(std::bit_cast<uint32_t>(mesh.positions[i].z),
                std::bit_cast<uint32_t>(expected.positions[i].z)) << i;
    }
  }
  EXPECT_GT(splitSome, 100);
  EXPECT_GT(keptSome, 100);
}

}  // namespace
}  // namespace karvex
