// The long pipe: path layout, curve sampling and the square tube swept along the curve.

#include "shapes/long_pipe.h"

#include <algorithm>
#include <cmath>

namespace karvex {
namespace {

// The blend of four control points with weights w0..w3.
inline Vector3f blend(const Vector3f* p, float w0, float w1, float w2, float w3) {
  return {w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
          w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
          w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z};
}

inline Vector3f scaled(Vector3f v, float k) { return {v.x * k, v.y * k, v.z * k}; }
inline Vector3f sum(Vector3f a, Vector3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline bool isZero(Vector3f v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// A unit vector at right angles to the unit vector t: t crossed with the axis along which t
// is shortest.
Vector3f anyPerpendicular(Vector3f t) {
  const float ax = std::fabs(t.x), ay = std::fabs(t.y), az = std::fabs(t.z);
  const Vector3f axis = ax <= ay && ax <= az ? Vector3f{1, 0, 0}
                        : ay <= az           ? Vector3f{0, 1, 0}
                                             : Vector3f{0, 0, 1};
  return normalized(cross(t, axis));
}

// The frame of one ring: its tangent t1 and binormal b (both unit, b at right angles to t1).
struct RingFrame {
  Vector3f tangent, binormal;
};

// Sine below which two tangents count as parallel: the binormal of a straight stretch is
// not defined, and a cross product of rounding noise would turn the ring at random.
constexpr float kStraightSine = 1e-5f;

// Ring i's frame from the curve points after it. Where the curve has no point to look at
// (a B-spline's last rings), where it does not move (coincident points) or where it runs
// straight, the previous ring's frame carries on, its binormal made square to the new
// tangent; with no previous ring, any square binormal is taken.
RingFrame ringFrame(const Vector3f* curve, int count, int i, const RingFrame* previous) {
  Vector3f t1 = i + 1 < count ? normalized(difference(curve[i], curve[i + 1])) : Vector3f{};
  if (isZero(t1)) t1 = previous ? previous->tangent : Vector3f{1, 0, 0};
  const Vector3f t2 =
      i + 2 < count ? normalized(difference(curve[i + 1], curve[i + 2])) : Vector3f{};
  const Vector3f c = cross(t1, t2);
  if (dot(c, c) >= kStraightSine * kStraightSine) return {t1, normalized(c)};
  Vector3f b{};
  if (previous) {
    const Vector3f p = previous->binormal;
    b = normalized(difference(scaled(t1, dot(p, t1)), p));  // p minus its part along t1
  }
  if (isZero(b)) b = anyPerpendicular(t1);
  return {t1, b};
}

}  // namespace

void resetPath(LongPipePath& path, int segments) {
  path.segments = std::clamp(segments, 1, kMaxPathSegments);
  const int count = controlPointCount(path);
  const int half = count / 2;
  const double pi = 3.14159265358979323846;
  path.points[0] = {0, 0, 0};
  for (int i = 1; i < count; ++i) {
    const double angle = (i - 1) * pi / half;
    path.points[i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0};
  }
  path.curveCount = 0;
}

void enterPathEdit(LongPipePath& path) {
  normalizeToUnitBox(path.points.data(), static_cast<uint32_t>(controlPointCount(path)));
}

int sampleCurve(LongPipePath& path, const Vector3f* controlPoints) {
  const int segments = curveSegmentCount(path);
  const int q = path.samples;
  int n = 0;
  for (int i = 0; i < segments; ++i) {
    const Vector3f* p = controlPoints + (path.bspline ? i : 3 * i);
    for (int k = 1; k <= q; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(q);
      const float u = 1.0f - t;
      const float t2 = t * t, t3 = t2 * t;
      path.curve[n++] =
          path.bspline
              ? scaled(blend(p, u * u * u, 3 * t3 - 6 * t2 + 4, -3 * t3 + 3 * t2 + 3 * t + 1, t3),
                       1.0f / 6.0f)
              : blend(p, u * u * u, 3 * t * u * u, 3 * t2 * u, t3);
    }
  }
  path.curveCount = n;
  return n;
}

int pipeRingCount(const LongPipePath& path) {
  return path.samples * (path.bspline ? 3 * path.segments - 2 : path.segments - 1);
}

bool buildLongPipe(Mesh& mesh, const LongPipePath& path) {
  constexpr int n = 4;  // vertices per ring
  // A curve left by other settings than the current ones gives no more rings than points.
  const int rings = std::min(pipeRingCount(path), path.curveCount);
  if (rings < 3) return false;
  mesh.vertexCount = static_cast<uint16_t>(n * rings);
  mesh.faceCount = static_cast<uint16_t>(2 * n * (rings - 2));
  mesh.mergedCount = 0;
  allocateMesh(mesh);

  // Quarter turns about the tangent, as exact sines and cosines.
  constexpr float kSin[n] = {0, 1, 0, -1}, kCos[n] = {1, 0, -1, 0};
  const Vector3f* curve = path.curve.data();
  RingFrame frame{};
  for (int i = 0; i < rings; ++i) {
    frame = ringFrame(curve, path.curveCount, i, i > 0 ? &frame : nullptr);
    const Vector3f spoke = scaled(frame.binormal, kPipeRadius);
    for (int k = 0; k < n; ++k) {
      const Matrix3 turn = axisRotation(frame.tangent, kSin[k], kCos[k]);
      mesh.positions[n * i + k] = sum(curve[i], transformPoint(turn, spoke));
    }
  }

  FaceIndices* face = mesh.faces.data();
  for (int j = 0; j + 2 < rings; ++j) {
    for (int k = 0; k < n - 1; ++k) {
      const int a = n * j + k;
      *face++ = {uint16_t(a), uint16_t(a + 1), uint16_t(a + n)};
      *face++ = {uint16_t(a + n + 1), uint16_t(a + n), uint16_t(a + 1)};
    }
    const int p = n * j + n - 1, q0 = n * j, next = n * (j + 1);
    *face++ = {uint16_t(p), uint16_t(next), uint16_t(p + n)};
    *face++ = {uint16_t(q0), uint16_t(next), uint16_t(p)};
  }
  return true;
}

bool releasePathPoint(LongPipePath& path, const EditDrag& drag, const PickMap& map, int32_t x,
                      int32_t y, const ScreenPlacement& placement) {
  if (!insidePickMap(map, x, y) || pickVertexEntry(map, x, y) == kNoVertexEntry) return false;
  const int point = drag.draggedVertex - 1;
  if (point < 0 || point >= controlPointCount(path) || !placement.invertible) return false;
  const Vector3f s = path.screenPoints[point];
  path.points[point] = transformPoint(
      placement.inverse,
      {s.x - placement.offsetX, s.y - placement.offsetY, s.z - placement.offsetZ});
  return true;
}

}  // namespace karvex
