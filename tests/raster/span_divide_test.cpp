// The span quotients from the reciprocal table and by double division, against the integer
// division.

#include "raster/span_divide.h"

#include <gtest/gtest.h>

#include <random>

namespace karvex {
namespace {

// Every width, and for each the numerators where a truncation error would show: around
// every multiple of the width near zero, near the largest multiples below 2^25, and
// random ones, each with both signs.
TEST(SpanQuotient, EqualsTheTruncatedDivisionOverTheWholeRange) {
  constexpr int32_t kLimit = (1 << 25) - 1;
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> anyNumerator(-kLimit, kLimit);
  long checked = 0, wrong = 0;
  auto check = [&](int32_t n, int32_t d) {
    if (n > kLimit || n < -kLimit) return;
    ++checked;
    if (spanQuotient(n, d) != n / d && wrong++ < 5) {
      ADD_FAILURE() << n << " / " << d << ": " << spanQuotient(n, d) << " instead of " << n / d;
    }
    // The two-lane quotient by double division, whatever lanes 2 and 3 hold.
    const Int32x4 q2 = spanQuotient2(int4(n, -n, kLimit, -kLimit), d);
    if ((firstLane(q2) != n / d || int32Lane<1>(q2) != -n / d || int32Lane<2>(q2) != 0 ||
         int32Lane<3>(q2) != 0) &&
        wrong++ < 5) {
      ADD_FAILURE() << n << " / " << d << ": two lanes " << firstLane(q2) << " "
                    << int32Lane<1>(q2) << " " << int32Lane<2>(q2) << " " << int32Lane<3>(q2);
    }
  };
  for (int32_t d = 1; d < kSpanWidthLimit; ++d) {
    const int32_t top = kLimit / d;
    for (int32_t k : {0, 1, 2, 3, 7, top - 2, top - 1, top, top + 1}) {
      for (int32_t delta : {-1, 0, 1}) {
        const int64_t n = static_cast<int64_t>(k) * d + delta;
        check(static_cast<int32_t>(n), d);
        check(static_cast<int32_t>(-n), d);
      }
    }
    for (int i = 0; i < 8; ++i) check(anyNumerator(random), d);
  }
  for (int32_t n = -70000; n <= 70000; ++n) check(n, 3), check(n, 255), check(n, 65535);
  EXPECT_EQ(wrong, 0) << "of " << checked;
  EXPECT_GT(checked, 2000000);
}

// The unsigned quotient over the whole 32-bit range: around the multiples of every width
// near zero and near 2^32, and random numerators.
TEST(UnsignedSpanQuotient, EqualsTheDivisionOverAll32BitNumerators) {
  std::mt19937 random(13);
  std::uniform_int_distribution<uint32_t> anyNumerator;
  long wrong = 0;
  auto check = [&](uint64_t a, uint32_t d) {
    if (a > 0xFFFFFFFFu) return;
    const uint32_t n = static_cast<uint32_t>(a);
    if (unsignedSpanQuotient(n, static_cast<int32_t>(d)) != n / d && wrong++ < 5) {
      ADD_FAILURE() << n << " / " << d << ": " << unsignedSpanQuotient(n, static_cast<int32_t>(d));
    }
  };
  for (uint32_t d = 1; d < kSpanWidthLimit; ++d) {
    const uint64_t top = 0xFFFFFFFFu / d;
    for (uint64_t k : {uint64_t{0}, uint64_t{1}, uint64_t{2}, top - 1, top}) {
      for (int delta : {-1, 0, 1}) check(k * d + delta, d);
    }
    check(uint64_t{65535} << 16, d);
    for (int i = 0; i < 4; ++i) check(anyNumerator(random), d);
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace karvex
