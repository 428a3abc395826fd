#pragma once
#include <cstdint>

#include "maps/random.h"

namespace karvex {

enum class BumpSource : uint8_t { Random = 0, Texture = 1 };  // "bumps" options "rand", "tex "

// Fills the bump map (262,144 heights) from the source, then smooths it four times. The
// texture is read only for BumpSource::Texture (it may be null otherwise); the random
// source continues the current sequence without seeding.
void makeBumpMap(uint8_t* bumpMap, BumpSource source, const uint32_t* texture, RandomState& random);
// One in-place smoothing pass over the whole map (indices wrap around the array).
void smoothBumpMap(uint8_t* bumpMap);

// The slopes of the bump map at every texel, which the bump-mapped fills read instead of the
// heights: entry i holds gx = h(i - 1) - h(i + 1) in its low 16 bits and
// gy = h(i - 512) - h(i + 512) in its high 16 bits, both signed, with h(k) the height at
// k & 0x3FFFF (indices wrap around the whole map). Rebuilt whenever the heights change.
void makeBumpSlopes(const uint8_t* bumpMap, uint32_t* bumpSlopes);

}  // namespace karvex
