// Weighted transparency ("Weighted transparency") and its four-nearest-depths pre-pass.
// Pre-pass interpolant: the depth z (float), stepped per pixel by (right - left) / (right
// columns - left columns); per pixel z is compared with the pixel's four depths in one
// four-wide comparison and inserted by the resulting mask. Weighted span: set NT (normal
// (nx, ny, nz, 0) and (u, v, z, spare)), all float, stepped the same way. Per pixel: the
// normal times 1 / sqrt(n . n); the bilinear texel position; the match of z against each of
// the four depths (z - 1.1 < Dk <= z + 1.1) and the weight it chooses; the lighting of the
// three pixel lights with highlights only for the nearest layer alone; light times texel
// times weight, clamped at 65535, rounded, divided by 256 and added to the pixel with byte
// saturation, depth left unchanged. Four pixels at a time: the four pixels' depths are
// transposed so that each layer's test covers the group in one comparison; the last one to
// three pixels of a span read only their own depths.

#include "raster/fill_weighted.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/fill_glass.h"
#include "raster/walker_faces.h"

namespace karvex {
namespace {

// The masks of "z < Dk" that four ordered depths can give: the insertion point and every
// depth behind it. Any other mask comes from depths out of order, which are left alone.
constexpr bool kOrderedMask[16] = {true,  false, false, false, false, false, false, false,
                                   true,  false, false, false, true,  false, true,  true};

// Lane k of the result: Dk where z >= Dk, z where z < Dk but not D(k-1), D(k-1) where z is
// less than both; the ordered masks make this the insertion.
inline void insertDepth(DepthEntry* layers, float z) {
  const Float4 d = loadFloatDepth4(layers);
  const Float4 zs = _mm_set1_ps(z);
  const Float4 nearer = _mm_cmplt_ps(zs, d);  // NaN gives no lane
  if (!kOrderedMask[_mm_movemask_ps(nearer)]) return;
  const Float4 behind = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 1, 0, 0));  // D0 D0 D1 D2
  const Float4 nearerBefore = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(nearer), 4));
  storeFloatDepth4(layers, selectFloat4(nearer, selectFloat4(nearerBefore, behind, zs), d));
}

// Pixels layers, layers + 4, ... (n of them) with depths z, z + dz, ... (added one at a time).
inline void fourNearestDepthPixels(DepthEntry* layers, float z, float dz, int32_t n) {
  for (int32_t k = 0; k < n; ++k, layers += kWeightedLayers, z += dz) insertDepth(layers, z);
}

inline DepthEntry* pixelLayers(const SpanTarget& target, int32_t x, int32_t y) {
  return target.depth + (static_cast<ptrdiff_t>(y) * target.width + x) * kWeightedLayers;
}

// The next rows of a triangle mostly cover the columns of this one: the count entries two
// rows below the row's first one are fetched while this row is worked on (one row ahead is
// too close to hide a miss). Only a hint to the cache: it reads and writes nothing, so the
// address may lie past the view (it is formed as a number).
constexpr int kPrefetchRows = 2;
template <class Entry>
inline void prefetchRowsAhead(const Entry* first, int32_t entriesPerRow, int32_t count) {
  const uintptr_t ahead = reinterpret_cast<uintptr_t>(first) +
                          static_cast<uintptr_t>(kPrefetchRows * entriesPerRow) * sizeof(Entry);
  const int32_t bytes = count * static_cast<int32_t>(sizeof(Entry));
  for (int32_t offset = 0; offset < bytes; offset += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + offset), _MM_HINT_T0);
  }
}
inline void prefetchLayersAhead(const DepthEntry* layers, int32_t width, int32_t pixels) {
  prefetchRowsAhead(layers, width * kWeightedLayers, pixels * kWeightedLayers);
}

inline void fourNearestDepthSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                                 const AttributesD& b, const SpanFrame& frame,
                                 const SpanTarget& target) {
  SpanRun<AttributesD> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  DepthEntry* layers = pixelLayers(target, run.left, y);
  prefetchLayersAhead(layers, target.width, run.right - run.left);
  fourNearestDepthPixels(layers, run.start.z, run.step.z, run.right - run.left);
}

