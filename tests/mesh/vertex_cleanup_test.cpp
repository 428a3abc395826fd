#include "mesh/vertex_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::literalRemoveUnusedVertices;
using testing::literalWeldVertices;
using testing::makeMesh;
using testing::randomFloat;

constexpr float kDefaultTolerance = kWeldTolerances[1];

std::vector<uint16_t> indicesOf(const Mesh& mesh) {
  std::vector<uint16_t> indices;
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    indices.insert(indices.end(), {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c});
  }
  return indices;
}

// The whole result, positions compared bit for bit.
void expectSameResult(const Mesh& fast, const Mesh& literal) {
  ASSERT_EQ(fast.vertexCount, literal.vertexCount);
  ASSERT_EQ(fast.faceCount, literal.faceCount);
  EXPECT_EQ(std::memcmp(fast.positions.data(), literal.positions.data(),
                        sizeof(Vector3f) * fast.vertexCount),
            0)
      << "positions differ";
  EXPECT_EQ(indicesOf(fast), indicesOf(literal));
}

// Points made to meet the weld's rules: exact copies, neighbours exactly one tolerance away
// on either side (and one float step inside or outside it), chains of steps just under the
// tolerance, points on the 2.5t lattice, scattered points; random index order, faces with
// repeated indices.
Mesh randomWeldMesh(uint32_t seed, float t) {
  std::mt19937 rng(seed);
  const uint32_t vertexCount = 1 + rng() % 160;
  const uint32_t faceCount = 1 + rng() % 200;
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto offset = [&](float a) {
    const float inf = std::numeric_limits<float>::infinity();
    switch (pick(10)) {
      case 0: return a + t;
      case 1: return a - t;
      case 2: return std::nextafter(a + t, inf);
      case 3: return std::nextafter(a + t, -inf);
      case 4: return std::nextafter(a - t, inf);
      case 5: return std::nextafter(a - t, -inf);
      case 6: return a + 0.5f * t;
      case 7: return a - 1.5f * t;
      case 8: return a + 2.0f * t;
      default: return a;
    }
  };
  std::vector<Vector3f> anchors(1 + pick(6));
  for (Vector3f& a : anchors) {
    if (pick(2)) {
      a = {randomFloat(rng, -1, 1), randomFloat(rng, -1, 1), randomFloat(rng, -1, 1)};
    } else {
      auto lattice = [&] { return 2.5f * t * static_cast<float>(static_cast<int>(pick(9)) - 4); };
      a = {lattice(), lattice(), lattice()};
    }
  }
  std::vector<Vector3f> points;
  while (points.size() < vertexCount) {
    const Vector3f a = pick(3) && !points.empty()
                           ? points[pick(static_cast<uint32_t>(points.size()))]
                           : anchors[pick(static_cast<uint32_t>(anchors.size()))];
    switch (pick(5)) {
      case 0: points.push_back(a); break;
      case 1: points.push_back({offset(a.x), offset(a.y), offset(a.z)}); break;
      case 2: {
        const float step = (pick(2) ? 0.9f : 0.6f) * t;
        const int axis = static_cast<int>(pick(3));
        const uint32_t length = 2 + pick(6);
        for (uint32_t k = 0; k < length && points.size() < vertexCount; ++k) {
          Vector3f p = a;
          (axis == 0 ? p.x : axis == 1 ? p.y : p.z) += step * static_cast<float>(k);
          points.push_back(p);
        }
        break;
      }
      case 3:
        points.push_back(
            {randomFloat(rng, -1, 1), randomFloat(rng, -1, 1), randomFloat(rng, -1, 1)});
        break;
      default: points.push_back({a.x, offset(a.y), a.z}); break;
    }
  }
  std::shuffle(points.begin(), points.end(), rng);
  std::vector<FaceIndices> faces(faceCount);
  for (FaceIndices& f : faces) {
    f = {static_cast<uint16_t>(pick(vertexCount)), static_cast<uint16_t>(pick(vertexCount)),
         static_cast<uint16_t>(pick(vertexCount))};
    if (pick(5) == 0) f.c = f.a;
  }
  return makeMesh(points, faces);
}

