#pragma once
// The environment lookup of the bump-mapped fills: the environment texel at the pixel's
// environment coordinates displaced by the bump map's slope under its texture coordinates,
// one pixel or four at a time.

#include <cstdint>

#include "raster/conventions.h"
#include "raster/simd.h"

namespace karvex {

// Bump map and environment map entries: the index mask that wraps inside a 512 by 512 map,
// and the bits that must be clear in a column or row 0..511.
constexpr uint32_t kBumpIndexMask = 0x3FFFF;
constexpr int32_t kOutsideMapBits = ~511;

// With i = ((vt >> 8) * 512 + (ut >> 8)) & 0x3FFFF, the texel under the pixel, and (gx, gy)
// the bump map's slopes there (entry i of bumpSlopes, makeBumpSlopes), the environment texel
// at column (ue >> 8) + gx, row (ve >> 8) + gy when both lie in 0..511, all four bytes, and 0
// otherwise. All shifts are arithmetic.
inline uint32_t bumpedEnvironmentTexel(Fixed8 ut, Fixed8 vt, Fixed8 ue, Fixed8 ve,
                                       const uint32_t* bumpSlopes,
                                       const uint32_t* environmentMap) {
  const uint32_t i =
      (static_cast<uint32_t>(vt >> 8) * 512u + static_cast<uint32_t>(ut >> 8)) & kBumpIndexMask;
  const uint32_t slopes = bumpSlopes[i];
  const int32_t column = (ue >> 8) + static_cast<int16_t>(slopes & 0xFFFFu);
  const int32_t row = (ve >> 8) + static_cast<int16_t>(slopes >> 16);
  if (((column | row) & kOutsideMapBits) != 0) return 0;
  return environmentMap[row * 512 + column];
}

// The bump map index ((vt >> 8) * 512 + (ut >> 8)) & 0x3FFFF of four pixels.
[[gnu::always_inline]] inline Int32x4 bumpTexel4(Int32x4 ut, Int32x4 vt) {
  const Int32x4 unwrapped = add4(_mm_slli_epi32(shiftRight4<8>(vt), 9), shiftRight4<8>(ut));
  return _mm_and_si128(unwrapped, splat4(static_cast<int32_t>(kBumpIndexMask)));
}

// bumpedEnvironmentTexel for four pixels at the bump map indices texel (bumpTexel4) and the
// environment coordinates ue, ve, lane k from lane k of each vector. Each lane works on the
// 16-bit pair (column, row), as the slope entries hold (gx, gy): ue >> 8 and ve >> 8
// saturated to 16 bits, then the slopes added with saturation. A value that saturates lies
// outside 0..511, as its exact value does, and one inside is exact; the index
// row * 512 + column is one multiply-add of the pair by (1, 512).
[[gnu::always_inline]] inline Int32x4 bumpedEnvironmentAt4(Int32x4 texel, Int32x4 ue, Int32x4 ve,
                                                           const uint32_t* bumpSlopes,
                                                           const uint32_t* environmentMap) {
  const Int32x4 slopes = texels4(bumpSlopes, texel);
  // Four columns, then four rows, as 16-bit values; then interleaved to (column, row) pairs.
  const Int32x4 halves = _mm_packs_epi32(shiftRight4<8>(ue), shiftRight4<8>(ve));
  const Int32x4 at = _mm_unpacklo_epi16(halves, _mm_unpackhi_epi64(halves, halves));
  const Int32x4 displaced = _mm_adds_epi16(at, slopes);
  const Int32x4 outsideBits = splat4(static_cast<int32_t>(0xFE00FE00u));  // ~511 in each half
  const Int32x4 inside =
      _mm_cmpeq_epi32(_mm_and_si128(displaced, outsideBits), _mm_setzero_si128());
  // Lanes outside the map read entry 0 and are cleared afterwards.
  const Int32x4 rowStride = splat4(0x02000001);  // the 16-bit pair (1, 512)
  const Int32x4 index = _mm_and_si128(_mm_madd_epi16(displaced, rowStride), inside);
  return _mm_and_si128(texels4(environmentMap, index), inside);
}

// The same from the four coordinate vectors.
[[gnu::always_inline]] inline Int32x4 bumpedEnvironment4(Int32x4 ut, Int32x4 vt, Int32x4 ue,
                                                         Int32x4 ve, const uint32_t* bumpSlopes,
                                                         const uint32_t* environmentMap) {
  return bumpedEnvironmentAt4(bumpTexel4(ut, vt), ue, ve, bumpSlopes, environmentMap);
}

// Four interpolants at four consecutive pixels, from the first pixel's values c (one
// interpolant a lane) and their per-pixel steps d: ramp[k] holds interpolant k at the pixels
// 0..3 (c_k + j * d_k in lane j, wrapping), and four is 4 * d, the advance of all four from
// one group to the next.
struct PixelRamps {
  Int32x4 ramp[4];
  Int32x4 four;
};
inline PixelRamps pixelRamps4(Int32x4 c, Int32x4 d) {
  const LaneRamps r = laneRamps4(c, d);
  return {{r.ramp[0], r.ramp[1], r.ramp[2], r.ramp[3]}, _mm_slli_epi32(d, 2)};
}

// Lane k of v in every lane.
template <int k>
inline Int32x4 broadcastLane4(Int32x4 v) {
  static_assert(k >= 0 && k < 4);
  return _mm_shuffle_epi32(v, k * 0x55);
}

}  // namespace karvex
