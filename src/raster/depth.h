#pragma once
// The DepthBuffer entry: one 32-bit storage type read as integer or float depth.

#include <bit>
#include <cstdint>

#include "raster/simd.h"

namespace karvex {

// One DepthBuffer entry. The integer-depth modes keep depth * 256 as a signed value, the
// float-depth modes an IEEE float; both views go through std::bit_cast (scalars) or the
// cast intrinsics (four entries at a time), never through a pointer cast between int32_t
// and float.
struct DepthEntry {
  uint32_t bits;

  constexpr int32_t integer() const { return std::bit_cast<int32_t>(bits); }
  constexpr float real() const { return std::bit_cast<float>(bits); }
  friend constexpr bool operator==(DepthEntry, DepthEntry) = default;
};
static_assert(sizeof(DepthEntry) == 4, "depth entries pack like 32-bit words");

constexpr DepthEntry integerDepthEntry(int32_t depth) { return {std::bit_cast<uint32_t>(depth)}; }
constexpr DepthEntry floatDepthEntry(float depth) { return {std::bit_cast<uint32_t>(depth)}; }

// Integer depth: depth * 256 in a signed 32-bit entry, cleared to 5000 * 65536.
constexpr int32_t kIntegerDepthClear = 327680000;
// Float depth: an IEEE float, cleared to the far depth.
constexpr float kFarDepth = 6000.1f;

// ---- four entries at a time (no alignment required) ---------------------------------

inline Int32x4 loadIntegerDepth4(const DepthEntry* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void storeIntegerDepth4(DepthEntry* p, Int32x4 depth) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), depth);
}
// Writes the lanes whose mask lane is all ones; reads and rewrites the other entries, so
// only for entries of the caller's own band (see maskedStore4).
inline void maskedStoreIntegerDepth4(DepthEntry* p, Int32x4 depth, Int32x4 mask) {
  storeIntegerDepth4(p, select4(mask, depth, loadIntegerDepth4(p)));
}

// Writes the pixels and depths of the lanes that passed the depth test (pass, with its lane
// bits passing). A group whose four lanes all pass is stored whole, without first reading the
// view entries it replaces.
[[gnu::always_inline]] inline void storeWhereDepthPasses(uint32_t* view, DepthEntry* depth,
                                                         Int32x4 pixels, Int32x4 z, Int32x4 pass,
                                                         int passing) {
  if (passing == 0xF) {
    store4(view, pixels);
    storeIntegerDepth4(depth, z);
    return;
  }
  maskedStore4(view, pixels, pass);
  maskedStoreIntegerDepth4(depth, z, pass);
}

// The first n (0..4) pixels of a group one at a time, where a group would pass the row's
// end: pixel k gets lane k of pixels and its depth lane k of z where that is less than the
// stored integer depth.
inline void storeFirstLanesWhereDepthPasses(uint32_t* view, DepthEntry* depth, Int32x4 pixels,
                                            Int32x4 z, int32_t n) {
  alignas(16) int32_t zs[4];
  alignas(16) uint32_t colours[4];
  store4(zs, z);
  store4(colours, pixels);
  for (int32_t k = 0; k < n; ++k) {
    if (zs[k] < depth[k].integer()) {
      view[k] = colours[k];
      depth[k] = integerDepthEntry(zs[k]);
    }
  }
}

inline Float4 loadFloatDepth4(const DepthEntry* p) {
  return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline void storeFloatDepth4(DepthEntry* p, Float4 depth) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_castps_si128(depth));
}

}  // namespace karvex