// Plausible but wrong welds the random meshes must tell apart from the real one: every
// vertex joined with every later one whose box holds it (union-find), or the box closed on
// both sides. Returns the face indices, survivors numbered in index order.
enum class WrongWeld { UnionFind, ClosedBox };
std::vector<uint16_t> wrongWeldIndices(const Mesh& mesh, float t, WrongWeld kind) {
  const uint32_t n = mesh.vertexCount;
  std::vector<uint32_t> root(n);
  for (uint32_t v = 0; v < n; ++v) root[v] = v;
  auto find = [&](uint32_t v) {
    while (root[v] != v) v = root[v];
    return v;
  };
  for (uint32_t i = 0; i < n; ++i) {
    const Vector3f p = mesh.positions[i];
    for (uint32_t j = 0; j < i; ++j) {
      const Vector3f q = mesh.positions[j];
      const bool lowOk = kind == WrongWeld::ClosedBox
                             ? p.x - t <= q.x && p.y - t <= q.y && p.z - t <= q.z
                             : p.x - t < q.x && p.y - t < q.y && p.z - t < q.z;
      if (!lowOk || !(q.x <= p.x + t && q.y <= p.y + t && q.z <= p.z + t)) continue;
      if (kind == WrongWeld::ClosedBox && root[j] != j) continue;  // already removed
      const uint32_t a = find(j), b = find(i);
      if (a != b) root[std::min(a, b)] = std::max(a, b);
    }
  }
  std::vector<uint32_t> number(n, 0);
  uint32_t next = 0;
  for (uint32_t v = 0; v < n; ++v) {
    if (find(v) == v) number[v] = next++;
  }
  std::vector<uint16_t> indices = indicesOf(mesh);
  for (uint16_t& index : indices) index = static_cast<uint16_t>(number[find(index)]);
  return indices;
}

TEST(WeldVertices, MatchesTheFullScanOnRandomMeshes) {
  uint32_t welded = 0, unionFindDiffers = 0, closedBoxDiffers = 0, cases = 0;
  for (const float t : kWeldTolerances) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
      SCOPED_TRACE(::testing::Message() << "tolerance " << t << ", seed " << seed);
      const Mesh original = randomWeldMesh(seed, t);
      Mesh fast = original, literal = original;
      weldVertices(fast, t);
      literalWeldVertices(literal, t);
      expectSameResult(fast, literal);
      if (HasFailure()) return;
      ++cases;
      if (literal.vertexCount < original.vertexCount) ++welded;
      if (wrongWeldIndices(original, t, WrongWeld::UnionFind) != indicesOf(literal)) {
        ++unionFindDiffers;
      }
      if (wrongWeldIndices(original, t, WrongWeld::ClosedBox) != indicesOf(literal)) {
        ++closedBoxDiffers;
      }
    }
  }
  // The meshes weld, and often enough in ways that only the exact rules get right.
  EXPECT_GT(welded, cases * 9 / 10);
  EXPECT_GT(unionFindDiffers, cases / 10);
  EXPECT_GT(closedBoxDiffers, cases / 10);
}

