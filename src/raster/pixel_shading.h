#pragma once
// Per-pixel lighting of four pixels at once for the walker's span routines: the pixel
// lights broadcast to four lanes, the transpose from per-pixel vectors to per-component
// lanes, the renormalised normal, depth tests, bilinear texels and the pixel writes.
// Lane k of every vector here belongs to pixel k of a group of four.

#include <cstdint>

#include "maps/lights.h"
#include "raster/depth.h"
#include "raster/simd.h"
#include "raster/triangle_walker.h"

namespace karvex {

// One pixel light, each value broadcast to four lanes.
struct PixelLightLanes {
  Float4 direction[3];  // x, y, z
  Float4 diffuse[3];    // blue, green, red
  Float4 ambient[3];    // blue, green, red
  Float4 specular[3];   // blue, green, red
};

struct PixelLightTable {
  PixelLightLanes lights[3];
};

inline PixelLightTable pixelLightTable(const PixelLight (&lights)[3]) {
  PixelLightTable table;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      table.lights[i].direction[k] = _mm_set1_ps(lights[i].direction[k]);
      table.lights[i].diffuse[k] = _mm_set1_ps(lights[i].diffuse[k]);
      table.lights[i].ambient[k] = _mm_set1_ps(lights[i].ambient[k]);
      table.lights[i].specular[k] = _mm_set1_ps(lights[i].specular[k]);
    }
  }
  return table;
}

// Four per-pixel vectors r0..r3 (lanes x, y, z, w) as four per-component vectors: out[0]
// holds the four x, out[1] the four y and so on. Only moves bits.
inline void transpose4(Float4 r0, Float4 r1, Float4 r2, Float4 r3, Float4 out[4]) {
  const Float4 t0 = _mm_unpacklo_ps(r0, r1);  // x0 x1 y0 y1
  const Float4 t1 = _mm_unpacklo_ps(r2, r3);  // x2 x3 y2 y3
  const Float4 t2 = _mm_unpackhi_ps(r0, r1);  // z0 z1 w0 w1
  const Float4 t3 = _mm_unpackhi_ps(r2, r3);  // z2 z3 w2 w3
  out[0] = _mm_movelh_ps(t0, t1);
  out[1] = _mm_movehl_ps(t1, t0);
  out[2] = _mm_movelh_ps(t2, t3);
  out[3] = _mm_movehl_ps(t3, t2);
}

// The next group of four pixels of a set-NT run whose values are at normal and texDepth:
// pixel k has the start plus its steps added one at a time. nrm receives the normals and tex
// the texture-depth lanes (u, v, z, spare) as per-component vectors; normal and texDepth
// move on past the group.
[[gnu::always_inline]] inline void nextGroupNT(Float4& normal, Float4& texDepth,
                                               const AttributesNT& step, Float4 nrm[4],
                                               Float4 tex[4]) {
  const Float4 n0 = normal, t0 = texDepth;
  const Float4 n1 = _mm_add_ps(n0, step.normal), t1 = _mm_add_ps(t0, step.texDepth);
  const Float4 n2 = _mm_add_ps(n1, step.normal), t2 = _mm_add_ps(t1, step.texDepth);
  const Float4 n3 = _mm_add_ps(n2, step.normal), t3 = _mm_add_ps(t2, step.texDepth);
  normal = _mm_add_ps(n3, step.normal);
  texDepth = _mm_add_ps(t3, step.texDepth);
  transpose4(t0, t1, t2, t3, tex);
  transpose4(n0, n1, n2, n3, nrm);
}

// The set-N values (depth, normal) as one vector (nx, ny, nz, z), bit for bit: adding the
// steps in this form gives each lane what its own addition gives.
inline Float4 normalAndDepth(const AttributesN& a) {
  const Float4 high = _mm_unpackhi_ps(a.normal, _mm_set1_ps(a.z));  // nz z 0 z
  return _mm_movelh_ps(a.normal, high);                             // nx ny nz z
}

// Four normals, one per lane.
struct Normals4 {
  Float4 x, y, z;
};

// Blue, green and red of four pixels, as named values rather than an array, so that the
// compiler keeps them in registers through the loops over the lights.
struct Channels4 {
  Float4 blue, green, red;
};

