#pragma once
// The per-span step quotient of the fillers without a hardware division: a table of
// reciprocals by span width and one correction step.

#include <array>
#include <cstdint>

#include "raster/simd.h"

namespace karvex {

// Widths of a span: 1 .. 65535 (both ends are 16-bit screen columns).
constexpr int kSpanWidthLimit = 65536;

// r[d] = floor(2^32 / d) for d >= 2 and 2^32 - 1 for d = 1 (r[0] unused).
consteval std::array<uint32_t, kSpanWidthLimit> makeSpanReciprocals() {
  std::array<uint32_t, kSpanWidthLimit> r{};
  r[1] = 0xFFFFFFFFu;
  for (uint32_t d = 2; d < kSpanWidthLimit; ++d) {
    r[d] = static_cast<uint32_t>((uint64_t{1} << 32) / d);
  }
  return r;
}
inline constexpr std::array<uint32_t, kSpanWidthLimit> kSpanReciprocals = makeSpanReciprocals();

// n / d truncated toward zero, exactly as the integer division gives it, for
// |n| < 2^25 and 1 <= d <= 65535. With a = |n|: q0 = (a * r[d]) >> 32 is q or q - 1 (r[d]
// undershoots 2^32 / d by less than 1, so a * r[d] / 2^32 undershoots a / d by less than
// a / 2^32 < 1 / 128); one comparison of the remainder with d fixes it.
inline int32_t spanQuotient(int32_t n, int32_t d) {
  const uint32_t a = static_cast<uint32_t>(n < 0 ? -n : n);
  uint32_t q = static_cast<uint32_t>((uint64_t{a} * kSpanReciprocals[d]) >> 32);
  if (a - q * static_cast<uint32_t>(d) >= static_cast<uint32_t>(d)) ++q;
  return n < 0 ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// a / d rounded down for any 32-bit a and 1 <= d <= 65535, by the same table and one
// correction: q0 = (a * r[d]) >> 32 undershoots a / d by less than a / 2^32 < 1.
inline uint32_t unsignedSpanQuotient(uint32_t a, int32_t d) {
  uint32_t q = static_cast<uint32_t>((uint64_t{a} * kSpanReciprocals[d]) >> 32);
  if (a - q * static_cast<uint32_t>(d) >= static_cast<uint32_t>(d)) ++q;
  return q;
}

// spanQuotient of each lane of n by the same d, with the same bounds: the same steps on
// four lanes, two 32 x 32 -> 64-bit products per lane pair.
inline Int32x4 spanQuotient4(Int32x4 n, int32_t d) {
  const Int32x4 sign = _mm_srai_epi32(n, 31);
  const Int32x4 a = _mm_sub_epi32(_mm_xor_si128(n, sign), sign);
  const Int32x4 reciprocal = _mm_set1_epi32(static_cast<int32_t>(kSpanReciprocals[d]));
  const Int32x4 divisor = _mm_set1_epi32(d);
  const Int32x4 high32 = _mm_setr_epi32(0, -1, 0, -1);
  // The high halves of the lane products a * r[d]: lanes 0 and 2 from the even products,
  // 1 and 3 from the odd ones.
  const Int32x4 even = _mm_srli_epi64(_mm_mul_epu32(a, reciprocal), 32);
  const Int32x4 odd = _mm_and_si128(_mm_mul_epu32(_mm_srli_epi64(a, 32), reciprocal), high32);
  Int32x4 q = _mm_or_si128(even, odd);
  // The low halves of q * d (q < 2^25, d < 2^16).
  const Int32x4 evenProduct = _mm_andnot_si128(high32, _mm_mul_epu32(q, divisor));
  const Int32x4 oddProduct = _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(q, 32), divisor), 32);
  // The remainder a - q * d lies in 0 .. 2d - 1 < 2^17: a signed comparison decides it.
  const Int32x4 remainder = _mm_sub_epi32(a, _mm_or_si128(evenProduct, oddProduct));
  q = _mm_sub_epi32(q, _mm_cmpgt_epi32(remainder, _mm_sub_epi32(divisor, _mm_set1_epi32(1))));
  return _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
}

// Lanes 0 and 1 of n divided by d and truncated toward zero, exactly as the integer division
// gives them, for |n| < 2^25 and 1 <= d <= 65535; lanes 2 and 3 are 0. Both operands are
// exact as doubles and the double quotient is within 2^25 * 2^-52 < 1 / d of n / d, while a
// quotient that is not a whole number lies at least 1 / d from one: truncating the double
// gives the integer quotient.
inline Int32x4 spanQuotient2(Int32x4 n, int32_t d) {
  const __m128d divisor = _mm_set1_pd(static_cast<double>(d));
  return _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(n), divisor));
}

}  // namespace karvex
