// Picking a vertex, face or edge through the pick map and writing the dragged screen
// positions back into the mesh.

#include "mesh/mesh_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using testing::makeMesh;

// The view size shared by the maps here; x = 60 and y = 40 are the first coordinates outside it,
// and Scene places its projection centre at half of each.
constexpr int kWidth = 60, kHeight = 40;

// Pick map over a buffer of its own. The 0xFF fill reads as empty whichever layout an option uses,
// so just the pixels a test sets can be hit. bytes has to stay declared before map, whose
// initialiser takes bytes.data(); a copied Map would still point into the first one's buffer.
struct Map {
  std::vector<unsigned char> bytes =
      std::vector<unsigned char>(kWidth * kHeight * kPickMapBytesPerPixel, 0xFF);
  PickMap map{bytes.data(), kWidth, kHeight};

  // The three setters differ in entry size: a pixel's entry starts at 2, 6 or 4 times its index y
  // * kWidth + x. memcpy writes the entry without needing the bytes to be aligned for its type.
  void setVertex(int x, int y, uint16_t v) { std::memcpy(&bytes[2 * (y * kWidth + x)], &v, 2); }
  void setFace(int x, int y, FaceIndices f) { std::memcpy(&bytes[6 * (y * kWidth + x)], &f, 6); }
  void setWord(int x, int y, uint32_t w) { std::memcpy(&bytes[4 * (y * kWidth + x)], &w, 4); }
};

// The three entries share one buffer without overlapping: the vertex takes bytes 620-621, the word
// 1728-1731 and the face 2226-2231.
TEST(PickPress, StartsADragOfTheElementUnderThePointInTheOptionsLayout) {
  Map m;
  m.setVertex(10, 5, 7);
  m.setFace(11, 6, {4, 0, 9});
  m.setWord(12, 7, makeEdge(3, 8));
  {
    EditDrag drag;
    pickPress(drag, m.map, EditOption::Vertex, 10, 5);
    // A dragged vertex is stored as its index plus one, so that 0 can mean none: entry 7 becomes
    // 8.
    EXPECT_EQ(drag.draggedVertex, 8);
    EXPECT_EQ(drag.dragStartX, 10);
    EXPECT_EQ(drag.dragStartY, 5);
    EXPECT_EQ(drag.dragNowX, 10);
    EXPECT_EQ(drag.dragNowY, 5);
  }
  {
    EditDrag drag;
    pickPress(drag, m.map, EditOption::Face, 11, 6);
    // Face corners are stored as plain indices, without the plus one, so a 0 here is vertex 0.
    EXPECT_EQ(drag.draggedFace[0], 4);
    EXPECT_EQ(drag.draggedFace[1], 0);
    EXPECT_EQ(drag.draggedFace[2], 9);
    EXPECT_EQ(drag.draggedVertex, 0);
  }
  {
    EditDrag drag;
    pickPress(drag, m.map, EditOption::Edge, 12, 7);
    // An edge mixes both forms: its first vertex is stored plus one (3 becomes 4), its second as
    // it is (8).
    EXPECT_EQ(drag.draggedEdge[0], 4);
    EXPECT_EQ(drag.draggedEdge[1], 8);
  }
}

