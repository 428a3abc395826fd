#pragma once
// The four-lane vocabulary of the fillers, over SSE2/SSE3. Each helper states exactly what
// it computes. Integer lane arithmetic wraps modulo 2^32 like the hardware; the fillers keep
// their values in range, so no result here depends on wrapping.

#include <pmmintrin.h>

#include <cstdint>

namespace karvex {

using Int32x4 = __m128i;  // four signed 32-bit lanes, lane 0 at the lowest address
using Float4 = __m128;    // four IEEE single-precision lanes, lane 0 first

// ---- integer lanes -------------------------------------------------------------------

// Every lane v.
inline Int32x4 splat4(int32_t v) { return _mm_set1_epi32(v); }

// Lanes start, start + step, start + 2 * step, start + 3 * step (wrapping).
inline Int32x4 ramp4(int32_t start, int32_t step) {
  const uint32_t s = static_cast<uint32_t>(start);
  const uint32_t d = static_cast<uint32_t>(step);
  return _mm_setr_epi32(static_cast<int32_t>(s), static_cast<int32_t>(s + d),
                        static_cast<int32_t>(s + 2 * d), static_cast<int32_t>(s + 3 * d));
}

// Lane-wise a + b (wrapping).
inline Int32x4 add4(Int32x4 a, Int32x4 b) { return _mm_add_epi32(a, b); }

// Lane 0 as a scalar.
inline int32_t firstLane(Int32x4 v) { return _mm_cvtsi128_si32(v); }

// Lane k (0..3) as a scalar.
template <int k>
inline int32_t int32Lane(Int32x4 v) {
  static_assert(k >= 0 && k < 4);
  return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, k));
}

// Four consecutive 32-bit entries from p, no alignment required.
inline Int32x4 load4(const int32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline Int32x4 load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Writes the four lanes to p .. p + 3, no alignment required.
inline void store4(int32_t* p, Int32x4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void store4(uint32_t* p, Int32x4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Depth test of four pixels: a lane is all ones where candidate < stored as signed 32-bit
// values, zero elsewhere (equal depths fail).
inline Int32x4 depthLess4(Int32x4 candidate, Int32x4 stored) {
  return _mm_cmplt_epi32(candidate, stored);
}

// Bit k set when lane k of an all-ones-or-zero mask is set (0 = no lane, 15 = all lanes).
inline int laneBits4(Int32x4 mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }

// Per lane: value where the mask lane is all ones, otherwise old.
inline Int32x4 select4(Int32x4 mask, Int32x4 value, Int32x4 old) {
  return _mm_or_si128(_mm_and_si128(mask, value), _mm_andnot_si128(mask, old));
}

// Stores value into the lanes of p .. p + 3 whose mask lane is all ones; the other entries
// keep their contents. SSE3 has no masked store that keeps the cache (maskmovdqu bypasses
// it), so this reads all four entries and writes them back: use it only on entries that no
// other thread touches meanwhile (the caller's own band).
inline void maskedStore4(uint32_t* p, Int32x4 value, Int32x4 mask) {
  store4(p, select4(mask, value, load4(p)));
}
inline void maskedStore4(int32_t* p, Int32x4 value, Int32x4 mask) {
  store4(p, select4(mask, value, load4(p)));
}

// ---- float lanes ---------------------------------------------------------------------

// Lanes (x, y, z, 0).
inline Float4 float4(float x, float y, float z) { return _mm_setr_ps(x, y, z, 0.0f); }

// Rounds each lane to nearest with ties to even and saturates it to [lo, hi], integer
// bounds; a NaN lane gives lo. The same as roundSaturated (mesh/rounding.h) lane by lane.
// minps/maxps return their second operand when either is NaN: the NaN passes the upper
// clamp, is replaced by lo in the lower one.
inline Int32x4 roundClamped4(Float4 v, float lo, float hi) {
  const Float4 below = _mm_min_ps(_mm_set1_ps(hi), v);       // NaN stays NaN
  const Float4 inside = _mm_max_ps(below, _mm_set1_ps(lo));  // NaN becomes lo
  return _mm_cvtps_epi32(inside);  // default rounding mode: nearest, ties to even
}

// Narrows the four lanes to 16 bits with signed saturation; result lanes 0..3 sit in the
// 16-bit positions 0..3 of the returned vector (positions 4..7 repeat them).
inline Int32x4 narrowToInt16x4(Int32x4 v) { return _mm_packs_epi32(v, v); }

// 16-bit position k (0..7) of v, sign-extended.
template <int k>
inline int16_t int16Lane(Int32x4 v) {
  static_assert(k >= 0 && k < 8);
  return static_cast<int16_t>(_mm_extract_epi16(v, k));
}

// ---- more integer and float lanes (texture fillers) ----------------------------------

// Lane-wise a - b (wrapping).
inline Int32x4 sub4(Int32x4 a, Int32x4 b) { return _mm_sub_epi32(a, b); }

// Lanes v0, v1, v2, v3.
inline Int32x4 int4(int32_t v0, int32_t v1, int32_t v2, int32_t v3) {
  return _mm_setr_epi32(v0, v1, v2, v3);
}

// Lane-wise v * k, the low 32 bits of each product (wrapping, as the scalar product does).
inline Int32x4 mulLow4(Int32x4 v, int32_t k) {
  const Int32x4 factor = _mm_set1_epi32(k);
  const Int32x4 even = _mm_mul_epu32(v, factor);
  const Int32x4 odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), factor);
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
}

// Each lane shifted right by bits, arithmetically (rounding down).
template <int bits>
inline Int32x4 shiftRight4(Int32x4 v) {
  return _mm_srai_epi32(v, bits);
}

// Each lane converted to the nearest float (exact for |lane| < 2^24).
inline Float4 toFloat4(Int32x4 v) { return _mm_cvtepi32_ps(v); }

// Every lane v.
inline Float4 splatFloat4(float v) { return _mm_set1_ps(v); }

// Lane-wise IEEE products and quotients, each rounded once to nearest.
inline Float4 mul4(Float4 a, Float4 b) { return _mm_mul_ps(a, b); }
inline Float4 div4(Float4 a, Float4 b) { return _mm_div_ps(a, b); }

// The four lanes of a vector of map indices (0 .. 2^31 - 1) as scalars: two 64-bit moves and
// two shifts, where taking the lanes one by one costs a shuffle, a move and a sign extension
// each.
struct IndexLanes {
  uint32_t lane[4];
};
inline IndexLanes indexLanes4(Int32x4 v) {
  const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
  const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  return {{static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32),
           static_cast<uint32_t>(high), static_cast<uint32_t>(high >> 32)}};
}