// (a.x * b.x + a.y * b.y) + a.z * b.z per lane: the order of two horizontal additions over
// (x, y, z, 0).
inline Float4 dot4(const Normals4& n, const Float4 (&direction)[3]) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(n.x, direction[0]), _mm_mul_ps(n.y, direction[1])),
                    _mm_mul_ps(n.z, direction[2]));
}

// n * 1 / sqrt(n . n) per lane, with the exact square root and division (the same on every
// processor). A zero normal gives NaN lanes.
inline Normals4 renormalized(const Normals4& n) {
  const Float4 lengthSquared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n.x, n.x), _mm_mul_ps(n.y, n.y)),
                                          _mm_mul_ps(n.z, n.z));
  const Float4 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(lengthSquared));
  return {_mm_mul_ps(n.x, k), _mm_mul_ps(n.y, k), _mm_mul_ps(n.z, k)};
}

// x^8 and x^16 by repeated squaring.
inline Float4 power8(Float4 x) {
  const Float4 x2 = _mm_mul_ps(x, x);
  const Float4 x4 = _mm_mul_ps(x2, x2);
  return _mm_mul_ps(x4, x4);
}
inline Float4 power16(Float4 x) {
  const Float4 x8 = power8(x);
  return _mm_mul_ps(x8, x8);
}

// Per lane: value where the mask lane is all ones, otherwise old.
inline Float4 selectFloat4(Float4 mask, Float4 value, Float4 old) {
  return _mm_or_ps(_mm_and_ps(mask, value), _mm_andnot_ps(mask, old));
}

// Pixels from blue, green and red lanes already in 0..255: bytes 0, 1, 2; byte 3 zero.
inline Int32x4 packPixels4(Int32x4 blue, Int32x4 green, Int32x4 red) {
  return _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi32(green, 8)), _mm_slli_epi32(red, 16));
}

// The strict float depth test of the four pixels at depth: lanes where z < stored (NaN
// fails) are all ones. Writes nothing.
inline Float4 depthPasses4(Float4 z, const DepthEntry* depth) {
  return _mm_cmplt_ps(z, loadFloatDepth4(depth));
}

// firstLaneMask4 as a float mask.
inline Float4 firstLanes4(int32_t count) { return _mm_castsi128_ps(firstLaneMask4(count)); }

// Whether the last group of four of a run lies inside the band: then its entries past the
// run's end are the band's own, which no other worker touches, and the group may read and
// rewrite all four of them with the lanes past the end masked off.
template <class Attributes>
inline bool lastGroupInBand(const SpanRun<Attributes>& run, const SpanFrame& frame) {
  return run.left + ((run.right - run.left + 3) & ~3) <= frame.band.right;
}

// Writes the pixels and depths of the lanes that passed, all four entries inside the band.
inline void writeGroup4(uint32_t* view, DepthEntry* depth, Float4 z, Int32x4 pixels,
                        Float4 pass) {
  storeFloatDepth4(depth, selectFloat4(pass, z, loadFloatDepth4(depth)));
  maskedStore4(view, pixels, _mm_castps_si128(pass));
}
// The same for the lanes of laneBits among the first count entries, one at a time: for the
// group at a span's end, whose other entries may lie outside the band.
inline void writeLanes(uint32_t* view, DepthEntry* depth, Float4 z, Int32x4 pixels, int laneBits,
                       int count) {
  alignas(16) float zs[4];
  alignas(16) uint32_t ps[4];
  _mm_store_ps(zs, z);
  _mm_store_si128(reinterpret_cast<__m128i*>(ps), pixels);
  for (int k = 0; k < count; ++k) {
    if ((laneBits >> k) & 1) {
      depth[k] = floatDepthEntry(zs[k]);
      view[k] = ps[k];
    }
  }
}

// The depth test of the first count (1..3) lanes, read one entry at a time: bit k set
// where z lane k < the stored depth k.
inline int depthPassBits(Float4 z, const DepthEntry* depth, int count) {
  alignas(16) float zs[4];
  _mm_store_ps(zs, z);
  int bits = 0;
  for (int k = 0; k < count; ++k) {
    if (zs[k] < depth[k].real()) bits |= 1 << k;
  }
  return bits;
}

