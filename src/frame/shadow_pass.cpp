// The backdrop and shadow pass of "Shadow + spot light", drawn before the faces: by each band
// worker over its rows (which also writes the band's clears, every pixel once) or in one go
// over the whole view. Shadow edges are 16.16 fixed point (x * 65536), stepped per row by the
// slope (dx * 65536) / dy truncated toward zero, kept in 64 bits so that no slope or sum of
// 16-bit points can overflow. A shadow span only marks its pixels in the mask; one pass
// over the mask then darkens each marked pixel once by a saturating byte subtraction, which
// is the image of darkening at the first covering span, without reading the view for every
// overlapping triangle.

#include "frame/shadow_pass.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "raster/fill_texture.h"
#include "raster/simd.h"
#include "raster/span_divide.h"

namespace karvex {
namespace {

// Rows top <= y < bottom of the view.
struct RowLimits {
  int32_t top, bottom;
};

// The shadow points of three positions, one per lane (lane 3 repeats position 0). Every lane
// computes exactly what shadowPoint states, in single precision, in the same order.
void shadowPoints3(const Vector3f p[3], const LightRig& lights, int width, int height,
                   ShadowPoint out[3]) {
  const auto lanes = [](float a, float b, float c) { return _mm_setr_ps(a, b, c, a); };
  const Float4 px = lanes(p[0].x, p[1].x, p[2].x);
  const Float4 py = lanes(p[0].y, p[1].y, p[2].y);
  const Float4 pz = lanes(p[0].z, p[1].z, p[2].z);
  const float* spot = lights.spotLightPosition;
  const float* plane = lights.shadowPlaneNormal;
  Float4 dx = _mm_sub_ps(px, _mm_set1_ps(spot[0]));
  Float4 dy = _mm_sub_ps(py, _mm_set1_ps(spot[1]));
  Float4 dz = _mm_sub_ps(pz, _mm_set1_ps(spot[2]));
  const Float4 lengthSquared =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
  const Float4 inverseLength = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(lengthSquared));
  dx = _mm_mul_ps(dx, inverseLength);
  dy = _mm_mul_ps(dy, inverseLength);
  dz = _mm_mul_ps(dz, inverseLength);
  const Float4 c0 = _mm_set1_ps(plane[0]), c1 = _mm_set1_ps(plane[1]), c2 = _mm_set1_ps(plane[2]);
  const Float4 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, dx), _mm_mul_ps(c1, dy)), _mm_mul_ps(c2, dz));
  // Columns x and y of the matrix rows 0..2; row 3 adds 0 to both.
  const Float4 m00 = _mm_add_ps(_mm_mul_ps(c0, dx), s), m10 = _mm_mul_ps(c1, dx),
               m20 = _mm_mul_ps(c2, dx);
  const Float4 m01 = _mm_mul_ps(c0, dy), m11 = _mm_add_ps(_mm_mul_ps(c1, dy), s),
               m21 = _mm_mul_ps(c2, dy);
  const Float4 qx =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, m00), _mm_mul_ps(py, m10)), _mm_mul_ps(pz, m20));
  const Float4 qy =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, m01), _mm_mul_ps(py, m11)), _mm_mul_ps(pz, m21));
  const Int32x4 x = roundClamped4(_mm_add_ps(qx, _mm_set1_ps(static_cast<float>(width / 2))),
                                  -32768.0f, 32767.0f);
  const Int32x4 y = roundClamped4(_mm_add_ps(qy, _mm_set1_ps(static_cast<float>(height / 2))),
                                  -32768.0f, 32767.0f);
  alignas(16) int32_t xs[4], ys[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
  _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
  for (int i = 0; i < 3; ++i) out[i] = {static_cast<int16_t>(xs[i]), static_cast<int16_t>(ys[i])};
}

