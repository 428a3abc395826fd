// Depth peeling transparency ("Depth peeling transparency"): per band, the coverage counts,
// the fragment lists, the list pass and the shading pass.
// Coverage span: no interpolant; each count + 1 with byte saturation, sixteen at a time.
// List span: the depth z (float), stepped per pixel by (right - left) / (right columns -
// left columns); per pixel a sorted insertion into the pixel's list. Shading span: the
// normal (nx, ny, nz, 0) and the texture-depth vector (u, v, z, spare), all float, stepped
// the same way, so each fragment's z is bit for bit the depth the list pass listed. Per
// pixel: its layer in the list (scalar search); the normal times 1 / sqrt(n . n); the
// lighting of the three pixel lights (the highlight on layer 0 only); the bilinear texel;
// light times texel times (10 - layer) * 0.1, rounded, divided by 256 and added to the
// pixel with byte saturation. Four pixels at a time; the last one to three pixels of a span
// as a group whose other lanes read no count or list entry and add nothing.

#include "raster/fill_depth_peeling.h"

#include <cstddef>
#include <cstring>

#include "panel/plot.h"
#include "raster/fill_glass.h"
#include "raster/walker_faces.h"

namespace karvex {
namespace {

inline void coverageSpan(int32_t y, int32_t xa, const AttributesC& a, int32_t xb,
                         const AttributesC& b, const SpanFrame& frame,
                         const FragmentListTarget& target) {
  SpanRun<AttributesC> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  uint8_t* counts =
      target.buffers.coverageCounts + static_cast<ptrdiff_t>(y) * target.width + run.left;
  int32_t n = run.right - run.left;
  const __m128i one = _mm_set1_epi8(1);
  for (; n >= 16; n -= 16, counts += 16) {
    __m128i* block = reinterpret_cast<__m128i*>(counts);
    _mm_storeu_si128(block, _mm_adds_epu8(_mm_loadu_si128(block), one));
  }
  for (; n > 0; --n, ++counts) {
    if (*counts != kMaxCoverageCount) ++*counts;
  }
}

// z goes into the sorted slots before the first one it is less than; the slots after it
// move one place on and the last is dropped. A z below no slot (NaN too) changes nothing.
inline void insertFragment(float z, float* slots, uint32_t slotCount) {
  uint32_t k = 0;
  while (k < slotCount && !(z < slots[k])) ++k;
  if (k == slotCount) return;
  for (uint32_t j = slotCount - 1; j > k; --j) slots[j] = slots[j - 1];
  slots[k] = z;
}

// The same insertion into a list of one to four slots, without a search or a branch on the
// depths: slot j becomes max(slot j - 1, min(z, slot j)), with slot -1 taken as -infinity.
// In a sorted list that keeps slot j where z is not below it, puts z in the first slot it is
// below and moves each later slot one place on, the last dropped; a NaN z keeps every slot.
// Reads four slots (those past the list are later pixels' or unused ones of the band's part
// of the store, which keeps ten per pixel) and writes only the list's own, so a store never
// overlaps the next pixel's read.
inline void insertFragmentShort(float z, float* slots, uint32_t slotCount) {
  const Float4 old = _mm_loadu_ps(slots);
  const Float4 before = _mm_or_ps(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(old), 4)),
                                  _mm_castsi128_ps(_mm_setr_epi32(0xFF800000, 0, 0, 0)));
  // min(z, slot) is the slot where z is not below it (equal, NaN); max(before, m) is m where
  // the slot before is not above it.
  const Float4 listed = _mm_max_ps(before, _mm_min_ps(_mm_set1_ps(z), old));
  switch (slotCount) {
    case 1:
      _mm_store_ss(slots, listed);
      break;
    case 2:
      _mm_storel_pi(reinterpret_cast<__m64*>(slots), listed);
      break;
    case 3:
      _mm_storel_pi(reinterpret_cast<__m64*>(slots), listed);
      _mm_store_ss(slots + 2, _mm_movehl_ps(listed, listed));
      break;
    default:
      _mm_storeu_ps(slots, listed);
      break;
  }
}

