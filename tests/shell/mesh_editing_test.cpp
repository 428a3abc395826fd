// Mesh editing through the window procedure: marker drags in each option, releases outside
// the view, the triangulation-area handles with editing off and on, and the commands
// "do triang." and "do displ.".

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/frame_driver.h"
#include "mesh/tex_coords.h"
#include "mesh/test_meshes.h"
#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

// The view of the 800 x 600 screen is 400 x 500 at client (0, 30); a press at view point
// (x, y) is the client point (x + 1, y + 30), a move or release at (x, y + 30).
class MeshEditingTest : public ShellTest {
 protected:
  void frame() {
    int exitCode = 0;
    ASSERT_TRUE(runLoopPass(program, platform, exitCode));
  }
  void setOption(ButtonId id, uint8_t option) { program.controls.button(id).currentOption = option; }
  void pressAt(int viewX, int viewY) { send(mouse(MessageKind::LeftDown, viewX + 1, viewY + 30)); }
  void moveTo(int viewX, int viewY) { send(mouse(MessageKind::MouseMove, viewX, viewY + 30)); }
  void releaseAt(int viewX, int viewY) { send(mouse(MessageKind::LeftUp, viewX, viewY + 30)); }

  // The highest vertex with a marker: its rounded screen position picks it.
  std::pair<uint16_t, std::pair<int, int>> topVertexMarker() const {
    for (int k = program.mesh.vertexCount - 1; k >= 0; --k) {
      const Vector3f s = program.mesh.screenVertices[k];
      const int x = static_cast<int>(std::nearbyint(s.x)), y = static_cast<int>(std::nearbyint(s.y));
      if (x >= 10 && y >= 10 && x < program.shell.viewWidth - 70 && y < program.shell.viewHeight - 70) {
        return {static_cast<uint16_t>(k), {x, y}};
      }
    }
    ADD_FAILURE() << "no vertex marker";
    return {0, {0, 0}};
  }
};

TEST_F(MeshEditingTest, AVertexDragMovesOnlyTheScreenPositionUntilTheReleaseWritesItBack) {
  setOption(kEditMesh, 1);  // "vert"
  frame();
  const auto [k, at] = topVertexMarker();
  const auto [x, y] = at;
  const Mesh before = program.mesh;
  pressAt(x, y);
  EXPECT_EQ(program.editDrag.draggedVertex, k + 1);
  moveTo(x + 40, y + 25);  // the move point is (x + 40, y + 25); the press took (x, y)
  frame();
  EXPECT_EQ(program.mesh.positions[k].x, before.positions[k].x);  // the mesh is unchanged
  EXPECT_NEAR(program.mesh.screenVertices[k].x, before.screenVertices[k].x + 40, 1e-3);
  EXPECT_NEAR(program.mesh.screenVertices[k].y, before.screenVertices[k].y + 25, 1e-3);
  const float depth = program.mesh.screenVertices[k].z;

  releaseAt(x + 40, y + 25);  // on the dragged marker
  EXPECT_FALSE(editDragActive(program.editDrag));
  frame();  // projected anew, with no drag offset
  EXPECT_NEAR(program.mesh.screenVertices[k].x, before.screenVertices[k].x + 40, 1e-3);
  EXPECT_NEAR(program.mesh.screenVertices[k].y, before.screenVertices[k].y + 25, 1e-3);
  EXPECT_NEAR(program.mesh.screenVertices[k].z, depth, 1e-3);
  const TexCoord t = texCoordFor(program.mesh.positions[k], TexMapping::PlanarXY);
  EXPECT_EQ(program.mesh.texCoords[k].u, t.u);  // the texture coordinates follow
  for (uint16_t v = 0; v < program.mesh.vertexCount; ++v) {
    if (v != k) {
      EXPECT_EQ(program.mesh.positions[v].x, before.positions[v].x) << v;
    }
  }
}

TEST_F(MeshEditingTest, FaceAndEdgeDragsMoveTheirVertices) {
  const struct {
    uint8_t option;
    int vertices;
  } cases[] = {{2, 3}, {3, 2}};  // "face", "edge"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    setOption(kEditMesh, c.option);
    frame();
    // The first pixel of the map that holds a marker of this option.
    const MarkerTarget markers = viewMarkerTarget(program.surfaces);
    int px = -1, py = -1;
    for (int y = 10; y < program.shell.viewHeight - 60 && px < 0; ++y) {
      for (int x = 10; x < program.shell.viewWidth - 60 && px < 0; ++x) {
        const bool marker = c.option == 2 ? !isEmptyFaceEntry(pickFaceEntry(markers.map, x, y))
                                          : pickWordEntry(markers.map, x, y) != kNoWordEntry;
        if (marker) px = x, py = y;
      }
    }
    ASSERT_GE(px, 0);
    const Mesh before = program.mesh;
    pressAt(px, py);
    ASSERT_TRUE(editDragActive(program.editDrag));
    uint16_t dragged[3];
    ASSERT_EQ(draggedVertices(program.editDrag, dragged), c.vertices);
    moveTo(px + 30, py + 20);
    frame();
    releaseAt(px + 30, py + 20);
    frame();
    for (int j = 0; j < c.vertices; ++j) {
      const uint16_t v = dragged[j];
      EXPECT_NEAR(program.mesh.screenVertices[v].x, before.screenVertices[v].x + 30, 1e-3) << v;
    }
  }
}

