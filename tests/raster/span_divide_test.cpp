// The span quotients from the reciprocal table, one lane and four, against the integer division.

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
    // The four-lane quotient, with n in each lane among neighbours of the other sign.
    const Int32x4 q = spanQuotient4(int4(n, -n, n, -n), d);
    if ((firstLane(q) != n / d || int32Lane<1>(q) != -n / d || int32Lane<2>(q) != n / d ||
         int32Lane<3>(q) != -n / d) &&
        wrong++ < 5) {
      ADD_FAILURE() << n << " / " << d << ": lanes " << firstLane(q) << " " << int32Lane<1>(q)
                    << " " << int32Lane<2>(q) << " " << int32Lane<3>(q);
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

}  // namespace
}  // namespace karvex