inline void fragmentListSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                             const AttributesD& b, const SpanFrame& frame,
                             const FragmentListTarget& target) {
  SpanRun<AttributesD> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const ptrdiff_t start = static_cast<ptrdiff_t>(y) * target.width + run.left;
  const uint8_t* counts = target.buffers.coverageCounts + start;
  const uint32_t* lists = target.buffers.listStart + start;
  float* store = target.buffers.store;
  float z = run.start.z;
  for (int32_t x = 0, n = run.right - run.left; x < n; ++x, z += run.step.z) {
    const uint8_t count = counts[x];
    if (count == 0) continue;
    const uint32_t slots = fragmentSlots(count);
    if (slots <= 4) {
      insertFragmentShort(z, store + lists[x], slots);
    } else {
      insertFragment(z, store + lists[x], slots);
    }
  }
}

// The light of four renormalised normals none of which carries a highlight: per light
// c = max(n . direction, 0) * diffuse + ambient, the per-channel maximum over the lights from
// 0, clamped at 255. frontLighting16 with no lane set, bit for bit: every highlight term
// there is +0, and (x + 0) + ambient is x + ambient (a -0 sum becomes +0 either way).
inline Channels4 diffuseLighting(const Normals4& n, const PixelLightTable& table) {
  const Float4 zero = _mm_setzero_ps();
  Channels4 acc{zero, zero, zero};
  const auto channel = [](Float4 sum, Float4 lit, Float4 diffuse, Float4 ambient) {
    return _mm_max_ps(sum, _mm_add_ps(_mm_mul_ps(lit, diffuse), ambient));
  };
  for (const PixelLightLanes& light : table.lights) {
    const Float4 lit = _mm_max_ps(dot4(n, light.direction), zero);  // NaN gives 0
    acc.blue = channel(acc.blue, lit, light.diffuse[0], light.ambient[0]);
    acc.green = channel(acc.green, lit, light.diffuse[1], light.ambient[1]);
    acc.red = channel(acc.red, lit, light.diffuse[2], light.ambient[2]);
  }
  const Float4 ceiling = _mm_set1_ps(255.0f);
  return {_mm_min_ps(acc.blue, ceiling), _mm_min_ps(acc.green, ceiling),
          _mm_min_ps(acc.red, ceiling)};
}

// The pixels four fragments add, from their normals, texture positions and layers: the
// light of the renormalised normal with the highlights of layer 0 (frontLighting16), times
// the bilinear texel, times the layer's weight (10 - layer) * 0.1 in single precision,
// rounded (ties to even) after a clamp at 65535 and shifted right by 8; 0 in the lanes
// outside drawnMask.
inline Int32x4 layerColours4(const Float4 normal[3], const Float4 texDepth[4], Int32x4 layer,
                             Int32x4 drawnMask, const DepthPeelShadingTarget& target) {
  const Normals4 n = renormalized({normal[0], normal[1], normal[2]});
  const Float4 nearest = _mm_castsi128_ps(_mm_cmpeq_epi32(layer, _mm_setzero_si128()));
  // Groups without a fragment on layer 0 skip the highlight terms.
  const Channels4 light = _mm_movemask_ps(nearest) != 0
                              ? frontLighting16(n, nearest, *target.lights)
                              : diffuseLighting(n, *target.lights);
  const Channels4 texel = sampleBilinear4(texDepth[0], texDepth[1], target.texture);
  const Float4 weight = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(10), layer)),
                                   _mm_set1_ps(0.1f));
  const auto bytes = [&](Float4 acc, Float4 tex) {
    const Float4 colour = _mm_mul_ps(_mm_mul_ps(acc, tex), weight);
    return _mm_srli_epi32(roundClamped4(colour, 0.0f, 65535.0f), 8);
  };
  return _mm_and_si128(packPixels4(bytes(light.blue, texel.blue), bytes(light.green, texel.green),
                                   bytes(light.red, texel.red)),
                       drawnMask);
}

