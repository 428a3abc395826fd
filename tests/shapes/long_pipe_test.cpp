// The long pipe's path layout, curve sampling and swept tube.

#include "shapes/long_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace karvex {
namespace {

// A path with the given settings whose curve is sampled from its own control points scaled
// up to view pixels, as an editing frame would leave it.
LongPipePath sampledPath(int segments, bool bspline, int samples, float scale = 200.0f) {
  LongPipePath path;
  resetPath(path, segments);
  path.bspline = bspline;
  path.samples = samples;
  for (int i = 0; i < controlPointCount(path); ++i) {
    const Vector3f p = path.points[i];
    path.screenPoints[i] = {p.x * scale + 400, p.y * scale + 300, p.z * scale};
  }
  sampleCurve(path, path.screenPoints.data());
  return path;
}

bool finite(Vector3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(LongPipe, ResetLaysThePointsOnTheUnitCircleAfterTheOrigin) {
  LongPipePath path;
  resetPath(path, 2);  // 7 points, turned by (i - 1) pi / 3
  EXPECT_EQ(controlPointCount(path), 7);
  EXPECT_EQ(path.points[0].x, 0.0f);
  EXPECT_EQ(path.points[1].x, 1.0f);
  EXPECT_EQ(path.points[1].y, 0.0f);
  EXPECT_NEAR(path.points[4].x, -1.0f, 1e-6);  // pi
  EXPECT_NEAR(path.points[4].y, 0.0f, 1e-6);
  EXPECT_NEAR(path.points[2].x, 0.5f, 1e-6);
  EXPECT_NEAR(path.points[2].y, std::sqrt(3.0f) / 2, 1e-6);
}

// Curve points and tube sizes for the segment counts, curve types and qualities.
TEST(LongPipe, CurveAndTubeCounts) {
  struct Case {
    int segments;
    bool bspline;
    int samples;
    int curvePoints, rings;
  };
  const Case cases[] = {
      {8, false, 12, 96, 84}, {2, true, 4, 16, 16},    {2, false, 4, 8, 4},
      {11, true, 16, 496, 496}, {11, false, 16, 176, 160}, {4, true, 8, 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.segments << (c.bspline ? " Bspl " : " Bezr ") << c.samples);
    LongPipePath path = sampledPath(c.segments, c.bspline, c.samples);
    EXPECT_EQ(path.curveCount, c.curvePoints);
    EXPECT_EQ(pipeRingCount(path), c.rings);
    Mesh mesh;
    ASSERT_TRUE(buildLongPipe(mesh, path));
    EXPECT_EQ(mesh.vertexCount, 4 * c.rings);
    EXPECT_EQ(mesh.faceCount, 8 * (c.rings - 2));
    for (int i = 0; i < mesh.vertexCount; ++i) ASSERT_TRUE(finite(mesh.positions[i])) << i;
    for (int f = 0; f < mesh.faceCount; ++f) {
      const FaceIndices& face = mesh.faces[f];
      ASSERT_LT(std::max({face.a, face.b, face.c}), mesh.vertexCount);
    }
  }
}

TEST(LongPipe, BezierSegmentsEndOnTheirLastControlPointWithoutRepeatingIt) {
  const LongPipePath path = sampledPath(4, false, 8);
  for (int i = 0; i < 4; ++i) {
    const Vector3f end = path.curve[8 * i + 7];  // t = 1 of segment i
    const Vector3f p = path.screenPoints[3 * i + 3];
    EXPECT_NEAR(end.x, p.x, 1e-3);
    EXPECT_NEAR(end.y, p.y, 1e-3);
  }
  for (int k = 1; k < path.curveCount; ++k) {
    const Vector3f a = path.curve[k - 1], b = path.curve[k];
    EXPECT_FALSE(a.x == b.x && a.y == b.y && a.z == b.z) << "point " << k << " repeats";
  }
}

TEST(LongPipe, RingsAreSquaresOfThePipeRadiusAroundTheCurve) {
  const LongPipePath path = sampledPath(8, false, 12);
  Mesh mesh;
  ASSERT_TRUE(buildLongPipe(mesh, path));
  for (int i = 0; i < pipeRingCount(path); ++i) {
    const Vector3f c = path.curve[i];
    for (int k = 0; k < 4; ++k) {
      const Vector3f d = difference(c, mesh.positions[4 * i + k]);
      EXPECT_NEAR(std::sqrt(dot(d, d)), kPipeRadius, 1e-3) << "ring " << i;
      const Vector3f next = difference(c, mesh.positions[4 * i + (k + 1) % 4]);
      EXPECT_NEAR(dot(d, next), 0.0f, 1e-2) << "ring " << i << " corner " << k;
    }
  }
}

// Every side quad is two faces with one winding: each edge inside the tube is used once in
// each direction, each edge on its open ends once.
TEST(LongPipe, FacesShareOneWinding) {
  const LongPipePath path = sampledPath(4, true, 8);
  Mesh mesh;
  ASSERT_TRUE(buildLongPipe(mesh, path));
  std::map<std::pair<int, int>, int> directed;
  for (int f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices& t = mesh.faces[f];
    ++directed[{t.a, t.b}];
    ++directed[{t.b, t.c}];
    ++directed[{t.c, t.a}];
  }
  for (const auto& [edge, uses] : directed) {
    EXPECT_EQ(uses, 1) << edge.first << "-" << edge.second;
  }
}

// A straight path has no binormal anywhere, coincident control points no tangent, and a
// curve sampled under other settings fewer points than the rings ask for: none of them may
// give a NaN, and the tube takes no more rings than there are curve points.
TEST(LongPipe, DegenerateCurvesGiveFiniteTubes) {
  LongPipePath straight = sampledPath(2, false, 4);
  for (int i = 0; i < controlPointCount(straight); ++i) straight.screenPoints[i] = {10.0f * i, 5, 0};
  sampleCurve(straight, straight.screenPoints.data());

  LongPipePath collapsed = sampledPath(2, true, 4);
  for (int i = 0; i < controlPointCount(collapsed); ++i) collapsed.screenPoints[i] = {50, 50, 1};
  sampleCurve(collapsed, collapsed.screenPoints.data());

  LongPipePath stale = sampledPath(2, false, 4);  // 8 curve points
  stale.samples = 16;                                // asks for 16 rings

  for (LongPipePath* path : {&straight, &collapsed, &stale}) {
    Mesh mesh;
    ASSERT_TRUE(buildLongPipe(mesh, *path));
    EXPECT_LE(mesh.vertexCount, 4 * path->curveCount);
    for (int i = 0; i < mesh.vertexCount; ++i) ASSERT_TRUE(finite(mesh.positions[i])) << i;
  }

  LongPipePath empty;
  Mesh untouched;
  EXPECT_FALSE(buildLongPipe(untouched, empty));
  EXPECT_EQ(untouched.vertexCount, 0);
}

TEST(LongPipe, EnterPathEditNormalisesThePoints) {
  LongPipePath path;
  resetPath(path, 8);
  for (int i = 0; i < controlPointCount(path); ++i) path.points[i].x *= 7.0f;
  enterPathEdit(path);
  float largest = 0;
  for (int i = 0; i < controlPointCount(path); ++i) largest = std::max(largest, std::fabs(path.points[i].x));
  EXPECT_NEAR(largest, 1.0f, 1e-6);
}

}  // namespace
}  // namespace karvex

