/*
 * Checks the geometry stage that turns model vertices and normals into view coordinates, using
 * small meshes whose results can be worked out by hand. A ViewState carries the rotation steps,
 * zoom, view centre and matrices from one call to the next: the steps feed the rotation matrix,
 * projection combines that with the zoom, and finishing places the vertices in the view. The last
 * mergedCount vertices get an extra scale and offset from a MergePlacement. Further tests cover
 * the calls around this path: drag offsets, the inverse mapping from screen to model, control net
 * points and the per-frame advance of the rotation steps.
 */
#include "frame/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mesh/test_meshes.h"

namespace karvex {
namespace {

using karvex::testing::makeMesh;

// Used where sines and cosines leave rounding error. The tolerance is absolute, which suits the
// unit-sized vectors compared here.
void expectNear(Vector3f actual, Vector3f expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Exact float comparison works because its callers use inputs such as 0.5 and whole-number zooms,
// whose products and sums have no rounding. A case with a general angle needs a tolerance instead.
void expectEqual(Vector3f actual, Vector3f expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// The whole stage as the frame driver runs it, without a drag.
void runGeometry(ViewState& view, Mesh& mesh, const MergePlacement& merge = {}) {
  // The order matters: projection and normals both read the rotation matrix, and finishing works
  // on the vertices that projectMesh has written.
  buildRotationMatrix(view);
  projectMesh(view, mesh, merge, ControlNetProjection{});
  rotateNormals(view, mesh);
  finishProjection(view, mesh, merge);
}

TEST(ViewState, StartsAtHalfTheViewHeightAndTheViewCentre) {
  ViewState view;
  // A nonzero step set beforehand shows that initViewState resets the rotation. Tests that want an
  // angle therefore set it after that call.
  view.rotationStepX = 7;
  initViewState(view, 1520, 980);
  EXPECT_EQ(view.zoom, 490.0f);
  EXPECT_EQ(view.viewCentreX, 760);
  EXPECT_EQ(view.viewCentreY, 490);
  EXPECT_EQ(view.rotationStepX, 0);
}

TEST(Projection, ModelPointLandsInViewPixelsWithDepth) {
  ViewState view;
  initViewState(view, 1200, 800);
  view.zoom = 300.0f;
  Mesh mesh = makeMesh({{1.0f, -1.0f, 0.5f}}, {});
  runGeometry(view, mesh);
  // With no rotation, x = 600 + 300 * 1, y = 400 - 300 * 1 and z = 300 * 0.5. Depth is scaled by
  // the zoom but gets no centre offset.
  expectEqual(mesh.screenVertices[0], {900.0f, 100.0f, 150.0f});
  EXPECT_EQ(view.projectionMatrix.m[0], 300.0f);
  EXPECT_EQ(view.projectionMatrix.m[4], 300.0f);
}

// A full turn is 256 steps, so 64 is a quarter turn and 128 a half turn. The last case fixes the
// order of the axes: turning about y first would leave (0, 1, 0) unchanged, and x would then give
// (0, 0, 1).
TEST(RotationMatrix, QuarterTurnsShowTheAxesAndTheirOrder) {
  struct Case {
    int stepX, stepY, stepZ;
    Vector3f in, out;
  };
  const Case cases[] = {
      {0, 0, 0, {0.3f, -0.2f, 0.9f}, {0.3f, -0.2f, 0.9f}},
      {64, 0, 0, {0, 1, 0}, {0, 0, 1}},   // row 1 = (0, 0, 1) for a = 90 degrees
      {0, 64, 0, {1, 0, 0}, {0, 0, -1}},  // row 0 = (0, 0, -1)
      {0, 0, 64, {1, 0, 0}, {0, 1, 0}},
      {128, 0, 0, {0, 1, 0}, {0, -1, 0}},
      // x turns first: (0, 1, 0) -> (0, 0, 1) about x, then -> (1, 0, 0) about y.
      {64, 64, 0, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stepX << " " << c.stepY << " " << c.stepZ);
    ViewState view;
    view.rotationStepX = c.stepX;
    view.rotationStepY = c.stepY;
    view.rotationStepZ = c.stepZ;
    buildRotationMatrix(view);
    expectNear(transformPoint(view.rotationMatrix, c.in), c.out);
  }
}

TEST(RotateNormals, TurnsWithoutZoomOrTranslation) {
  ViewState view;
  // This sets the zoom to 24 and the centre to (32, 24), so a normal that picked up either would
  // be far from unit length.
  initViewState(view, 64, 48);
  view.rotationStepY = 64;
  Mesh mesh = makeMesh({{0, 0, 0}, {0, 0, 0}}, {});
  mesh.vertexNormals[0] = {1, 0, 0};
  mesh.vertexNormals[1] = {0, 0.6f, 0.8f};
  runGeometry(view, mesh);
  expectNear(mesh.viewNormals[0], {0, 0, -1});
  expectNear(mesh.viewNormals[1], {0.8f, 0.6f, 0});
}

TEST(MergedObject, HandlesScaleAndPlaceTheLastVertices) {
  struct Case {
    // The first three handle values shift the object in x, y and z, with 200 as the neutral
    // position. The fourth sets its size as a fraction of 200.
    MergePlacement merge;
    Vector3f merged;  // the screen position of the merged vertex (0.5, 0.5, 0.5)
  };
  // View 400 x 200, zoom 100: the main vertex (0.5, 0.5, 0.5) is at (250, 150, 50).
  const Case cases[] = {
      {{200, 200, 200, 200}, {250, 150, 50}},
      {{200, 200, 200, 100}, {225, 125, 25}},  // handle 3 at y = 100: half size
      {{210, 190, 230, 100}, {245, 105, 85}},  // offsets 2 * (h - 200)
      {{210, 190, 230, 0}, {220, 80, 60}},     // y = 0: collapsed to the handles' point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merge.handle3Y);
    ViewState view;
    initViewState(view, 400, 200);
    view.zoom = 100.0f;
    Mesh mesh = makeMesh({{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, {});
    mesh.mergedCount = 1;
    runGeometry(view, mesh, c.merge);
    // The main vertex has the same model position as the merged one and must stay put in every
    // case, which shows that the placement does not leak past the merged range. In the third case
    // the merged x is 200 + 50 * 0.5 + 20 = 245.
    expectEqual(mesh.screenVertices[0], {250, 150, 50});
    expectEqual(mesh.screenVertices[1], c.merged);
  }
}

TEST(MergedObject, MeshOfOnlyAMergedObjectOrNoVerticesIsHandled) {
  ViewState view;
  initViewState(view, 400, 200);
  view.zoom = 100.0f;
  const MergePlacement merge{200, 200, 200, 100};
  Mesh onlyMerged = makeMesh({{1, 0, 0}, {0, 1, 0}}, {});
  onlyMerged.mergedCount = 2;
  runGeometry(view, onlyMerged, merge);
  // The size is 100 / 200, so one model unit covers 50 pixels from the centre (200, 100).
  expectEqual(onlyMerged.screenVertices[0], {250, 100, 0});
  expectEqual(onlyMerged.screenVertices[1], {200, 150, 0});

  Mesh overCounted = makeMesh({{1, 0, 0}}, {});
  overCounted.mergedCount = 5;  // more than there are vertices: the whole mesh is merged
  runGeometry(view, overCounted, merge);
  expectEqual(overCounted.screenVertices[0], {250, 100, 0});

  Mesh empty = makeMesh({}, {});
  runGeometry(view, empty, merge);
  // Vertex 0 does not exist in an empty mesh, so the drag must be dropped without touching the
  // vertex array.
  applyDragFeedback(empty, DragFeedback{DragFeedback::Kind::Vertex, {0, 0, 0}, 3, 4});
  EXPECT_EQ(empty.vertexCount, 0);
}

TEST(DragFeedback, MovesTheDraggedVerticesAcrossOnly) {
  struct Case {
    DragFeedback drag;
    std::vector<int> moved;
  };
  // The kind decides how many index slots count. The zeros filling the unused slots of the vertex
  // and edge cases must not move vertex 0.
  const Case cases[] = {
      {{DragFeedback::Kind::None, {1, 2, 3}, 5, -7}, {}},
      {{DragFeedback::Kind::Vertex, {2, 0, 0}, 5, -7}, {2}},
      {{DragFeedback::Kind::Face, {3, 1, 0}, 5, -7}, {0, 1, 3}},
      {{DragFeedback::Kind::Edge, {1, 3, 0}, 5, -7}, {1, 3}},
      {{DragFeedback::Kind::Face, {4, 2, 9}, 5, -7}, {2}},  // out-of-range indices ignored
      {{DragFeedback::Kind::Vertex, {4, 0, 0}, 5, -7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.drag.kind));
    Mesh mesh = makeMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
    // Each vertex gets its own x, so an offset applied to the wrong vertex shows up.
    for (int v = 0; v < 4; ++v) mesh.screenVertices[v] = {10.0f * v, 20.0f, 30.0f};
    applyDragFeedback(mesh, c.drag);
    for (int v = 0; v < 4; ++v) {
      const bool moved = std::find(c.moved.begin(), c.moved.end(), v) != c.moved.end();
      // Adding (5, -7) turns y from 20 into 13, while the depth stays at 30.
      expectEqual(mesh.screenVertices[v],
                  moved ? Vector3f{10.0f * v + 5, 13.0f, 30.0f} : Vector3f{10.0f * v, 20, 30});
    }
  }
}

TEST(DragFeedback, ComesFromTheEditDragWithEachVertexOnce) {
  const struct {
    EditDrag drag;
    DragFeedback::Kind kind;
    std::vector<uint16_t> vertices;
  } cases[] = {
      {{}, DragFeedback::Kind::None, {}},
      {{5, {0, 0, 0}, {0, 0}, 10, 20, 14, 17}, DragFeedback::Kind::Vertex, {4}},
      {{0, {2, 0, 7}, {0, 0}, 10, 20, 14, 17}, DragFeedback::Kind::Face, {2, 0, 7}},
      {{0, {0, 0, 0}, {1, 6}, 10, 20, 14, 17}, DragFeedback::Kind::Edge, {0, 6}},
      {{0, {3, 3, 1}, {0, 0}, 10, 20, 14, 17}, DragFeedback::Kind::Edge, {3, 1}},
  };
  for (const auto& c : cases) {
    const DragFeedback feedback = dragFeedbackOf(c.drag);
    EXPECT_EQ(feedback.kind, c.kind);
    const int count = draggedVertexCount(feedback.kind);
    // Only the first count slots are compared, as the rest carry no meaning for that kind.
    EXPECT_EQ(std::vector<uint16_t>(feedback.vertices, feedback.vertices + count), c.vertices);
    if (count != 0) {
      // The offset is the end position minus the start: 14 - 10 = 4 and 17 - 20 = -3.
      EXPECT_EQ(feedback.dx, 4);
      EXPECT_EQ(feedback.dy, -3);
    }
  }
}

TEST(ScreenPlacement, InvertsTheProjectionOfTheMainAndTheMergedObject) {
  ViewState view;
  initViewState(view, 400, 200);
  view.rotationStepX = 20;
  view.rotationStepY = 70;
  buildRotationMatrix(view);
  // This gives the merged object a size of 1.5 and offsets of (60, -20, 100), so its placement
  // differs from the main one in both scale and position.
  const MergePlacement merge{230, 190, 250, 300};
  Mesh mesh = makeMesh({{0.3f, -0.4f, 0.5f}, {-0.2f, 0.6f, 0.1f}}, {});
  mesh.mergedCount = 1;
  projectMesh(view, mesh, merge, {});
  finishProjection(view, mesh, merge);
  const ScreenPlacement placements[2] = {mainScreenPlacement(view),
                                         mergedScreenPlacement(view, merge)};
  // Index i picks both the placement and the vertex: with mergedCount at 1, vertex 0 belongs to
  // the main object and vertex 1 to the merged one.
  for (int i = 0; i < 2; ++i) {
    const ScreenPlacement& p = placements[i];
    EXPECT_TRUE(p.invertible);
    const Vector3f s = mesh.screenVertices[i];
    // The offset has to come off before the inverse is applied, because the forward path rotates
    // and scales first and translates last.
    const Vector3f back =
        transformPoint(p.inverse, {s.x - p.offsetX, s.y - p.offsetY, s.z - p.offsetZ});
    EXPECT_NEAR(back.x, mesh.positions[i].x, 1e-5) << i;
    EXPECT_NEAR(back.y, mesh.positions[i].y, 1e-5) << i;
    EXPECT_NEAR(back.z, mesh.positions[i].z, 1e-5) << i;
  }
  // A fourth handle value of 0 scales the object to a point, and such a matrix has no inverse.
  EXPECT_FALSE(mergedScreenPlacement(view, MergePlacement{200, 200, 200, 0}).invertible);
}

TEST(ControlNet, PointsAreProjectedAndCentredOnlyWhenGiven) {
  ViewState view;
  initViewState(view, 400, 200);
  view.zoom = 100.0f;
  Mesh mesh = makeMesh({{0, 0, 0}}, {});
  const Vector3f points[2] = {{1, 0, 0.5f}, {0, -1, 0}};
  // The -1 values act as markers: a count of 0 must leave them in place even though both pointers
  // are set.
  Vector3f projected[2] = {{-1, -1, -1}, {-1, -1, -1}};
  buildRotationMatrix(view);
  projectMesh(view, mesh, MergePlacement{}, ControlNetProjection{points, projected, 0});
  expectEqual(projected[0], {-1, -1, -1});
  projectMesh(view, mesh, MergePlacement{}, ControlNetProjection{points, projected, 2});
  // These points are already centred after projectMesh, without a call to finishProjection: x =
  // 200 + 100 * 1 and z = 100 * 0.5.
  expectEqual(projected[0], {300, 100, 50});
  expectEqual(projected[1], {200, 0, 0});
}

// One frame of advanceRotation from the given steps and settings.
struct RotationCase {
  uint8_t rotary, runStop, editMesh, longPipe;
  int32_t startX, startY, startZ;
  CustomRotation custom;
  int32_t x, y, z;
};

TEST(AdvanceRotation, SpinsTheChosenAxisOrFollowsTheCustomDrag) {
  using namespace option;
  // Custom rotation replaces the x and y steps with a quarter of the drag, rounded down and
  // wrapped to 0..255, whatever the starting steps were. So -5 gives -2, stored as 254, and 1027
  // gives 256, stored as 0. It applies even when stopped, and the long pipe edit setting takes the
  // same path although the y axis is chosen. The z step is left alone.
  const RotationCase cases[] = {
      {kRotaryZ, kRun, kEditOff, kLongPipeOff, 1, 2, 255, {}, 1, 2, 0},  // 255 wraps to 0
      {kRotaryY, kRun, kEditOff, kLongPipeOff, 1, 2, 3, {}, 1, 3, 3},
      {kRotaryX, kRun, kEditOff, kLongPipeOff, 255, 2, 3, {}, 0, 2, 3},
      {kRotaryX, kStop, kEditOff, kLongPipeOff, 5, 2, 3, {}, 5, 2, 3},
      {kRotaryY, kRun, 1, kLongPipeOff, 1, 2, 3, {}, 1, 2, 3},  // editing: no spin
      {kRotaryCustom, kRun, kEditOff, kLongPipeOff, 1, 2, 3, {-5, 0}, 254, 0, 3},
      {kRotaryCustom, kStop, kEditOff, kLongPipeOff, 1, 2, 3, {8, -8}, 2, 254, 3},
      {kRotaryCustom, kRun, kEditOff, kLongPipeOff, 1, 2, 3, {1027, 3}, 0, 0, 3},
      {kRotaryY, kRun, kEditOff, kLongPipeEdit, 1, 2, 3, {-4, 4}, 255, 1, 3},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.rotary) << " " << c.custom.dragX);
    ControlTable controls = defaultControlTable();
    controls.button(kRotary).currentOption = c.rotary;
    controls.button(kRunStop).currentOption = c.runStop;
    controls.button(kEditMesh).currentOption = c.editMesh;
    controls.button(kLongPipe).currentOption = c.longPipe;
    ViewState view;
    view.rotationStepX = c.startX;
    view.rotationStepY = c.startY;
    view.rotationStepZ = c.startZ;
    advanceRotation(view, controls, c.custom);
    EXPECT_EQ(view.rotationStepX, c.x);
    EXPECT_EQ(view.rotationStepY, c.y);
    EXPECT_EQ(view.rotationStepZ, c.z);
  }
}

TEST(AdvanceRotation, OneFullTurnTakes256Frames) {
  const ControlTable controls = defaultControlTable();  // "y", "run"
  ViewState view;
  // The steps start at 0 and grow by one per call, so 255 calls reach the highest value and the
  // next one wraps.
  for (int frame = 0; frame < 255; ++frame) advanceRotation(view, controls, {});
  EXPECT_EQ(view.rotationStepY, 255);
  advanceRotation(view, controls, {});
  EXPECT_EQ(view.rotationStepY, 0);
}

}  // namespace
}  // namespace karvex