TEST_F(MeshEditingTest, AReleaseOutsideTheViewDropsTheDrag) {
  setOption(kEditMesh, 1);
  frame();
  const auto [k, at] = topVertexMarker();
  const std::pair<int, int> outside[] = {{at.first, -10}, {at.first, 500}, {-1, at.second},
                                         {400, at.second}, {700, 100}};
  for (const auto& [rx, ry] : outside) {
    SCOPED_TRACE(::testing::PrintToString(std::make_pair(rx, ry)));
    const Vector3f before = program.mesh.positions[k];
    pressAt(at.first, at.second);
    ASSERT_TRUE(editDragActive(program.editDrag));
    moveTo(rx, ry);  // the drag point stays 6 pixels inside the view
    EXPECT_GE(program.editDrag.dragNowX, 6);
    EXPECT_LE(program.editDrag.dragNowY, program.shell.viewHeight - 6);
    frame();
    releaseAt(rx, ry);
    EXPECT_FALSE(editDragActive(program.editDrag));
    EXPECT_EQ(program.mesh.positions[k].x, before.x);
    EXPECT_EQ(program.mesh.positions[k].y, before.y);
    frame();
  }
}

TEST_F(MeshEditingTest, WithEditingOffTheAreaHandlesDragAndOtherPressesStartNothing) {
  setOption(kSetTriangulationArea, option::kOn);
  frame();
  // Corner A's handle at (7, 7), B's at (393, 493).
  pressAt(7, 7);
  EXPECT_EQ(program.shell.areaDragCorner, kAreaDragA);
  moveTo(101, 80);  // the corner takes the press's point (x - 1, y - 30) = (100, 80)
  EXPECT_EQ(program.triangulationArea.ax, 100.0f);
  EXPECT_EQ(program.triangulationArea.ay, 80.0f);
  moveTo(-50, 900);  // kept 6 pixels inside the view
  EXPECT_EQ(program.triangulationArea.ax, 6.0f);
  EXPECT_EQ(program.triangulationArea.ay, 494.0f);
  moveTo(101, 80);
  releaseAt(101, 80);
  EXPECT_EQ(program.shell.areaDragCorner, 0);
  frame();

  // The old place of the handle no longer picks it; the new place does.
  pressAt(7, 7);
  EXPECT_EQ(program.shell.areaDragCorner, 0);
  EXPECT_FALSE(editDragActive(program.editDrag));
  releaseAt(7, 7);
  pressAt(393, 493);
  EXPECT_EQ(program.shell.areaDragCorner, kAreaDragB);
  moveTo(201, 300);
  EXPECT_EQ(program.triangulationArea.bx, 200.0f);
  EXPECT_EQ(program.triangulationArea.by, 300.0f);
  releaseAt(201, 300);

  // A press on a vertex's place with the area on and editing off picks nothing.
  frame();
  const auto [k, at] = topVertexMarker();
  pressAt(at.first, at.second);
  EXPECT_FALSE(editDragActive(program.editDrag));
  EXPECT_EQ(program.shell.areaDragCorner, 0);
  (void)k;
}

TEST_F(MeshEditingTest, WithEditingAndTheAreaOnAPressPicksTheMeshNotTheHandles) {
  setOption(kSetTriangulationArea, option::kOn);
  setOption(kEditMesh, 1);
  frame();
  pressAt(7, 7);  // on corner A's handle, drawn but refilled over by the edit markers
  EXPECT_EQ(program.shell.areaDragCorner, 0);
  releaseAt(7, 7);
  const auto [k, at] = topVertexMarker();
  pressAt(at.first, at.second);
  EXPECT_EQ(program.editDrag.draggedVertex, k + 1);
  EXPECT_EQ(program.shell.areaDragCorner, 0);
}

TEST_F(MeshEditingTest, DoTriangSplitsTheFacesInsideTheAreaAndDoDisplMovesVertices) {
  frame();
  const Mesh before = program.mesh;
  pressKey('T');
  // The whole fixture object lies inside the initial area: every face splits, and each
  // distinct edge gains a midpoint.
  EXPECT_EQ(program.mesh.faceCount, 4 * before.faceCount);
  EXPECT_EQ(program.mesh.vertexCount, before.vertexCount + before.edgeCount);
  EXPECT_EQ(program.mesh.edges.size(), 3u * program.mesh.faceCount);

  frame();
  const Mesh split = program.mesh;
  std::fill(program.maps.textureImage.begin(), program.maps.textureImage.end(), 0x00404040u);
  pressKey('D');
  int moved = 0;
  for (uint16_t v = 0; v < split.vertexCount; ++v) {
    moved += program.mesh.positions[v].x != split.positions[v].x ||
             program.mesh.positions[v].z != split.positions[v].z;
  }
  EXPECT_GT(moved, 0);
}

TEST_F(MeshEditingTest, DoTriangOverTheLimitOrWithoutFacesChangesNothing) {
  const struct {
    uint32_t vertices, faces;
  } cases[] = {{16001, 4}, {40, 16001}, {5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertices);
    std::vector<Vector3f> points(c.vertices);
    for (uint32_t i = 0; i < c.vertices; ++i) points[i] = {0.001f * i, 0.5f, 0.0f};
    std::vector<FaceIndices> faces(c.faces, FaceIndices{0, 1, 2});
    program.mesh = makeMesh(points, faces);
    refreshMesh(program.mesh, TexMapping::PlanarXY);
    frame();
    const Mesh before = program.mesh;
    pressKey('T');
    EXPECT_EQ(program.mesh.vertexCount, before.vertexCount);
    EXPECT_EQ(program.mesh.faceCount, before.faceCount);
    EXPECT_EQ(program.mesh.positions[1].x, before.positions[1].x);
    pressKey('D');  // without faces every normal is zero: nothing moves
    if (c.faces == 0) {
      EXPECT_EQ(program.mesh.positions[1].x, before.positions[1].x);
    }
    frame();
  }
}

}  // namespace
}  // namespace karvex::testing
