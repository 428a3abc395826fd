// Face colour of the flat modes, read from the LightMap at the averaged view normal, and the
// light colour of a vertex, read at its own normal.

#include "raster/mode_inputs.h"

#include <algorithm>

#include "maps/map_set.h"
#include "raster/conventions.h"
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
  const EnvCoord e = toEnvCoord(normal);
  const int32_t u = std::clamp<int32_t>(e.u, 0, kMapSize - 1);
  const int32_t v = std::clamp<int32_t>(e.v, 0, kMapSize - 1);
  return lightMap[v * kMapSize + u];
}

}  // namespace karvex
