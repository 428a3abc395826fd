#include "maps/random.h"

namespace karvex {

// All arithmetic is on 16-bit words: add 0x9248, rotate right by 3, then scale the new
// state into the range with the high half of a 16 by 16 bit product.
int16_t nextRandom(RandomState& state, int16_t low, int16_t high) {
  const uint16_t sum = static_cast<uint16_t>(state.value + 0x9248u);
  const uint16_t rotated = static_cast<uint16_t>((sum >> 3) | (sum << 13));
  state.value = rotated;
  const uint16_t range =
      static_cast<uint16_t>(static_cast<uint16_t>(high) - static_cast<uint16_t>(low));
  const uint32_t product = static_cast<uint32_t>(range) * rotated;
  return static_cast<int16_t>(static_cast<uint16_t>((product >> 16) + static_cast<uint16_t>(low)));
}

}  // namespace karvex