// Four 32-bit texels of a map at the indices of four lanes.
inline Int32x4 texels4(const uint32_t* map, Int32x4 index) {
  const IndexLanes i = indexLanes4(index);
  return int4(static_cast<int32_t>(map[i.lane[0]]), static_cast<int32_t>(map[i.lane[1]]),
              static_cast<int32_t>(map[i.lane[2]]), static_cast<int32_t>(map[i.lane[3]]));
}

// ---- byte channels of pixels ---------------------------------------------------------

// The four bytes of a 32-bit pixel, byte k in 16-bit position k (positions 4..7 zero).
inline Int32x4 pixelBytes16(uint32_t pixel) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), _mm_setzero_si128());
}

// (a * b) >> 8 in each 16-bit position, for factors 0..255 (the product fits 16 bits).
inline Int32x4 scaleBytes16(Int32x4 a, Int32x4 b) {
  return _mm_srli_epi16(_mm_mullo_epi16(a, b), 8);
}

// 16-bit positions 0..3 into the bytes 0..3 of a pixel, each saturated to 0..255.
inline uint32_t bytes16ToPixel(Int32x4 v) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

// Each signed 16-bit position clamped to [lo, hi] of the same position.
inline Int32x4 clampInt16(Int32x4 v, Int32x4 lo, Int32x4 hi) {
  return _mm_min_epi16(_mm_max_epi16(v, lo), hi);
}

// 16-bit positions p0 .. p3, 0 in positions 4..7.
inline Int32x4 int16x4(int16_t p0, int16_t p1, int16_t p2, int16_t p3) {
  return _mm_setr_epi16(p0, p1, p2, p3, 0, 0, 0, 0);
}

// Lanes k < count all ones, the others zero; every lane for a count of 4 or more.
inline Int32x4 firstLaneMask4(int32_t count) {
  return _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3));
}

// The values c + k * d at four consecutive pixels k = 0..3, one interpolant a lane of c and
// d (wrapping), transposed: lane k of ramp[i] is interpolant i at pixel k.
struct LaneRamps {
  Int32x4 ramp[4];
};
[[gnu::always_inline]] inline LaneRamps laneRamps4(Int32x4 c, Int32x4 d) {
  const Int32x4 d2 = add4(d, d);
  const Int32x4 p1 = add4(c, d), p2 = add4(c, d2);
  const Int32x4 p3 = add4(p2, d);
  const Int32x4 low01 = _mm_unpacklo_epi32(c, p1), low23 = _mm_unpacklo_epi32(p2, p3);
  const Int32x4 high01 = _mm_unpackhi_epi32(c, p1), high23 = _mm_unpackhi_epi32(p2, p3);
  return {{_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
           _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)}};
}

}  // namespace karvex
