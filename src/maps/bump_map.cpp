#include "maps/bump_map.h"

#include "maps/map_set.h"

namespace karvex {

namespace {

constexpr uint32_t kIndexMask = kMapTexels - 1;  // indices wrap around the whole array
constexpr int kSmoothingPasses = 4;

}  // namespace

void smoothBumpMap(uint8_t* bumpMap) {
  // In place and in index order: the left and upper neighbours already hold this pass's
  // values, the right and lower ones the previous pass's.
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    const unsigned sum = bumpMap[(i - 1) & kIndexMask] + bumpMap[(i + 1) & kIndexMask] +
                         bumpMap[(i - kMapSize) & kIndexMask] +
                         bumpMap[(i + kMapSize) & kIndexMask];
    bumpMap[i] = static_cast<uint8_t>(sum >> 2);
  }
}

void makeBumpMap(uint8_t* bumpMap, BumpSource source, const uint32_t* texture,
                 RandomState& random) {
  if (source == BumpSource::Texture) {
    // Brightness: the mean of blue, green and red; the fourth byte does not count.
    for (int i = 0; i < kMapTexels; ++i) {
      const uint32_t texel = texture[i];
      const uint32_t sum = (texel & 0xFF) + ((texel >> 8) & 0xFF) + ((texel >> 16) & 0xFF);
      bumpMap[i] = static_cast<uint8_t>(sum / 3);
    }
  } else {
    for (int i = 0; i < kMapTexels; ++i) {
      bumpMap[i] = static_cast<uint8_t>(nextRandom(random, 0, 255));
    }
  }
  for (int pass = 0; pass < kSmoothingPasses; ++pass) smoothBumpMap(bumpMap);
}

void makeBumpSlopes(const uint8_t* bumpMap, uint32_t* bumpSlopes) {
  const auto height = [bumpMap](uint32_t k) {
    return static_cast<int32_t>(bumpMap[k & kIndexMask]);
  };
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    const int32_t gx = height(i - 1) - height(i + 1);
    const int32_t gy = height(i - kMapSize) - height(i + kMapSize);
    bumpSlopes[i] = (static_cast<uint32_t>(gx) & 0xFFFFu) | (static_cast<uint32_t>(gy) << 16);
  }
}

}  // namespace karvex