// The same row inserted only for the columns of the band; the depths run from the row's own
// left end, so each pixel gets the depth the whole-view pass gives it.
inline void fourNearestDepthSpanInBand(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                                       const AttributesD& b, const SpanFrame& frame,
                                       RasterBand band, const SpanTarget& target) {
  SpanRun<AttributesD> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const int32_t from = std::max<int32_t>(run.left, band.left);
  const int32_t to = std::min<int32_t>(run.right, band.right);
  if (from >= to) return;
  float z = run.start.z;
  for (int32_t x = run.left; x < from; ++x) z += run.step.z;
  DepthEntry* layers = pixelLayers(target, from, y);
  prefetchLayersAhead(layers, target.width, to - from);
  fourNearestDepthPixels(layers, z, run.step.z, to - from);
}

// The four depths of each of the first count pixels at layers, transposed: out[k] holds
// depth Dk of the four pixels. Lanes of pixels past count are 0 (no entry is read there).
inline void layersOf4(const DepthEntry* layers, int count, Float4 out[4]) {
  Float4 d[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  if (count == 4) {
    for (int k = 0; k < 4; ++k) d[k] = loadFloatDepth4(layers + k * kWeightedLayers);
  } else {
    for (int k = 0; k < count; ++k) d[k] = loadFloatDepth4(layers + k * kWeightedLayers);
  }
  transpose4(d[0], d[1], d[2], d[3], out);
}

// The weight of each of four fragments at depths z by the layers it matches, and in
// nearestAlone the lanes that match D0 and no other depth.
inline Float4 layerWeight4(Float4 z, const Float4 layer[4], Float4& nearestAlone) {
  const Float4 t = _mm_set1_ps(kLayerTolerance);
  const Float4 below = _mm_sub_ps(z, t), above = _mm_add_ps(z, t);
  Float4 match[4];
  for (int k = 0; k < 4; ++k) {
    match[k] = _mm_and_ps(_mm_cmplt_ps(below, layer[k]), _mm_cmple_ps(layer[k], above));
  }
  // A match lane is -1 as an integer: the lanes with exactly one match sum to -1.
  const Int32x4 matches = _mm_add_epi32(
      _mm_add_epi32(_mm_castps_si128(match[0]), _mm_castps_si128(match[1])),
      _mm_add_epi32(_mm_castps_si128(match[2]), _mm_castps_si128(match[3])));
  const Float4 single = _mm_castsi128_ps(_mm_cmpeq_epi32(matches, _mm_set1_epi32(-1)));
  Float4 weight = _mm_and_ps(match[0], _mm_set1_ps(kLayerWeights[0]));
  for (int k = 1; k < 4; ++k) {
    weight = _mm_or_ps(weight, _mm_and_ps(match[k], _mm_set1_ps(kLayerWeights[k])));
  }
  nearestAlone = _mm_and_ps(single, match[0]);
  return selectFloat4(single, weight, _mm_set1_ps(kUnmatchedLayerWeight));
}

// Inlined into the span, so that its vectors stay in registers.
[[gnu::always_inline]] inline Int32x4 weightedColours4(const Float4 normal[3],
                                                       const Float4 texDepth[4],
                                                       const Float4 layer[4],
                                                       const TexturedShadingTarget& target) {
  Float4 nearestAlone;
  const Float4 weight = layerWeight4(texDepth[2], layer, nearestAlone);
  const Channels4 light = frontLighting16(renormalized({normal[0], normal[1], normal[2]}),
                                          nearestAlone, *target.shading.lights);
  const Channels4 texel = sampleBilinear4(texDepth[0], texDepth[1], target.texture);
  const auto byte = [&](Float4 l, Float4 t) {
    const Float4 colour = _mm_mul_ps(_mm_mul_ps(l, t), weight);
    return _mm_srli_epi32(roundClamped4(colour, 0.0f, 65535.0f), 8);
  };
  return packPixels4(byte(light.blue, texel.blue), byte(light.green, texel.green),
                     byte(light.red, texel.red));
}

inline void weightedSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                         const AttributesNT& b, const SpanFrame& frame,
                         const TexturedShadingTarget& target) {
  SpanRun<AttributesNT> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const SpanTarget& buffers = target.shading.buffers;
  uint32_t* view = buffers.view + static_cast<ptrdiff_t>(y) * buffers.width + run.left;
  const DepthEntry* layers = pixelLayers(buffers, run.left, y);
  prefetchRowsAhead(view, buffers.width, run.right - run.left);
  // The layers two rows below, one cache line (a group's four pixels) per group, fetched as
  // the group is worked on; the address is formed as a number (see prefetchRowsAhead).
  const uintptr_t layersAhead = static_cast<uintptr_t>(kPrefetchRows) * buffers.width *
                                kWeightedLayers * sizeof(DepthEntry);
  Float4 normal = run.start.normal, texDepth = run.start.texDepth;
  for (int32_t n = run.right - run.left; n > 0;
       n -= 4, view += 4, layers += 4 * kWeightedLayers) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(layers) + layersAhead),
                 _MM_HINT_T0);
    Float4 tex[4], nrm[4], layer[4];  // tex: u, v, z, spare
    nextGroupNT(normal, texDepth, run.step, nrm, tex);
    layersOf4(layers, n >= 4 ? 4 : n, layer);
    const Int32x4 pixels = weightedColours4(nrm, tex, layer, target);
    if (n >= 4) {
      addPixels4(view, pixels);
    } else {
      addPixelLanes(view, pixels, n);
    }
  }
}

}  // namespace

