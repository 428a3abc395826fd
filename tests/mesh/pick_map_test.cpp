// Markers: their squares and colour, where each kind is drawn near the borders, their
// entries in each pick-map layout, and overlaps.

#include "mesh/pick_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::makeMesh;

// A 40 by 30 view and its pick map, the view black and the map filled with 0x5A bytes.
struct SmallView {
  static constexpr int kWidth = 40, kHeight = 30;
  std::vector<uint32_t> view = std::vector<uint32_t>(kWidth * kHeight, 0);
  std::vector<unsigned char> bytes =
      std::vector<unsigned char>(kWidth * kHeight * kPickMapBytesPerPixel, 0x5A);
  MarkerTarget target{view.data(), {bytes.data(), kWidth, kHeight}};

  // The yellow pixels' bounding box and count.
  struct Box {
    int left = 1000, top = 1000, right = -1, bottom = -1, count = 0;
  };
  Box yellow() const {
    Box box;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (view[y * kWidth + x] != kMarkerColour) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y), box.count + 1};
      }
    }
    return box;
  }
};

TEST(Markers, ASixBySixYellowSquareFromMinusThreeToPlusTwoAroundTheRoundedPoint) {
  SmallView v;
  const Vector3f points[2] = {{12.4f, 9.5f, 0}, {0, 0, 0}};  // 9.5 rounds to the even 10
  drawVertexMarkers(v.target, points, 1);
  const SmallView::Box box = v.yellow();
  EXPECT_EQ(box.left, 9);
  EXPECT_EQ(box.right, 14);
  EXPECT_EQ(box.top, 7);
  EXPECT_EQ(box.bottom, 12);
  EXPECT_EQ(box.count, 36);
  EXPECT_EQ(pickVertexEntry(v.target.map, 9, 7), 0);
  EXPECT_EQ(pickVertexEntry(v.target.map, 14, 12), 0);
  EXPECT_EQ(pickVertexEntry(v.target.map, 15, 12), 0x5A5A);  // untouched beside it
}

TEST(Markers, VertexMarkersReachOnePixelCloserToTheLeftAndTopBorders) {
  // x, y of the marker's point -> drawn as a vertex marker, as a handle marker.
  const struct {
    float x, y;
    bool vertex, handle;
  } cases[] = {
      {4, 10, true, false}, {5, 10, true, true}, {35, 10, true, true}, {36, 10, false, false},
      {10, 4, true, false}, {10, 5, true, true}, {10, 25, true, true}, {10, 26, false, false},
      {3.6f, 10, true, false}, {-20, 10, false, false}, {10, 1e9f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(c.x, c.y)));
    SmallView vertex, handle;
    const Vector3f point{c.x, c.y, 0};
    drawVertexMarkers(vertex.target, &point, 1);
    drawHandleMarker(handle.target, c.x, c.y, 0xFFFD);
    EXPECT_EQ(vertex.yellow().count, c.vertex ? 36 : 0);
    EXPECT_EQ(handle.yellow().count, c.handle ? 36 : 0);
  }
}

// A mesh of two faces sharing the edge (1, 2), seen at these view positions.
Mesh twoFaces() {
  Mesh mesh = makeMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2}, {2, 1, 3}});
  const Vector3f view[4] = {{6, 6, 0}, {30, 6, 0}, {6, 21, 0}, {30, 21, 0}};
  for (int i = 0; i < 4; ++i) mesh.screenVertices[i] = view[i];
  return mesh;
}

TEST(DrawEditMarkers, EachOptionWritesItsEntriesWhereItsMarkersAreAndEmptiesTheRest) {
  const Mesh mesh = twoFaces();
  {
    SmallView v;
    drawEditMarkers(v.target, mesh, EditOption::Vertex);
    EXPECT_EQ(pickVertexEntry(v.target.map, 30, 21), 3);
    EXPECT_EQ(pickVertexEntry(v.target.map, 6, 6), 0);
    EXPECT_EQ(pickVertexEntry(v.target.map, 20, 15), kNoVertexEntry);
    EXPECT_EQ(v.yellow().count, 4 * 36);
  }
  {
    // Face markers at the mean of the corners: (14, 11) and (22, 16).
    SmallView v;
    drawEditMarkers(v.target, mesh, EditOption::Face);
    EXPECT_EQ(pickFaceEntry(v.target.map, 14, 11), (FaceIndices{0, 1, 2}));
    EXPECT_EQ(pickFaceEntry(v.target.map, 22, 16), (FaceIndices{2, 1, 3}));
    EXPECT_TRUE(isEmptyFaceEntry(pickFaceEntry(v.target.map, 6, 6)));
    EXPECT_EQ(v.yellow().count, 2 * 36);
  }
  {
    // Edge markers at the middles; the shared edge (1, 2) at (18, 13.5) -> (18, 14) twice,
    // the later one (2, 1) of the second face on top.
    SmallView v;
    drawEditMarkers(v.target, mesh, EditOption::Edge);
    EXPECT_EQ(pickWordEntry(v.target.map, 18, 14), makeEdge(2, 1));
    EXPECT_EQ(pickWordEntry(v.target.map, 18, 6), makeEdge(0, 1));   // (0, 1) at (18, 6)
    EXPECT_EQ(pickWordEntry(v.target.map, 6, 14), makeEdge(2, 0));   // (2, 0) at (6, 13.5)
    EXPECT_EQ(pickWordEntry(v.target.map, 30, 14), makeEdge(1, 3));  // (1, 3) at (30, 13.5)
    EXPECT_EQ(pickWordEntry(v.target.map, 18, 21), makeEdge(3, 2));  // (3, 2) at (18, 21)
    EXPECT_EQ(pickWordEntry(v.target.map, 25, 10), kNoWordEntry);
  }
  {
    SmallView v;
    drawEditMarkers(v.target, mesh, EditOption::Off);
    EXPECT_EQ(v.yellow().count, 0);
    for (const unsigned char b : v.bytes) ASSERT_EQ(b, 0xFF);  // emptied all the same
  }
}

TEST(DrawEditMarkers, OverlappingMarkersPickTheOneDrawnLast) {
  Mesh mesh = twoFaces();
  mesh.screenVertices[3] = {8, 8, 0};  // over vertex 0's marker
  SmallView v;
  drawEditMarkers(v.target, mesh, EditOption::Vertex);
  EXPECT_EQ(pickVertexEntry(v.target.map, 7, 7), 3);
  EXPECT_EQ(pickVertexEntry(v.target.map, 3, 3), 0);  // vertex 0's square beyond vertex 3's
}

}  // namespace
}  // namespace karvex
