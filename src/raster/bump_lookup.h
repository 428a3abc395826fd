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

// With i = (vt >> 8) * 512 + (ut >> 8), the texel under the pixel, and h(k) the bump height at
// k & 0x3FFFF (indices wrap across the whole map), gx = h(i - 1) - h(i + 1) and
// gy = h(i - 512) - h(i + 512). The result is the environment texel at column (ue >> 8) + gx,
// row (ve >> 8) + gy when both lie in 0..511, all four bytes, and 0 otherwise. All shifts
// are arithmetic.
inline uint32_t bumpedEnvironmentTexel(Fixed8 ut, Fixed8 vt, Fixed8 ue, Fixed8 ve,
                                       const uint8_t* bumpMap, const uint32_t* environmentMap) {
  const uint32_t i = static_cast<uint32_t>(vt >> 8) * 512u + static_cast<uint32_t>(ut >> 8);
  const int32_t gx = static_cast<int32_t>(bumpMap[(i - 1) & kBumpIndexMask]) -
                     static_cast<int32_t>(bumpMap[(i + 1) & kBumpIndexMask]);
  const int32_t gy = static_cast<int32_t>(bumpMap[(i - 512) & kBumpIndexMask]) -
                     static_cast<int32_t>(bumpMap[(i + 512) & kBumpIndexMask]);
  const int32_t column = (ue >> 8) + gx;
  const int32_t row = (ve >> 8) + gy;
  if (((column | row) & kOutsideMapBits) != 0) return 0;
  return environmentMap[row * 512 + column];
}

// The same for four pixels, lane k from lane k of each coordinate vector.
inline Int32x4 bumpedEnvironment4(Int32x4 ut, Int32x4 vt, Int32x4 ue, Int32x4 ve,
                                  const uint8_t* bumpMap, const uint32_t* environmentMap) {
  const Int32x4 i = add4(_mm_slli_epi32(shiftRight4<8>(vt), 9), shiftRight4<8>(ut));
  const Int32x4 mask = splat4(static_cast<int32_t>(kBumpIndexMask));
  // The four neighbours of the four pixels, one vector each, read back lane by lane.
  alignas(16) int32_t left[4], right[4], above[4], below[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(left), _mm_and_si128(add4(i, splat4(-1)), mask));
  _mm_store_si128(reinterpret_cast<__m128i*>(right), _mm_and_si128(add4(i, splat4(1)), mask));
  _mm_store_si128(reinterpret_cast<__m128i*>(above), _mm_and_si128(add4(i, splat4(-512)), mask));
  _mm_store_si128(reinterpret_cast<__m128i*>(below), _mm_and_si128(add4(i, splat4(512)), mask));
  const auto slope = [bumpMap](const int32_t* from, const int32_t* to, int k) {
    return static_cast<int32_t>(bumpMap[from[k]]) - static_cast<int32_t>(bumpMap[to[k]]);
  };
  const Int32x4 gx = int4(slope(left, right, 0), slope(left, right, 1), slope(left, right, 2),
                          slope(left, right, 3));
  const Int32x4 gy = int4(slope(above, below, 0), slope(above, below, 1),
                          slope(above, below, 2), slope(above, below, 3));
  const Int32x4 column = add4(shiftRight4<8>(ue), gx);
  const Int32x4 row = add4(shiftRight4<8>(ve), gy);
  const Int32x4 inside = _mm_cmpeq_epi32(
      _mm_and_si128(_mm_or_si128(column, row), splat4(kOutsideMapBits)), _mm_setzero_si128());
  // Lanes outside the map read entry 0 and are cleared afterwards.
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index),
                  _mm_and_si128(add4(_mm_slli_epi32(row, 9), column), inside));
  const Int32x4 texels = int4(static_cast<int32_t>(environmentMap[index[0]]),
                              static_cast<int32_t>(environmentMap[index[1]]),
                              static_cast<int32_t>(environmentMap[index[2]]),
                              static_cast<int32_t>(environmentMap[index[3]]));
  return _mm_and_si128(texels, inside);
}

// Lane-wise a + b * k (wrapping), for the whole-row and whole-pixel advances; SSE3 has no
// 32-bit lane product.
inline Int32x4 addMultiple4(Int32x4 a, Int32x4 b, int32_t k) {
  const uint32_t m = static_cast<uint32_t>(k);
  return add4(a, int4(static_cast<int32_t>(static_cast<uint32_t>(int32Lane<0>(b)) * m),
                      static_cast<int32_t>(static_cast<uint32_t>(int32Lane<1>(b)) * m),
                      static_cast<int32_t>(static_cast<uint32_t>(int32Lane<2>(b)) * m),
                      static_cast<int32_t>(static_cast<uint32_t>(int32Lane<3>(b)) * m)));
}

// Steps computed in single precision are rounded to nearest (ties to even) and saturated to
// the 32-bit range.
constexpr float kStepLow = -2147483648.0f;
constexpr float kStepHigh = 2147483520.0f;  // the largest float below 2^31

}  // namespace karvex
