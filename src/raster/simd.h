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

}  // namespace karvex
