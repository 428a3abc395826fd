#pragma once
// Inputs that the draw entries compute from the geometry stage's output before they call a
// filler: the face colour of the flat modes, a face's map coordinates, the light colour of a
// vertex and the spot-light colours of the shadow mode's vertices.

#include <cstdint>

#include "maps/lights.h"
#include "mesh/mesh.h"
#include "mesh/vector_math.h"
#include "raster/conventions.h"

namespace karvex {

// The colour of a flat-shaded face: the LightMap texel at
// (round(255 * ax + 255), round(255 * ay + 255)) of the averaged, not renormalised, x and y
// of the three view normals, with byte 3 set to 0xFF. The coordinates are clamped to
// 0..511 (NaN gives 0): averages of non-unit normals can lie outside the map.
uint32_t faceColour(Vector3f n0, Vector3f n1, Vector3f n2, const uint32_t* lightMap);

// A face's texture coordinates at its vertices a, b and c, as map coordinates.
inline void faceTexCoords(const TexCoord* texCoords, FaceIndices face, MapCoord out[3]) {
  const TexCoord t[3] = {texCoords[face.a], texCoords[face.b], texCoords[face.c]};
  for (int k = 0; k < 3; ++k) out[k] = {t[k].u, t[k].v};
}

// The EnvCoords of a face's view normals at its vertices a, b and c, as map coordinates.
inline void faceEnvCoords(const Vector3f* viewNormals, FaceIndices face, MapCoord out[3]) {
  const EnvCoord e[3] = {toEnvCoord(viewNormals[face.a]), toEnvCoord(viewNormals[face.b]),
                         toEnvCoord(viewNormals[face.c])};
  for (int k = 0; k < 3; ++k) out[k] = {e[k].u, e[k].v};
}

// The light colour of a vertex: the LightMap texel at the EnvCoord of its view normal
// (column from x, row from y), all four bytes; callers take bytes 0, 1 and 2. The
// coordinates are clamped to 0..511 (NaN gives 0), as for the face colour: they lie in
// 0..510 for unit normals.
uint32_t vertexLightTexel(Vector3f normal, const uint32_t* lightMap);

// The spot-light colours of a face's three vertices, from their screenVertices positions (view
// pixels and depth units) and view normals. Per vertex, with L the unit vector from the
// position to the spot light (exact reciprocal square root), d = max(0, N . L) (0 where it is
// not a number) and s = d^32 (five squarings), channel k of the first light is
// c_k = min(255, mid_k + base_k * d + peak_k * s) in single precision, rounded to nearest.
// The colour holds c2 in byte 0, c0 in byte 1 and c1 in byte 2 (the channels rotated), byte
// 3 zero. A vertex facing away from the startup spot light gets bytes 11, 51, 71.
void spotLightColours(const Vector3f positions[3], const Vector3f normals[3],
                      const LightRig& lights, uint32_t colours[3]);

// The colours spotLightColours gives, for count vertices (positions and normals at the same
// indices), one a vertex: what a face reads at its vertices, computed once for all faces.
void spotLightVertexColours(const Vector3f* positions, const Vector3f* normals, uint32_t count,
                            const LightRig& lights, uint32_t* colours);

}  // namespace karvex
