// Depth entries: the integer and float views of one stored word, scalar and four-wide.

#include "raster/depth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace karvex {
namespace {

TEST(DepthEntry, IntegerAndFloatViewsKeepEveryBit) {
  for (int32_t d : {0, 1, -1, kIntegerDepthClear, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(integerDepthEntry(d).integer(), d);
  }
  // Bytes are compared because == would accept 0.0f for -0.0f.
  for (float d : {0.0f, -0.0f, kFarDepth, -1e-30f, std::numeric_limits<float>::infinity()}) {
    const float back = floatDepthEntry(d).real();
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << d;
  }
  EXPECT_EQ(floatDepthEntry(kFarDepth).bits, 0x45BB80CDu);  // 6000.1f
  EXPECT_EQ(integerDepthEntry(-2).bits, 0xFFFFFFFEu);
}

TEST(DepthEntry, FourWideAccessMatchesTheScalarViews) {
  // Integers and floats are mixed on purpose: a load starting at entry 1 has integers in lanes 0
  // and 3 and float bits in lanes 1 and 2.
  DepthEntry entries[6] = {integerDepthEntry(-7), integerDepthEntry(3), floatDepthEntry(2.5f),
                           floatDepthEntry(-0.0f), integerDepthEntry(9), integerDepthEntry(11)};
  const Int32x4 ints = loadIntegerDepth4(entries + 1);  // unaligned
  EXPECT_EQ(int32Lane<0>(ints), 3);
  EXPECT_EQ(int32Lane<1>(ints), entries[2].integer());
  EXPECT_EQ(int32Lane<3>(ints), 9);

  float lanes[4];
  _mm_storeu_ps(lanes, loadFloatDepth4(entries + 2));
  EXPECT_EQ(lanes[0], 2.5f);
  EXPECT_TRUE(std::signbit(lanes[1]));
  // Lane 2 is entry 4, the integer 9 seen as a float. That is a tiny denormal, so its bits are
  // checked instead of its value.
  EXPECT_EQ(std::memcmp(&lanes[2], &entries[4].bits, 4), 0);

  // Masked integer store: lanes 1 and 2 written, 0 and 3 kept, neighbours untouched.
  maskedStoreIntegerDepth4(entries + 1, _mm_setr_epi32(100, 200, 300, 400),
                           _mm_setr_epi32(0, -1, -1, 0));
  // Lane k belongs to entry k + 1, so 200 and 300 land in entries 2 and 3, and 100 and 400 must
  // appear nowhere.
  EXPECT_EQ(entries[0].integer(), -7);
  EXPECT_EQ(entries[1].integer(), 3);
  EXPECT_EQ(entries[2].integer(), 200);
  EXPECT_EQ(entries[3].integer(), 300);
  EXPECT_EQ(entries[4].integer(), 9);
  EXPECT_EQ(entries[5].integer(), 11);

  storeFloatDepth4(entries, _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(entries[3].real(), 4.0f);
  // The store covers entries 0 to 3, so entry 4 must still hold 9.
  EXPECT_EQ(entries[4].integer(), 9);
}

}  // namespace
}  // namespace karvex
