#pragma once
#include <cstdint>

namespace karvex {

// Procedural fills of the 512 by 512 texture (262,144 texels).
void makeStripeTexture(uint32_t* texture);
void makeXorTexture(uint32_t* texture);
void makeWhiteTexture(uint32_t* texture);

// Moves the contents by -dx columns and -dy rows without wrapping; uncovered texels keep
// their values. Offsets of 512 or more are clamped to 511 (the texture stays in bounds).
void scrollTexture(uint32_t* texture, int dx, int dy);

}  // namespace karvex
