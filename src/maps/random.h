#pragma once
#include <cstdint>

namespace karvex {

// The program's one 16-bit random generator (main thread only).
struct RandomState {
  uint16_t value = 0;
};

// Seeds from the low 16 bits of a time-stamp counter reading.
inline void seedRandom(RandomState& state, uint64_t timeStamp) {
  state.value = static_cast<uint16_t>(timeStamp & 0xFFFF);
}

// A signed 16-bit number in [low, high - 1] for high > low.
int16_t nextRandom(RandomState& state, int16_t low, int16_t high);

}  // namespace karvex
