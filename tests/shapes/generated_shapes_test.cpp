// The objects generated from the curve editor's profile: counts, faces, the geometry of a
// revolution and a tube, the segment turn, and profiles without a direction.

#include "shapes/generated_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "panel/control_table.h"

namespace karvex {
namespace {

// Control points spread over the editor, as a user might leave them.
ProfileEditor spreadProfile() {
  ProfileEditor editor;
  const EditorPoint points[kProfilePointCount] = {{40, 30},  {200, 60},  {90, 180}, {250, 200},
                                                  {300, 230}, {120, 300}, {330, 360}, {60, 380}};
  for (int i = 0; i < kProfilePointCount; ++i) editor.profilePoints[i] = points[i];
  sampleProfile(editor);
  return editor;
}

using Builder = void (*)(Mesh&, const ProfileEditor&);
struct GeneratedCase {
  const char* name;
  Builder build;
  uint16_t vertices, faces;
};
const GeneratedCase kGenerated[] = {
    {"r.s.", buildRevolution, 288, 528},
    {"pipe", buildPipe, 264, 456},
    {"r.sp", buildRevolutionPipe, 288, 504},
};

bool finite(Vector3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float distance(Vector3f a, Vector3f b) {
  const Vector3f d = difference(a, b);
  return std::sqrt(dot(d, d));
}

TEST(GeneratedShapesTest, CountsIndicesAndOneWinding) {
  const ProfileEditor editor = spreadProfile();
  for (const GeneratedCase& c : kGenerated) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    mesh.mergedCount = 7;
    c.build(mesh, editor);
    ASSERT_EQ(mesh.vertexCount, c.vertices);
    ASSERT_EQ(mesh.faceCount, c.faces);
    EXPECT_EQ(mesh.mergedCount, 0);
    // All faces of a tube or a revolution turn the same way: then two faces that share an
    // edge run along it in opposite directions, so no directed edge occurs twice.
    std::set<std::pair<int, int>> directed;
    for (int f = 0; f < mesh.faceCount; ++f) {
      const FaceIndices& face = mesh.faces[f];
      const int v[3] = {face.a, face.b, face.c};
      for (int k = 0; k < 3; ++k) {
        ASSERT_LT(v[k], mesh.vertexCount) << "face " << f;
        ASSERT_NE(v[k], v[(k + 1) % 3]) << "face " << f;
        EXPECT_TRUE(directed.insert({v[k], v[(k + 1) % 3]}).second)
            << "edge " << v[k] << "->" << v[(k + 1) % 3] << " twice, face " << f;
      }
    }
  }
}

TEST(GeneratedShapesTest, RevolutionTurnsEachSampleAboutTheAxis) {
  // Axis along +y: every copy of a sample keeps its height and its distance from the axis;
  // step 3 (90 degrees) takes (x, y, 0) to (0, y, -x) (right-handed about +y).
  ProfileEditor editor = spreadProfile();
  editor.axisHandles[0] = {0, 0};
  editor.axisHandles[1] = {0, 50};
  sampleProfile(editor);
  Mesh mesh;
  buildRevolution(mesh, editor);
  for (int s = 0; s < 2; ++s) {
    for (int a = 0; a < 12; ++a) {
      for (int p = 0; p < 12; ++p) {
        const Vector3f sample = editor.samples[12 * s + p];
        const Vector3f v = mesh.positions[144 * s + 12 * a + p];
        EXPECT_FLOAT_EQ(v.y, sample.y);
        EXPECT_NEAR(std::hypot(v.x, v.z), std::fabs(sample.x), 1e-3f);
      }
    }
    const Vector3f sample = editor.samples[12 * s + 5];
    const Vector3f quarter = mesh.positions[144 * s + 36 + 5];
    EXPECT_NEAR(quarter.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(quarter.z), sample.x, 1e-3f);
  }
}

TEST(GeneratedShapesTest, TubeRingsCircleTheMidpointsAtTheRadius) {
  ProfileEditor editor = spreadProfile();
  editor.axisHandles[0] = {10, 10};
  editor.axisHandles[1] = {13, 14};  // radius 5
  sampleProfile(editor);
  Mesh mesh;
  buildRevolutionPipe(mesh, editor);  // the tube along segment 0 is vertices 0..143
  for (int i = 0; i < 12; ++i) {
    const Vector3f p = editor.samples[i], next = editor.samples[i + 1];
    const Vector3f middle{(p.x + next.x) / 2, (p.y + next.y) / 2, 0};
    const Vector3f tangent = normalized(difference(p, next));
    for (int k = 0; k < 12; ++k) {
      const Vector3f v = mesh.positions[12 * i + k];
      EXPECT_NEAR(distance(v, middle), 5.0f, 1e-3f) << "ring " << i;
      EXPECT_NEAR(dot(difference(middle, v), tangent), 0.0f, 1e-3f) << "ring " << i;
    }
  }
}

TEST(GeneratedShapesTest, SegmentAnglesTurnOnlyTheirSegmentAboutItsBoxCentre) {
  const ProfileEditor flat = spreadProfile();
  ProfileEditor turned = flat;
  turned.segmentAngles[0].a1 = 64;  // a quarter turn about z: (x, y) -> (-y, x)
  Mesh before, after;
  buildRevolution(before, flat);
  buildRevolution(after, turned);
  Vector3f lo = before.positions[0], hi = lo;
  for (int i = 0; i < 144; ++i) {
    const Vector3f p = before.positions[i];
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const Vector3f centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  for (int i = 0; i < 144; ++i) {
    const Vector3f p = difference(centre, before.positions[i]);
    const Vector3f q = difference(centre, after.positions[i]);
    EXPECT_NEAR(q.x, -p.y, 1e-2f) << i;
    EXPECT_NEAR(q.y, p.x, 1e-2f) << i;
    EXPECT_NEAR(q.z, p.z, 1e-2f) << i;
  }
  for (int i = 144; i < 288; ++i) {
    EXPECT_EQ(after.positions[i].x, before.positions[i].x) << i;
    EXPECT_EQ(after.positions[i].y, before.positions[i].y) << i;
  }
}

// Profiles without a direction somewhere: coincident axis handles (no axis, radius 0),
// coincident control points (a segment shrunk to one point), both at once.
TEST(GeneratedShapesTest, ZeroDirectionsGiveFiniteObjects) {
  struct Case {
    const char* name;
    bool sameHandles, samePoints;
  };
  const Case cases[] = {{"A = B", true, false},
                        {"one point per segment", false, true},
                        {"both", true, true}};
  for (const Case& c : cases) {
    ProfileEditor editor = spreadProfile();
    if (c.sameHandles) editor.axisHandles[1] = editor.axisHandles[0];
    if (c.samePoints) {
      for (int i = 0; i < kProfilePointCount; ++i) editor.profilePoints[i] = {77, 88};
    }
    sampleProfile(editor);
    for (const GeneratedCase& g : kGenerated) {
      SCOPED_TRACE(std::string(c.name) + ", " + g.name);
      Mesh mesh;
      g.build(mesh, editor);
      refreshMesh(mesh, TexMapping::PlanarXY);
      for (int i = 0; i < mesh.vertexCount; ++i) {
        ASSERT_TRUE(finite(mesh.positions[i])) << "vertex " << i;
        ASSERT_TRUE(finite(mesh.vertexNormals[i])) << "normal " << i;
      }
    }
  }
}

TEST(GeneratedShapesTest, ZeroDirectionDecisions) {
  // A = B: the revolution does not turn, every copy is the profile itself.
  ProfileEditor editor = spreadProfile();
  editor.axisHandles[1] = editor.axisHandles[0];
  sampleProfile(editor);
  Mesh mesh;
  buildRevolution(mesh, editor);
  for (int a = 0; a < 12; ++a) {
    EXPECT_EQ(mesh.positions[12 * a + 4].x, editor.samples[4].x);
    EXPECT_EQ(mesh.positions[12 * a + 4].y, editor.samples[4].y);
    EXPECT_EQ(mesh.positions[12 * a + 4].z, 0.0f);
  }
  // Segment 1 shrunk to one point: its rings keep the direction of the last ring of
  // segment 0 and circle the point at the radius.
  editor = spreadProfile();
  editor.axisHandles[1] = {editor.axisHandles[0].x, static_cast<int16_t>(editor.axisHandles[0].y + 6)};
  for (int i = 4; i < 8; ++i) editor.profilePoints[i] = {300, 230};
  sampleProfile(editor);
  buildPipe(mesh, editor);
  const Vector3f point{300, 230, 0};
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(distance(mesh.positions[144 + 12 * 3 + k], point), 6.0f, 1e-3f) << k;
  }
}

TEST(GeneratedShapesTest, CurrentSegmentVertices) {
  struct Case {
    uint8_t object, segment;
    uint32_t first, count;
  };
  const Case cases[] = {
      {option::kObjectRevolution, 0, 0, 144},     {option::kObjectRevolution, 1, 144, 144},
      {option::kObjectPipe, 0, 0, 132},           {option::kObjectPipe, 1, 132, 132},
      {option::kObjectRevolutionPipe, 0, 0, 144}, {option::kObjectRevolutionPipe, 1, 144, 144},
      {option::kObjectHeart, 0, 0, 0},            {option::kObjectFile, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const VertexRange range = currentSegmentVertices(c.object, c.segment);
    EXPECT_EQ(range.first, c.first) << int(c.object) << " " << int(c.segment);
    EXPECT_EQ(range.count, c.count) << int(c.object) << " " << int(c.segment);
  }
}

}  // namespace
}  // namespace karvex
