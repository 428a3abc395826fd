// The nearest-first order of a frame's faces: a counting sort by the least depth of each face.

#include "raster/face_order.h"

#include <algorithm>

namespace karvex {

void nearFirstFaceOrder(const FaceIndices* faces, uint32_t count, const ScreenPoint* points,
                        uint32_t pointCount, uint8_t* steps, uint16_t* order) {
  if (count == 0) return;
  // The faces' nearest depths lie between the points' least and greatest.
  int32_t least = points[0].depth, greatest = least;
  for (uint32_t i = 1; i < pointCount; ++i) {
    least = std::min<int32_t>(least, points[i].depth);
    greatest = std::max<int32_t>(greatest, points[i].depth);
  }
  // The step of depth d is ((d - least) * scale) >> 16 with scale = (steps << 16) / range:
  // below kFaceOrderSteps, as d - least < range, and the product below 2^32.
  const uint32_t range = static_cast<uint32_t>(greatest - least) + 1;
  const uint32_t scale = (kFaceOrderSteps << 16) / range;
  uint32_t start[kFaceOrderSteps + 1] = {};
  for (uint32_t f = 0; f < count; ++f) {
    const FaceIndices face = faces[f];
    const int32_t nearest =
        std::min({points[face.a].depth, points[face.b].depth, points[face.c].depth});
    const uint32_t step = (static_cast<uint32_t>(nearest - least) * scale) >> 16;
    steps[f] = static_cast<uint8_t>(step);
    ++start[step + 1];
  }
  for (uint32_t b = 1; b <= kFaceOrderSteps; ++b) start[b] += start[b - 1];
  for (uint32_t f = 0; f < count; ++f) order[start[steps[f]]++] = static_cast<uint16_t>(f);
}

}  // namespace karvex
