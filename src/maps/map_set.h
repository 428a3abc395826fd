#pragma once
// The four 512 by 512 maps. Texel (u, v) is entry v * 512 + u; 32-bit texels hold blue,
// green, red and a fourth byte, from the lowest byte up.

#include <cstdint>
#include <vector>

namespace karvex {

constexpr int kMapSize = 512;
constexpr int kMapTexels = kMapSize * kMapSize;

struct MapSet {
  std::vector<uint32_t> textureImage = std::vector<uint32_t>(kMapTexels, 0);
  std::vector<uint32_t> environmentMap = std::vector<uint32_t>(kMapTexels, 0);
  std::vector<uint32_t> lightMap = std::vector<uint32_t>(kMapTexels, 0);
  std::vector<uint8_t> bumpMap = std::vector<uint8_t>(kMapTexels, 0);
  // The bump map's slopes (makeBumpSlopes), remade with it.
  std::vector<uint32_t> bumpSlopes = std::vector<uint32_t>(kMapTexels, 0);
};

}  // namespace karvex
