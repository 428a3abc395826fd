// The curve editor's drawing: markers with their ids, the profile view and its samples,
// the handle view, and handles dragged beyond the editor's edge.

#include "shapes/profile_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace karvex {
namespace {

constexpr int kPixels = kEditorSide * kEditorSide;

// An editor bitmap with guard words before and after it, to show that nothing is drawn
// outside the 400 x 400 pixels.
struct GuardedBitmap {
  static constexpr int kGuard = 4 * kEditorSide;
  static constexpr uint32_t kGuardWord = 0x5A5A5A5A;
  std::vector<uint32_t> words = std::vector<uint32_t>(kPixels + 2 * kGuard, kGuardWord);
  uint32_t* pixels() { return words.data() + kGuard; }
  uint32_t at(int x, int y) const { return words[kGuard + y * kEditorSide + x]; }
  bool guardsIntact() const {
    for (int i = 0; i < kGuard; ++i) {
      if (words[i] != kGuardWord || words[kGuard + kPixels + i] != kGuardWord) return false;
    }
    return true;
  }
};

ProfileEditor someProfile() {
  ProfileEditor editor;
  const EditorPoint points[kProfilePointCount] = {{40, 30},  {200, 60},  {90, 180}, {250, 200},
                                                  {300, 230}, {120, 300}, {330, 360}, {60, 380}};
  for (int i = 0; i < kProfilePointCount; ++i) editor.profilePoints[i] = points[i];
  return editor;
}

TEST(ProfileEditorTest, MarkerIsAFiveByFiveBlockLeftOfItsClampedPoint) {
  struct Case {
    int x, y;         // requested position
    int left, top;    // the block's top-left pixel
  };
  const Case cases[] = {{100, 50, 95, 48}, {0, 0, 0, 3}, {-300, 1000, 0, 393},
                        {399, 429, 390, 393}, {5, 395, 0, 393}};
  for (const Case& c : cases) {
    GuardedBitmap bitmap;
    std::fill(bitmap.pixels(), bitmap.pixels() + kPixels, kEditorBackground);
    drawHandleMarker(bitmap.pixels(), c.x, c.y, 0x0012ABCD, 6);
    int marked = 0;
    for (int y = 0; y < kEditorSide; ++y) {
      for (int x = 0; x < kEditorSide; ++x) {
        const bool inside = x >= c.left && x < c.left + 5 && y >= c.top && y < c.top + 5;
        const uint32_t expected = inside ? 0x0612ABCDu : kEditorBackground;
        if (bitmap.at(x, y) != expected) {
          ADD_FAILURE() << "(" << c.x << ", " << c.y << "): pixel " << x << ", " << y;
          return;
        }
        marked += inside;
      }
    }
    EXPECT_EQ(marked, 25);
    EXPECT_TRUE(bitmap.guardsIntact());
  }
}

TEST(ProfileEditorTest, ProfileViewNamesEveryHandleAndNothingElse) {
  ProfileEditor editor = someProfile();
  GuardedBitmap bitmap;
  drawProfileEditor(editor, bitmap.pixels());
  for (int i = 0; i < kProfilePointCount; ++i) {
    const EditorPoint p = editor.profilePoints[i];
    EXPECT_EQ(editorHandleAt(bitmap.pixels(), p.x - 3, p.y), i);
    EXPECT_EQ(bitmap.at(p.x - 3, p.y) & 0xFFFFFF, 0xFF0000u);
  }
  EXPECT_EQ(editorHandleAt(bitmap.pixels(), 15 - 3, 15), kAxisHandleA);
  EXPECT_EQ(editorHandleAt(bitmap.pixels(), 30 - 3, 31), kAxisHandleB);
  EXPECT_EQ(bitmap.at(12, 15) & 0xFFFFFF, 0x00FFFFu);
  EXPECT_EQ(bitmap.at(399, 0), kEditorBackground);
  // Lines and samples are drawn but name no handle: a press on them starts no drag.
  EXPECT_EQ(bitmap.at(22, 22), 0xFF00FF00u);  // on the line from A to B
  const Vector3f end = editor.samples[11];      // t = 1: the segment's last control point
  EXPECT_EQ(end.x, 250.0f);
  EXPECT_EQ(end.y, 200.0f);
  const Vector3f sample = editor.samples[12 + 2];  // segment 1 at t = 3/12
  EXPECT_EQ(bitmap.at(static_cast<int>(std::nearbyint(sample.x)),
                      static_cast<int>(std::nearbyint(sample.y))),
            0xFFFFFFFFu);
  EXPECT_EQ(editorHandleAt(bitmap.pixels(), -1, 10), kEditorNoHandle);
  EXPECT_EQ(editorHandleAt(bitmap.pixels(), 10, 400), kEditorNoHandle);
  EXPECT_TRUE(bitmap.guardsIntact());
}

TEST(ProfileEditorTest, SamplesAreTheCubicAtTwelfths) {
  ProfileEditor editor = someProfile();
  sampleProfile(editor);
  // t = 1/2: (P0 + 3 P1 + 3 P2 + P3) / 8.
  const Vector3f middle = editor.samples[12 + 5];
  EXPECT_FLOAT_EQ(middle.x, (300 + 3 * 120 + 3 * 330 + 60) / 8.0f);
  EXPECT_FLOAT_EQ(middle.y, (230 + 3 * 300 + 3 * 360 + 380) / 8.0f);
  EXPECT_EQ(middle.z, 0.0f);
  EXPECT_EQ(editor.axisB.x - editor.axisA.x, 15.0f);
}

// Handles where a drag may leave them: below and right of the editor, and far beyond.
// Markers are clamped, lines end at the edge, samples outside are left out; nothing is
// written outside the bitmap.
TEST(ProfileEditorTest, HandlesBeyondTheEdgeDrawOnlyInsideTheBitmap) {
  const EditorPoint far[] = {{399, 429}, {420, 10}, {32767, 32767}, {-32768, 500}, {250, 399}};
  for (const EditorPoint p : far) {
    ProfileEditor editor = someProfile();
    for (int i = 0; i < kProfilePointCount; i += 3) {
      ASSERT_TRUE(moveProfileHandle(editor, static_cast<uint8_t>(i), p.x, p.y));
    }
    ASSERT_TRUE(moveProfileHandle(editor, kAxisHandleB, p.x, p.y));
    EXPECT_EQ(editor.axisHandles[1].x, p.x);  // the handle keeps the mouse position
    GuardedBitmap bitmap;
    drawProfileEditor(editor, bitmap.pixels());
    EXPECT_TRUE(bitmap.guardsIntact()) << p.x << ", " << p.y;
  }
  // A line to a point below the editor runs down to its last row.
  ProfileEditor editor = someProfile();
  editor.profilePoints[0] = {200, 200};
  editor.profilePoints[1] = {200, 429};
  GuardedBitmap bitmap;
  drawProfileEditor(editor, bitmap.pixels());
  EXPECT_EQ(bitmap.at(200, 399), 0xFF00FF00u);
  EXPECT_EQ(bitmap.at(200, 300), 0xFF00FF00u);
}

TEST(ProfileEditorTest, MoveNamesOnlyProfileHandles) {
  ProfileEditor editor = someProfile();
  EXPECT_TRUE(moveProfileHandle(editor, 7, 11, 12));
  EXPECT_EQ(editor.profilePoints[7].x, 11);
  EXPECT_EQ(editor.profilePoints[7].y, 12);
  EXPECT_TRUE(moveProfileHandle(editor, kAxisHandleA, 3, 4));
  EXPECT_EQ(editor.axisHandles[0].y, 4);
  const ProfileEditor before = editor;
  for (uint8_t id : {uint8_t{8}, uint8_t{0xFC}, kEditorNoHandle}) {
    EXPECT_FALSE(moveProfileHandle(editor, id, 1, 1));
  }
  EXPECT_EQ(editor.profilePoints[7].x, before.profilePoints[7].x);
  EXPECT_EQ(editor.axisHandles[0].x, before.axisHandles[0].x);
}

TEST(ProfileEditorTest, HandleViewDrawsTheThreeMergedObjectHandles) {
  GuardedBitmap bitmap;
  drawNextModelEditor({120, 80, 300, 399}, bitmap.pixels());
  EXPECT_EQ(bitmap.at(117, 80), 0x0100FFFFu);  // handle 1 at (120, 80)
  EXPECT_EQ(bitmap.at(2, 300), 0x02FF00FFu);   // handle 2 at (5, 300)
  EXPECT_EQ(bitmap.at(389, 397), 0x03FFFF00u);  // handle 3 at (390, 395 after clamping)
  EXPECT_EQ(bitmap.at(200, 200), kEditorBackground);
  EXPECT_TRUE(bitmap.guardsIntact());
}

TEST(ProfileEditorTest, SegmentTurnTakesTheMousePositionModulo256) {
  struct Case {
    int x, y, a1, a2;
  };
  const Case cases[] = {{300, 50, 44, 206}, {0, 100, 0, 0}, {1519, 1009, 239, 141}};
  for (const Case& c : cases) {
    ProfileEditor editor;
    editor.currentSegment = 1;
    editor.segmentAngles[1].a3 = 9;
    turnCurrentSegment(editor, c.x, c.y);
    EXPECT_EQ(editor.segmentAngles[1].a1, c.a1);
    EXPECT_EQ(editor.segmentAngles[1].a2, c.a2);
    EXPECT_EQ(editor.segmentAngles[1].a3, 9);
    EXPECT_EQ(editor.segmentAngles[0].a1, 0);
  }
}

}  // namespace
}  // namespace karvex
