#include "maps/random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace karvex {
namespace {

struct DrawCase {
  uint16_t state;
  int16_t low, high;
  uint16_t nextState;
  int16_t result;
};

TEST(NextRandom, MatchesKnownDraws) {
  const DrawCase cases[] = {
      {0x0000, 0, 399, 0x1249, 28},             // 0x9248 rotated right by 3; 399 * 4681 >> 16
      {0x1249, 0, 399, 13458, 81},              // the draw after that
      {0x6DB8, -1000, 1000, 0x0000, -1000},     // state 0 gives the low end
      {0x6DB7, -1000, 1000, 0xFFFF, 999},       // the largest state stays below high
      {0x0000, -32768, 32767, 0x1249, -28088},  // a range wider than 32767 wraps correctly
  };
  for (const DrawCase& c : cases) {
    RandomState state{c.state};
    EXPECT_EQ(nextRandom(state, c.low, c.high), c.result) << "state " << c.state;
    EXPECT_EQ(state.value, c.nextState) << "state " << c.state;
  }
}

TEST(NextRandom, LongRunSpansExactlyLowToHighMinusOne) {
  RandomState state{0};
  int16_t least = 32767, most = -32768;
  for (int i = 0; i < 65536; ++i) {
    const int16_t r = nextRandom(state, -1000, 1000);
    least = std::min(least, r);
    most = std::max(most, r);
  }
  EXPECT_EQ(least, -1000);
  EXPECT_EQ(most, 999);
}

TEST(SeedRandom, KeepsTheLow16BitsOfTheTimeStamp) {
  RandomState state;
  seedRandom(state, 0x123456789ABCDEF0ull);
  EXPECT_EQ(state.value, 0xDEF0);
}

}  // namespace
}  // namespace karvex