namespace karvex {
namespace {

// A 16 x 16 pick map with one control-point marker entry, 3, at (8, 8).
struct MarkedMap {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(16 * 16 * kPickMapBytesPerPixel, 0xFF);
  PickMap map{bytes.data(), 16, 16};
  MarkedMap() {
    const uint16_t entry = 3;
    std::memcpy(bytes.data() + 2 * (8 * 16 + 8), &entry, 2);
  }
};

// A released control point goes back through the inverted placement, depth kept; a release
// off every marker or outside the map, or of no control point, changes nothing.
TEST(LongPipe, ReleaseWritesTheDraggedPointBackOnlyOnAMarker) {
  LongPipePath path;
  resetPath(path, 2);
  path.screenPoints[3] = {30, 40, 7};  // where the last editing frame put it
  ScreenPlacement placement;
  placement.inverse = Matrix3{{0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f}};
  placement.offsetX = 10;
  placement.offsetY = 20;
  placement.invertible = true;
  EditDrag drag;
  drag.draggedVertex = 4;  // point 3
  MarkedMap marked;
  const Vector3f before = path.points[3];

  struct Release {
    int32_t x, y;
  };
  for (const Release r : {Release{9, 8}, Release{-1, 8}, Release{8, 16}}) {
    EXPECT_FALSE(releasePathPoint(path, drag, marked.map, r.x, r.y, placement)) << r.x << "," << r.y;
    EXPECT_EQ(path.points[3].x, before.x);
  }
  EditDrag none;
  EXPECT_FALSE(releasePathPoint(path, none, marked.map, 8, 8, placement));

  ASSERT_TRUE(releasePathPoint(path, drag, marked.map, 8, 8, placement));
  EXPECT_EQ(path.points[3].x, 10.0f);
  EXPECT_EQ(path.points[3].y, 10.0f);
  EXPECT_EQ(path.points[3].z, 3.5f);
}

}  // namespace
}  // namespace karvex
