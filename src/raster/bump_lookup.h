#pragma once
// The environment lookup of the bump-mapped fills: the environment texel at the pixel's
// environment coordinates displaced by the bump map's slope under its texture coordinates,
// one pixel or four at a time.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "raster/conventions.h"
#include "raster/coord_walk.h"
#include "raster/depth.h"
#include "raster/simd.h"

namespace karvex {

// Bump map and environment map entries: the index mask that wraps inside a 512 by 512 map,
// and the bits that must be clear in a column or row 0..511.
constexpr uint32_t kBumpIndexMask = 0x3FFFF;
constexpr int32_t kOutsideMapBits = ~511;

// With i = (vt >> 8) * 512 + (ut >> 8), the texel under the pixel, and h(k) the bump height at
// k & 0x3FFFF (indices wrap across the whole map), gx = h(i - 1) - h(i + 1) and
// gy = h(i - 512) - h(i + 512). The result is the environment texel at column (ue >> 8) + gx,
// row (ve >> 8) + gy when both lie in 0..511, all four bytes, and 0 otherwise. All shifts
// are arithmetic.
inline uint32_t bumpedEnvironmentTexel(Fixed8 ut, Fixed8 vt, Fixed8 ue, Fixed8 ve,
                                       const uint8_t* bumpMap, const uint32_t* environmentMap) {
  const uint32_t i = static_cast<uint32_t>(vt >> 8) * 512u + static_cast<uint32_t>(ut >> 8);
  int32_t gx, gy;
  if (i - 512u <= kBumpIndexMask - 1024u) {
    // No neighbour wraps: each is a constant offset from the texel's address.
    const uint8_t* at = bumpMap + i;
    gx = static_cast<int32_t>(at[-1]) - static_cast<int32_t>(at[1]);
    gy = static_cast<int32_t>(at[-512]) - static_cast<int32_t>(at[512]);
  } else {
    gx = static_cast<int32_t>(bumpMap[(i - 1) & kBumpIndexMask]) -
         static_cast<int32_t>(bumpMap[(i + 1) & kBumpIndexMask]);
    gy = static_cast<int32_t>(bumpMap[(i - 512) & kBumpIndexMask]) -
         static_cast<int32_t>(bumpMap[(i + 512) & kBumpIndexMask]);
  }
  const int32_t column = (ue >> 8) + gx;
  const int32_t row = (ve >> 8) + gy;
  if (((column | row) & kOutsideMapBits) != 0) return 0;
  return environmentMap[row * 512 + column];
}

// The slopes gx (lanes of the first vector) and gy (of the second) of four texels.
struct Slopes4 {
  Int32x4 gx, gy;
};

// The slopes at four texel indices (0..0x3FFFF), each neighbour's index wrapped on its own.
inline Slopes4 wrappedSlopes4(Int32x4 texel, const uint8_t* bumpMap) {
  const Int32x4 mask = splat4(static_cast<int32_t>(kBumpIndexMask));
  const IndexLanes left = indexLanes4(_mm_and_si128(add4(texel, splat4(-1)), mask));
  const IndexLanes right = indexLanes4(_mm_and_si128(add4(texel, splat4(1)), mask));
  const IndexLanes above = indexLanes4(_mm_and_si128(add4(texel, splat4(-512)), mask));
  const IndexLanes below = indexLanes4(_mm_and_si128(add4(texel, splat4(512)), mask));
  const auto slope = [bumpMap](const IndexLanes& from, const IndexLanes& to, int k) {
    return static_cast<int32_t>(bumpMap[from.lane[k]]) -
           static_cast<int32_t>(bumpMap[to.lane[k]]);
  };
  return {int4(slope(left, right, 0), slope(left, right, 1), slope(left, right, 2),
               slope(left, right, 3)),
          int4(slope(above, below, 0), slope(above, below, 1), slope(above, below, 2),
               slope(above, below, 3))};
}

// The same when no texel lies in the map's first or last row, so that no neighbour wraps:
// h(i - 1) and h(i + 1) are bytes 0 and 2 of the 32-bit word at i - 1, h(i - 512) and
// h(i + 512) the low bytes of the 16-bit words there, and each difference is one multiply-add
// of the 16-bit pairs (h, h') by (1, -1).
inline Slopes4 innerSlopes4(Int32x4 texel, const uint8_t* bumpMap) {
  const IndexLanes i = indexLanes4(texel);
  // Every texel is at least 512, so each neighbour is a constant offset from its texel's
  // address.
  const uint8_t* at[4] = {bumpMap + i.lane[0], bumpMap + i.lane[1], bumpMap + i.lane[2],
                          bumpMap + i.lane[3]};
  const auto word32 = [](const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(w));
  };
  const auto word16 = [](const uint8_t* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return static_cast<int>(w);
  };
  const Int32x4 across =
      _mm_unpacklo_epi64(_mm_unpacklo_epi32(word32(at[0] - 1), word32(at[1] - 1)),
                         _mm_unpacklo_epi32(word32(at[2] - 1), word32(at[3] - 1)));
  Int32x4 vertical = _mm_cvtsi32_si128(word16(at[0] - 512));
  vertical = _mm_insert_epi16(vertical, word16(at[0] + 512), 1);
  vertical = _mm_insert_epi16(vertical, word16(at[1] - 512), 2);
  vertical = _mm_insert_epi16(vertical, word16(at[1] + 512), 3);
  vertical = _mm_insert_epi16(vertical, word16(at[2] - 512), 4);
  vertical = _mm_insert_epi16(vertical, word16(at[2] + 512), 5);
  vertical = _mm_insert_epi16(vertical, word16(at[3] - 512), 6);
  vertical = _mm_insert_epi16(vertical, word16(at[3] + 512), 7);
  const Int32x4 lowBytes = splat4(0x00FF00FF);
  const Int32x4 plusMinus = splat4(static_cast<int32_t>(0xFFFF0001u));  // 16-bit (1, -1)
  return {_mm_madd_epi16(_mm_and_si128(across, lowBytes), plusMinus),
          _mm_madd_epi16(_mm_and_si128(vertical, lowBytes), plusMinus)};
}

