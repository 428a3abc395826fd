// Gouraud shaded lines ("Gouraud Shaded Line") and their edge loop.
// A line walks its major axis one pixel per step; the minor axis offset is k * s >> 10 with
// s = (minor distance * 1024) / n truncated (10 fraction bits, accumulated; the quotient
// comes from the reciprocal table). Depth and the three colour bytes are four float lanes
// stepped by (far - start) / n, tested against the float DepthBuffer and rounded (ties to
// even, saturated to 0..255) into the pixel.

#include "raster/gouraud_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "raster/mode_inputs.h"
#include "raster/simd.h"
#include "raster/span_divide.h"

namespace karvex {
namespace {

// Minor-axis offsets carry 10 fraction bits.
constexpr int kLineFractionBits = 10;

// Ends on column 0 or row 0 reject the line, as do ends beyond the last column or row.
inline bool insideLineArea(int32_t x, int32_t y, const RasterTarget& target) {
  return x >= 1 && x <= target.width - 1 && y >= 1 && y <= target.height - 1;
}

// Lanes 1, 2, 3 (blue, green, red), each rounded to nearest with ties to even and saturated
// to 0..255, as bytes 0, 1, 2 of a pixel whose byte 3 is 0. Lane 0 (the depth) lands in the
// low byte before the shift and is dropped by it.
inline uint32_t packLightColour(Float4 attributes) {
  const Int32x4 lanes = roundClamped4(attributes, 0.0f, 255.0f);
  const Int32x4 bytes = _mm_packus_epi16(_mm_packs_epi32(lanes, lanes), _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)) >> 8;
}

inline Float4 attributesOf(const GouraudLineEnd& e) {
  return _mm_setr_ps(e.z, e.blue, e.green, e.red);
}

// An end lit by a LightMap texel: bytes 0, 1, 2 as blue, green, red.
inline GouraudLineEnd lineEnd(const ScreenPoint& p, uint32_t texel) {
  return {p.x,
          p.y,
          p.floatDepth,
          static_cast<float>(texel & 0xFF),
          static_cast<float>((texel >> 8) & 0xFF),
          static_cast<float>((texel >> 16) & 0xFF)};
}

}  // namespace

// Interpolants: (z, blue, green, red) as floats from the start end's values, step added
// after every pixel; the minor-axis offset k * s in 22.10 fixed point. Lines with
// |dx| >= |dy| (horizontal, diagonal, shallow) start at the end with the smaller x and step
// along x; the others (vertical, steep) start at the smaller y and step along y. Horizontal
// and vertical lines have s = 0 and diagonal ones s = +-1024, so the one walk gives each
// class its own pixels.
void drawGouraudLine(const GouraudLineEnd& a, const GouraudLineEnd& b, const RasterTarget& target) {
  if (!insideLineArea(a.x, a.y, target) || !insideLineArea(b.x, b.y, target)) return;
  const int32_t dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return;
  const bool alongY = std::abs(dx) < std::abs(dy);
  const bool fromB = alongY ? dy < 0 : dx < 0;
  const GouraudLineEnd& start = fromB ? b : a;
  const GouraudLineEnd& far = fromB ? a : b;
  const int32_t n = alongY ? std::abs(dy) : std::abs(dx);
  // |minor| <= n <= 8191: |minor * 1024| < 2^23, inside the table quotient's range, and
  // every offset lies between the ends.
  const int32_t minor = alongY ? far.x - start.x : far.y - start.y;
  const int32_t s = spanQuotient(minor * (1 << kLineFractionBits), n);

  const ptrdiff_t width = target.width;
  const ptrdiff_t majorStride = alongY ? width : 1;
  const ptrdiff_t minorStride = alongY ? 1 : width;
  const ptrdiff_t origin = start.y * width + start.x;
  uint32_t* view = target.viewBuffer + origin;
  DepthEntry* depth = target.depthBuffer + origin;

  Float4 attributes = attributesOf(start);
  const Float4 step =
      _mm_div_ps(_mm_sub_ps(attributesOf(far), attributes), _mm_set1_ps(static_cast<float>(n)));
  int32_t offset = 0;   // k * s
  ptrdiff_t major = 0;  // k * majorStride
  for (int32_t k = 0; k < n; ++k) {
    const ptrdiff_t i = major + static_cast<ptrdiff_t>(offset >> kLineFractionBits) * minorStride;
    const float z = _mm_cvtss_f32(attributes);
    if (z < depth[i].real()) {
      depth[i] = floatDepthEntry(z);
      view[i] = packLightColour(attributes);
    }
    attributes = _mm_add_ps(attributes, step);
    offset += s;
    major += majorStride;
  }
}

void drawGouraudShadedLines(const RasterScene& scene, const RasterTarget& target, RasterBand) {
  const Mesh& mesh = *scene.mesh;
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = mesh.viewNormals.data();
  const MeshEdge* edges = mesh.edges.data();
  const uint32_t edgeCount = mesh.edgeCount;
  // The edges go in batches: first the light texels of every accepted edge of the batch,
  // lookups that do not wait for each other, then the lines, in stored order.
  constexpr uint32_t kBatch = 64;
  uint32_t accepted[kBatch];
  uint32_t texels[2 * kBatch];
  for (uint32_t from = 0; from < edgeCount; from += kBatch) {
    const uint32_t to = std::min(edgeCount, from + kBatch);
    uint32_t count = 0;
    for (uint32_t e = from; e < to; ++e) {
      const uint16_t first = edgeFirst(edges[e]);
      const uint16_t second = edgeSecond(edges[e]);
      // Rejected lines cost no light lookup.
      if (!insideLineArea(screen[first].x, screen[first].y, target) ||
          !insideLineArea(screen[second].x, screen[second].y, target)) {
        continue;
      }
      texels[2 * count] = vertexLightTexel(normals[first], scene.lightMap);
      texels[2 * count + 1] = vertexLightTexel(normals[second], scene.lightMap);
      accepted[count++] = e;
    }
    for (uint32_t k = 0; k < count; ++k) {
      const MeshEdge edge = edges[accepted[k]];
      drawGouraudLine(lineEnd(screen[edgeFirst(edge)], texels[2 * k]),
                      lineEnd(screen[edgeSecond(edge)], texels[2 * k + 1]), target);
    }
  }
}

}  // namespace karvex
