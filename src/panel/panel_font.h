#pragma once
#include <cstdint>

namespace karvex {

// 256 glyphs of 8x16 pixels in 16 blocks of 256 bytes, one block per high half-byte h of
// the character code. In block h, glyph row L of the character with low half-byte l is
// the byte at 16 * L + (15 - l). Bit 0 is the leftmost pixel; a 0 bit is ink.
extern const uint8_t kPanelFont[4096];

inline uint8_t panelFontRow(uint8_t character, int row) {
  return kPanelFont[(character >> 4) * 256 + 16 * row + (15 - (character & 0x0F))];
}

}  // namespace karvex