// Pixels x .. x + 3 of a row: those whose mask byte is not 0 get the shadow subtracted.
inline void darkenGroup(uint32_t* view, const uint8_t* mask, Int32x4 shadow) {
  uint32_t flags;
  std::memcpy(&flags, mask, 4);
  if (flags == 0) return;
  const Int32x4 zero = _mm_setzero_si128();
  // Mask bytes (0 or 1) widened to one lane each.
  const Int32x4 lanes =
      _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(flags)), zero), zero);
  const Int32x4 unmarked = _mm_cmpeq_epi32(lanes, zero);
  const Int32x4 pixels = load4(view);
  store4(view, select4(unmarked, pixels, _mm_subs_epu8(pixels, shadow)));
}

// Slope of an edge in 16.16: (dx * 65536) / dy truncated toward zero, 0 for dy = 0. Both
// differences are of 16-bit points, so |dx| * 65536 < 2^32 and 1 <= |dy| <= 65535: the
// quotient table gives the truncated division without a 64-bit divide.
inline int64_t shadowSlope(ShadowPoint a, ShadowPoint b) {
  const int32_t dy = b.y - a.y;
  if (dy == 0) return 0;
  const int32_t dx = b.x - a.x;
  const uint32_t q = unsignedSpanQuotient(static_cast<uint32_t>(dx < 0 ? -dx : dx) << 16,
                                          dy < 0 ? -dy : dy);
  return (dx < 0) != (dy < 0) ? -int64_t{q} : int64_t{q};
}

// Marks columns xa <= x < xb of one mask row, 0 <= xa < xb <= the row's width: stores of 16,
// 8, 4 or 2 bytes that overlap inside the columns instead of a byte loop or a library call.
inline void markColumns(uint8_t* row, int32_t xa, int32_t xb) {
  uint8_t* p = row + xa;
  const size_t n = static_cast<size_t>(xb - xa);
  if (n >= 16) {
    const __m128i ones = _mm_set1_epi8(1);
    for (size_t k = 0; k + 16 < n; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), ones);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), ones);
  } else if (n >= 8) {
    const uint64_t ones = 0x0101010101010101u;
    std::memcpy(p, &ones, 8);
    std::memcpy(p + n - 8, &ones, 8);
  } else if (n >= 4) {
    const uint32_t ones = 0x01010101u;
    std::memcpy(p, &ones, 4);
    std::memcpy(p + n - 4, &ones, 4);
  } else if (n >= 2) {
    const uint16_t ones = 0x0101u;
    std::memcpy(p, &ones, 2);
    std::memcpy(p + n - 2, &ones, 2);
  } else {
    *p = 1;
  }
}

// drawShadowSpan for a row 0 < y < height.
inline void shadowSpanInRow(int32_t y, int32_t xa, int32_t xb, const ShadowTarget& target) {
  if (xa == xb) return;
  if (xa > xb) std::swap(xa, xb);
  if (xa >= target.width || xb <= 0) return;
  xa = std::max(xa, int32_t{0});
  xb = std::min(xb, static_cast<int32_t>(target.width));
  markColumns(target.mask + static_cast<ptrdiff_t>(y) * target.width, xa, xb);
}

// Rows yFrom <= y < yTo of one part; the long and short edges start at row yFrom with the
// given 16.16 values. Rows at or above row 0 and below the view draw nothing, so they are not
// walked: the edges jump to the first row that can draw (exactly the sums of the walk).
void shadowRows(int32_t yFrom, int32_t yTo, int64_t longX, int64_t longSlope, int64_t shortX,
                int64_t shortSlope, const ShadowTarget& target, RowLimits rows) {
  const int32_t from = std::max({yFrom, int32_t{1}, rows.top});
  const int32_t to = std::min({yTo, static_cast<int32_t>(target.height), rows.bottom});
  if (from >= to) return;
  longX += longSlope * (from - yFrom);
  shortX += shortSlope * (from - yFrom);
  for (int32_t y = from; y < to; ++y) {
    shadowSpanInRow(y, static_cast<int32_t>(longX >> 16), static_cast<int32_t>(shortX >> 16),
                    target);
    longX += longSlope;
    shortX += shortSlope;
  }
}

