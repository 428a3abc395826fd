/*
 * Works out the expected pixels of a row with ordinary float arithmetic. A span function flattens
 * the attributes at its two ends into float arrays, referenceFrameSpan orders and clips them and
 * finds the step per pixel, and a loop then walks the row and hands the stepped values to a pixel
 * function. The Phong spans test against the depth buffer and write both depth and colour. The
 * glass spans read depth without changing it and add light to the colour already there, so the
 * depth they compare with must be in the surface beforehand. Brackets and repeated additions are
 * part of the result, since regrouping them changes the float rounding.
 */
#pragma once
// Plain scalar versions of the per-pixel shading spans, one pixel at a time and one value
// at a time, in the order the fillers document: the references of the four-wide spans.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "maps/lights.h"
#include "mesh/rounding.h"
#include "raster/raster_surface.h"
#include "raster/triangle_walker.h"

namespace karvex::testing {

// minps and maxps: the second operand when either is NaN.
inline float minLane(float a, float b) { return a < b ? a : b; }
inline float maxLane(float a, float b) { return a > b ? a : b; }

// The float lanes of a vector.
struct Lanes {
  float v[4];
};
inline Lanes lanesOf(Float4 x) {
  Lanes l;
  _mm_storeu_ps(l.v, x);
  return l;
}

inline uint32_t byteOf(float value) {
  // The limits are applied before the rounding: 300 gives 255 and -3 gives 0. NaN gives 0, because
  // the comparison in maxLane fails and picks its second operand.
  return static_cast<uint32_t>(roundSaturated<int32_t>(minLane(maxLane(value, 0.0f), 255.0f)));
}

// Real Phong shading of one unnormalised normal.
inline uint32_t referencePhongPixel(const float normal[3], const PixelLight (&lights)[3]) {
  const float len2 = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  // A zero normal makes k infinite and n NaN. minLane below then turns the NaN value into 255, so
  // such a pixel comes out as 0x00FFFFFF.
  const float k = 1.0f / std::sqrt(len2);
  const float n[3] = {normal[0] * k, normal[1] * k, normal[2] * k};
  float acc[3] = {0, 0, 0};
  for (const PixelLight& light : lights) {
    const float* l = light.direction;
    const float d = (n[0] * l[0] + n[1] * l[1]) + n[2] * l[2];
    const float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4;
    for (int c = 0; c < 3; ++c) {
      // d keeps its sign while d8 is never negative, so at d = -1 the value is specular minus
      // diffuse. A negative value loses against acc, which starts at 0.
      const float value = d * light.diffuse[c] + d8 * light.specular[c];
      // Lights combine by maximum, not by sum: contributions of 100 and 180 give 180.
      acc[c] = maxLane(acc[c], minLane(value, 255.0f));
    }
  }
  return byteOf(acc[0]) | byteOf(acc[1]) << 8 | byteOf(acc[2]) << 16;
}

// Four float lanes of a span, stepped one value at a time.
struct ScalarSpan {
  // left is the first pixel and right is one past the last. start holds the values at left after
  // clipping. The arrays bound count to 8; the spans here use 4 and 6.
  int32_t left, right;
  float start[8], step[8];
};

// The span frame literally on count float values per end.
inline bool referenceFrameSpan(const SpanFrame& frame, int32_t xa, const float* a, int32_t xb,
                               const float* b, int count, ScalarSpan& run) {
  if (xa == xb) return false;
  // After the swap xa is the left end. The value pointers move with it, so the caller's arrays
  // stay as they are.
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(a, b);
  }
  if (xa >= frame.rightLimit || xb <= frame.leftLimit) return false;
  for (int i = 0; i < count; ++i) {
    // The step uses the full width before any clipping, so cutting the span does not change its
    // slope. xb - xa is above 0 here, as equal ends have already returned.
    run.step[i] = (b[i] - a[i]) / static_cast<float>(xb - xa);
    run.start[i] = a[i];
  }
  int32_t rightLimit = frame.rightLimit;
  // A span that starts on or before the left limit ends at a different right limit. Equality
  // counts here, although such a span needs no move of its start below.
  if (xa <= frame.leftLimit) rightLimit = frame.rightLimitAfterLeftEdge;
  if (xa < frame.leftLimit) {
    for (int i = 0; i < count; ++i) {
      // One multiplication skips the hidden pixels. From xa = -4 with value 0 to xb = 6 with value
      // 20 the step is 2, and a left limit of 0 gives the start value 8. xa may be overwritten
      // only after this loop, which needs the old position.
      run.start[i] = a[i] + run.step[i] * static_cast<float>(frame.leftLimit - xa);
    }
    xa = frame.leftLimit;
  }
  run.left = xa;
  run.right = std::min(xb, rightLimit);
  // The chosen right limit can leave nothing to draw, so the range is tested again.
  return run.left < run.right;
}