inline void depthPeelSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                          const AttributesNT& b, const SpanFrame& frame,
                          const DepthPeelShadingTarget& target) {
  SpanRun<AttributesNT> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const ptrdiff_t start = static_cast<ptrdiff_t>(y) * target.width + run.left;
  uint32_t* view = target.view + start;
  const uint8_t* counts = target.coverageCounts + start;
  const uint32_t* lists = target.listStart + start;
  Float4 normal = run.start.normal, texDepth = run.start.texDepth;
  const bool lastInBand = lastGroupInBand(run, frame);
  for (int32_t n = run.right - run.left; n > 0; n -= 4, view += 4, counts += 4, lists += 4) {
    Float4 tex[4], nrm[4];  // tex: u, v, z, spare
    nextGroupNT(normal, texDepth, run.step, nrm, tex);
    const int lanes = n < 4 ? n : 4;
    alignas(16) float z[4];
    _mm_store_ps(z, tex[2]);
    const auto layerOf = [&](int k) {
      if (k >= lanes || counts[k] == 0) return kUndrawnLayer;
      return fragmentLayer(z[k], counts[k], target.store + lists[k]);
    };
    // Assembled in registers: four lane stores read back as one vector would stall.
    const Int32x4 layers = _mm_setr_epi32(layerOf(0), layerOf(1), layerOf(2), layerOf(3));
    const Int32x4 drawnMask = _mm_cmplt_epi32(layers, _mm_set1_epi32(kUndrawnLayer));
    if (_mm_movemask_epi8(drawnMask) == 0) continue;
    const Int32x4 pixels = layerColours4(nrm, tex, layers, drawnMask, target);
    // A last group inside the band adds 0 to the band's own pixels past the span.
    if (lanes == 4 || lastInBand) {
      addPixels4(view, pixels);
    } else {
      addPixelLanes(view, pixels, lanes);
    }
  }
}

}  // namespace

void drawCoverageSpan(int32_t y, int32_t xa, const AttributesC& a, int32_t xb,
                      const AttributesC& b, const SpanFrame& frame,
                      const FragmentListTarget& target) {
  coverageSpan(y, xa, a, xb, b, frame, target);
}

void countCoverageInBand(const RasterScene& scene, const FragmentListTarget& target, int height,
                         RasterBand band) {
  const size_t columns = static_cast<size_t>(band.right - band.left);
  for (int y = band.top; y < band.bottom; ++y) {
    std::memset(target.buffers.coverageCounts + static_cast<ptrdiff_t>(y) * target.width +
                    band.left,
                0, columns);
  }
  // The whole-view pass's frame with the rows and faces that cannot reach the band left
  // out. A coverage row has nothing to step, so clipping it to the band's columns counts
  // exactly the band's pixels of the whole-view row.
  SpanFrame frame = wholeViewPassInBand(SpanKind::CoveragePass, band, target.width, height);
  frame.leftLimit = band.left;
  frame.rightLimit = frame.rightLimitAfterLeftEdge = band.right;
  walkFacesC(scene, frame,
             [&](int32_t y, int32_t xa, const AttributesC& a, int32_t xb, const AttributesC& b) {
               coverageSpan(y, xa, a, xb, b, frame, target);
             });
}

