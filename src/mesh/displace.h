#pragma once
// Displacement of the vertices along their normals by the brightness of the texture.

#include <cstdint>

#include "mesh/mesh.h"

namespace karvex {

// Divisor of the displacement before "dsp factor" is first pressed, and after each option.
constexpr float kInitialDisplaceDivisor = 5800.0f;
constexpr float kDisplaceDivisors[4] = {6800.0f, 13000.0f, 30000.0f, 60000.0f};

// The texel of a vertex on the 512 by 512 texture: column u and row v taken as unsigned
// 16-bit values, the index v * 512 + u wrapped into the texture as the textured render
// modes wrap it. So u = 512 (the upper faces of the unit box) reads column 0 of the next
// row and v = 512 reads row 0, the texels those modes draw there.
inline uint32_t displaceTexelIndex(TexCoord t) {
  return (uint32_t{static_cast<uint16_t>(t.v)} * 512u + static_cast<uint16_t>(t.u)) & 0x3FFFFu;
}

// For each vertex in index order: skip it when its texel equals skipColour in the low 24
// bits, or (frontFacingOnly) when its view normal's z has no sign bit set; otherwise move
// its position by vertexNormals * ((blue + green + red of the texel) / divisor). Normals
// and texture coordinates are those of the last refresh, view normals those of the last
// frame; the caller refreshes the mesh afterwards.
void displaceMesh(Mesh& mesh, const uint32_t* texture, uint32_t skipColour, float divisor,
                  bool frontFacingOnly);

}  // namespace karvex