// The backdrop's two triangles, for the rows of the band.
void backdropInBand(const uint32_t* textureImage, const RasterTarget& target, RasterBand band) {
  const auto w = static_cast<int16_t>(target.width);
  const auto h = static_cast<int16_t>(target.height);
  const float depth = kBackdropDepth;
  const ScreenPoint topLeft{1, 1, kBackdropDepth, depth}, topRight{w, 1, kBackdropDepth, depth};
  const ScreenPoint bottomLeft{1, h, kBackdropDepth, depth}, bottomRight{w, h, kBackdropDepth, depth};
  const MapCoord texTopLeft{1, 1}, texTopRight{511, 1}, texBottomLeft{1, 511},
      texBottomRight{511, 511};
  const ScreenPoint first[3] = {topLeft, topRight, bottomLeft};
  const MapCoord firstTex[3] = {texTopLeft, texTopRight, texBottomLeft};
  fillTexturedTriangle(first, firstTex, band, textureImage, target.spans());
  const ScreenPoint second[3] = {topRight, bottomRight, bottomLeft};
  const MapCoord secondTex[3] = {texTopRight, texBottomRight, texBottomLeft};
  fillTexturedTriangle(second, secondTex, band, textureImage, target.spans());
}

// One edge of a backdrop triangle at its row: x, map column u and map row v, Fixed8.
struct BackdropEdge {
  int32_t x, u, v;
};

// The edge from (x, u, v) at row 1 to (x1, u1, v1) at row height, rows rows below its top:
// each value plus rows times its per-row step ((end - start) * 256) / (height - 1)
// truncated, the walk of the affine fill.
inline BackdropEdge backdropEdge(int32_t x, int32_t u, int32_t v, int32_t x1, int32_t u1,
                                 int32_t v1, int32_t height, int32_t rows) {
  const int32_t dy = height - 1;
  return {x * 256 + rows * spanQuotient((x1 - x) * 256, dy),
          u * 256 + rows * spanQuotient((u1 - u) * 256, dy),
          v * 256 + rows * spanQuotient((v1 - v) * 256, dy)};
}

// The columns of one row that one backdrop triangle covers, left <= x < right (none when
// left >= right), and its map coordinates there: u = u0 + x * du and v = v0 + x * dv,
// Fixed8, the sums of the affine span walk from its left end (all sums wrap alike).
struct BackdropSpan {
  int32_t left, right;
  uint32_t u0, du, v0, dv;
};

// The span of the affine fill between the ends a and b of one row (in either order),
// clipped to columns 0 .. width.
inline BackdropSpan backdropSpan(BackdropEdge a, BackdropEdge b, int32_t width) {
  const int32_t xa = a.x >> kEdgeFractionBits, xb = b.x >> kEdgeFractionBits;
  if (xa == xb) return {0, 0, 0, 0, 0, 0};
  const BackdropEdge l = xa < xb ? a : b, r = xa < xb ? b : a;
  const int32_t xl = std::min(xa, xb), xr = std::max(xa, xb);
  if (xl >= width || xr <= 0) return {0, 0, 0, 0, 0, 0};
  const auto du = static_cast<uint32_t>(spanQuotient(r.u - l.u, xr - xl));
  const auto dv = static_cast<uint32_t>(spanQuotient(r.v - l.v, xr - xl));
  const auto from = static_cast<uint32_t>(xl);
  return {std::max(xl, int32_t{0}), std::min(xr, width), static_cast<uint32_t>(l.u) - from * du,
          du, static_cast<uint32_t>(l.v) - from * dv, dv};
}

inline bool spanHolds(const BackdropSpan& s, int32_t x) { return x >= s.left && x < s.right; }

// Pixels x .. x + 3 of a row: the lanes whose mask byte is not 0 with the shadow subtracted.
inline Int32x4 darkened4(Int32x4 pixels, const uint8_t* mask, Int32x4 shadow) {
  uint32_t flags;
  std::memcpy(&flags, mask, 4);
  if (flags == 0) return pixels;
  const Int32x4 zero = _mm_setzero_si128();
  const Int32x4 lanes = _mm_unpacklo_epi16(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(flags)), zero), zero);
  return select4(_mm_cmpeq_epi32(lanes, zero), pixels, _mm_subs_epu8(pixels, shadow));
}

