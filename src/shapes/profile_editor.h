#pragma once
// The curve editor: the two-segment Bezier profile with its axis handles (the input of the
// generated objects), the three handles that place a merged second object, and their
// drawing into the 400 x 400 editor bitmap.

#include <cstdint>

#include "mesh/vector_math.h"

namespace karvex {

constexpr int kEditorSide = 400;            // the editor bitmap is kEditorSide squared
constexpr int kProfilePointCount = 8;       // two cubic segments of four control points
constexpr int kSamplesPerSegment = 12;      // t = 1/12 .. 12/12
constexpr int kProfileSampleCount = 2 * kSamplesPerSegment;

// The fourth byte of an editor pixel: which handle was drawn there.
constexpr uint8_t kEditorNoHandle = 0xFF;
constexpr uint8_t kAxisHandleA = 0xFD;
constexpr uint8_t kAxisHandleB = 0xFE;
constexpr uint32_t kEditorBackground = 0xFF1F1F1F;

struct EditorPoint {
  int16_t x, y;
};

// Rotation steps of one profile segment in 1/256 turn: a1 turns about z, a2 about y and a3
// about x, about the centre of the segment's bounding box.
struct SegmentAngles {
  int32_t a1 = 0, a2 = 0, a3 = 0;
};

struct ProfileEditor {
  EditorPoint profilePoints[kProfilePointCount] = {};  // segment s: points 4s .. 4s + 3
  EditorPoint axisHandles[2] = {{15, 15}, {30, 30}};   // A and B
  Vector3f axisA{15, 15, 0}, axisB{30, 30, 0};         // the handles as the generators read them
  Vector3f samples[kProfileSampleCount] = {};          // 12 per segment, editor pixels, z = 0
  SegmentAngles segmentAngles[2];
  uint8_t currentSegment = 0;  // the segment "cur.segm." selects, 0 or 1

  uint8_t draggedHandle = 0;  // 0..7 a profile point, kAxisHandleA, kAxisHandleB
  bool dragging = false;
  bool segmentTurn = false;  // a left press outside the editor turns the current segment
};

// The merged-object handles as the editor shows them: handle 1 at (x1, y1), handle 2 at
// (5, y2), handle 3 at (390, y3).
struct NextModelView {
  int32_t x1, y1, y2, y3;
};

// A 5 x 5 block from (x - 5, y - 2) to (x - 1, y + 2), x and y first clamped to [5, 395]:
// colour in the low three bytes, id in the fourth. Any position stays inside the bitmap.
void drawHandleMarker(uint32_t* bitmap, int32_t x, int32_t y, uint32_t colour, uint8_t id);

// Recomputes the 24 samples of the two Bezier segments and the axis vectors, and draws the
// profile view: background, axis handles and their line, the control-point handle lines,
// the control-point markers and the samples.
void drawProfileEditor(ProfileEditor& editor, uint32_t* bitmap);
// The samples and axis vectors alone (what the generators read), without drawing.
void sampleProfile(ProfileEditor& editor);

// Background and the three merged-object handles.
void drawNextModelEditor(const NextModelView& handles, uint32_t* bitmap);

// The handle id in the fourth byte of the editor pixel (ex, ey); kEditorNoHandle outside
// the bitmap.
uint8_t editorHandleAt(const uint32_t* bitmap, int32_t ex, int32_t ey);

// A drag of a profile point or axis handle to (ex, ey): the handle keeps the mouse
// position as it is (its marker is drawn clamped; lines and samples beyond the bitmap are
// clipped away). Returns false, changing nothing, for an id that names no profile handle.
bool moveProfileHandle(ProfileEditor& editor, uint8_t id, int32_t ex, int32_t ey);

// The segment-turn drag: the current segment's a1 = x mod 256, a2 = (y - 100) mod 256 (x
// and y client coordinates).
void turnCurrentSegment(ProfileEditor& editor, int32_t x, int32_t y);

}  // namespace karvex
