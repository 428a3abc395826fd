// Surfaces of revolution and tubes along the profile samples of the curve editor.

#include "shapes/generated_shapes.h"

#include <algorithm>
#include <cmath>

#include "panel/control_table.h"

namespace karvex {
namespace {

constexpr int kSteps = 12;                           // 30 degree steps of a full turn
constexpr int kSegmentVertices = kSteps * kSamplesPerSegment;  // 144

// sin and cos of k x 30 degrees, exact to the float: the turns are the same on every
// machine whatever its sine routine.
constexpr float kHalfRoot3 = 0.866025403784438647f;
constexpr float kStepSin[kSteps] = {0.0f, 0.5f, kHalfRoot3, 1.0f, kHalfRoot3, 0.5f,
                                    0.0f, -0.5f, -kHalfRoot3, -1.0f, -kHalfRoot3, -0.5f};
constexpr float kStepCos[kSteps] = {1.0f, kHalfRoot3, 0.5f, 0.0f, -0.5f, -kHalfRoot3,
                                    -1.0f, -kHalfRoot3, -0.5f, 0.0f, 0.5f, kHalfRoot3};

constexpr double kAngleStep = 0.0245436914;  // 2 pi / 256, as a float (the view's step)

bool isZero(Vector3f v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The segment's turn: a3 about x, a2 about y, a1 about z, as the view's rotation matrix
// is built from its x, y and z steps.
Matrix3 segmentRotation(const SegmentAngles& angles) {
  const double a = kAngleStep * (angles.a3 & 255);
  const double b = kAngleStep * (angles.a2 & 255);
  const double c = kAngleStep * (angles.a1 & 255);
  return eulerRotation(static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)),
                       static_cast<float>(std::sin(b)), static_cast<float>(std::cos(b)),
                       static_cast<float>(std::sin(c)), static_cast<float>(std::cos(c)));
}

// Turns the points about the centre of their bounding box.
void turnAboutBoxCentre(Vector3f* points, int count, const SegmentAngles& angles) {
  Vector3f lo = points[0], hi = points[0];
  for (int i = 1; i < count; ++i) {
    lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z)};
    hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z)};
  }
  const Vector3f centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  const Matrix3 turn = segmentRotation(angles);
  for (int i = 0; i < count; ++i) {
    const Vector3f p = transformPoint(turn, difference(centre, points[i]));
    points[i] = {p.x + centre.x, p.y + centre.y, p.z + centre.z};
  }
}

// The 144 vertices of the revolution of segment s: angle step a, profile sample p at
// 12 a + p.
void revolveSegment(const ProfileEditor& editor, int s, Vector3f* out) {
  const Vector3f axis = normalized(difference(editor.axisA, editor.axisB));
  const Vector3f* profile = editor.samples + kSamplesPerSegment * s;
  for (int a = 0; a < kSteps; ++a) {
    // No axis direction: every copy is the profile itself.
    const Matrix3 turn = isZero(axis) ? Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}
                                      : axisRotation(axis, kStepSin[a], kStepCos[a]);
    transformArray(turn, profile, out + kSamplesPerSegment * a, kSamplesPerSegment);
  }
  turnAboutBoxCentre(out, kSegmentVertices, editor.segmentAngles[s]);
}

// The 144 ring vertices of the tube along segment s: ring i (around the midpoint of
// sample i and its successor, radius r, perpendicular to the direction between them) at
// 12 i + k - 1 for k = 1..12. tangent carries the last direction from ring to ring.
void tubeSegment(const ProfileEditor& editor, int s, Vector3f& tangent, Vector3f* out) {
  const Vector3f axis = difference(editor.axisA, editor.axisB);
  const float radius = std::sqrt(dot(axis, axis));
  const Vector3f* samples = editor.samples;
  for (int i = 0; i < kSamplesPerSegment; ++i) {
    const int index = kSamplesPerSegment * s + i;
    const Vector3f p = samples[index];
    // The successor of the last sample of segment 0 is the first of segment 1; that of
    // the last of segment 1 is the editor origin.
    const Vector3f next = index + 1 < kProfileSampleCount ? samples[index + 1] : Vector3f{0, 0, 0};
    const Vector3f direction = normalized(difference(p, next));
    if (!isZero(direction)) tangent = direction;
    const Vector3f offset{(next.x - p.x) / 2.0f, (next.y - p.y) / 2.0f, radius};
    for (int k = 1; k <= kSteps; ++k) {
      const Matrix3 turn = axisRotation(tangent, kStepSin[k % kSteps], kStepCos[k % kSteps]);
      const Vector3f rotated = transformPoint(turn, offset);
      out[kSteps * i + k - 1] = {p.x + rotated.x, p.y + rotated.y, rotated.z};
    }
  }
  turnAboutBoxCentre(out, kSegmentVertices, editor.segmentAngles[s]);
}

