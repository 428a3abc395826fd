// Textured lines ("Textured Line - Env. Mapping", "Textured Line") and their edge loops.
// A line walks its major axis one pixel per step; the minor axis position, depth and both
// map coordinates are Fixed8 accumulators (value * 256) stepped by
// ((far - start) * 256) / n truncated toward zero (quotients from the reciprocal table).
// A pixel copies the map texel at the accumulators' whole parts where the depth test passes.

#include "raster/textured_lines.h"

#include <cstddef>
#include <cstdlib>

#include "raster/span_divide.h"

namespace karvex {
namespace {

inline bool insideView(int32_t x, int32_t y, const RasterTarget& target) {
  return x >= 0 && x < target.width && y >= 0 && y < target.height;
}

inline TexturedLineEnd lineEnd(const ScreenPoint& p, MapCoord c) {
  return {p.x, p.y, p.depth, c.u, c.v};
}

// The mesh edges in stored order, each end's map coordinates from coordOf(vertex index).
template <class CoordOf>
void drawMeshLines(const RasterScene& scene, const RasterTarget& target, const uint32_t* map,
                   CoordOf coordOf) {
  const Mesh& mesh = *scene.mesh;
  const ScreenPoint* screen = scene.screenPoints;
  const MeshEdge* edges = mesh.edges.data();
  const uint32_t edgeCount = mesh.edgeCount;
  for (uint32_t e = 0; e < edgeCount; ++e) {
    const uint16_t first = edgeFirst(edges[e]);
    const uint16_t second = edgeSecond(edges[e]);
    const ScreenPoint& pa = screen[first];
    const ScreenPoint& pb = screen[second];
    // Rejected lines cost no coordinate lookup.
    if (!insideView(pa.x, pa.y, target) || !insideView(pb.x, pb.y, target)) continue;
    drawTexturedLine(lineEnd(pa, coordOf(first)), lineEnd(pb, coordOf(second)), map, target);
  }
}

// The steps of a line from its start end: depth, map column and row and minor-axis
// position per major-axis pixel (all Fixed8).
struct LineSteps {
  Fixed8 z, u, v, minor;
};

// Map column u and row v (Fixed8) in one 64-bit accumulator, v * 2^32 + u + 2^31. u stays
// between its ends' values (|u| < 2^24), so the low half never carries into the high one:
// the high half is v and the low half u + 2^31, and adding v step * 2^32 + u step steps
// both.
inline int64_t packedMapCoord(Fixed8 u, Fixed8 v) {
  return static_cast<int64_t>(v) * 4294967296LL + u + 2147483648LL;
}

// wrappedTexelIndex of a packed coordinate: (uv >> 40) is v >> 8, and the low half >> 8 is
// (u >> 8) + 2^23, whose 2^23 the 18-bit mask drops.
inline uint32_t packedTexelIndex(int64_t uv) {
  const uint32_t row = static_cast<uint32_t>(uv >> 40);
  return (row * 512u + (static_cast<uint32_t>(uv) >> 8)) & 0x3FFFFu;
}

// The n pixels of a line whose start pixel is view[0] / depth[0]: pixel k lies k pixels
// along the major axis (x, or y when kAlongY) and (k * steps.minor) >> 8 along the other.
// The axis is a template argument, so each walk has one stride of its own (width) and
// keeps its accumulators in registers.
template <bool kAlongY>
inline void texturedLinePixels(uint32_t* view, DepthEntry* depth, ptrdiff_t width, int32_t n,
                               Fixed8 z, Fixed8 u, Fixed8 v, LineSteps steps,
                               const uint32_t* map) {
  int64_t uv = packedMapCoord(u, v);
  const int64_t uvStep = static_cast<int64_t>(steps.v) * 4294967296LL + steps.u;
  Fixed8 minor = 0;
  for (int32_t k = 0; k < n; ++k) {
    const ptrdiff_t across = minor >> kEdgeFractionBits;
    const ptrdiff_t i = kAlongY ? k * width + across : k + across * width;
    if (z < depth[i].integer()) {
      depth[i] = integerDepthEntry(z);
      view[i] = map[packedTexelIndex(uv)];
    }
    z += steps.z;
    uv += uvStep;
    minor += steps.minor;
  }
}

}  // namespace

// Interpolants: depth Z, map column U and row V, Fixed8, from the start end's value * 256,
// each step added after every pixel; the minor-axis position likewise (Fixed8, its whole
// part by an arithmetic shift). Lines with |dx| >= |dy| (horizontal, diagonal, shallow)
// start at the end with the smaller x and step along x; the others (vertical, steep) start
// at the smaller y and step along y. Horizontal and vertical lines have a minor step of 0
// and diagonal ones +-256, so the one walk gives each class its own pixels.
void drawTexturedLine(const TexturedLineEnd& a, const TexturedLineEnd& b, const uint32_t* map,
                      const RasterTarget& target) {
  if (!insideView(a.x, a.y, target) || !insideView(b.x, b.y, target)) return;
  const int32_t dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return;
  const bool alongY = std::abs(dx) < std::abs(dy);
  const bool fromB = alongY ? dy < 0 : dx < 0;
  const TexturedLineEnd& start = fromB ? b : a;
  const TexturedLineEnd& far = fromB ? a : b;
  const int32_t n = alongY ? std::abs(dy) : std::abs(dx);
  // 16-bit differences times 256 stay below 2^24 and n < 65536: the table quotient is the
  // truncated division.
  const auto step = [n](int32_t from, int32_t to) { return spanQuotient((to - from) * 256, n); };
  const Fixed8 minorStep = alongY ? step(start.x, far.x) : step(start.y, far.y);
  const Fixed8 zStep = step(start.z, far.z);
  const Fixed8 uStep = step(start.u, far.u);
  const Fixed8 vStep = step(start.v, far.v);

  // The minor accumulator runs from 0: (start * 256 + k * s) >> 8 is start + (k * s >> 8).
  const ptrdiff_t width = target.width;
  const ptrdiff_t origin = start.y * width + start.x;
  uint32_t* view = target.viewBuffer + origin;
  DepthEntry* depth = target.depthBuffer + origin;
  const LineSteps steps{zStep, uStep, vStep, minorStep};
  if (alongY) {
    texturedLinePixels<true>(view, depth, width, n, start.z * 256, start.u * 256, start.v * 256,
                             steps, map);
  } else {
    texturedLinePixels<false>(view, depth, width, n, start.z * 256, start.u * 256,
                              start.v * 256, steps, map);
  }
}

void drawEnvironmentMappedLines(const RasterScene& scene, const RasterTarget& target, RasterBand) {
  const Vector3f* normals = scene.mesh->viewNormals.data();
  drawMeshLines(scene, target, scene.environmentMap, [normals](uint16_t vertex) {
    const EnvCoord e = toEnvCoord(normals[vertex]);
    return MapCoord{e.u, e.v};
  });
}

void drawTextureMappedLines(const RasterScene& scene, const RasterTarget& target, RasterBand) {
  const TexCoord* coords = scene.mesh->texCoords.data();
  drawMeshLines(scene, target, scene.textureImage, [coords](uint16_t vertex) {
    return MapCoord{coords[vertex].u, coords[vertex].v};
  });
}

}  // namespace karvex
