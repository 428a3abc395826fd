/*
 * Unpacks three-byte pixels into 32-bit texels, first byte lowest: bytes 1, 2, 3 become
 * 0x00030201. The size is checked before anything is written.
 */
#include "fileio/raw_texture.h"

namespace karvex {

bool loadRawTextureBytes(const uint8_t* bytes, size_t size, uint32_t* texture) {
  if (size < kRawTextureBytes) return false;
  for (size_t k = 0; k < kRawTextureTexels; ++k) {
    const uint8_t* pixel = bytes + 3 * k;
    texture[k] = static_cast<uint32_t>(pixel[0]) | (static_cast<uint32_t>(pixel[1]) << 8) |
                 (static_cast<uint32_t>(pixel[2]) << 16);
  }
  return true;
}

}  // namespace karvex