void insertNearDepth(DepthEntry layers[kWeightedLayers], float z) { insertDepth(layers, z); }

void drawFourNearestDepthSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                              const AttributesD& b, const SpanFrame& frame,
                              const SpanTarget& target) {
  fourNearestDepthSpan(y, xa, a, xb, b, frame, target);
}

void drawFourNearestDepths(const RasterScene& scene, const RasterTarget& target) {
  const RasterBand whole = wholeViewBand(target.width, target.height);
  const SpanFrame frame = spanFrame(SpanKind::DepthPrePass, whole, target.width, target.height);
  const SpanTarget spans = target.spans();
  walkFacesD(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb, const AttributesD& b) {
               fourNearestDepthSpan(y, xa, a, xb, b, frame, spans);
             });
}

void drawFourNearestDepthsInBand(const RasterScene& scene, const RasterTarget& target,
                                 RasterBand band) {
  const SpanFrame frame =
      wholeViewPassInBand(SpanKind::DepthPrePass, band, target.width, target.height);
  const SpanTarget spans = target.spans();
  walkFacesD(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb, const AttributesD& b) {
               fourNearestDepthSpanInBand(y, xa, a, xb, b, frame, band, spans);
             });
}

void drawWeightedSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                      const AttributesNT& b, const SpanFrame& frame,
                      const TexturedShadingTarget& target) {
  weightedSpan(y, xa, a, xb, b, frame, target);
}

void drawWeightedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const SpanFrame frame = spanFrame(SpanKind::ShadingBelowTop, band, target.width, target.height);
  const PixelLightTable lights = pixelLightTable(scene.lights->pixelLights);
  const TexturedShadingTarget spans{{target.spans(), &lights}, scene.textureImage};
  walkFacesNT(scene, frame,
              [&](int32_t y, int32_t xa, const AttributesNT& a, int32_t xb, const AttributesNT& b) {
                weightedSpan(y, xa, a, xb, b, frame, spans);
              });
}

void drawWeightedOverFourNearestDepths(const RasterScene& scene, const RasterTarget& target,
                                       RasterBand band) {
  drawFourNearestDepthsInBand(scene, target, band);
  drawWeightedFaces(scene, target, band);
}

}  // namespace karvex