// Faces of a revolution whose vertices start at o: every quad between angle steps a and
// a + 1 and samples p and p + 1, then the quads closing step 11 back to step 0. 264 faces,
// all turning the same way.
FaceIndices* revolutionFaces(FaceIndices* out, uint16_t o) {
  auto face = [](int a, int b, int c) {
    return FaceIndices{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
  };
  for (int a = 0; a <= 10; ++a) {
    for (int p = 0; p <= 10; ++p) {
      const int b = o + 12 * a + p;
      *out++ = face(b, b + 12, b + 1);
      *out++ = face(b + 1, b + 12, b + 13);
    }
  }
  for (int p = 0; p <= 10; ++p) {
    const int b = o + p, c = o + 132 + p;
    *out++ = face(b, b + 1, c);
    *out++ = face(c, b + 1, c + 1);
  }
  return out;
}

// Faces of a tube whose rings start at o, over ring intervals 0..m - 1: 24 per interval.
FaceIndices* tubeFaces(FaceIndices* out, uint16_t o, int m) {
  auto face = [](int a, int b, int c) {
    return FaceIndices{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
  };
  for (int j = 0; j < m; ++j) {
    for (int c = 0; c <= 10; ++c) {
      const int b = o + 12 * j + c;
      *out++ = face(b, b + 12, b + 1);
      *out++ = face(b + 12, b + 13, b + 1);
    }
    const int a = o + 12 * j;
    *out++ = face(a, a + 11, a + 12);
    *out++ = face(a + 12, a + 11, a + 23);
  }
  return out;
}

void sizeMesh(Mesh& mesh, uint16_t vertices, uint16_t faces) {
  mesh.vertexCount = vertices;
  mesh.faceCount = faces;
  allocateMesh(mesh);
  mesh.mergedCount = 0;
}

}  // namespace

bool isGeneratedObject(uint8_t objectOption) {
  return objectOption == option::kObjectRevolution || objectOption == option::kObjectPipe ||
         objectOption == option::kObjectRevolutionPipe;
}

void buildRevolution(Mesh& mesh, const ProfileEditor& editor) {
  sizeMesh(mesh, kRevolutionVertexCount, kRevolutionFaceCount);
  revolveSegment(editor, 0, mesh.positions.data());
  revolveSegment(editor, 1, mesh.positions.data() + kSegmentVertices);
  FaceIndices* faces = revolutionFaces(mesh.faces.data(), 0);
  revolutionFaces(faces, kSegmentVertices);
}

void buildPipe(Mesh& mesh, const ProfileEditor& editor) {
  // Both tubes are turned whole; rings 0..21 go into the mesh.
  Vector3f rings[2 * kSegmentVertices];
  Vector3f tangent{1, 0, 0};
  tubeSegment(editor, 0, tangent, rings);
  tubeSegment(editor, 1, tangent, rings + kSegmentVertices);
  sizeMesh(mesh, kPipeVertexCount, kPipeFaceCount);
  std::copy(rings, rings + kPipeVertexCount, mesh.positions.data());
  FaceIndices* faces = tubeFaces(mesh.faces.data(), 0, 10);
  tubeFaces(faces, kSegmentVertices, 9);
}

void buildRevolutionPipe(Mesh& mesh, const ProfileEditor& editor) {
  sizeMesh(mesh, kRevolutionPipeVertexCount, kRevolutionPipeFaceCount);
  Vector3f tangent{1, 0, 0};
  tubeSegment(editor, 0, tangent, mesh.positions.data());
  revolveSegment(editor, 1, mesh.positions.data() + kSegmentVertices);
  FaceIndices* faces = tubeFaces(mesh.faces.data(), 0, 10);
  revolutionFaces(faces, kSegmentVertices);
}

VertexRange currentSegmentVertices(uint8_t objectOption, uint8_t segment) {
  const uint32_t s = segment & 1;
  switch (objectOption) {
    case option::kObjectRevolution: return {144 * s, 144};
    case option::kObjectPipe: return {132 * s, 132};
    case option::kObjectRevolutionPipe: return {144 * s, 144};
    default: return {};
  }
}

}  // namespace karvex