TEST(WeldVertices, MatchesTheFullScanOnADoubledNoisyGrid) {
  // A 40 x 40 grid in the unit box twice over, the copy moved by up to 1.2 t, in shuffled
  // order: most points weld with their copy, some do not, some copies chain.
  std::mt19937 rng(7);
  std::vector<Vector3f> points;
  for (int copy = 0; copy < 2; ++copy) {
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < 40; ++j) {
        Vector3f p{-1.0f + i / 19.5f, -1.0f + j / 19.5f, 0.25f};
        if (copy) p.x += randomFloat(rng, -1.2f, 1.2f) * kDefaultTolerance;
        points.push_back(p);
      }
    }
  }
  std::shuffle(points.begin(), points.end(), rng);
  std::vector<FaceIndices> faces;
  for (size_t v = 0; v + 2 < points.size(); v += 2) {
    faces.push_back({uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
  }
  const Mesh original = makeMesh(points, faces);
  Mesh fast = original, literal = original;
  weldVertices(fast, kDefaultTolerance);
  literalWeldVertices(literal, kDefaultTolerance);
  expectSameResult(fast, literal);
  EXPECT_LT(fast.vertexCount, 2700);
  EXPECT_GT(fast.vertexCount, 1600);
}

TEST(WeldVertices, RulesOnSmallCases) {
  const float t = kDefaultTolerance;
  struct Case {
    const char* name;
    std::vector<Vector3f> points;
    std::vector<FaceIndices> faces;
    std::vector<Vector3f> expectedPoints;
    std::vector<FaceIndices> expectedFaces;
  };
  const Case cases[] = {
      {"the same position: the higher index survives and takes the faces",
       {{0.5f, 0.5f, 0.5f}, {0.1f, 0, 0}, {0.5f, 0.5f, 0.5f}},
       {{0, 1, 2}, {1, 0, 1}},
       {{0.1f, 0, 0}, {0.5f, 0.5f, 0.5f}},
       {{1, 0, 1}, {0, 1, 0}}},
      {"a chain collapses into its last point, ends further apart than t",
       {{0, 0, 0}, {0.0005f, 0, 0}, {0.001f, 0, 0}, {0.3f, 0, 0}},
       {{0, 1, 3}, {2, 3, 0}},
       {{0.001f, 0, 0}, {0.3f, 0, 0}},
       {{0, 0, 1}, {0, 1, 0}}},
      {"in reverse index order the chain still ends at its highest index",
       {{0.001f, 0, 0}, {0.0005f, 0, 0}, {0, 0, 0}},
       {{0, 1, 2}},
       {{0, 0, 0}},
       {{0, 0, 0}}},
      {"a face whose corners all weld stays, with three equal indices",
       {{0, 0, 0}, {0.0001f, 0, 0}, {0, 0.0001f, 0}, {1, 1, 1}},
       {{0, 1, 2}, {0, 2, 3}},
       {{0, 0.0001f, 0}, {1, 1, 1}},
       {{0, 0, 0}, {0, 0, 1}}},
      {"further than t on one axis does not weld",
       {{0, 0, 0}, {0.0001f, 0.002f, 0}},
       {{0, 1, 1}},
       {{0, 0, 0}, {0.0001f, 0.002f, 0}},
       {{0, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = makeMesh(c.points, c.faces);
    weldVertices(mesh, t);
    ASSERT_EQ(size_t{mesh.vertexCount}, c.expectedPoints.size());
    EXPECT_EQ(size_t{mesh.faceCount}, c.faces.size());
    for (size_t v = 0; v < c.expectedPoints.size(); ++v) {
      EXPECT_EQ(mesh.positions[v].x, c.expectedPoints[v].x) << v;
      EXPECT_EQ(mesh.positions[v].y, c.expectedPoints[v].y) << v;
    }
    for (size_t f = 0; f < c.expectedFaces.size(); ++f) {
      EXPECT_EQ(mesh.faces[f].a, c.expectedFaces[f].a) << f;
      EXPECT_EQ(mesh.faces[f].b, c.expectedFaces[f].b) << f;
      EXPECT_EQ(mesh.faces[f].c, c.expectedFaces[f].c) << f;
    }
  }
}

TEST(WeldVertices, TheBoxIsOpenBelowAndClosedAbove) {
  // With t = 0.25 every sum is exact: the later vertex at p welds an earlier one at p + t
  // but not one at p - t, on each axis.
  const float t = 0.25f;
  struct Case {
    Vector3f earlier;
    uint16_t expectedCount;
  };
  const Case cases[] = {
      {{1.25f, 1, 1}, 1},         {{0.75f, 1, 1}, 2},         {{1, 1.25f, 1}, 1},
      {{1, 0.75f, 1}, 2},         {{1, 1, 1.25f}, 1},         {{1, 1, 0.75f}, 2},
      {{1.25f, 1.25f, 1.25f}, 1}, {{1.25f, 1.25f, 0.75f}, 2},
  };
  for (const Case& c : cases) {
    Mesh mesh = makeMesh({c.earlier, {1, 1, 1}}, {{0, 1, 0}});
    weldVertices(mesh, t);
    EXPECT_EQ(mesh.vertexCount, c.expectedCount)
        << c.earlier.x << ", " << c.earlier.y << ", " << c.earlier.z;
  }
}

TEST(WeldVertices, LargeAndNonFiniteCoordinates) {
  // Far from the origin the float spacing outgrows the tolerance: first p - t and p + t
  // round to the neighbouring floats (equal points and neighbours one step apart weld),
  // further out both round to p and not even equal points weld. The grid must give the
  // full scan's result on both sides of every such limit.
  const float inf = std::numeric_limits<float>::infinity();
  for (const float t : kWeldTolerances) {
    std::vector<Vector3f> points;
    for (float magnitude = 0.25f; magnitude < 1e7f; magnitude *= 1.5f) {
      for (const float m : {magnitude, -magnitude}) {
        const float up = std::nextafter(m, inf), down = std::nextafter(m, -inf);
        for (const float x : {m, up, m, down, m + t, m - t, up}) points.push_back({x, 0.5f, m});
      }
    }
    std::vector<FaceIndices> faces;
    for (size_t v = 0; v + 2 < points.size(); v += 3) {
      faces.push_back({uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    }
    Mesh fast = makeMesh(points, faces);
    Mesh literal = fast;
    weldVertices(fast, t);
    literalWeldVertices(literal, t);
    SCOPED_TRACE(::testing::Message() << "tolerance " << t);
    expectSameResult(fast, literal);
    EXPECT_LT(fast.vertexCount, points.size());
  }

  // Non-finite points never weld, not even with themselves.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vector3f> points = {{nan, 0, 0},  {nan, 0, 0},  {inf, 0, 0}, {inf, 0, 0},
                                        {0, -inf, 0}, {0, -inf, 0}, {0, 0, 0},   {0, 0, 0}};
  Mesh fast = makeMesh(points, {{0, 1, 2}, {3, 4, 5}, {6, 7, 7}});
  Mesh literal = fast;
  weldVertices(fast, kDefaultTolerance);
  literalWeldVertices(literal, kDefaultTolerance);
  EXPECT_EQ(fast.vertexCount, 7);
  EXPECT_EQ(indicesOf(fast), indicesOf(literal));
}

TEST(WeldVertices, ToleranceThatIsNotPositiveAndFiniteWeldsNothing) {
  for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
    Mesh mesh = makeMesh({{0, 0, 0}, {0, 0, 0}}, {{0, 1, 1}});
    weldVertices(mesh, bad);
    EXPECT_EQ(mesh.vertexCount, 2) << bad;
  }
}

TEST(WeldVertices, MeshWithoutFacesWeldsItsPoints) {
  Mesh mesh = makeMesh({{0, 0, 0}, {0.0001f, 0, 0}, {0.5f, 0, 0}}, {});
  weldVertices(mesh, kDefaultTolerance);
  EXPECT_EQ(mesh.vertexCount, 2);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_EQ(mesh.positions[0].x, 0.0001f);
  Mesh empty;
  weldVertices(empty, kDefaultTolerance);
  EXPECT_EQ(empty.vertexCount, 0);
}

// Random meshes with unused vertices and degenerate faces.
TEST(RemoveUnusedVertices, MatchesTheFullScanOnRandomMeshes) {
  for (uint32_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const uint32_t vertexCount = 1 + rng() % 200;
    const uint32_t faceCount = 1 + rng() % 60;
    std::vector<Vector3f> points(vertexCount);
    for (Vector3f& p : points) p = {randomFloat(rng, -1, 1), randomFloat(rng, -1, 1), 0};
    std::vector<FaceIndices> faces(faceCount);
    // Indices from a random part of the vertices, so that long runs stay unused.
    const uint32_t lo = rng() % vertexCount, span = 1 + rng() % (vertexCount - lo);
    for (FaceIndices& f : faces) {
      f = {static_cast<uint16_t>(lo + rng() % span), static_cast<uint16_t>(lo + rng() % span),
           static_cast<uint16_t>(lo + rng() % span)};
      if (rng() % 4 == 0) f.b = f.c = f.a;
    }
    const Mesh original = makeMesh(points, faces);
    Mesh fast = original, literal = original;
    EXPECT_EQ(removeUnusedVertices(fast), fast.vertexCount);
    literalRemoveUnusedVertices(literal);
    expectSameResult(fast, literal);
    if (HasFailure()) return;
  }
}

TEST(RemoveUnusedVertices, SmallCases) {
  struct Case {
    const char* name;
    std::vector<FaceIndices> faces;
    std::vector<float> expectedX;  // positions[v].x == v before
    std::vector<FaceIndices> expectedFaces;
  };
  const Case cases[] = {
      {"every vertex used: nothing changes",
       {{0, 1, 2}, {2, 3, 0}},
       {0, 1, 2, 3},
       {{0, 1, 2}, {2, 3, 0}}},
      {"a vertex used only by a degenerate face is kept",
       {{0, 1, 3}, {2, 2, 2}},
       {0, 1, 2, 3},
       {{0, 1, 3}, {2, 2, 2}}},
      {"unused vertices go, the rest keep their order", {{3, 1, 3}}, {1, 3}, {{1, 0, 1}}},
      {"no faces: the points stay", {}, {0, 1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, c.faces);
    EXPECT_EQ(removeUnusedVertices(mesh), static_cast<int>(c.expectedX.size()));
    ASSERT_EQ(size_t{mesh.vertexCount}, c.expectedX.size());
    for (size_t v = 0; v < c.expectedX.size(); ++v) EXPECT_EQ(mesh.positions[v].x, c.expectedX[v]);
    for (size_t f = 0; f < c.expectedFaces.size(); ++f) {
      EXPECT_EQ(mesh.faces[f].a, c.expectedFaces[f].a) << f;
      EXPECT_EQ(mesh.faces[f].b, c.expectedFaces[f].b) << f;
      EXPECT_EQ(mesh.faces[f].c, c.expectedFaces[f].c) << f;
    }
  }
  Mesh empty;
  EXPECT_EQ(removeUnusedVertices(empty), 0);
}

TEST(CleanUp, MergedObjectKeepsItsOwnVertices) {
  // Vertices 3, 4 and 5 are a merged second object: after a tool, mergedCount counts those
  // that remain (still the last ones), so its placement moves none of the main object's.
  enum class Tool { RemoveUnused, Weld };
  struct Case {
    const char* name;
    Tool tool;
    std::vector<FaceIndices> faces;
    Vector3f moved;  // new position of vertex 1 (the weld cases move it onto another)
    int movedIndex;
    uint16_t vertices, merged;
  };
  const Case cases[] = {
      {"an unused vertex of the main object", Tool::RemoveUnused, {{0, 2, 3}, {3, 4, 5}},
       {0.5f, 0, 0}, 1, 5, 3},
      {"an unused vertex of the merged object", Tool::RemoveUnused, {{0, 1, 2}, {3, 5, 5}},
       {0.5f, 0, 0}, 1, 5, 2},
      {"a main vertex welded into a merged one", Tool::Weld, {{0, 1, 2}, {3, 4, 5}},
       {0, 0.3f, 0}, 0, 5, 3},
      {"two merged vertices welded", Tool::Weld, {{0, 1, 2}, {3, 4, 5}}, {0, 0.4f, 0}, 3, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3f> points = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0},
                                    {0, 0.3f, 0}, {0, 0.4f, 0}, {0, 0.5f, 0}};
    points[c.movedIndex] = c.moved;
    Mesh mesh = makeMesh(points, c.faces);
    mesh.mergedCount = 3;
    if (c.tool == Tool::Weld) {
      weldVertices(mesh, kDefaultTolerance);
    } else {
      removeUnusedVertices(mesh);
    }
    EXPECT_EQ(mesh.vertexCount, c.vertices);
    EXPECT_EQ(mesh.mergedCount, c.merged);
  }
  // No merged object: mergedCount stays 0.
  Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
  weldVertices(mesh, kDefaultTolerance);
  EXPECT_EQ(mesh.mergedCount, 0);
}

TEST(CleanUp, DoubledGridAtTheVertexLimit) {
  // 32,767 grid points twice over (65,534 vertices): the weld halves them; the full scan
  // would take seconds here.
  std::vector<Vector3f> points;
  for (int copy = 0; copy < 2; ++copy) {
    for (int v = 0; v < 32767; ++v) {
      points.push_back({-1.0f + (v % 181) / 90.0f, -1.0f + (v / 181) / 90.0f, 0.0f});
    }
  }
  std::vector<FaceIndices> faces;
  for (uint16_t v = 0; v + 2 < 32767; ++v) faces.push_back({v, uint16_t(v + 1), uint16_t(v + 2)});
  Mesh mesh = makeMesh(points, faces);
  weldVertices(mesh, kDefaultTolerance);
  EXPECT_EQ(mesh.vertexCount, 32767);
  EXPECT_EQ(mesh.faces[0].a, 0);
  EXPECT_EQ(mesh.faces[100].c, 102);
  // The faces now use the second copy, numbered from 0: every survivor is used.
  EXPECT_EQ(removeUnusedVertices(mesh), 32767);
}

}  // namespace
}  // namespace karvex
