#pragma once
// The per-span step quotient of the fillers without a hardware division: a table of
// reciprocals by span width and one correction step.

#include <array>
#include <cstdint>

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

}  // namespace karvex