// Off is tried at (10, 5), where a vertex entry does exist, so the option alone has to stop the
// drag. The outside points need x and y checked separately: (60, 5) has pixel index 360, which is
// also the index of (0, 6).
TEST(PickPress, AnEmptyEntryAPointOutsideTheMapOrEditingOffStartsNothing) {
  Map m;
  m.setVertex(10, 5, 7);
  const struct {
    EditOption option;
    int x, y;
  } cases[] = {{EditOption::Vertex, 11, 5}, {EditOption::Face, 20, 20}, {EditOption::Edge, 20, 20},
               {EditOption::Off, 10, 5},    {EditOption::Vertex, -1, 5}, {EditOption::Vertex, 60, 5},
               {EditOption::Vertex, 10, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EditDrag drag;
    pickPress(drag, m.map, c.option, c.x, c.y);
    EXPECT_FALSE(editDragActive(drag));
  }
}

// A mesh of three faces around vertex 2 projected by a turned, zoomed view onto a 60 x 40
// view centred at (30, 20).
struct Scene {
  Mesh mesh = makeMesh({{-0.5f, -0.5f, 0.1f}, {0.5f, -0.5f, 0.2f}, {0.0f, 0.0f, 0.3f},
                        {0.5f, 0.5f, 0.4f}, {-0.5f, 0.5f, 0.5f}},
                       {{0, 1, 2}, {1, 3, 2}, {3, 4, 2}});
  Matrix3 projection;
  ScreenPlacement placement;

  Scene() {
    // The model points lie at most about 0.87 from the origin, so after the scale of 15 they stay
    // within 13 pixels of (30, 20), well inside the view.
    projection = eulerRotation(std::sin(0.3f), std::cos(0.3f), std::sin(0.7f), std::cos(0.7f),
                               std::sin(0.2f), std::cos(0.2f));
    scaleMatrix(projection, 15.0f);
    for (uint16_t i = 0; i < mesh.vertexCount; ++i) {
      const Vector3f p = transformPoint(projection, mesh.positions[i]);
      mesh.screenVertices[i] = {p.x + 30, p.y + 20, p.z};
    }
    // Inverted after the scaling, so the inverse undoes both zoom and rotation; the offsets are
    // separate and have to be subtracted before it is applied.
    placement.inverse = invertMatrix(projection);
    placement.offsetX = 30;
    placement.offsetY = 20;
    placement.invertible = true;
  }
  // Where vertex v is on screen when its position is projected again.
  Vector3f projected(uint16_t v) const {
    // Starts from positions and not from screenVertices, so it shows what a release stored in the
    // model.
    const Vector3f p = transformPoint(projection, mesh.positions[v]);
    return {p.x + 30, p.y + 20, p.z};
  }
};

// The drag's own points are all 0 in these cases, so the expected shift of (+4, -3) can come from
// nowhere but screenVertices. In the data, vertex 3 means index 2 and edge {2, 2} means vertices 1
// and 2.
TEST(PickRelease, TheDraggedVerticesLandUnderTheirScreenPositionsAtTheSameDepth) {
  // The drag feedback has moved the dragged vertices by (+4, -3) on screen.
  const struct {
    EditDrag drag;
    std::vector<uint16_t> moved;
    EditOption option;
  } cases[] = {
      {{3, {0, 0, 0}, {0, 0}, 0, 0, 0, 0}, {2}, EditOption::Vertex},
      {{0, {1, 3, 2}, {0, 0}, 0, 0, 0, 0}, {1, 2, 3}, EditOption::Face},
      {{0, {0, 0, 0}, {2, 2}, 0, 0, 0, 0}, {1, 2}, EditOption::Edge},  // shared by two faces
      {{0, {3, 3, 2}, {0, 0}, 0, 0, 0, 0}, {2, 3}, EditOption::Face},  // degenerate: once each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option));
    Scene s;
    const Mesh before = s.mesh;
    for (const uint16_t v : c.moved) {
      s.mesh.screenVertices[v].x += 4;
      s.mesh.screenVertices[v].y -= 3;
    }
    // Which element lies under the release point makes no difference to the result: the markers
    // name vertices 0, 1 and 2, yet the vertices written back are those held in the drag.
    Map m;
    m.setVertex(40, 30, 0);
    m.setFace(40, 30, {0, 1, 2});
    m.setWord(40, 30, makeEdge(0, 1));  // the release point is on some marker in every layout
    ASSERT_TRUE(pickRelease(s.mesh, c.drag, m.map, c.option, 40, 30, s.placement, s.placement));
    for (uint16_t v = 0; v < s.mesh.vertexCount; ++v) {
      const bool moved = std::find(c.moved.begin(), c.moved.end(), v) != c.moved.end();
      const Vector3f want = before.screenVertices[v];
      const Vector3f got = s.projected(v);
      // The tolerance covers the rounding of going through the inverse and forward again.
      EXPECT_NEAR(got.x, want.x + (moved ? 4 : 0), 1e-4) << v;
      EXPECT_NEAR(got.y, want.y - (moved ? 3 : 0), 1e-4) << v;
      EXPECT_NEAR(got.z, want.z, 1e-4) << v;
      if (!moved) {
        // Exact on purpose: a vertex outside the drag must not be sent through the inverse at all,
        // since that alone could change its last bits.
        EXPECT_EQ(s.mesh.positions[v].x, before.positions[v].x) << v;
      }
    }
  }
}

TEST(PickRelease, OffEveryMarkerOrOutsideTheViewTheDragIsDroppedAndNothingMoves) {
  const struct {
    EditOption option;
    int x, y;
  } cases[] = {
      {EditOption::Vertex, 20, 20}, {EditOption::Face, 20, 20}, {EditOption::Edge, 20, 20},
      {EditOption::Off, 40, 30},    {EditOption::Vertex, 60, 30},  // one past the right edge
      {EditOption::Vertex, -3, 30}, {EditOption::Vertex, 40, -30}, {EditOption::Vertex, 40, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(c.x, c.y)));
    Scene s;
    // Screen and model now disagree for vertex 2, so a write-back in spite of the refusal would
    // show in positions.
    s.mesh.screenVertices[2].x += 9;
    const Vector3f before = s.mesh.positions[2];
    Map m;
    m.setVertex(40, 30, 0);
    const EditDrag drag{3, {0, 0, 0}, {0, 0}, 0, 0, 9, 0};
    EXPECT_FALSE(pickRelease(s.mesh, drag, m.map, c.option, c.x, c.y, s.placement, s.placement));
    EXPECT_EQ(s.mesh.positions[2].x, before.x);
  }
}

