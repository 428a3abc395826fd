#pragma once
// TriangulationArea: the screen rectangle, in view pixels, inside which "do triang." splits
// faces; its two corners are dragged by their handles while "set t.area" is on.

namespace karvex {

struct TriangulationArea {
  // Either corner may be the upper left one after a drag; the names only tell them apart.
  float ax = 7.0f, ay = 7.0f;  // corner A (handle id 0xFFFD)
  float bx = 0.0f, by = 0.0f;  // corner B (handle id 0xFFFC)
};

constexpr unsigned kAreaHandleA = 0xFFFD;
constexpr unsigned kAreaHandleB = 0xFFFC;
constexpr unsigned kAreaOutlineColour = 0x0000FF00;  // pure green

// The initial area: nearly the whole view, 7 pixels in from each side.
inline TriangulationArea initialTriangulationArea(int viewWidth, int viewHeight) {
  TriangulationArea area;
  area.bx = static_cast<float>(viewWidth - 7);
  area.by = static_cast<float>(viewHeight - 7);
  return area;
}

// Whether a view position lies in the half-open box [min, max) of the corners on both axes:
// the left and top borders are inside, the right and bottom borders outside.
inline bool insideArea(const TriangulationArea& area, float x, float y) {
  const float x0 = area.ax < area.bx ? area.ax : area.bx;
  const float x1 = area.ax < area.bx ? area.bx : area.ax;
  const float y0 = area.ay < area.by ? area.ay : area.by;
  const float y1 = area.ay < area.by ? area.by : area.ay;
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

}  // namespace karvex
