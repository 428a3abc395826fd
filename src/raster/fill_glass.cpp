// Glass rendering ("Glass like rendering", "Glass + texture mapping rendering") and the
// nearest-depth pre-pass both use.
// Pre-pass interpolant: the depth z (float), stepped per pixel by (right - left) / (right
// columns - left columns); per pixel D = z where z < D. Glass spans: set N (normal and
// depth, one vector (nx, ny, nz, z)) or set NT (normal (nx, ny, nz, 0) and (u, v, z, spare)),
// all float, stepped the same way. Per pixel: the normal times 1 / sqrt(n . n); the nearest
// surface test z - 1.1 < D <= z + 1.1 against the pre-pass depth; the lighting of the three
// pixel lights; the result added to the pixel with byte saturation, depth left unchanged.
// Four pixels at a time; the last one to three pixels of a span with the other lanes masked
// off where the group lies in the band, otherwise one at a time.

#include "raster/fill_glass.h"

#include <algorithm>
#include <cstddef>

#include "raster/walker_faces.h"

namespace karvex {
namespace {

// Pixels depth .. depth + n - 1 with depths z, z + dz, ... (added one at a time): each
// becomes the smaller of its own and the candidate.
inline void nearestDepthPixels(DepthEntry* depth, float z, float dz, int32_t n) {
  for (; n >= 4; n -= 4, depth += 4) {
    const float z1 = z + dz, z2 = z1 + dz, z3 = z2 + dz;
    // minps(z, D) is z where z < D and D otherwise (also where either is NaN).
    storeFloatDepth4(depth, _mm_min_ps(_mm_setr_ps(z, z1, z2, z3), loadFloatDepth4(depth)));
    z = z3 + dz;
  }
  for (int k = 0; k < n; ++k, z += dz) {
    if (z < depth[k].real()) depth[k] = floatDepthEntry(z);
  }
}

inline void nearestDepthSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                             const AttributesD& b, const SpanFrame& frame,
                             const SpanTarget& target) {
  SpanRun<AttributesD> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  DepthEntry* depth = target.depth + static_cast<ptrdiff_t>(y) * target.width + run.left;
  nearestDepthPixels(depth, run.start.z, run.step.z, run.right - run.left);
}

// The same row stored only for the columns of the band; the depths run from the row's own
// left end, so each pixel gets the depth the whole-view pass gives it.
inline void nearestDepthSpanInBand(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                                   const AttributesD& b, const SpanFrame& frame,
                                   RasterBand band, const SpanTarget& target) {
  SpanRun<AttributesD> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const int32_t from = std::max<int32_t>(run.left, band.left);
  const int32_t to = std::min<int32_t>(run.right, band.right);
  if (from >= to) return;
  float z = run.start.z;
  for (int32_t x = run.left; x < from; ++x) z += run.step.z;
  DepthEntry* depth = target.depth + static_cast<ptrdiff_t>(y) * target.width + from;
  nearestDepthPixels(depth, z, run.step.z, to - from);
}

// Mode 17's light for four normals (z already made non-negative) and their nearest-surface
// mask.
inline Int32x4 glassColours4(const Normals4& n, Float4 front, const PixelLightTable& table) {
  const Float4 ceiling = _mm_set1_ps(255.0f);
  const Float4 zero = _mm_setzero_ps();
  Channels4 acc{zero, zero, zero};
  const auto channel = [&](Float4 sum, Float4 d, Float4 d8, Float4 diffuse, Float4 specular,
                           Float4 ambient) {
    const Float4 s = _mm_and_ps(front, _mm_mul_ps(d8, specular));
    const Float4 c = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d, diffuse), s), ambient);
    return _mm_max_ps(sum, _mm_min_ps(c, ceiling));
  };
  for (const PixelLightLanes& light : table.lights) {
    const Float4 d = dot4(n, light.direction);
    const Float4 d8 = power8(d);
    acc.blue = channel(acc.blue, d, d8, light.diffuse[0], light.specular[0], light.ambient[0]);
    acc.green = channel(acc.green, d, d8, light.diffuse[1], light.specular[1], light.ambient[1]);
    acc.red = channel(acc.red, d, d8, light.diffuse[2], light.specular[2], light.ambient[2]);
  }
  // Each channel is already inside 0..255 and not NaN (the maximum starts at 0 and every
  // term is at most 255, NaN giving 255), so rounding alone gives the saturated byte.
  return packPixels4(_mm_cvtps_epi32(acc.blue), _mm_cvtps_epi32(acc.green),
                     _mm_cvtps_epi32(acc.red));
}