// The texel rows that every lookup of a span stays clear of: where the texture column
// ut >> 8 lies in 0..511 and the row vt >> 8 in 1..509 at both ends, the texel index
// needs no wrap and no neighbour leaves the map (the coordinates change linearly along a
// span, so every pixel lies between its ends).
constexpr int32_t kInnerRowFirst = 1, kInnerRowLast = 509;

// True when the span whose first and last pixels have the coordinates first and last
// (ut, vt, ue, ve) keeps every texel inside those rows and columns.
inline bool texelsClearOfMapEdges(Int32x4 first, Int32x4 last) {
  const Int32x4 ends = _mm_srai_epi32(_mm_unpacklo_epi64(first, last), 8);  // (u, v, u, v)
  const Int32x4 offset = sub4(ends, int4(0, kInnerRowFirst, 0, kInnerRowFirst));
  // Offsets outside 0 .. limit as unsigned values, compared as signed after a bias.
  const Int32x4 bias = splat4(static_cast<int32_t>(0x80000000u));
  const Int32x4 limit = int4(511, kInnerRowLast - kInnerRowFirst, 511,
                             kInnerRowLast - kInnerRowFirst);
  const Int32x4 outside =
      _mm_cmpgt_epi32(_mm_xor_si128(offset, bias), _mm_xor_si128(limit, bias));
  return laneBits4(outside) == 0;
}

// The rows and columns from which a triangle is worth the check below instead of one per
// span.
constexpr int32_t kClearCheckSize = 4;

// True when every lookup of a triangle's spans, the lanes of a span's last group included,
// keeps its texel inside the rows and columns of texelsClearOfMapEdges; judged from the
// bump coordinates (whole texels) of the three vertices, the triangle's rows and the width
// of its vertices' columns. Within such a triangle (coordinate ranges below 512) a rounded
// step is within one Fixed8 unit of the exact one, so an edge value drifts by at most one
// unit a row outside [256 * min, 256 * max], giving the bounds [a, b]; a pixel at most
// columns + 2 pixels from its span's left end drifts by one unit a pixel, and the two pixels
// past its right end lie at most 2 * (b - a) beyond it.
inline bool triangleClearOfMapEdges(const int32_t ut[3], const int32_t vt[3], int32_t rows,
                                    int32_t columns) {
  const auto inside = [rows, columns](const int32_t c[3], int32_t first, int32_t last) {
    const int32_t low = std::min({c[0], c[1], c[2]}), high = std::max({c[0], c[1], c[2]});
    if (low < first || high > last) return false;
    const int32_t a = low * 256 - rows, b = high * 256 + rows;
    const int32_t margin = 2 * (b - a) + columns + 2;
    return a - margin >= first * 256 && b + margin < (last + 1) * 256;
  };
  return rows < 65536 && columns < 65536 && inside(ut, 0, 511) &&
         inside(vt, kInnerRowFirst, kInnerRowLast);
}

