#include "maps/textures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "maps/map_set.h"

namespace karvex {

namespace {

constexpr uint32_t kWhiteTexel = 0xFFFFFFFFu;
constexpr uint32_t kRedTexel = 0x00FF0000u;

}  // namespace

void makeStripeTexture(uint32_t* texture) {
  // Blocks of 16 columns, white first, alternating with pure red.
  for (int v = 0; v < kMapSize; ++v) {
    uint32_t* row = texture + v * kMapSize;
    for (int u = 0; u < kMapSize; ++u) row[u] = ((u >> 4) & 1) == 0 ? kWhiteTexel : kRedTexel;
  }
}

void makeXorTexture(uint32_t* texture) {
  for (int v = 0; v < kMapSize; ++v) {
    uint32_t* row = texture + v * kMapSize;
    for (int u = 0; u < kMapSize; ++u) {
      const uint32_t grey = static_cast<uint32_t>((u ^ v) & 0xFF);
      row[u] = grey * 0x00010101u;
    }
  }
}

void makeWhiteTexture(uint32_t* texture) { std::fill(texture, texture + kMapTexels, kWhiteTexel); }

// The texel-by-texel copies of a scroll run in the direction that reads each source texel
// before it is overwritten, which is exactly what memmove does with overlapping ranges.
void scrollTexture(uint32_t* texture, int dx, int dy) {
  constexpr int kMaxOffset = kMapSize - 1;
  dx = std::clamp(dx, -kMaxOffset, kMaxOffset);
  dy = std::clamp(dy, -kMaxOffset, kMaxOffset);

  // Rows: the whole array moves by 512 |dy| texels; the rows it uncovers keep their values.
  if (dy != 0) {
    const size_t shift = static_cast<size_t>(std::abs(dy)) * kMapSize;
    const size_t count = kMapTexels - shift;
    if (dy > 0) {
      std::memmove(texture, texture + shift, count * sizeof(uint32_t));
    } else {
      std::memmove(texture + shift, texture, count * sizeof(uint32_t));
    }
  }

  // Columns, each row on its own: nothing crosses from one row into another.
  if (dx != 0) {
    const size_t shift = static_cast<size_t>(std::abs(dx));
    const size_t count = kMapSize - shift;
    for (int v = 0; v < kMapSize; ++v) {
      uint32_t* row = texture + v * kMapSize;
      if (dx > 0) {
        std::memmove(row, row + shift, count * sizeof(uint32_t));
      } else {
        std::memmove(row + shift, row, count * sizeof(uint32_t));
      }
    }
  }
}

}  // namespace karvex