inline void glassSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb,
                      const AttributesN& b, const SpanFrame& frame,
                      const PixelShadingTarget& target) {
  SpanRun<AttributesN> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const ptrdiff_t start = static_cast<ptrdiff_t>(y) * target.buffers.width + run.left;
  uint32_t* view = target.buffers.view + start;
  const DepthEntry* depth = target.buffers.depth + start;
  const Float4 step = normalAndDepth(run.step);
  const Float4 signBit = _mm_set1_ps(-0.0f);
  Float4 value = normalAndDepth(run.start);
  // The next group's depths and renormalised normals (|nz|: every normal points away); pixel
  // k of a group has the start plus its steps added one at a time.
  const auto nextGroup = [&](Float4& z, Normals4& normal) {
    const Float4 v0 = value;
    const Float4 v1 = _mm_add_ps(v0, step);
    const Float4 v2 = _mm_add_ps(v1, step);
    const Float4 v3 = _mm_add_ps(v2, step);
    value = _mm_add_ps(v3, step);
    Float4 lanes[4];
    transpose4(v0, v1, v2, v3, lanes);
    z = lanes[3];
    normal = renormalized({lanes[0], lanes[1], lanes[2]});
    normal.z = _mm_andnot_ps(signBit, normal.z);
  };
  int32_t n = run.right - run.left;
  for (; n >= 4; n -= 4, view += 4, depth += 4) {
    Float4 z;
    Normals4 normal;
    nextGroup(z, normal);
    const Float4 front = nearestSurface4(z, loadFloatDepth4(depth), kLayerTolerance);
    addPixels4(view, glassColours4(normal, front, *target.lights));
  }
  if (n == 0) return;
  Float4 z;
  Normals4 normal;
  nextGroup(z, normal);
  if (lastGroupInBand(run, frame)) {
    // The lanes past the span's end add nothing.
    const Float4 front = nearestSurface4(z, loadFloatDepth4(depth), kLayerTolerance);
    const Int32x4 pixels = glassColours4(normal, front, *target.lights);
    addPixels4(view, _mm_and_si128(pixels, _mm_castps_si128(firstLanes4(n))));
  } else {
    const Float4 front = nearestSurface4(z, loadDepthLanes(depth, n), kLayerTolerance);
    addPixelLanes(view, glassColours4(normal, front, *target.lights), n);
  }
}

// Inlined into the span, so that its vectors stay in registers.
[[gnu::always_inline]] inline Int32x4 glassTextureColours4(const Float4 normal[3],
                                                           const Float4 texDepth[4], Float4 front,
                                                           const TexturedShadingTarget& target) {
  return modulatedPixels4(
      frontLighting16(renormalized({normal[0], normal[1], normal[2]}), front,
                      *target.shading.lights),
      sampleBilinear4(texDepth[0], texDepth[1], target.texture));
}

