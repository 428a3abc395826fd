// Texture coordinates from vertex positions: three planar projections and a spherical one.

#include "mesh/tex_coords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mesh/rounding.h"

namespace karvex {

TexCoord texCoordFor(Vector3f p, TexMapping mapping) {
  // Computed in double, rounded to nearest with ties to even; values that are NaN or out
  // of range (e.g. the all-ones word behind the last vertex) saturate.
  const double x = p.x, y = p.y, z = p.z;
  double u = 0.0, v = 0.0;
  switch (mapping) {
    case TexMapping::PlanarXY:
      u = 256.0 * x + 256.0;
      v = 256.0 * y + 256.0;
      break;
    case TexMapping::PlanarXZ:
      u = 256.0 * y + 256.0;
      v = 256.0 * z + 256.0;
      break;
    case TexMapping::PlanarYZ:
      u = 256.0 * z + 256.0;
      v = 256.0 * y + 256.0;
      break;
    case TexMapping::Spherical: {
      // The angle lies in (-pi, pi] with atan2(0, 0) = 0: adding +0.0 turns a -0.0 into
      // +0.0 (and changes nothing else), so the sign of a zero never moves a vertex from
      // one side of the seam to the other, and points on the y axis map to the middle column.
      u = 256.0 * std::atan2(x + 0.0, z + 0.0) / (2.0 * std::numbers::pi) + 256.0;
      const double r = std::sqrt(x * x + y * y + z * z);
      // At the origin y / r is 0 / 0; the origin maps to the middle row, v = 256.
      v = r == 0.0 ? 256.0 : 256.0 * std::atan(y / r) / std::numbers::pi + 256.0;
      break;
    }
  }
  return {roundToInt16(u), roundToInt16(v)};
}

void buildTexCoords(Mesh& mesh, TexMapping mapping) {
  const size_t vertexCount = mesh.vertexCount;
  if (mesh.texCoords.size() < vertexCount + 1) mesh.texCoords.resize(vertexCount + 1);
  const size_t stored = std::min(vertexCount + 1, mesh.positions.size());
  for (size_t i = 0; i < stored; ++i) mesh.texCoords[i] = texCoordFor(mesh.positions[i], mapping);
  // Vertices (or the slot behind the last one) without storage map like the origin.
  for (size_t i = stored; i < vertexCount + 1; ++i) {
    mesh.texCoords[i] = texCoordFor({0.0f, 0.0f, 0.0f}, mapping);
  }
}

}  // namespace karvex