// What one row of a band starts from before its faces: the clears, the backdrop and the
// darkened shadow, written once per pixel.
struct BackdropRow {
  uint32_t* view;
  DepthEntry* depth;
  const uint8_t* mask;
  const uint32_t* texture;
  int32_t end;       // the band's right column; groups of four never pass it
  bool clearView;    // uncovered pixels get 0, or else keep the view
  DepthEntry clear;  // the depth of uncovered pixels
};

// The last one to three pixels of a run, from x to to: as a group of four whose unused
// lanes are read and written back (they belong to this row and band and are written again
// by the next run), or one by one at the band's edge, where pixel(i) gives column i.
template <typename PixelGroup, typename Pixel>
inline void backdropRunTail(const BackdropRow& row, int32_t x, int32_t to, Int32x4 depth4,
                            Int32x4 shadow, PixelGroup group, Pixel pixel) {
  if (x == to) return;
  if (x + 4 <= row.end) {
    const Int32x4 inRun = _mm_cmpgt_epi32(splat4(to - x), _mm_setr_epi32(0, 1, 2, 3));
    maskedStore4(row.view + x, darkened4(group(), row.mask + x, shadow), inRun);
    maskedStoreIntegerDepth4(row.depth + x, depth4, inRun);
    return;
  }
  for (; x < to; ++x) {
    uint32_t value = pixel(x);
    if (row.mask[x] != 0) {
      value = static_cast<uint32_t>(_mm_cvtsi128_si32(
          _mm_subs_epu8(_mm_cvtsi32_si128(static_cast<int32_t>(value)), shadow)));
    }
    row.view[x] = value;
    row.depth[x] = integerDepthEntry(firstLane(depth4));
  }
}

// Columns from <= x < to of one row, all covered by span. Interpolants: u and v, Fixed8,
// u0 + x * du and v0 + x * dv; each pixel gets the texel's four bytes (darkened where
// marked) and depth kBackdropDepth * 256. Groups of four, then the tail.
void texturedBackdropRun(const BackdropRow& row, int32_t from, int32_t to, const BackdropSpan& span,
                         Int32x4 shadow) {
  const Int32x4 depth4 = splat4(kBackdropDepth * 256);
  const auto x0 = static_cast<uint32_t>(from);
  const Int32x4 lanes = _mm_setr_epi32(0, 1, 2, 3);
  Int32x4 u4 = add4(splat4(static_cast<int32_t>(span.u0 + x0 * span.du)),
                    mulLow4(lanes, static_cast<int32_t>(span.du)));
  Int32x4 v4 = add4(splat4(static_cast<int32_t>(span.v0 + x0 * span.dv)),
                    mulLow4(lanes, static_cast<int32_t>(span.dv)));
  const Int32x4 du4 = splat4(static_cast<int32_t>(span.du * 4));
  const Int32x4 dv4 = splat4(static_cast<int32_t>(span.dv * 4));
  int32_t x = from;
  // A run along one map row whose columns stay inside the map (the backdrop's every run):
  // the wrapped index is that row's entry plus u >> 8.
  const int64_t uFirst = static_cast<int32_t>(span.u0 + x0 * span.du);
  const int64_t uLast = uFirst + int64_t{to - 1 - from} * static_cast<int32_t>(span.du);
  const auto v = static_cast<int32_t>(span.v0 + x0 * span.dv);
  if (span.dv == 0 && v >= 0 && v < 512 * 256 && std::min(uFirst, uLast) >= 0 &&
      std::max(uFirst, uLast) < 512 * 256) {
    const uint32_t* mapRow = row.texture + (v >> 8) * 512;
    // Eight pixels a step, their eight mask bytes tested at once: most are not in shadow.
    const Int32x4 du8 = add4(du4, du4);
    for (; x + 8 <= to; x += 8) {
      Int32x4 low = texels4(mapRow, _mm_srai_epi32(u4, 8));
      Int32x4 high = texels4(mapRow, _mm_srai_epi32(add4(u4, du4), 8));
      uint64_t flags;
      std::memcpy(&flags, row.mask + x, 8);
      if (flags != 0) {
        low = darkened4(low, row.mask + x, shadow);
        high = darkened4(high, row.mask + x + 4, shadow);
      }
      store4(row.view + x, low);
      store4(row.view + x + 4, high);
      storeIntegerDepth4(row.depth + x, depth4);
      storeIntegerDepth4(row.depth + x + 4, depth4);
      u4 = add4(u4, du8);
    }
    for (; x + 4 <= to; x += 4) {
      const Int32x4 texels = texels4(mapRow, _mm_srai_epi32(u4, 8));
      store4(row.view + x, darkened4(texels, row.mask + x, shadow));
      storeIntegerDepth4(row.depth + x, depth4);
      u4 = add4(u4, du4);
    }
  }
  for (; x + 4 <= to; x += 4) {
    const Int32x4 texels = texels4(row.texture, wrappedTexelIndex4(u4, v4));
    store4(row.view + x, darkened4(texels, row.mask + x, shadow));
    storeIntegerDepth4(row.depth + x, depth4);
    u4 = add4(u4, du4);
    v4 = add4(v4, dv4);
  }
  backdropRunTail(
      row, x, to, depth4, shadow,
      [&] { return texels4(row.texture, wrappedTexelIndex4(u4, v4)); },
      [&](int32_t i) {
        const uint32_t u = span.u0 + static_cast<uint32_t>(i) * span.du;
        const uint32_t v = span.v0 + static_cast<uint32_t>(i) * span.dv;
        return row.texture[wrappedTexelIndex(static_cast<Fixed8>(u), static_cast<Fixed8>(v))];
      });
}

