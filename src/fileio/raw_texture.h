#pragma once
// The headerless raw texture: 512 by 512 pixels of three bytes each, rows top to bottom.

#include <cstddef>
#include <cstdint>

namespace karvex {

constexpr size_t kRawTextureSide = 512;
constexpr size_t kRawTextureTexels = kRawTextureSide * kRawTextureSide;
constexpr size_t kRawTextureBytes = 3 * kRawTextureTexels;  // 786,432

// Copies the first 262,144 pixels into texture (kRawTextureTexels texels): texel k gets
// bytes[3k] in byte 0 (blue), bytes[3k + 1] in byte 1, bytes[3k + 2] in byte 2 (red) and
// 0 in byte 3. Bytes after the first 786,432 are ignored. A smaller image is refused:
// false, and texture is left unchanged.
bool loadRawTextureBytes(const uint8_t* bytes, size_t size, uint32_t* texture);

}  // namespace karvex
