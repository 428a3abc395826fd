// Face colour of the flat modes, read from the LightMap at the averaged view normal, the
// light colour of a vertex, read at its own normal, and the spot-light colours of the shadow
// mode, three or four vertices in the lanes of one vector.

#include "raster/mode_inputs.h"

#include <algorithm>

#include "maps/map_set.h"
#include "raster/simd.h"

namespace karvex {

uint32_t faceColour(Vector3f n0, Vector3f n1, Vector3f n2, const uint32_t* lightMap) {
  const float ax = (n0.x + n1.x + n2.x) / 3.0f;
  const float ay = (n0.y + n1.y + n2.y) / 3.0f;
  // Averages of non-unit or non-finite normals can leave 0..510: the clamp keeps the
  // lookup inside the map.
  const Int32x4 uv =
      roundClamped4(float4(255.0f * ax + 255.0f, 255.0f * ay + 255.0f, 0.0f), 0.0f, 511.0f);
  const int32_t u = int32Lane<0>(uv);
  const int32_t v = int32Lane<1>(uv);
  return lightMap[v * kMapSize + u] | 0xFF000000u;
}

uint32_t vertexLightTexel(Vector3f normal, const uint32_t* lightMap) {
  // The EnvCoord's float sums rounded in one conversion; clamping before the rounding gives
  // what clamping the rounded EnvCoord gives (511.6 and 511 both end at 511).
  const Int32x4 uv = roundClamped4(
      float4(normal.x * 255.0f + 255.0f, normal.y * 255.0f + 255.0f, 0.0f), 0.0f, 511.0f);
  return lightMap[int32Lane<1>(uv) * kMapSize + int32Lane<0>(uv)];
}

namespace {

// The rotated spot-light colours of the four vertices in the lanes of the position and
// normal vectors, lane by lane in the order spotLightColours states.
void spotLightLanes(Float4 px, Float4 py, Float4 pz, Float4 nx, Float4 ny, Float4 nz,
                    const LightRig& lights, uint32_t colours[4]) {
  const float* spot = lights.spotLightPosition;
  Float4 lx = _mm_sub_ps(_mm_set1_ps(spot[0]), px);
  Float4 ly = _mm_sub_ps(_mm_set1_ps(spot[1]), py);
  Float4 lz = _mm_sub_ps(_mm_set1_ps(spot[2]), pz);
  const Float4 lengthSquared =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly)), _mm_mul_ps(lz, lz));
  const Float4 inverseLength = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(lengthSquared));
  lx = _mm_mul_ps(lx, inverseLength);
  ly = _mm_mul_ps(ly, inverseLength);
  lz = _mm_mul_ps(lz, inverseLength);
  const Float4 cosine =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, lx), _mm_mul_ps(ny, ly)), _mm_mul_ps(nz, lz));
  // maxps returns its second operand when either is not a number: such a lane gives 0.
  const Float4 d = _mm_max_ps(cosine, _mm_setzero_ps());
  Float4 s = _mm_mul_ps(d, d);  // d^2
  s = _mm_mul_ps(s, s);         // d^4
  s = _mm_mul_ps(s, s);         // d^8
  s = _mm_mul_ps(s, s);         // d^16
  s = _mm_mul_ps(s, s);         // d^32
  const LightSource& light = lights.lightList[0];
  Int32x4 channel[3];
  for (int k = 0; k < 3; ++k) {
    const Float4 lit = _mm_add_ps(
        _mm_add_ps(_mm_set1_ps(light.midColour[k]), _mm_mul_ps(_mm_set1_ps(light.baseColour[k]), d)),
        _mm_mul_ps(_mm_set1_ps(light.peakColour[k]), s));
    channel[k] = roundClamped4(lit, 0.0f, 255.0f);  // the sum is never below 0
  }
  // Channel 2 in byte 0, channel 0 in byte 1, channel 1 in byte 2 (each 0..255).
  const Int32x4 rotated = _mm_or_si128(
      _mm_or_si128(channel[2], _mm_slli_epi32(channel[0], 8)), _mm_slli_epi32(channel[1], 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(colours), rotated);
}

}  // namespace

void spotLightColours(const Vector3f positions[3], const Vector3f normals[3],
                      const LightRig& lights, uint32_t colours[3]) {
  // Lane i is vertex i; lane 3 repeats vertex 0 and is dropped.
  const auto lanes = [](float a, float b, float c) { return _mm_setr_ps(a, b, c, a); };
  uint32_t four[4];
  spotLightLanes(lanes(positions[0].x, positions[1].x, positions[2].x),
                 lanes(positions[0].y, positions[1].y, positions[2].y),
                 lanes(positions[0].z, positions[1].z, positions[2].z),
                 lanes(normals[0].x, normals[1].x, normals[2].x),
                 lanes(normals[0].y, normals[1].y, normals[2].y),
                 lanes(normals[0].z, normals[1].z, normals[2].z), lights, four);
  for (int i = 0; i < 3; ++i) colours[i] = four[i];
}

void spotLightVertexColours(const Vector3f* positions, const Vector3f* normals, uint32_t count,
                            const LightRig& lights, uint32_t* colours) {
  // Four vertices a step; the last step repeats its last vertex in the lanes past count.
  for (uint32_t i = 0; i < count; i += 4) {
    const uint32_t k[4] = {i, std::min(i + 1, count - 1), std::min(i + 2, count - 1),
                           std::min(i + 3, count - 1)};
    const Vector3f p[4] = {positions[k[0]], positions[k[1]], positions[k[2]], positions[k[3]]};
    const Vector3f n[4] = {normals[k[0]], normals[k[1]], normals[k[2]], normals[k[3]]};
    uint32_t four[4];
    spotLightLanes(_mm_setr_ps(p[0].x, p[1].x, p[2].x, p[3].x),
                   _mm_setr_ps(p[0].y, p[1].y, p[2].y, p[3].y),
                   _mm_setr_ps(p[0].z, p[1].z, p[2].z, p[3].z),
                   _mm_setr_ps(n[0].x, n[1].x, n[2].x, n[3].x),
                   _mm_setr_ps(n[0].y, n[1].y, n[2].y, n[3].y),
                   _mm_setr_ps(n[0].z, n[1].z, n[2].z, n[3].z), lights, four);
    for (uint32_t j = 0; j < 4 && i + j < count; ++j) colours[i + j] = four[j];
  }
}

}  // namespace karvex