// Set-N values as z, nx, ny, nz.
inline void scalarValues(const AttributesN& a, float out[4]) {
  // z goes first so that the spans can pass v + 1 as the normal. Lane 3 of the vector is not read.
  const Lanes n = lanesOf(a.normal);
  out[0] = a.z;
  out[1] = n.v[0];
  out[2] = n.v[1];
  out[3] = n.v[2];
}

// Interpolates the normal linearly without renormalising it; referencePhongPixel normalises it at
// each pixel that passes the depth test.
inline void referencePhongSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb,
                               const AttributesN& b, const SpanFrame& frame,
                               const PixelLight (&lights)[3], Surface& s) {
  float va[4], vb[4];
  scalarValues(a, va);
  scalarValues(b, vb);
  ScalarSpan run;
  if (!referenceFrameSpan(frame, xa, va, xb, vb, 4, run)) return;
  float v[4] = {run.start[0], run.start[1], run.start[2], run.start[3]};
  for (int32_t x = run.left; x < run.right; ++x) {
    const size_t i = s.index(x, y);
    // The comparison is strict, so at equal depth the pixel already there stays.
    if (v[0] < s.depth[i].real()) {
      s.depth[i] = floatDepthEntry(v[0]);
      s.view[i] = referencePhongPixel(v + 1, lights);
    }
    // Stepping happens for hidden pixels too, otherwise the values would lag behind x. The
    // repeated addition accumulates rounding that start + k * step would not.
    for (int k = 0; k < 4; ++k) v[k] += run.step[k];
  }
}

// The bilinear texel at (u, v), channel c (0 blue, 1 green, 2 red). Positions below 0 read
// column or row 0, as the filler does.
inline float referenceBilinear(float u, float v, const uint32_t* texture, int c) {
  // The upper limit of 510 keeps the neighbour at iu + 1 or iv + 1 within the 512 by 512 map.
  const float uc = minLane(u, 510.0f), vc = minLane(v, 510.0f);
  const int iu = static_cast<int>(maxLane(uc, 0.0f)), iv = static_cast<int>(maxLane(vc, 0.0f));
  // The fractions come from the position before it is raised to 0. At u = -0.25 column 0 is read
  // with fu = -0.25, so the weights are 1.25 and -0.25 and the result can leave 0..255.
  const float fu = uc - static_cast<float>(iu), fv = vc - static_cast<float>(iv);
  auto texel = [&](int du, int dv) {
    return static_cast<float>((texture[(iv + dv) * 512 + iu + du] >> (8 * c)) & 0xFF);
  };
  // With fu = 0.25 and fv = 0.5 the weights are 0.375, 0.125, 0.375 and 0.125.
  return (((1 - fu) * (1 - fv)) * texel(0, 0) + (fu * (1 - fv)) * texel(1, 0)) +
         ((1 - fu) * fv) * texel(0, 1) + (fu * fv) * texel(1, 1);
}