// One edge joins a main vertex (2) and a merged one (3), so a single release has to choose the
// placement per vertex. With the main offset, vertex 3 would come back at 60 - 30 + 50 = 80
// instead of 60.
TEST(PickRelease, MergedVerticesGoBackThroughTheirOwnPlacement) {
  Scene s;
  s.mesh.mergedCount = 2;  // vertices 3 and 4
  ScreenPlacement merged = s.placement;
  merged.offsetX = 50;  // drawn 20 pixels further right
  ScreenPlacement collapsed = merged;
  // The inverse matrix in this copy is still usable, so the flag alone must keep vertex 3 from
  // being written.
  collapsed.invertible = false;
  Map m;
  m.setWord(10, 10, makeEdge(2, 3));
  const EditDrag edge{0, {0, 0, 0}, {3, 3}, 0, 0, 0, 0};  // the edge (2, 3)
  const Vector3f main = s.mesh.screenVertices[2];
  s.mesh.screenVertices[3] = {60, 25, 1};

  // Copied before the first release, so both runs start from the same dragged screen positions.
  Mesh collapsedMesh = s.mesh;
  ASSERT_TRUE(pickRelease(s.mesh, edge, m.map, EditOption::Edge, 10, 10, s.placement, merged));
  const Vector3f p3 = transformPoint(s.projection, s.mesh.positions[3]);
  EXPECT_NEAR(p3.x + 50, 60, 1e-4);
  EXPECT_NEAR(p3.y + 20, 25, 1e-4);
  EXPECT_NEAR(s.projected(2).x, main.x, 1e-4);

  // A merged object scaled to a point cannot be taken back: its vertex stays.
  const Vector3f kept = collapsedMesh.positions[3];
  // The result is still true: it reports a release on a marker, not that each vertex could be
  // written.
  ASSERT_TRUE(pickRelease(collapsedMesh, edge, m.map, EditOption::Edge, 10, 10, s.placement,
                          collapsed));
  EXPECT_EQ(collapsedMesh.positions[3].x, kept.x);
}

TEST(PickRelease, IndicesBeyondTheMeshAreIgnored) {
  Scene s;
  Map m;
  m.setVertex(10, 10, 0);
  const EditDrag drag{9, {0, 0, 0}, {0, 0}, 0, 0, 0, 0};  // vertex 8 of a 5-vertex mesh
  // The copy also holds the slack entries behind the last vertex, so a changed x there would be
  // noticed as well.
  const std::vector<Vector3f> before = s.mesh.positions;
  EXPECT_TRUE(pickRelease(s.mesh, drag, m.map, EditOption::Vertex, 10, 10, s.placement, s.placement));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(s.mesh.positions[i].x, before[i].x);
}

}  // namespace
}  // namespace karvex