uint32_t placeFragmentLists(const FragmentListTarget& target, RasterBand band, uint32_t first) {
  uint32_t position = first;
  const int32_t columns = band.right - band.left;
  const __m128i zero = _mm_setzero_si128();
  const __m128i none = _mm_set1_epi32(static_cast<int32_t>(kNoFragmentSlots));
  for (int y = band.top; y < band.bottom; ++y) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(y) * target.width + band.left;
    const uint8_t* counts = target.buffers.coverageCounts + row;
    uint32_t* starts = target.buffers.listStart + row;
    int32_t x = 0;
    for (; x + 16 <= columns; x += 16) {
      // Sixteen uncovered pixels at once.
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, zero)) == 0xFFFF) {
        for (int k = 0; k < 16; k += 4) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(starts + x + k), none);
        }
        continue;
      }
      // Sixteen starts at once: the slots of each pixel, min(count, 10), summed across the
      // bytes (at most 160), less the pixel's own, added to the running position; an
      // uncovered pixel's start made all ones.
      const __m128i slots = _mm_min_epu8(c, _mm_set1_epi8(kFragmentLayers));
      __m128i through = slots;
      through = _mm_add_epi8(through, _mm_slli_si128(through, 1));
      through = _mm_add_epi8(through, _mm_slli_si128(through, 2));
      through = _mm_add_epi8(through, _mm_slli_si128(through, 4));
      through = _mm_add_epi8(through, _mm_slli_si128(through, 8));
      const __m128i before = _mm_sub_epi8(through, slots);
      const __m128i uncovered = _mm_cmpeq_epi8(c, zero);
      const __m128i base = _mm_set1_epi32(static_cast<int32_t>(position));
      const __m128i before16[2] = {_mm_unpacklo_epi8(before, zero), _mm_unpackhi_epi8(before, zero)};
      const __m128i uncovered16[2] = {_mm_unpacklo_epi8(uncovered, uncovered),
                                      _mm_unpackhi_epi8(uncovered, uncovered)};
      for (int half = 0; half < 2; ++half) {
        const __m128i low = _mm_or_si128(
            _mm_add_epi32(base, _mm_unpacklo_epi16(before16[half], zero)),
            _mm_unpacklo_epi16(uncovered16[half], uncovered16[half]));
        const __m128i high = _mm_or_si128(
            _mm_add_epi32(base, _mm_unpackhi_epi16(before16[half], zero)),
            _mm_unpackhi_epi16(uncovered16[half], uncovered16[half]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(starts + x + 8 * half), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(starts + x + 8 * half + 4), high);
      }
      position += static_cast<uint32_t>(_mm_extract_epi16(through, 7)) >> 8;
    }
    for (; x < columns; ++x) {
      const uint8_t count = counts[x];
      starts[x] = count == 0 ? kNoFragmentSlots : position;
      position += fragmentSlots(count);
    }
  }
  fillWords(target.buffers.store + first, position - first, kEmptySlot);
  return position - first;
}

void drawFragmentListSpan(int32_t y, int32_t xa, const AttributesD& a, int32_t xb,
                          const AttributesD& b, const SpanFrame& frame,
                          const FragmentListTarget& target) {
  fragmentListSpan(y, xa, a, xb, b, frame, target);
}

void drawDepthPeelSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                       const AttributesNT& b, const SpanFrame& frame,
                       const DepthPeelShadingTarget& target) {
  depthPeelSpan(y, xa, a, xb, b, frame, target);
}

int fragmentLayer(float z, uint8_t count, const float* slots) {
  const float low = z - kLayerTolerance, high = z + kLayerTolerance;
  for (int k = 0;;) {
    const float slot = slots[k];
    if (low < slot && slot <= high) return k;
    ++k;
    if (k == kUndrawnLayer) return kUndrawnLayer;  // before the count: never past slot 9
    if (k == count) return k;
  }
}

void depthPeelWorker(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const FragmentListTarget lists{target.fragments, target.width};
  countCoverageInBand(scene, lists, target.height, band);
  placeFragmentLists(lists, band, bandSlotBase(band, target.width));

  const SpanFrame listFrame = spanFrame(SpanKind::ListPass, band, target.width, target.height);
  walkFacesD(scene, listFrame,
             [&](int32_t y, int32_t xa, const AttributesD& a, int32_t xb, const AttributesD& b) {
               fragmentListSpan(y, xa, a, xb, b, listFrame, lists);
             });

  const SpanFrame shadingFrame =
      spanFrame(SpanKind::ShadingBelowTop, band, target.width, target.height);
  const PixelLightTable lights = pixelLightTable(scene.lights->pixelLights);
  const DepthPeelShadingTarget shading{target.fragments.coverageCounts,
                                       target.fragments.listStart,
                                       target.fragments.store,
                                       target.viewBuffer,
                                       target.width,
                                       &lights,
                                       scene.textureImage};
  walkFacesNT(scene, shadingFrame,
              [&](int32_t y, int32_t xa, const AttributesNT& a, int32_t xb, const AttributesNT& b) {
                depthPeelSpan(y, xa, a, xb, b, shadingFrame, shading);
              });
}

}  // namespace karvex
