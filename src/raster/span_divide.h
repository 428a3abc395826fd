#pragma once
// The per-span and per-edge step quotients of the fillers: a table of reciprocals by span
// width with one correction step, and two lanes at once by a truncated double division.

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