inline void glassTextureSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                             const AttributesNT& b, const SpanFrame& frame,
                             const TexturedShadingTarget& target) {
  SpanRun<AttributesNT> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const SpanTarget& buffers = target.shading.buffers;
  const ptrdiff_t start = static_cast<ptrdiff_t>(y) * buffers.width + run.left;
  uint32_t* view = buffers.view + start;
  const DepthEntry* depth = buffers.depth + start;
  Float4 normal = run.start.normal, texDepth = run.start.texDepth;
  int32_t n = run.right - run.left;
  for (; n >= 4; n -= 4, view += 4, depth += 4) {
    Float4 tex[4], nrm[4];
    nextGroupNT(normal, texDepth, run.step, nrm, tex);
    const Float4 front = nearestSurface4(tex[2], loadFloatDepth4(depth), kLayerTolerance);
    addPixels4(view, glassTextureColours4(nrm, tex, front, target));
  }
  if (n == 0) return;
  Float4 tex[4], nrm[4];
  nextGroupNT(normal, texDepth, run.step, nrm, tex);
  if (lastGroupInBand(run, frame)) {
    // The lanes past the span's end add nothing.
    const Float4 front = nearestSurface4(tex[2], loadFloatDepth4(depth), kLayerTolerance);
    const Int32x4 pixels = glassTextureColours4(nrm, tex, front, target);
    addPixels4(view, _mm_and_si128(pixels, _mm_castps_si128(firstLanes4(n))));
  } else {
    const Float4 front = nearestSurface4(tex[2], loadDepthLanes(depth, n), kLayerTolerance);
    addPixelLanes(view, glassTextureColours4(nrm, tex, front, target), n);
  }
}

}  // namespace

void drawNearestDepthSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                          const AttributesD& b, const SpanFrame& frame, const SpanTarget& target) {
  nearestDepthSpan(y, xa, a, xb, b, frame, target);
}

void drawNearestDepths(const RasterScene& scene, const RasterTarget& target) {
  const RasterBand whole = wholeViewBand(target.width, target.height);
  const SpanFrame frame = spanFrame(SpanKind::DepthPrePass, whole, target.width, target.height);
  const SpanTarget spans = target.spans();
  walkFacesD(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb, const AttributesD& b) {
               nearestDepthSpan(y, xa, a, xb, b, frame, spans);
             });
}

void drawNearestDepthsInBand(const RasterScene& scene, const RasterTarget& target,
                             RasterBand band) {
  const SpanFrame frame =
      wholeViewPassInBand(SpanKind::DepthPrePass, band, target.width, target.height);
  const SpanTarget spans = target.spans();
  walkFacesD(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb, const AttributesD& b) {
               nearestDepthSpanInBand(y, xa, a, xb, b, frame, band, spans);
             });
}

void drawGlassSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb, const AttributesN& b,
                   const SpanFrame& frame, const PixelShadingTarget& target) {
  glassSpan(y, xa, a, xb, b, frame, target);
}

void drawGlassTextureSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                          const AttributesNT& b, const SpanFrame& frame,
                          const TexturedShadingTarget& target) {
  glassTextureSpan(y, xa, a, xb, b, frame, target);
}

void drawGlassFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const SpanFrame frame = spanFrame(SpanKind::Shading, band, target.width, target.height);
  const PixelLightTable lights = pixelLightTable(scene.lights->pixelLights);
  const PixelShadingTarget spans{target.spans(), &lights};
  walkFacesN(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesN& a, int32_t xb, const AttributesN& b) {
               glassSpan(y, xa, a, xb, b, frame, spans);
             });
}

void drawGlassTextureFaces(const RasterScene& scene, const RasterTarget& target,
                           RasterBand band) {
  const SpanFrame frame = spanFrame(SpanKind::Shading, band, target.width, target.height);
  const PixelLightTable lights = pixelLightTable(scene.lights->pixelLights);
  const TexturedShadingTarget spans{{target.spans(), &lights}, scene.textureImage};
  walkFacesNT(scene, frame,
              [&](int32_t y, int32_t xa, const AttributesNT& a, int32_t xb, const AttributesNT& b) {
                glassTextureSpan(y, xa, a, xb, b, frame, spans);
              });
}

void drawGlassOverNearestDepths(const RasterScene& scene, const RasterTarget& target,
                                RasterBand band) {
  drawNearestDepthsInBand(scene, target, band);
  drawGlassFaces(scene, target, band);
}

void drawGlassTextureOverNearestDepths(const RasterScene& scene, const RasterTarget& target,
                                       RasterBand band) {
  drawNearestDepthsInBand(scene, target, band);
  drawGlassTextureFaces(scene, target, band);
}

}  // namespace karvex