// Bilinear-filtered texture with Phong shading of one unnormalised normal at (u, v).
inline uint32_t referenceBilinearPhongPixel(const float normal[3], float u, float v,
                                            const uint32_t* texture,
                                            const PixelLight (&lights)[3]) {
  const float len2 = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  const float k = 1.0f / std::sqrt(len2);
  const float n[3] = {normal[0] * k, normal[1] * k, normal[2] * k};
  float acc[3] = {0, 0, 0};
  for (const PixelLight& light : lights) {
    const float* l = light.direction;
    // Here d is raised to 0 before the powers are taken, so a light from behind adds neither
    // diffuse nor specular. A zero normal, whose d is NaN, also ends at 0 and gives black.
    const float d = maxLane((n[0] * l[0] + n[1] * l[1]) + n[2] * l[2], 0.0f);
    const float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8;
    for (int c = 0; c < 3; ++c) {
      // There is no limit per light; the maximum is capped at 255 once, in the product below.
      acc[c] = maxLane(acc[c], d * light.diffuse[c] + d16 * light.specular[c]);
    }
  }
  uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    const float product = minLane(acc[c], 255.0f) * referenceBilinear(u, v, texture, c);
    // The shift divides by 256, not 255, so full light on a full texel gives 255 * 255 = 65025 and
    // then 254. The clamp catches the values outside 0..255 that extrapolated texels can cause.
    const int32_t shifted = roundSaturated<int32_t>(product) >> 8;
    pixel |= static_cast<uint32_t>(std::clamp(shifted, 0, 255)) << (8 * c);
  }
  return pixel;
}

// Set-NT values as nx, ny, nz, u, v, z.
inline void scalarValues(const AttributesNT& a, float out[6]) {
  const Lanes n = lanesOf(a.normal), t = lanesOf(a.texDepth);
  for (int k = 0; k < 3; ++k) {
    out[k] = n.v[k];
    out[3 + k] = t.v[k];
  }
}

// The first three values are the normal, so v itself is passed as the normal, with v[3] and v[4]
// as the texture position and v[5] as the depth.
inline void referenceBilinearPhongSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                                       const AttributesNT& b, const SpanFrame& frame,
                                       const PixelLight (&lights)[3], const uint32_t* texture,
                                       Surface& s) {
  float va[6], vb[6];
  scalarValues(a, va);
  scalarValues(b, vb);
  ScalarSpan run;
  if (!referenceFrameSpan(frame, xa, va, xb, vb, 6, run)) return;
  float v[6];
  for (int k = 0; k < 6; ++k) v[k] = run.start[k];
  for (int32_t x = run.left; x < run.right; ++x) {
    const size_t i = s.index(x, y);
    if (v[5] < s.depth[i].real()) {
      s.depth[i] = floatDepthEntry(v[5]);
      s.view[i] = referenceBilinearPhongPixel(v, v[3], v[4], texture, lights);
    }
    for (int k = 0; k < 6; ++k) v[k] += run.step[k];
  }
}

// The nearest-surface test: z - 1.1 < nearest <= z + 1.1.
inline bool referenceFront(float z, float nearest) {
  // For z = 10 a stored depth of 9 passes, while 8.8 and 11.2 fail. The window lets a fragment
  // match a stored depth that differs slightly from its own.
  return z - 1.1f < nearest && nearest <= z + 1.1f;
}

// Glass: the light one fragment adds, from its unnormalised normal.
inline uint32_t referenceGlassPixel(const float normal[3], bool front,
                                    const PixelLight (&lights)[3]) {
  const float len2 = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  const float k = 1.0f / std::sqrt(len2);
  // The absolute value lights both sides of a surface alike: (0, 0, -1) is shaded as (0, 0, 1).
  // The textured variant keeps the sign.
  const float n[3] = {normal[0] * k, normal[1] * k, std::fabs(normal[2] * k)};
  float acc[3] = {0, 0, 0};
  for (const PixelLight& light : lights) {
    const float* l = light.direction;
    const float d = (n[0] * l[0] + n[1] * l[1]) + n[2] * l[2];
    const float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4;
    for (int c = 0; c < 3; ++c) {
      const float s = front ? d8 * light.specular[c] : 0.0f;
      // Ambient is added inside the maximum, so the ambient parts of the three lights do not add
      // up. A fragment that is not in front keeps diffuse and ambient but loses the highlight.
      const float value = (d * light.diffuse[c] + s) + light.ambient[c];
      acc[c] = maxLane(acc[c], minLane(value, 255.0f));
    }
  }
  return byteOf(acc[0]) | byteOf(acc[1]) << 8 | byteOf(acc[2]) << 16;
}

