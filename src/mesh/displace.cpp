// Displacement along the vertex normals by the texel brightness.

#include "mesh/displace.h"

#include "mesh/subdivide.h"

namespace karvex {

void displaceMesh(Mesh& mesh, const uint32_t* texture, uint32_t skipColour, float divisor,
                  bool frontFacingOnly) {
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const uint32_t texel = texture[displaceTexelIndex(mesh.texCoords[i])];
    // The fourth byte is masked off both sides because the texture fills differ in it: white
    // texels hold 0xFF there, red ones 0.
    if ((texel & 0x00FFFFFFu) == (skipColour & 0x00FFFFFFu)) continue;
    if (!takesPart(mesh, i, frontFacingOnly)) continue;
    const uint32_t sum = (texel & 0xFF) + ((texel >> 8) & 0xFF) + ((texel >> 16) & 0xFF);
    // A white texel sums to 765, so a divisor of 5800 moves the vertex by about 0.132 times its
    // normal.
    const float amount = static_cast<float>(sum) / divisor;
    const Vector3f n = mesh.vertexNormals[i];
    Vector3f& p = mesh.positions[i];
    p.x += n.x * amount;
    p.y += n.y * amount;
    p.z += n.z * amount;
  }
}

}  // namespace karvex