// The bilinear sample of four texture positions: per lane u' = min(u, 510), v' = min(v, 510),
// the texel column and row truncated toward zero, fu and fv their fractions, and per channel
// (blue, green, red) ((w00 t00 + w10 t10) + w01 t01) + w11 t11 on the byte values, with
// w00 = (1 - fu)(1 - fv), w10 = fu (1 - fv), w01 = (1 - fu) fv, w11 = fu fv. Positions below
// 0 (or NaN) read column or row 0, so no read leaves the 512 by 512 texture. Always inlined:
// called, its channels went through memory.
[[gnu::always_inline]] inline Channels4 sampleBilinear4(Float4 u, Float4 v,
                                                        const uint32_t* texture) {
  const Float4 last = _mm_set1_ps(510.0f);
  const Float4 zero = _mm_setzero_ps();
  const Float4 uc = _mm_min_ps(u, last);  // NaN gives 510
  const Float4 vc = _mm_min_ps(v, last);
  const Int32x4 iu = _mm_cvttps_epi32(_mm_max_ps(uc, zero));
  const Int32x4 iv = _mm_cvttps_epi32(_mm_max_ps(vc, zero));
  const Float4 fu = _mm_sub_ps(uc, _mm_cvtepi32_ps(iu));
  const Float4 fv = _mm_sub_ps(vc, _mm_cvtepi32_ps(iv));
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(_mm_slli_epi32(iv, 9), iu));
  // Each pixel's two texels of a row in one 64-bit load, then the same texel of the four
  // pixels into one vector.
  const auto pair = [&](int k, int row) {
    return _mm_castsi128_ps(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texture + index[k] + row)));
  };
  const Float4 top01 = _mm_movelh_ps(pair(0, 0), pair(1, 0));  // t00 t10 of pixels 0 and 1
  const Float4 top23 = _mm_movelh_ps(pair(2, 0), pair(3, 0));
  const Float4 low01 = _mm_movelh_ps(pair(0, 512), pair(1, 512));  // t01 t11
  const Float4 low23 = _mm_movelh_ps(pair(2, 512), pair(3, 512));
  const auto evens = [](Float4 a, Float4 b) {
    return _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  };
  const auto odds = [](Float4 a, Float4 b) {
    return _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  };
  const Int32x4 t00 = evens(top01, top23), t10 = odds(top01, top23);
  const Int32x4 t01 = evens(low01, low23), t11 = odds(low01, low23);
  const Float4 one = _mm_set1_ps(1.0f);
  const Float4 gu = _mm_sub_ps(one, fu), gv = _mm_sub_ps(one, fv);
  const Float4 w00 = _mm_mul_ps(gu, gv), w10 = _mm_mul_ps(fu, gv);
  const Float4 w01 = _mm_mul_ps(gu, fv), w11 = _mm_mul_ps(fu, fv);
  const Int32x4 byteMask = _mm_set1_epi32(0xFF);
  // Byte 0 of each texel; the caller shifts the texels down for the other channels.
  const auto channel = [&](Int32x4 b00, Int32x4 b10, Int32x4 b01, Int32x4 b11) {
    const auto value = [&](Int32x4 texel) { return _mm_cvtepi32_ps(_mm_and_si128(texel, byteMask)); };
    const Float4 sum = _mm_add_ps(_mm_mul_ps(w00, value(b00)), _mm_mul_ps(w10, value(b10)));
    return _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(w01, value(b01))), _mm_mul_ps(w11, value(b11)));
  };
  const auto down = [](Int32x4 texel, int bits) { return _mm_srli_epi32(texel, bits); };
  return {channel(t00, t10, t01, t11),
          channel(down(t00, 8), down(t10, 8), down(t01, 8), down(t11, 8)),
          channel(down(t00, 16), down(t10, 16), down(t01, 16), down(t11, 16))};
}

// The lighting of the textured modes for four renormalised normals: per light
// d = max(n . direction, 0) and c = d * diffuse + d^16 * specular, the per-channel maximum
// over the lights from 0, then clamped at 255. Blue, green, red.
inline Channels4 clampedLighting16(const Normals4& n, const PixelLightTable& table) {
  const Float4 zero = _mm_setzero_ps();
  Channels4 acc{zero, zero, zero};
  const auto channel = [](Float4 sum, Float4 d, Float4 d16, Float4 diffuse, Float4 specular) {
    return _mm_max_ps(sum, _mm_add_ps(_mm_mul_ps(d, diffuse), _mm_mul_ps(d16, specular)));
  };
  for (const PixelLightLanes& light : table.lights) {
    const Float4 d = _mm_max_ps(dot4(n, light.direction), zero);  // NaN gives 0
    const Float4 d16 = power16(d);
    acc.blue = channel(acc.blue, d, d16, light.diffuse[0], light.specular[0]);
    acc.green = channel(acc.green, d, d16, light.diffuse[1], light.specular[1]);
    acc.red = channel(acc.red, d, d16, light.diffuse[2], light.specular[2]);
  }
  const Float4 ceiling = _mm_set1_ps(255.0f);
  return {_mm_min_ps(acc.blue, ceiling), _mm_min_ps(acc.green, ceiling),
          _mm_min_ps(acc.red, ceiling)};
}