// Glass with texture: the light one fragment adds.
inline uint32_t referenceGlassTexturePixel(const float normal[3], float u, float v, bool front,
                                           const uint32_t* texture,
                                           const PixelLight (&lights)[3]) {
  const float len2 = (normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2];
  const float k = 1.0f / std::sqrt(len2);
  const float n[3] = {normal[0] * k, normal[1] * k, normal[2] * k};
  float acc[3] = {0, 0, 0};
  for (const PixelLight& light : lights) {
    const float* l = light.direction;
    const float d = (n[0] * l[0] + n[1] * l[1]) + n[2] * l[2];
    const float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8;
    for (int c = 0; c < 3; ++c) {
      const float s = front ? d16 * light.specular[c] : 0.0f;
      // Only the diffuse factor is raised to 0. The highlight uses the signed d, whose 16th power
      // is positive, so at d = -1 a front fragment gets the full specular value.
      acc[c] = maxLane(acc[c], (maxLane(d, 0.0f) * light.diffuse[c] + s) + light.ambient[c]);
    }
  }
  uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    const float product = minLane(acc[c], 255.0f) * referenceBilinear(u, v, texture, c);
    const int32_t shifted = roundSaturated<int32_t>(product) >> 8;
    pixel |= static_cast<uint32_t>(std::clamp(shifted, 0, 255)) << (8 * c);
  }
  return pixel;
}

// Byte-wise addition with saturation at 255.
inline uint32_t addSaturated(uint32_t a, uint32_t b) {
  uint32_t sum = 0;
  for (int k = 0; k < 32; k += 8) {
    // Each byte is limited by itself, so no carry reaches the next one: 0xF0 + 0x20 gives 0xFF.
    // The glass pixels have a zero top byte, which leaves the top byte of the view unchanged.
    sum |= std::min<uint32_t>(((a >> k) & 0xFF) + ((b >> k) & 0xFF), 255) << k;
  }
  return sum;
}

// Adds light at each pixel of the clipped span with no depth rejection; depth decides just the
// highlight. As depth is not written and saturated addition gives the same sum in any order,
// overlapping glass spans can be drawn in any order.
inline void referenceGlassSpan(int32_t y, int32_t xa, const AttributesN& a, int32_t xb,
                               const AttributesN& b, const SpanFrame& frame,
                               const PixelLight (&lights)[3], Surface& s) {
  float va[4], vb[4];
  scalarValues(a, va);
  scalarValues(b, vb);
  ScalarSpan run;
  if (!referenceFrameSpan(frame, xa, va, xb, vb, 4, run)) return;
  float v[4] = {run.start[0], run.start[1], run.start[2], run.start[3]};
  for (int32_t x = run.left; x < run.right; ++x) {
    const size_t i = s.index(x, y);
    const bool front = referenceFront(v[0], s.depth[i].real());
    s.view[i] = addSaturated(s.view[i], referenceGlassPixel(v + 1, front, lights));
    for (int k = 0; k < 4; ++k) v[k] += run.step[k];
  }
}

// Works as referenceGlassSpan does, but on six values per end, with the depth in v[5] and the
// light scaled by the filtered texture.
inline void referenceGlassTextureSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                                      const AttributesNT& b, const SpanFrame& frame,
                                      const PixelLight (&lights)[3], const uint32_t* texture,
                                      Surface& s) {
  float va[6], vb[6];
  scalarValues(a, va);
  scalarValues(b, vb);
  ScalarSpan run;
  if (!referenceFrameSpan(frame, xa, va, xb, vb, 6, run)) return;
  float v[6];
  for (int k = 0; k < 6; ++k) v[k] = run.start[k];
  for (int32_t x = run.left; x < run.right; ++x) {
    const size_t i = s.index(x, y);
    const bool front = referenceFront(v[5], s.depth[i].real());
    s.view[i] = addSaturated(s.view[i],
                             referenceGlassTexturePixel(v, v[3], v[4], front, texture, lights));
    for (int k = 0; k < 6; ++k) v[k] += run.step[k];
  }
}

}  // namespace karvex::testing