// Columns from <= x < to of one row that the backdrop leaves: the view cleared to 0 (or kept)
// and darkened where marked, the depth cleared.
void clearedBackdropRun(const BackdropRow& row, int32_t from, int32_t to, Int32x4 shadow) {
  const Int32x4 depth4 = splat4(row.clear.integer());
  int32_t x = from;
  for (; x + 4 <= to; x += 4) {
    const Int32x4 pixels = row.clearView ? splat4(0) : load4(row.view + x);
    store4(row.view + x, darkened4(pixels, row.mask + x, shadow));
    storeIntegerDepth4(row.depth + x, depth4);
  }
  backdropRunTail(
      row, x, to, depth4, shadow,
      [&] { return row.clearView ? splat4(0) : load4(row.view + x); },
      [&](int32_t i) { return row.clearView ? 0u : row.view[i]; });
}

// Columns from <= x < to, covered by span or, when it is null, by no triangle.
inline void backdropRun(const BackdropRow& row, int32_t from, int32_t to, const BackdropSpan* span,
                        Int32x4 shadow) {
  if (span != nullptr) {
    texturedBackdropRun(row, from, to, *span, shadow);
  } else {
    clearedBackdropRun(row, from, to, shadow);
  }
}

// Columns left <= x < right of one row: first's pixels where it covers them, second's where
// only it does (its equal depth fails over first's), the clears elsewhere, in runs.
void backdropRowRuns(const BackdropRow& row, int32_t left, int32_t right,
                     const BackdropSpan& first, const BackdropSpan& second, Int32x4 shadow) {
  const bool firstShown = first.left < first.right, secondShown = second.left < second.right;
  for (int32_t x = left; x < right;) {
    const BackdropSpan* span = nullptr;
    int32_t end = right;
    if (firstShown && spanHolds(first, x)) {
      span = &first;
      end = first.right;
    } else {
      if (secondShown && spanHolds(second, x)) {
        span = &second;
        end = second.right;
      } else if (secondShown && second.left > x) {
        end = std::min(end, second.left);
      }
      if (firstShown && first.left > x) end = std::min(end, first.left);
    }
    end = std::min(end, right);
    backdropRun(row, x, end, span, shadow);
    x = end;
  }
}

