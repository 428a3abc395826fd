#pragma once
// The four 512 by 512 maps. Texel (u, v) is entry v * 512 + u; 32-bit texels hold blue,
// green, red and a fourth byte, from the lowest byte up.

#include <cstddef>
#include <cstdint>

#include "maps/zeroed_array.h"

namespace karvex {

constexpr int kMapSize = 512;
constexpr int kMapTexels = kMapSize * kMapSize;

// One map of kMapTexels 32-bit texels, kept in its MapSet's block.
class MapTexels {
 public:
  explicit MapTexels(uint32_t* texels) : texels_(texels) {}

  uint32_t* data() { return texels_; }
  const uint32_t* data() const { return texels_; }
  static constexpr size_t size() { return kMapTexels; }
  uint32_t& operator[](size_t i) { return texels_[i]; }
  const uint32_t& operator[](size_t i) const { return texels_[i]; }
  uint32_t* begin() { return texels_; }
  uint32_t* end() { return texels_ + kMapTexels; }
  const uint32_t* begin() const { return texels_; }
  const uint32_t* end() const { return texels_ + kMapTexels; }

 private:
  uint32_t* texels_;
};

// The maps, all texels zero at first. The four 32-bit maps lie side by side in one block
// of 4 MiB from source, which a source of huge pages holds in two: the bump-mapped fills
// read three of them at scattered texels for every pixel. Move-only.
struct MapSet {
  explicit MapSet(const ZeroedBlockSource& source = kCallocBlocks)
      : block(4 * size_t{kMapTexels}, source), bumpMap(kMapTexels, source) {}

  ZeroedArray<uint32_t> block;
  MapTexels textureImage{block.data()};
  MapTexels environmentMap{block.data() + kMapTexels};
  MapTexels lightMap{block.data() + 2 * kMapTexels};
  // The bump map's slopes (makeBumpSlopes), remade with it.
  MapTexels bumpSlopes{block.data() + 3 * kMapTexels};
  ZeroedArray<uint8_t> bumpMap;
};

}  // namespace karvex
