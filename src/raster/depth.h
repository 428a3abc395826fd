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

// ---- the integer depth test in the order faces are drawn -----------------------------
//
// Of two faces with equal depth at a pixel the earlier one in stored order stays. Faces drawn
// in stored order get this from the strict test alone (StoredOrder). Faces drawn in another
// order (nearest first, so that hidden pixels fail the test before they are shaded) record
// which face wrote each pixel and let an equal depth pass where the face being drawn comes
// first (FaceTies); both give the same image and depths. Fillers take either as their Order.

// The lanes of a group that pass the depth test (all ones or zero per lane) and their lane
// bits.
struct DepthPass {
  Int32x4 lanes;
  int bits;
};

// Faces drawn in stored order: a candidate passes where it is less than the stored depth.
struct StoredOrder {
  [[gnu::always_inline]] DepthPass passes4(Int32x4 z, Int32x4 stored, Int32x4 lanes,
                                           const DepthEntry*) const {
    const Int32x4 pass = _mm_and_si128(lanes, depthLess4(z, stored));
    return {pass, laneBits4(pass)};
  }
  bool passes(int32_t z, int32_t stored, const DepthEntry*) const { return z < stored; }
  void wrote4(const DepthEntry*, Int32x4, int) const {}
  void wrote(const DepthEntry*) const {}
};

// Faces drawn out of stored order, with integer depth. writers has one entry per depth entry
// of the target (from depthBase on) and holds, for every entry a face has written this frame,
// that face's stored index; face is the stored index of the face being drawn. A candidate
// passes where it is less than the stored depth, or equal to a depth some face wrote
// (anything but the clear depth: no face writes it, every write being less than what it
// replaces) whose writer comes after face. Entries that hold the clear depth are never looked
// up, so writers needs no clearing. A group whose lanes all lie behind the stored depths
// costs what it costs in stored order. Two words, so that it travels in registers: the
// writer of the entry at address a is at a / 2 + writersBias.
struct FaceTies {
  uintptr_t writersBias;
  uint32_t face;

  FaceTies(const DepthEntry* depthBase, uint16_t* writers, uint16_t faceIndex)
      : writersBias(reinterpret_cast<uintptr_t>(writers) -
                    reinterpret_cast<uintptr_t>(depthBase) / 2),
        face(faceIndex) {}

  uint16_t* writersAt(const DepthEntry* depth) const {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(depth) / 2 + writersBias);
  }

  [[gnu::always_inline]] DepthPass passes4(Int32x4 z, Int32x4 stored, Int32x4 lanes,
                                           const DepthEntry* depth) const {
    const Int32x4 notBehind = _mm_andnot_si128(_mm_cmpgt_epi32(z, stored), lanes);
    const int candidates = laneBits4(notBehind);
    if (candidates == 0) return {notBehind, 0};
    const Int32x4 less = _mm_and_si128(lanes, depthLess4(z, stored));
    const int lessBits = laneBits4(less);
    if (lessBits == candidates) return {less, lessBits};
    // Equal depths that a face wrote; the writers as 32-bit lanes, where face < writer passes.
    const Int32x4 clear = _mm_cmpeq_epi32(stored, splat4(kIntegerDepthClear));
    const Int32x4 equal = _mm_andnot_si128(_mm_or_si128(less, clear), notBehind);
    const Int32x4 writer = _mm_unpacklo_epi16(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(writersAt(depth))), _mm_setzero_si128());
    const Int32x4 earlier = _mm_cmpgt_epi32(writer, splat4(static_cast<int32_t>(face)));
    const Int32x4 pass = _mm_or_si128(less, _mm_and_si128(equal, earlier));
    return {pass, laneBits4(pass)};
  }
  bool passes(int32_t z, int32_t stored, const DepthEntry* depth) const {
    return z < stored || (z == stored && stored != kIntegerDepthClear && face < *writersAt(depth));
  }
  // The lanes of pass (lane bits passing) were written from depth on.
  [[gnu::always_inline]] void wrote4(const DepthEntry* depth, Int32x4 pass, int passing) const {
    __m128i* at = reinterpret_cast<__m128i*>(writersAt(depth));
    const __m128i faces = _mm_set1_epi16(static_cast<int16_t>(face));
    if (passing == 0xF) {
      _mm_storel_epi64(at, faces);
      return;
    }
    const __m128i mask = _mm_packs_epi32(pass, pass);
    _mm_storel_epi64(at, select4(mask, faces, _mm_loadl_epi64(at)));
  }
  void wrote(const DepthEntry* depth) const { *writersAt(depth) = static_cast<uint16_t>(face); }
};

// Calls draw with the order a filler was given: ties, or the stored order where it is null.
template <class Draw>
inline void withDepthOrder(const FaceTies* ties, Draw&& draw) {
  if (ties != nullptr) {
    draw(*ties);
  } else {
    draw(StoredOrder{});
  }
}

// Writes the pixels and depths of the lanes that passed the depth test (pass, with its lane
// bits passing). A group whose four lanes all pass is stored whole, without first reading the
// view entries it replaces.
template <class Order = StoredOrder>
[[gnu::always_inline]] inline void storeWhereDepthPasses(uint32_t* view, DepthEntry* depth,
                                                         Int32x4 pixels, Int32x4 z, Int32x4 pass,
                                                         int passing, Order order = {}) {
  order.wrote4(depth, pass, passing);
  if (passing == 0xF) {
    store4(view, pixels);
    storeIntegerDepth4(depth, z);
    return;
  }
  maskedStore4(view, pixels, pass);
  maskedStoreIntegerDepth4(depth, z, pass);
}

// The first n (0..4) pixels of a group one at a time, where a group would pass the row's
// end: pixel k gets lane k of pixels and its depth lane k of z where that passes the integer
// depth test.
template <class Order = StoredOrder>
inline void storeFirstLanesWhereDepthPasses(uint32_t* view, DepthEntry* depth, Int32x4 pixels,
                                            Int32x4 z, int32_t n, Order order = {}) {
  alignas(16) int32_t zs[4];
  alignas(16) uint32_t colours[4];
  store4(zs, z);
  store4(colours, pixels);
  for (int32_t k = 0; k < n; ++k) {
    if (order.passes(zs[k], depth[k].integer(), depth + k)) {
      view[k] = colours[k];
      depth[k] = integerDepthEntry(zs[k]);
      order.wrote(depth + k);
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