// Rows of the band: the clears (view to 0 when clearView, depth to clear), the backdrop's two
// triangles over them and the marked pixels darkened, each pixel written once. The triangles
// are (1, 1), (W, 1), (1, H) and (W, 1), (W, H), (1, H), their texels (1, 1) to (511, 511):
// from row 1 to row H, the first between the edges (1, 1)-(1, H) and (W, 1)-(1, H), the
// second between (W, 1)-(1, H) and (W, 1)-(W, H).
void backdropBandRows(const uint32_t* textureImage, const uint8_t* mask, const RasterTarget& target,
                      RasterBand band, bool clearView, DepthEntry depthClear) {
  const int32_t w = static_cast<int16_t>(target.width);
  const int32_t h = static_cast<int16_t>(target.height);
  const Int32x4 shadow = splat4(static_cast<int32_t>(kShadowColour));
  // Uncovered pixels only where the backdrop's depth does not pass the clear.
  const bool drawn = h > 1 && kBackdropDepth * 256 < depthClear.integer();
  const ptrdiff_t stride = target.width;
  for (int32_t y = band.top; y < band.bottom; ++y) {
    const BackdropRow row{target.viewBuffer + y * stride, target.depthBuffer + y * stride,
                          mask + y * stride, textureImage, band.right, clearView, depthClear};
    BackdropSpan first{0, 0, 0, 0, 0, 0}, second = first;
    if (drawn && y >= 1 && y < h) {
      const int32_t k = y - 1;
      const BackdropEdge left = backdropEdge(1, 1, 1, 1, 1, 511, h, k);
      const BackdropEdge diagonal = backdropEdge(w, 511, 1, 1, 1, 511, h, k);
      const BackdropEdge right = backdropEdge(w, 511, 1, w, 511, 511, h, k);
      first = backdropSpan(left, diagonal, target.width);
      second = backdropSpan(diagonal, right, target.width);
    }
    backdropRowRuns(row, band.left, band.right, first, second, shadow);
  }
}

// Rows from <= y < to: every marked pixel darkened once.
void darkenRows(int from, int to, uint32_t shadowColour, const ShadowTarget& target) {
  const Int32x4 shadow = splat4(static_cast<int32_t>(shadowColour));
  const ptrdiff_t stride = target.width;
  for (int y = from; y < to; ++y) {
    uint32_t* view = target.view + y * stride;
    const uint8_t* mask = target.mask + y * stride;
    int x = 0;
    for (; x + 16 <= target.width; x += 16) {
      // Sixteen mask bytes at once: most of a view is not in shadow.
      const Int32x4 flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128())) == 0xFFFF) continue;
      for (int k = 0; k < 16; k += 4) darkenGroup(view + x + k, mask + x + k, shadow);
    }
    for (; x + 4 <= target.width; x += 4) darkenGroup(view + x, mask + x, shadow);
    for (; x < target.width; ++x) {
      if (mask[x] != 0) {
        view[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(
            _mm_subs_epu8(_mm_cvtsi32_si128(static_cast<int32_t>(view[x])), shadow)));
      }
    }
  }
}

}  // namespace

void drawShadowBackdrop(const uint32_t* textureImage, const RasterTarget& target) {
  backdropInBand(textureImage, target,
                 RasterBand{0, static_cast<int16_t>(target.height), 0,
                            static_cast<int16_t>(target.width)});
}

ShadowPoint shadowPoint(Vector3f p, const LightRig& lights, int width, int height) {
  const Vector3f same[3] = {p, p, p};
  ShadowPoint out[3];
  shadowPoints3(same, lights, width, height, out);
  return out[0];
}

void drawShadowSpan(int32_t y, int32_t xa, int32_t xb, const ShadowTarget& target) {
  if (y <= 0 || y >= target.height) return;
  shadowSpanInRow(y, xa, xb, target);
}

