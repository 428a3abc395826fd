#pragma once
// The long pipe's path (control points, curve type and sampling) and the square tube swept
// along its sampled curve.

#include <array>
#include <cstdint>

#include "mesh/mesh.h"
#include "mesh/mesh_edit.h"
#include "mesh/pick_map.h"
#include "mesh/vector_math.h"

namespace karvex {

constexpr int kMaxPathSegments = 11;
constexpr int kMaxPathControlPoints = 3 * kMaxPathSegments + 1;
constexpr int kMaxPathSamples = 16;
// A B-spline over 3 * 11 + 1 points has 31 segments of at most 16 samples.
constexpr int kMaxCurvePoints = kMaxPathSamples * (3 * kMaxPathSegments - 2);
// Distance of a ring's corners from the curve, in view pixels.
constexpr float kPipeRadius = 15.15f;

struct LongPipePath {
  int segments = 8;  // s: 2, 4, 8 or 11
  int samples = 12;  // q: samples per curve segment, 4, 8, 12 or 16
  bool bspline = false;
  std::array<Vector3f, kMaxPathControlPoints> points{};        // 3 s + 1 used, model units
  std::array<Vector3f, kMaxPathControlPoints> screenPoints{};  // their projection, pixels
  // The curve sampled from screenPoints by the last editing frame. It lives here, not in
  // the mesh, so a small mesh is never overrun while the path is edited.
  std::array<Vector3f, kMaxCurvePoints> curve{};
  int curveCount = 0;
};

inline int controlPointCount(const LongPipePath& path) { return 3 * path.segments + 1; }

// Bezier: s segments on points 3i .. 3i + 3; B-spline: 3 s - 2 segments on points i .. i + 3.
inline int curveSegmentCount(const LongPipePath& path) {
  return path.bspline ? 3 * path.segments - 2 : path.segments;
}

// Sets s and lays the points out: point 0 at the origin, point i (1 .. 3 s) the unit x
// vector turned about z by (i - 1) pi / floor((3 s + 1) / 2). Earlier edits are lost.
void resetPath(LongPipePath& path, int segments);

// Normalises the control points into the unit box, as editing starts.
void enterPathEdit(LongPipePath& path);

// Samples every curve segment of the control points at t = k / q, k = 1 .. q, into
// path.curve, segment after segment; returns the number of points.
int sampleCurve(LongPipePath& path, const Vector3f* controlPoints);

// Rings of the tube: q (s - 1) for a Bezier path, q (3 s - 2) for a B-spline.
int pipeRingCount(const LongPipePath& path);

// Sweeps a square tube of radius kPipeRadius along path.curve into the mesh: four vertices
// per ring, two faces per side between neighbouring rings. The mesh is sized for the
// result and not refreshed; returns false (mesh untouched) when the curve has too few
// points for two rings.
bool buildLongPipe(Mesh& mesh, const LongPipePath& path);

// The release of a control-point drag at view (x, y): when (x, y) lies on a control-point
// marker, the dragged point's screen position (which carries the drag offset) is taken back
// into model space, keeping its depth. Returns false, changing nothing, for a release
// outside the map or off every marker, a drag of no control point or a placement that
// cannot be inverted.
bool releasePathPoint(LongPipePath& path, const EditDrag& drag, const PickMap& map, int32_t x,
                      int32_t y, const ScreenPlacement& placement);

}  // namespace karvex