// The bump map index (vt >> 8) * 512 + (ut >> 8) of four pixels, wrapped into the map; with
// inner set the caller knows every texel clear of the map's edges (texelsClearOfMapEdges),
// where the index needs no wrap.
template <bool inner = false>
[[gnu::always_inline]] inline Int32x4 bumpTexel4(Int32x4 ut, Int32x4 vt) {
  const Int32x4 unwrapped = add4(_mm_slli_epi32(shiftRight4<8>(vt), 9), shiftRight4<8>(ut));
  if constexpr (inner) return unwrapped;
  return _mm_and_si128(unwrapped, splat4(static_cast<int32_t>(kBumpIndexMask)));
}

// bumpedEnvironmentTexel for four pixels at the bump map indices texel (bumpTexel4) and the
// environment coordinates ue, ve, lane k from lane k of each vector. Groups with a texel in
// the first or last row of the bump map take the wrapped neighbours; the others read the
// same heights as two words per texel. inner: as for bumpTexel4, and the check is skipped.
template <bool inner = false>
[[gnu::always_inline]] inline Int32x4 bumpedEnvironmentAt4(Int32x4 texel, Int32x4 ue, Int32x4 ve,
                                                           const uint8_t* bumpMap,
                                                           const uint32_t* environmentMap) {
  Slopes4 g;
  if constexpr (inner) {
    g = innerSlopes4(texel, bumpMap);
  } else {
    // texel - 512 outside 0 .. 0x3FFFF - 1025 as an unsigned value: the first row, the last
    // row and the texel before it, so that the 16-bit word at texel + 512 ends inside the
    // map.
    const Int32x4 bias = splat4(static_cast<int32_t>(0x80000000u));
    const Int32x4 edgeRows = _mm_cmpgt_epi32(
        _mm_xor_si128(add4(texel, splat4(-512)), bias),
        _mm_xor_si128(splat4(static_cast<int32_t>(kBumpIndexMask) - 1025), bias));
    g = laneBits4(edgeRows) == 0 ? innerSlopes4(texel, bumpMap)
                                 : wrappedSlopes4(texel, bumpMap);
  }
  const Int32x4 column = add4(shiftRight4<8>(ue), g.gx);
  const Int32x4 row = add4(shiftRight4<8>(ve), g.gy);
  const Int32x4 inside = _mm_cmpeq_epi32(
      _mm_and_si128(_mm_or_si128(column, row), splat4(kOutsideMapBits)), _mm_setzero_si128());
  // Lanes outside the map read entry 0 and are cleared afterwards.
  const Int32x4 index = _mm_and_si128(add4(_mm_slli_epi32(row, 9), column), inside);
  return _mm_and_si128(texels4(environmentMap, index), inside);
}

// The same from the four coordinate vectors.
template <bool inner = false>
[[gnu::always_inline]] inline Int32x4 bumpedEnvironment4(Int32x4 ut, Int32x4 vt, Int32x4 ue,
                                                         Int32x4 ve, const uint8_t* bumpMap,
                                                         const uint32_t* environmentMap) {
  return bumpedEnvironmentAt4<inner>(bumpTexel4<inner>(ut, vt), ue, ve, bumpMap, environmentMap);
}

// Four interpolants at four consecutive pixels, from the first pixel's values c (one
// interpolant a lane) and their per-pixel steps d: ramp[k] holds interpolant k at the pixels
// 0..3 (c_k + j * d_k in lane j, wrapping), and multiple[m - 1] is m * d, the advance of all
// four by m = 1..4 pixels.
struct PixelRamps {
  Int32x4 ramp[4];
  Int32x4 multiple[4];
};
inline PixelRamps pixelRamps4(Int32x4 c, Int32x4 d) {
  const LaneRamps r = laneRamps4(c, d);
  const Int32x4 d2 = add4(d, d);
  return {{r.ramp[0], r.ramp[1], r.ramp[2], r.ramp[3]}, {d, d2, add4(d2, d), add4(d2, d2)}};
}

// Lane k of v in every lane.
template <int k>
inline Int32x4 broadcastLane4(Int32x4 v) {
  static_assert(k >= 0 && k < 4);
  return _mm_shuffle_epi32(v, k * 0x55);
}

}  // namespace karvex
