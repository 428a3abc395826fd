// Real Phong shading ("Real Phongs Shading"): faces walked with set N.
// Span interpolants, all float, stepped per pixel by (right - left) / (right columns - left
// columns) and added once per pixel: the normal (nx, ny, nz) and the depth z, carried as
// one vector (nx, ny, nz, z). Per pixel: strict float depth test; the normal times
// 1 / sqrt(n . n); per light c = d * diffuse + d^8 * specular with d = n . direction not
// clamped, min(c, 255); the per-channel maximum over the lights, rounded and saturated to a
// byte. Four pixels at a time; the last one to three pixels of a span with the other lanes
// masked off where the group lies in the band, otherwise one at a time.

#include "raster/fill_phong.h"

#include <cstddef>

#include "raster/walker_faces.h"

namespace karvex {
namespace {

// The colours of four normals, renormalised here.
inline Int32x4 phongColours4(const Normals4& normal, const PixelLightTable& table) {
  const Normals4 n = renormalized(normal);
  const Float4 ceiling = _mm_set1_ps(255.0f);
  // The three channels as named values, not an array: they stay in registers.
  Float4 blue = _mm_setzero_ps(), green = _mm_setzero_ps(), red = _mm_setzero_ps();
  const auto channel = [&](Float4 acc, Float4 d, Float4 d8, Float4 diffuse, Float4 specular) {
    const Float4 c = _mm_add_ps(_mm_mul_ps(d, diffuse), _mm_mul_ps(d8, specular));
    return _mm_max_ps(acc, _mm_min_ps(c, ceiling));
  };
  for (const PixelLightLanes& light : table.lights) {
    const Float4 d = dot4(n, light.direction);
    const Float4 d8 = power8(d);
    blue = channel(blue, d, d8, light.diffuse[0], light.specular[0]);
    green = channel(green, d, d8, light.diffuse[1], light.specular[1]);
    red = channel(red, d, d8, light.diffuse[2], light.specular[2]);
  }
  // Each channel is already inside 0..255 and not NaN (the maximum starts at 0 and every
  // term is at most 255, NaN giving 255), so rounding alone gives the saturated byte.
  return packPixels4(_mm_cvtps_epi32(blue), _mm_cvtps_epi32(green), _mm_cvtps_epi32(red));
}

inline void phongSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb,
                      const AttributesN& b, const SpanFrame& frame,
                      const PixelShadingTarget& target) {
  SpanRun<AttributesN> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const ptrdiff_t start = static_cast<ptrdiff_t>(y) * target.buffers.width + run.left;
  uint32_t* view = target.buffers.view + start;
  DepthEntry* depth = target.buffers.depth + start;
  const Float4 step = normalAndDepth(run.step);
  Float4 value = normalAndDepth(run.start);
  // Pixel k of a group has the start plus its steps added one at a time.
  const auto nextGroup = [&](Float4 lanes[4]) {
    const Float4 v0 = value;
    const Float4 v1 = _mm_add_ps(v0, step);
    const Float4 v2 = _mm_add_ps(v1, step);
    const Float4 v3 = _mm_add_ps(v2, step);
    value = _mm_add_ps(v3, step);
    transpose4(v0, v1, v2, v3, lanes);
  };
  int32_t n = run.right - run.left;
  for (; n >= 4; n -= 4, view += 4, depth += 4) {
    Float4 lanes[4];
    nextGroup(lanes);
    const Float4 z = lanes[3];
    const Float4 pass = depthPasses4(z, depth);
    if (_mm_movemask_ps(pass) == 0) continue;
    writeGroup4(view, depth, z, phongColours4({lanes[0], lanes[1], lanes[2]}, *target.lights),
                pass);
  }
  if (n == 0) return;
  Float4 lanes[4];
  nextGroup(lanes);
  const Float4 z = lanes[3];
  if (lastGroupInBand(run, frame)) {
    const Float4 pass = _mm_and_ps(depthPasses4(z, depth), firstLanes4(n));
    if (_mm_movemask_ps(pass) == 0) return;
    writeGroup4(view, depth, z, phongColours4({lanes[0], lanes[1], lanes[2]}, *target.lights),
                pass);
  } else {
    const int bits = depthPassBits(z, depth, n);
    if (bits == 0) return;
    writeLanes(view, depth, z, phongColours4({lanes[0], lanes[1], lanes[2]}, *target.lights),
               bits, n);
  }
}

}  // namespace

void drawPhongSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb, const AttributesN& b,
                   const SpanFrame& frame, const PixelShadingTarget& target) {
  phongSpan(y, xa, a, xb, b, frame, target);
}

void drawPhongFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const SpanFrame frame = spanFrame(SpanKind::Shading, band, target.width, target.height);
  const PixelLightTable lights = pixelLightTable(scene.lights->pixelLights);
  const PixelShadingTarget spans{target.spans(), &lights};
  walkFacesN(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesN& a, int32_t xb, const AttributesN& b) {
               phongSpan(y, xa, a, xb, b, frame, spans);
             });
}

}  // namespace karvex
