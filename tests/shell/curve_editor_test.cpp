// The curve editor in the shell: the startup profile, "cur object" on the generated
// objects with their zoom, the editor shown by the main loop, its drags through the window
// procedure, "cur.segm." and "NextM edit".
//
// The fake platform's screen is 800 x 600: the editor is 400 x 400 at (400, 100), the view
// 400 x 500 at (0, 30).

#include <gtest/gtest.h>

#include <vector>

#include "shapes/generated_shapes.h"
#include "shell/shell_fixture.h"

namespace karvex::testing {
namespace {

constexpr int kEditorX = 400, kEditorY = 100;

class CurveEditorTest : public ShellTest {
 protected:
  void activate(ButtonId id) {
    cycleOption(program.controls.button(id));
    program.shell.activatedId = id;
    dispatchCommand(program, platform);
  }
  // "cur object" from "file" to the option given.
  void chooseObject(uint8_t object) {
    while (program.controls.option(kCurrentObject) != object) activate(kCurrentObject);
  }
  void loopPass() {
    int exitCode = 0;
    ASSERT_TRUE(runLoopPass(program, platform, exitCode));
  }
  void drag(int fromX, int fromY, int toX, int toY) {
    send(mouse(MessageKind::LeftDown, fromX, fromY));
    send(mouse(MessageKind::MouseMove, toX, toY));
    send(mouse(MessageKind::LeftUp, toX, toY));
  }
  // The client point in the middle of the marker of an editor point.
  static std::pair<int, int> markerPoint(EditorPoint p) {
    return {kEditorX + p.x - 3, kEditorY + p.y};
  }
  std::vector<Vector3f> positions() const {
    return {program.mesh.positions.begin(),
            program.mesh.positions.begin() + program.mesh.vertexCount};
  }
};

bool samePositions(const std::vector<Vector3f>& a, const std::vector<Vector3f>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  }
  return true;
}

TEST_F(CurveEditorTest, StartupDrawsTheProfilePointsXThenY) {
  RandomState random;
  seedRandom(random, platform.timeStamp());
  for (const EditorPoint& p : program.profile.profilePoints) {
    EXPECT_EQ(p.x, nextRandom(random, 0, 399));
    EXPECT_EQ(p.y, nextRandom(random, 0, 399));
    EXPECT_LE(p.x, 398);
    EXPECT_LE(p.y, 398);
  }
  for (const SegmentAngles& angles : program.profile.segmentAngles) {
    EXPECT_EQ(angles.a1 | angles.a2 | angles.a3, 0);
  }
}

TEST_F(CurveEditorTest, CurrentObjectCycleBuildsEachObjectAndKeepsTheZoom) {
  struct Step {
    uint16_t vertices, faces;
    float zoomFactor;  // relative to the zoom before the cycle
  };
  // 203 is a zoom that 0.2f and then 5.0f do not give back.
  const float zoom = 203.0f;
  program.view.zoom = zoom;
  const Step steps[] = {{76, 108, 1.0f}, {4, 4, 1.0f},     {288, 528, 1.0f},
                        {264, 456, 0.2f}, {288, 504, 1.0f}, {8, 12, 1.0f}};
  for (const Step& step : steps) {
    activate(kCurrentObject);
    SCOPED_TRACE(static_cast<int>(program.controls.option(kCurrentObject)));
    EXPECT_EQ(program.mesh.vertexCount, step.vertices);
    EXPECT_EQ(program.mesh.faceCount, step.faces);
    EXPECT_EQ(program.mesh.mergedCount, 0);
    EXPECT_EQ(program.view.zoom, step.zoomFactor == 1.0f ? zoom : zoom * 0.2f);
  }
  EXPECT_EQ(program.view.zoom, zoom);

  // A zoom changed between the two builds is multiplied by 5.
  chooseObject(option::kObjectPipe);
  activate(kZoomIn);
  const float zoomed = program.view.zoom;
  activate(kCurrentObject);  // "r.sp"
  EXPECT_EQ(program.view.zoom, zoomed * 5.0f);
}

TEST_F(CurveEditorTest, MainLoopShowsTheEditorOnlyForGeneratedObjects) {
  const auto [x, y] = markerPoint(program.profile.profilePoints[4]);
  chooseObject(option::kObjectHeart);
  loopPass();
  EXPECT_EQ(platform.pixel(kEditorX + 399, kEditorY + 399), 0xDEADBEEFu);  // never drawn
  chooseObject(option::kObjectRevolution);
  loopPass();
  EXPECT_EQ(platform.pixel(x, y) & 0xFFFFFF, 0xFF0000u);  // a profile point's marker
  EXPECT_EQ(platform.pixel(kEditorX + 12, kEditorY + 15) & 0xFFFFFF, 0x00FFFFu);  // axis A
}

TEST_F(CurveEditorTest, DraggingAProfilePointOrAnAxisHandleRebuildsTheObject) {
  chooseObject(option::kObjectRevolution);
  loopPass();
  const float zoom = program.view.zoom;
  std::vector<Vector3f> before = positions();
  // A profile point: grabbed on its marker, it takes the mouse position.
  EditorPoint point = program.profile.profilePoints[2];
  auto [x, y] = markerPoint(point);
  send(mouse(MessageKind::LeftDown, x, y));
  EXPECT_TRUE(program.profile.dragging);
  EXPECT_EQ(program.profile.draggedHandle, 2);
  const int toX = point.x < 200 ? 350 : 50, toY = point.y < 200 ? 330 : 40;
  send(mouse(MessageKind::MouseMove, kEditorX + toX, kEditorY + toY));
  EXPECT_EQ(program.profile.profilePoints[2].x, toX);
  EXPECT_EQ(program.profile.profilePoints[2].y, toY);
  EXPECT_FALSE(samePositions(positions(), before));
  send(mouse(MessageKind::LeftUp, kEditorX + toX, kEditorY + toY));
  EXPECT_FALSE(program.profile.dragging);
  EXPECT_EQ(program.view.zoom, zoom);  // rebuilds by the editor keep the zoom

  // Axis handle B: the radius and axis change.
  loopPass();
  before = positions();
  drag(kEditorX + 27, kEditorY + 30, kEditorX + 90, kEditorY + 20);
  EXPECT_EQ(program.profile.axisHandles[1].x, 90);
  EXPECT_EQ(program.profile.axisHandles[1].y, 20);
  EXPECT_FALSE(samePositions(positions(), before));

  // After the release, moves change nothing.
  before = positions();
  send(mouse(MessageKind::MouseMove, kEditorX + 100, kEditorY + 100));
  EXPECT_TRUE(samePositions(positions(), before));
}

TEST_F(CurveEditorTest, PressOnTheBackgroundStartsNoDrag) {
  chooseObject(option::kObjectPipe);
  loopPass();
  int ex = 0, ey = 0;
  for (ex = 0; ex < 400; ++ex) {
    if (editorHandleAt(program.editorBitmap.data(), ex, 399) == kEditorNoHandle) break;
  }
  ey = 399;
  const std::vector<Vector3f> before = positions();
  drag(kEditorX + ex, kEditorY + ey, kEditorX + 200, kEditorY + 200);
  EXPECT_FALSE(program.profile.dragging);
  EXPECT_TRUE(samePositions(positions(), before));
}

TEST_F(CurveEditorTest, ALeftDragOutsideTheEditorTurnsTheCurrentSegment) {
  chooseObject(option::kObjectRevolutionPipe);
  const std::vector<Vector3f> before = positions();
  drag(200, 200, 300, 150);  // in the view
  EXPECT_EQ(program.profile.segmentAngles[0].a1, 300 & 255);
  EXPECT_EQ(program.profile.segmentAngles[0].a2, 50);
  EXPECT_EQ(program.profile.segmentAngles[1].a1, 0);
  EXPECT_FALSE(samePositions(positions(), before));
  EXPECT_FALSE(program.profile.segmentTurn);

  // "cur.segm." makes segment 1 current; the next turn changes segment 1 only.
  activate(kCurrentSegment);
  EXPECT_EQ(program.profile.currentSegment, 1);
  drag(100, 400, 120, 90);
  EXPECT_EQ(program.profile.segmentAngles[1].a1, 120);
  EXPECT_EQ(program.profile.segmentAngles[1].a2, (90 - 100) & 255);
  EXPECT_EQ(program.profile.segmentAngles[0].a1, 44);
}

TEST_F(CurveEditorTest, WithoutAGeneratedObjectTheEditorDragsAndCurSegmDoNothing) {
  chooseObject(option::kObjectHeart);
  const std::vector<Vector3f> before = positions();
  activate(kCurrentSegment);
  EXPECT_EQ(program.profile.currentSegment, 0);
  drag(200, 200, 300, 150);
  EXPECT_EQ(program.profile.segmentAngles[0].a1, 0);
  EXPECT_TRUE(samePositions(positions(), before));
}

TEST_F(CurveEditorTest, PointsDraggedPastTheEditorEdgeKeepTheMousePosition) {
  chooseObject(option::kObjectRevolution);
  loopPass();
  auto [x, y] = markerPoint(program.profile.profilePoints[5]);
  // The client area reaches 30 rows below the screen: editor row 429.
  drag(x, y, 799, 629);
  EXPECT_EQ(program.profile.profilePoints[5].x, 399);
  EXPECT_EQ(program.profile.profilePoints[5].y, 529);
  loopPass();  // the editor is drawn with the point beyond its edge
  EXPECT_EQ(platform.pixel(kEditorX + 394, kEditorY + 395) & 0xFFFFFF, 0xFF0000u);
  // A point left of the editor is refused: the drag only takes points from its corner on.
  const EditorPoint kept = program.profile.profilePoints[6];
  auto [x2, y2] = markerPoint(kept);
  drag(x2, y2, kEditorX - 1, kEditorY + 50);
  EXPECT_EQ(program.profile.profilePoints[6].x, kept.x);
  EXPECT_EQ(program.profile.profilePoints[6].y, kept.y);
}

TEST_F(CurveEditorTest, NextModelEditDrawsAndDragsTheMergedObjectHandles) {
  activate(kNextMergeEdit);  // "on"
  // Handle 1 at (200, 200), handle 2 at (5, 200), handle 3 at (390, 200).
  EXPECT_EQ(platform.pixel(kEditorX + 197, kEditorY + 200) & 0xFFFFFF, 0x00FFFFu);
  EXPECT_EQ(platform.pixel(kEditorX + 2, kEditorY + 200) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(platform.pixel(kEditorX + 387, kEditorY + 200) & 0xFFFFFF, 0xFFFF00u);

  // A handle drag takes every move alone: the custom rotation does not follow it.
  program.controls.button(kRotary).currentOption = option::kRotaryCustom;
  drag(kEditorX + 197, kEditorY + 200, kEditorX + 250, kEditorY + 120);
  EXPECT_EQ(program.merge.handle1X, 250);
  EXPECT_EQ(program.merge.handle1Y, 120);
  EXPECT_EQ(program.customRotation.dragX, 0);
  EXPECT_EQ(platform.pixel(kEditorX + 247, kEditorY + 120) & 0xFFFFFF, 0x00FFFFu);
  EXPECT_EQ(program.shell.activeMergeHandle, 0);

  drag(kEditorX + 387, kEditorY + 200, kEditorX + 10, kEditorY + 100);  // handle 3: y only
  EXPECT_EQ(program.merge.handle3Y, 100);
  drag(kEditorX + 2, kEditorY + 200, kEditorX + 10, kEditorY + 260);  // handle 2: y only
  EXPECT_EQ(program.merge.handle2Y, 260);
  EXPECT_EQ(program.merge.handle1X, 250);

  // "off" draws the handles once more; then no press makes one active.
  activate(kNextMergeEdit);
  send(mouse(MessageKind::LeftDown, kEditorX + 247, kEditorY + 120));
  EXPECT_EQ(program.shell.activeMergeHandle, 0);
}

TEST_F(CurveEditorTest, APressOnMergedHandle2AlsoDragsProfilePoint2) {
  // Until the next frame redraws the profile view, the editor shows the handle view that
  // "NextM edit" drew: a press there serves both editors.
  chooseObject(option::kObjectRevolution);
  activate(kNextMergeEdit);
  send(mouse(MessageKind::LeftDown, kEditorX + 2, kEditorY + 200));
  EXPECT_EQ(program.shell.activeMergeHandle, 2);
  EXPECT_TRUE(program.profile.dragging);
  EXPECT_EQ(program.profile.draggedHandle, 2);
  send(mouse(MessageKind::MouseMove, kEditorX + 60, kEditorY + 250));
  EXPECT_EQ(program.merge.handle2Y, 250);  // the handle drag takes the move alone
  EXPECT_NE(program.profile.profilePoints[2].y, 250);
}

}  // namespace
}  // namespace karvex::testing
