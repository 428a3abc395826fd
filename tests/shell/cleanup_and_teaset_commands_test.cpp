// The vertex clean-up buttons "rm unu ver" and "Rm red ver" and the teaset button "bezier
// sr.", clicked on the panel; a vertex drag ended by the commands and the loads that replace
// or renumber the vertices.

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/test_meshes.h"
#include "panel/virtual_keys.h"
#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

using CleanupCommandsTest = ShellTest;

// Two triangles of a square that do not share their diagonal's vertices (a seam of two
// coincident pairs), and one vertex no face uses.
Mesh seamedSquare(float seamGap) {
  return makeMesh({{-1, -1, 0},
                   {1, -1, 0},
                   {1, 1, 0},
                   {0.5f, 0.5f, 0.5f},
                   {1 + seamGap, 1, 0},
                   {-1, 1, 0},
                   {-1, -1 + seamGap, 0}},
                  {{0, 1, 2}, {4, 5, 6}});
}

TEST_F(CleanupCommandsTest, RemoveRedundantWeldsWithTheToleranceOfSetApTol) {
  struct Case {
    uint8_t tolerance;  // "set ap tol" option: 0 "1", 1 "2", 2 "3"
    float seamGap;
    uint16_t vertices;
  };
  const Case cases[] = {
      {0, 0.005f, 5}, {1, 0.005f, 7}, {1, 0.0005f, 5}, {2, 0.0005f, 7}, {2, 0.00005f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "option " << int{c.tolerance} << ", gap " << c.seamGap);
    program.mesh = seamedSquare(c.seamGap);
    refreshMesh(program.mesh, currentTexMapping(program.controls));
    const std::vector<Vector3f> before(program.mesh.positions.begin(),
                                       program.mesh.positions.begin() + 7);
    program.controls.button(kSetWeldTolerance).currentOption = c.tolerance;
    clickButton(kRemoveRedundant);
    ASSERT_EQ(program.mesh.vertexCount, c.vertices);
    EXPECT_EQ(program.mesh.faceCount, 2);
    // Not normalised again: the unused vertex keeps its position (at index 1 once the
    // seam's first vertices are gone).
    const Vector3f loose = program.mesh.positions[c.vertices == 5 ? 1 : 3];
    EXPECT_EQ(loose.x, before[3].x);
    EXPECT_EQ(loose.z, before[3].z);
    if (c.vertices == 5) {
      // The seam's later vertices survive and both faces use them.
      EXPECT_EQ(program.mesh.faces[0].a, 4);
      EXPECT_EQ(program.mesh.faces[0].c, 2);
      EXPECT_EQ(program.mesh.faces[1].a, 2);
      EXPECT_EQ(program.mesh.positions[2].x, before[4].x);
    }
    // The derived arrays are rebuilt for the welded mesh.
    EXPECT_EQ(program.mesh.edgeCount, c.vertices == 5 ? 5u : 6u);
    EXPECT_NE(program.mesh.vertexNormals[4].z, 0.0f);
  }
}

TEST_F(CleanupCommandsTest, RemoveUnusedDropsTheLooseVertexAndRenormalises) {
  program.mesh = seamedSquare(0.0f);
  program.mesh.positions[3] = {5, 5, 5};  // far outside: the box shrinks once it is gone
  clickButton(kRemoveUnused);
  ASSERT_EQ(program.mesh.vertexCount, 6);
  EXPECT_EQ(program.mesh.faces[1].a, 3);
  EXPECT_EQ(program.mesh.faces[1].c, 5);
  EXPECT_FLOAT_EQ(program.mesh.positions[0].x, -1.0f);
  EXPECT_FLOAT_EQ(program.mesh.positions[2].y, 1.0f);
  EXPECT_EQ(program.mesh.edgeCount, 6u);
}

TEST_F(CleanupCommandsTest, MeshWithoutFaces) {
  // A merge can leave a mesh of points only: "rm unu ver" keeps them (they are still drawn
  // as points), "Rm red ver" welds them.
  program.mesh = makeMesh({{0, 0, 0}, {0.0001f, 0, 0}, {1, 1, 1}}, {});
  clickButton(kRemoveUnused);
  EXPECT_EQ(program.mesh.vertexCount, 3);
  clickButton(kRemoveRedundant);
  EXPECT_EQ(program.mesh.vertexCount, 2);
  EXPECT_EQ(program.mesh.faceCount, 0);
  EXPECT_EQ(program.mesh.edgeCount, 0u);
  int exitCode = 0;
  EXPECT_TRUE(runLoopPass(program, platform, exitCode));
  program.mesh = Mesh{};
  clickButton(kRemoveUnused);
  clickButton(kRemoveRedundant);
  EXPECT_EQ(program.mesh.vertexCount, 0);
  EXPECT_TRUE(runLoopPass(program, platform, exitCode));
}

