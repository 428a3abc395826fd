// The outline of the current profile segment: its rectangle, the clamps into the view, and
// ranges that reach past a mesh that replaced the generated object.

#include "frame/segment_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace karvex {
namespace {

constexpr int kWidth = 40, kHeight = 30;
constexpr uint32_t kGreen = 0x0000FF00;

Mesh meshWithScreenVertices(const std::vector<Vector3f>& points) {
  Mesh mesh;
  mesh.vertexCount = static_cast<uint16_t>(points.size());
  mesh.faceCount = 0;
  allocateMesh(mesh);
  for (size_t i = 0; i < points.size(); ++i) mesh.screenVertices[i] = points[i];
  return mesh;
}

// The green pixels of the view, as a rectangle outline (x1, y1, x2, y2), or none.
struct Outline {
  bool drawn = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
Outline outlineOf(const std::vector<uint32_t>& view) {
  Outline o;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (view[y * kWidth + x] != kGreen) continue;
      if (!o.drawn) o = {true, x, y, x, y};
      o.x1 = std::min(o.x1, x);
      o.y1 = std::min(o.y1, y);
      o.x2 = std::max(o.x2, x);
      o.y2 = std::max(o.y2, y);
    }
  }
  return o;
}

TEST(SegmentOutlineTest, BoundingRectangleClampedIntoTheView) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Vector3f> points;
    VertexRange range;
    Outline expected;
  };
  const Case cases[] = {
      {"inside", {{3, 3, 0}, {10.4f, 5, 0}, {6, 12.6f, 0}, {30, 25, 0}}, {0, 3}, {true, 3, 3, 10, 13}},
      {"range from vertex 1", {{3, 3, 0}, {10.4f, 5, 0}, {6, 12.6f, 0}}, {1, 2}, {true, 6, 5, 10, 13}},
      {"clamped to (1, 1) and (W - 3, H - 3)", {{-5, -9, 0}, {90, 80, 0}}, {0, 2}, {true, 1, 1, 37, 27}},
      {"wholly right of the view", {{60, 5, 0}, {70, 8, 0}}, {0, 2}, {true, 37, 5, 37, 8}},
      {"wholly above the view", {{5, -60, 0}, {9, -70, 0}}, {0, 2}, {true, 5, 1, 9, 1}},
      {"range past the vertex count", {{3, 3, 0}, {10, 5, 0}, {6, 12, 0}, {9, 9, 0}}, {2, 144},
       {true, 6, 9, 9, 12}},
      {"range wholly past the mesh", {{3, 3, 0}, {10, 5, 0}, {6, 12, 0}, {9, 9, 0}}, {144, 144}, {}},
      {"not a number", {{nan, nan, 0}, {nan, nan, 0}}, {0, 2}, {true, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = meshWithScreenVertices(c.points);
    std::vector<uint32_t> view(kWidth * kHeight, 0);
    drawSegmentOutline(mesh, c.range, view.data(), kWidth, kHeight);
    const Outline o = outlineOf(view);
    ASSERT_EQ(o.drawn, c.expected.drawn);
    if (!o.drawn) continue;
    EXPECT_EQ(o.x1, c.expected.x1);
    EXPECT_EQ(o.y1, c.expected.y1);
    EXPECT_EQ(o.x2, c.expected.x2);
    EXPECT_EQ(o.y2, c.expected.y2);
    // An outline: the corners are set, the inside is not.
    EXPECT_EQ(view[o.y1 * kWidth + o.x1], kGreen);
    EXPECT_EQ(view[o.y2 * kWidth + o.x2], kGreen);
    if (o.x2 - o.x1 > 1 && o.y2 - o.y1 > 1) {
      EXPECT_EQ(view[(o.y1 + 1) * kWidth + o.x1 + 1], 0u);
    }
  }
}

}  // namespace
}  // namespace karvex