// The lighting of the transparent textured modes for four renormalised normals and the mask
// of the fragments that carry highlights: per light d = n . direction, the sixteenth-power
// specular term from d before the clamp (a light behind still shines) where the mask is set,
// c = max(d, 0) * diffuse + s + ambient; the per-channel maximum over the lights from 0,
// clamped at 255 after the maximum.
inline Channels4 frontLighting16(const Normals4& n, Float4 front, const PixelLightTable& table) {
  const Float4 zero = _mm_setzero_ps();
  Channels4 acc{zero, zero, zero};
  const auto channel = [](Float4 sum, Float4 lit, Float4 d16, Float4 diffuse, Float4 specular,
                          Float4 ambient) {
    const Float4 s = _mm_mul_ps(d16, specular);
    return _mm_max_ps(sum, _mm_add_ps(_mm_add_ps(_mm_mul_ps(lit, diffuse), s), ambient));
  };
  for (const PixelLightLanes& light : table.lights) {
    const Float4 d = dot4(n, light.direction);
    // d^16 where the mask is set, else 0: times the (non-negative) specular colour, the
    // same as masking each product.
    const Float4 d16 = _mm_and_ps(front, power16(d));
    const Float4 lit = _mm_max_ps(d, zero);  // NaN gives 0
    acc.blue = channel(acc.blue, lit, d16, light.diffuse[0], light.specular[0], light.ambient[0]);
    acc.green = channel(acc.green, lit, d16, light.diffuse[1], light.specular[1], light.ambient[1]);
    acc.red = channel(acc.red, lit, d16, light.diffuse[2], light.specular[2], light.ambient[2]);
  }
  const Float4 ceiling = _mm_set1_ps(255.0f);
  return {_mm_min_ps(acc.blue, ceiling), _mm_min_ps(acc.green, ceiling),
          _mm_min_ps(acc.red, ceiling)};
}

// Pixels from light times texture per channel: the product rounded to nearest (ties to
// even), shifted right by 8 and saturated to 0..255; byte 3 zero.
inline Int32x4 modulatedPixels4(const Channels4& light, const Channels4& texel) {
  const auto byte = [](Float4 l, Float4 t) {
    return _mm_srli_epi32(roundClamped4(_mm_mul_ps(l, t), 0.0f, 65535.0f), 8);
  };
  return packPixels4(byte(light.blue, texel.blue), byte(light.green, texel.green),
                     byte(light.red, texel.red));
}

// The nearest-surface test of the glass modes: lanes where z - tolerance < nearest <=
// z + tolerance are all ones (NaN fails).
inline Float4 nearestSurface4(Float4 z, Float4 nearest, float tolerance) {
  const Float4 t = _mm_set1_ps(tolerance);
  return _mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(z, t), nearest),
                    _mm_cmple_ps(nearest, _mm_add_ps(z, t)));
}

// The first count (1..3) float depths at depth, read one entry at a time; the other lanes 0.
inline Float4 loadDepthLanes(const DepthEntry* depth, int count) {
  alignas(16) float d[4] = {0, 0, 0, 0};
  for (int k = 0; k < count; ++k) d[k] = depth[k].real();
  return _mm_load_ps(d);
}

// Adds the four pixels byte by byte with saturation at 255.
inline void addPixels4(uint32_t* view, Int32x4 pixels) {
  store4(view, _mm_adds_epu8(load4(view), pixels));
}
// The same for the first count (1..3) pixels, one at a time.
inline void addPixelLanes(uint32_t* view, Int32x4 pixels, int count) {
  alignas(16) uint32_t ps[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ps), pixels);
  for (int k = 0; k < count; ++k) {
    const Int32x4 sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int32_t>(view[k])),
                                      _mm_cvtsi32_si128(static_cast<int32_t>(ps[k])));
    view[k] = static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
  }
}

}  // namespace karvex