// The triangle's marks in the rows rows.top <= y < rows.bottom only.
static void fillShadowTriangleInRows(const ShadowPoint points[3], const ShadowTarget& target,
                              RowLimits rows) {
  ShadowPoint p0 = points[0], p1 = points[1], p2 = points[2];
  for (;;) {  // stable sort by row
    if (p0.y > p1.y) std::swap(p0, p1);
    if (p1.y <= p2.y) break;
    std::swap(p1, p2);
  }
  if (p2.y < 0 || (p0.x < 0 && p1.x < 0 && p2.x < 0)) return;
  const int64_t a = shadowSlope(p0, p1), b = shadowSlope(p0, p2), c = shadowSlope(p1, p2);
  const int64_t x0 = int64_t{p0.x} * 65536, x1 = int64_t{p1.x} * 65536;
  shadowRows(p0.y, p1.y, x0, b, x0, a, target, rows);
  shadowRows(p1.y, p2.y, x0 + b * (p1.y - p0.y), b, x1, c, target, rows);
}

// Clears the mask in the rows, then marks there the shadow of every face in face order.
static void markRows(const Mesh& mesh, const ShadowPoint* points, const ShadowTarget& shadows,
              RowLimits rows) {
  const ptrdiff_t stride = shadows.width;
  std::fill(shadows.mask + rows.top * stride, shadows.mask + rows.bottom * stride, uint8_t{0});
  const FaceIndices* faces = mesh.faces.data();
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ShadowPoint corners[3] = {points[face.a], points[face.b], points[face.c]};
    // A shadow whose rows all lie outside costs no setup.
    const int32_t lowest = std::min({corners[0].y, corners[1].y, corners[2].y});
    const int32_t highest = std::max({corners[0].y, corners[1].y, corners[2].y});
    if (highest <= rows.top || lowest >= rows.bottom) continue;
    fillShadowTriangleInRows(corners, shadows, rows);
  }
}

void fillShadowTriangle(const ShadowPoint points[3], const ShadowTarget& target) {
  fillShadowTriangleInRows(points, target, RowLimits{0, target.height});
}

void darkenShadowedPixels(uint32_t shadowColour, const ShadowTarget& target) {
  darkenRows(1, target.height, shadowColour, target);  // row 0 is never marked
}

void computeShadowPoints(const Mesh& mesh, const LightRig& lights, int width, int height,
                         ShadowPoint* points) {
  const Vector3f* positions = mesh.screenVertices.data();
  const uint32_t vertexCount = mesh.vertexCount;
  // Three vertices per call, each in its own lane: the same point as shadowPoint gives.
  uint32_t v = 0;
  for (; v + 3 <= vertexCount; v += 3) shadowPoints3(positions + v, lights, width, height, points + v);
  for (; v < vertexCount; ++v) points[v] = shadowPoint(positions[v], lights, width, height);
}

void markShadows(const Mesh& mesh, const LightRig& lights, int width, int height,
                 uint8_t* shadowMask, ShadowPoint* points) {
  computeShadowPoints(mesh, lights, width, height, points);
  markRows(mesh, points, ShadowTarget{nullptr, shadowMask, width, height}, RowLimits{0, height});
}

void drawShadowsInBand(const Mesh& mesh, const ShadowPoint* points, const uint32_t* textureImage,
                       uint8_t* shadowMask, const RasterTarget& target, RasterBand band,
                       BandClears clears) {
  const ShadowTarget shadows{target.viewBuffer, shadowMask, target.width, target.height};
  markRows(mesh, points, shadows, RowLimits{band.top, band.bottom});
  backdropBandRows(textureImage, shadowMask, target, band, clears.view, clears.depth);
}

void drawShadowAndBackdrop(const Mesh& mesh, const LightRig& lights, const uint32_t* textureImage,
                           const RasterTarget& target, uint8_t* shadowMask, ShadowPoint* points) {
  drawShadowBackdrop(textureImage, target);
  markShadows(mesh, lights, target.width, target.height, shadowMask, points);
  darkenShadowedPixels(kShadowColour,
                       ShadowTarget{target.viewBuffer, shadowMask, target.width, target.height});
}

}  // namespace karvex