TEST_F(CleanupCommandsTest, BezierSurfaceBuildsTheTeasetAndOffRebuildsTheCurrentObject) {
  struct Step {
    uint16_t vertices, faces, patches;
  };
  const Step steps[] = {{2081, 4096, 32}, {1711, 3328, 26}, {1022, 2048, 16}};
  program.mesh.mergedCount = 3;
  for (const Step& step : steps) {
    clickButton(kBezierSurface);
    EXPECT_EQ(program.mesh.vertexCount, step.vertices);
    EXPECT_EQ(program.mesh.faceCount, step.faces);
    EXPECT_EQ(program.mesh.mergedCount, 0);
    EXPECT_EQ(program.teaset.patchCount, step.patches);
  }
  clickButton(kBezierSurface);  // "off": the file object of "cur object" again
  EXPECT_EQ(program.controls.option(kBezierSurface), option::kBezierOff);
  EXPECT_EQ(program.mesh.vertexCount, 8);
  EXPECT_EQ(program.mesh.faceCount, 12);

  // The weld uses the tolerance of "set ap tol": with "1" (0.009) the points near the
  // teapot's lid tip and bottom centre meet as well.
  program.controls.button(kSetWeldTolerance).currentOption = 0;
  clickButton(kBezierSurface);
  EXPECT_EQ(program.mesh.vertexCount, 1797);
  int exitCode = 0;
  EXPECT_TRUE(runLoopPass(program, platform, exitCode));
}

TEST_F(CleanupCommandsTest, CommandsThatReplaceOrRenumberTheVerticesEndAVertexDrag) {
  // A press on a vertex marker, then the hotkey of a command while the button is held: the
  // vertices are renumbered or replaced, so the dragged index would name another vertex at
  // the release. The drag ends with the command instead, and the release moves nothing.
  // "rm unu ver", "bezier sr." to "pot", "cur object" to "hrt", "Long pipe" to "edit" and
  // then "calc", and keys N and M, which open an object in place of the mesh or merge one.
  const std::vector<uint16_t> hotkeys[] = {{'H'}, {'B'}, {kKeyF2}, {'P', 'P'}, {'N'}, {'M'}};
  for (const std::vector<uint16_t>& keys : hotkeys) {
    SCOPED_TRACE(::testing::Message() << "first hotkey " << keys[0]);
    platform.dialogAnswers = {objectPath};
    program.mesh = makeMesh({{5, 5, 5}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}},
                            {{1, 2, 3}, {2, 4, 3}});
    refreshMesh(program.mesh, currentTexMapping(program.controls));
    program.controls.button(kEditMesh).currentOption = 1;  // "vert"
    int exitCode = 0;
    ASSERT_TRUE(runLoopPass(program, platform, exitCode));
    const Vector3f s = program.mesh.screenVertices[3];
    const int x = static_cast<int>(std::nearbyint(s.x)), y = static_cast<int>(std::nearbyint(s.y));
    send(mouse(MessageKind::LeftDown, x + 1, y + 30));
    ASSERT_EQ(program.editDrag.draggedVertex, 4);
    for (const uint16_t code : keys) pressKey(code);
    EXPECT_FALSE(editDragActive(program.editDrag));
    ASSERT_GE(program.mesh.vertexCount, 4);
    const std::vector<Vector3f> before(program.mesh.positions.begin(),
                                       program.mesh.positions.begin() + program.mesh.vertexCount);
    send(mouse(MessageKind::MouseMove, x + 30, y + 30 + 20));
    ASSERT_TRUE(runLoopPass(program, platform, exitCode));
    // Released on the marker of vertex 3 as this frame drew it.
    const Vector3f at = program.mesh.screenVertices[3];
    send(mouse(MessageKind::LeftUp, static_cast<int>(std::nearbyint(at.x)),
               static_cast<int>(std::nearbyint(at.y)) + 30));
    int moved = 0;
    for (uint16_t v = 0; v < program.mesh.vertexCount; ++v) {
      const Vector3f p = program.mesh.positions[v];
      if (p.x != before[v].x || p.y != before[v].y || p.z != before[v].z) ++moved;
    }
    EXPECT_EQ(moved, 0);
  }
}

}  // namespace
}  // namespace karvex::testing
