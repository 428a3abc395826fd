// Drawing and editing of the curve editor's two views: the profile with its axis handles,
// and the handles of the merged second object.

#include "shapes/profile_editor.h"

#include <algorithm>

#include "mesh/rounding.h"
#include "panel/plot.h"

namespace karvex {
namespace {

constexpr int32_t kMarkerMin = 5, kMarkerMax = 395;
constexpr int32_t kEditorLast = kEditorSide - 1;

// Marker colours (red, green, blue in the low three bytes).
constexpr uint32_t kProfilePointColour = 0x00FF0000;
constexpr uint32_t kAxisColour = 0x0000FFFF;
constexpr uint32_t kHandle1Colour = 0x0000FFFF;
constexpr uint32_t kHandle2Colour = 0x00FF00FF;
constexpr uint32_t kHandle3Colour = 0x00FFFF00;

// Lines and samples carry "no handle" in their fourth byte, so a press on them starts no
// drag: only markers name a handle.
constexpr uint32_t kLineColour = 0xFF00FF00;
constexpr uint32_t kSampleColour = 0xFFFFFFFF;

// The part of the segment (x0, y0)-(x1, y1) inside the bitmap, by Liang-Barsky clipping
// against [0, 399] in both coordinates. A handle dragged below or right of the editor
// thus draws its line up to the edge and no further. False when nothing is inside.
bool clipToEditor(double x0, double y0, double x1, double y1, int32_t ends[4]) {
  const double dx = x1 - x0, dy = y1 - y0;
  double enter = 0.0, leave = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0, kEditorLast - x0, y0, kEditorLast - y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;  // parallel to this edge and outside it
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0.0) {
      enter = std::max(enter, r);
    } else {
      leave = std::min(leave, r);
    }
  }
  if (enter > leave) return false;
  const double xs[2] = {x0 + enter * dx, x0 + leave * dx};
  const double ys[2] = {y0 + enter * dy, y0 + leave * dy};
  for (int k = 0; k < 2; ++k) {
    ends[2 * k] = std::clamp(roundToInt32(xs[k]), 0, kEditorLast);
    ends[2 * k + 1] = std::clamp(roundToInt32(ys[k]), 0, kEditorLast);
  }
  return true;
}

void drawClippedLine(uint32_t* bitmap, EditorPoint a, EditorPoint b) {
  int32_t ends[4];
  if (!clipToEditor(a.x, a.y, b.x, b.y, ends)) return;
  const PlotContext plot{bitmap, kEditorSide, kLineColour};
  drawLine(plot, ends[0], ends[1], ends[2], ends[3]);
}

Vector3f asVector(EditorPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y), 0}; }

// The cubic Bezier of one segment at t = k / 12 for k = 1..12, four parameters per group.
void sampleSegment(const EditorPoint* control, Vector3f* out) {
  const Vector3f p0 = asVector(control[0]), p1 = asVector(control[1]);
  const Vector3f p2 = asVector(control[2]), p3 = asVector(control[3]);
  for (int group = 0; group < kSamplesPerSegment; group += 4) {
    for (int lane = 0; lane < 4; ++lane) {
      const int k = group + lane + 1;
      const float t = static_cast<float>(k) / static_cast<float>(kSamplesPerSegment);
      const float s = 1.0f - t;
      const float b0 = s * s * s, b1 = 3.0f * s * s * t, b2 = 3.0f * s * t * t, b3 = t * t * t;
      out[group + lane] = {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                           b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y, 0.0f};
    }
  }
}

}  // namespace

void drawHandleMarker(uint32_t* bitmap, int32_t x, int32_t y, uint32_t colour, uint8_t id) {
  x = std::clamp(x, kMarkerMin, kMarkerMax);
  y = std::clamp(y, kMarkerMin, kMarkerMax);
  const uint32_t pixel = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(id) << 24);
  for (int32_t row = y - 2; row <= y + 2; ++row) {
    uint32_t* line = bitmap + row * kEditorSide;
    for (int32_t column = x - 5; column <= x - 1; ++column) line[column] = pixel;
  }
}

void sampleProfile(ProfileEditor& editor) {
  editor.axisA = asVector(editor.axisHandles[0]);
  editor.axisB = asVector(editor.axisHandles[1]);
  for (int s = 0; s < 2; ++s) {
    sampleSegment(editor.profilePoints + 4 * s, editor.samples + kSamplesPerSegment * s);
  }
}

void drawProfileEditor(ProfileEditor& editor, uint32_t* bitmap) {
  fillWords(bitmap, kEditorSide * kEditorSide, kEditorBackground);
  sampleProfile(editor);

  const EditorPoint a = editor.axisHandles[0], b = editor.axisHandles[1];
  drawHandleMarker(bitmap, a.x, a.y, kAxisColour, kAxisHandleA);
  drawHandleMarker(bitmap, b.x, b.y, kAxisColour, kAxisHandleB);
  drawClippedLine(bitmap, a, b);
  const EditorPoint* points = editor.profilePoints;
  for (int i = 0; i < kProfilePointCount; i += 2) drawClippedLine(bitmap, points[i], points[i + 1]);
  for (int i = 0; i < kProfilePointCount; ++i) {
    drawHandleMarker(bitmap, points[i].x, points[i].y, kProfilePointColour,
                     static_cast<uint8_t>(i));
  }

  // Samples outside the bitmap (a control point dragged beyond its edge) are not drawn.
  for (const Vector3f& sample : editor.samples) {
    const int32_t x = roundToInt32(sample.x), y = roundToInt32(sample.y);
    if (x < 0 || x > kEditorLast || y < 0 || y > kEditorLast) continue;
    bitmap[y * kEditorSide + x] = kSampleColour;
  }
}

void drawNextModelEditor(const NextModelView& handles, uint32_t* bitmap) {
  fillWords(bitmap, kEditorSide * kEditorSide, kEditorBackground);
  drawHandleMarker(bitmap, handles.x1, handles.y1, kHandle1Colour, 1);
  drawHandleMarker(bitmap, 5, handles.y2, kHandle2Colour, 2);
  drawHandleMarker(bitmap, 390, handles.y3, kHandle3Colour, 3);
}

uint8_t editorHandleAt(const uint32_t* bitmap, int32_t ex, int32_t ey) {
  if (ex < 0 || ex > kEditorLast || ey < 0 || ey > kEditorLast) return kEditorNoHandle;
  return static_cast<uint8_t>(bitmap[ey * kEditorSide + ex] >> 24);
}

bool moveProfileHandle(ProfileEditor& editor, uint8_t id, int32_t ex, int32_t ey) {
  EditorPoint* point = nullptr;
  if (id < kProfilePointCount) {
    point = &editor.profilePoints[id];
  } else if (id == kAxisHandleA) {
    point = &editor.axisHandles[0];
  } else if (id == kAxisHandleB) {
    point = &editor.axisHandles[1];
  } else {
    return false;
  }
  *point = {static_cast<int16_t>(ex), static_cast<int16_t>(ey)};
  return true;
}

void turnCurrentSegment(ProfileEditor& editor, int32_t x, int32_t y) {
  SegmentAngles& angles = editor.segmentAngles[editor.currentSegment & 1];
  angles.a1 = x & 255;
  angles.a2 = (y - 100) & 255;
}

}  // namespace karvex
