// The render-mode dispatcher: per face, edge or vertex it rounds the geometry stage's output
// to screen points, prepares the mode's attributes and hands the primitive to its filler.

#include "raster/rasterizer.h"

#include <cstddef>

#include "maps/map_set.h"
#include "mesh/rounding.h"
#include "panel/plot.h"
#include "raster/conventions.h"
#include "raster/fill_flat.h"
#include "raster/simd.h"

namespace karvex {
namespace {

constexpr char kPaddedNames[kRenderModeCount][kRenderModeNameLength + 1] = {
    "Shadow + spot light                 ", "Flat Shading                        ",
    "Gouraud Shading                     ", "Spherical Environment Mapping       ",
    "Bump Mapping                        ", "Texture Maping                      ",
    "Gouraud Shading and Texture Mapping ", "Double Texture Mapping              ",
    "Bump and Texture Mapping Pararell   ", "Gouraud Shaded Line                 ",
    "Flat Shading with Float zBuffer     ", "Textured Line - Env. Mapping        ",
    "Textured Line                       ", "Simple line without z coord. interp.",
    "Nodes of object                     ", "Real Phongs Shading                 ",
    "Tex. with bilinear filtering + Phong", "Glass like rendering                ",
    "Glass + texture mapping rendering   ", "Weighted transparency               ",
    "Depth peeling transparency          ",
};

constexpr bool allNamesFilled() {
  for (const auto& name : kPaddedNames) {
    for (int i = 0; i < kRenderModeNameLength; ++i) {
      if (name[i] == '\0') return false;
    }
  }
  return true;
}
static_assert(allNamesFilled(), "every render-mode name is exactly 36 characters");

constexpr uint32_t kLineGreen = 0x0000FF00;
constexpr uint32_t kNodeWhite = 0x00FFFFFF;

inline int32_t* integerDepth(const RasterTarget& target) {
  // Integer-depth modes read the depth entries as signed values.
  return reinterpret_cast<int32_t*>(target.depthBuffer);
}

// Mode 1: every face in stored order, one LightMap colour per face.
void drawFlatShadedFaces(const RasterScene& scene, const RasterTarget& target, RasterBand band) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const Vector3f* screen = mesh.screenVertices.data();
  const Vector3f* normals = mesh.viewNormals.data();
  int32_t* depth = integerDepth(target);
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {toScreenPoint(screen[face.a]), toScreenPoint(screen[face.b]),
                                   toScreenPoint(screen[face.c])};
    // Faces outside the band cost no lighting lookup either.
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) continue;
    const uint32_t colour =
        faceColour(normals[face.a], normals[face.b], normals[face.c], scene.lightMap);
    fillFlatTriangle(points, colour, band, target.viewBuffer, depth, target.width);
  }
}

inline bool insideView(const ScreenPoint& p, const RasterTarget& target) {
  return p.x >= 0 && p.x < target.width && p.y >= 0 && p.y < target.height;
}

// Mode 13: each mesh edge as a green line, drawn only when both ends are in the view.
void drawEdgeLines(const RasterScene& scene, const RasterTarget& target) {
  const Mesh& mesh = *scene.mesh;
  const Vector3f* screen = mesh.screenVertices.data();
  const MeshEdge* edges = mesh.edges.data();
  const PlotContext plot{target.viewBuffer, target.width, kLineGreen};
  const uint32_t edgeCount = mesh.edgeCount;
  for (uint32_t e = 0; e < edgeCount; ++e) {
    const ScreenPoint a = toScreenPoint(screen[edgeFirst(edges[e])]);
    const ScreenPoint b = toScreenPoint(screen[edgeSecond(edges[e])]);
    if (!insideView(a, target) || !insideView(b, target)) continue;
    drawLine(plot, a.x, a.y, b.x, b.y);
  }
}

// Mode 14: each vertex inside the view as one white pixel.
void drawVertexNodes(const RasterScene& scene, const RasterTarget& target) {
  const Mesh& mesh = *scene.mesh;
  const Vector3f* screen = mesh.screenVertices.data();
  const uint32_t vertexCount = mesh.vertexCount;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const int32_t x = roundToInt32(screen[i].x);
    const int32_t y = roundToInt32(screen[i].y);
    if (x < 0 || x >= target.width || y < 0 || y >= target.height) continue;
    target.viewBuffer[static_cast<ptrdiff_t>(y) * target.width + x] = kNodeWhite;
  }
}

}  // namespace

const char* const kRenderModeNames[kRenderModeCount] = {
    kPaddedNames[0],  kPaddedNames[1],  kPaddedNames[2],  kPaddedNames[3],  kPaddedNames[4],
    kPaddedNames[5],  kPaddedNames[6],  kPaddedNames[7],  kPaddedNames[8],  kPaddedNames[9],
    kPaddedNames[10], kPaddedNames[11], kPaddedNames[12], kPaddedNames[13], kPaddedNames[14],
    kPaddedNames[15], kPaddedNames[16], kPaddedNames[17], kPaddedNames[18], kPaddedNames[19],
    kPaddedNames[20],
};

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

void rasterizeMesh(const RasterScene& scene, const RasterTarget& target, int threadIndex) {
  const RasterBand band = bandForThread(scene.renderMode, threadIndex, target.width, target.height);
  switch (scene.renderMode) {
    case 1:
      drawFlatShadedFaces(scene, target, band);
      break;
    case 13:
      drawEdgeLines(scene, target);
      break;
    case 14:
      drawVertexNodes(scene, target);
      break;
    default:
      break;  // modes whose filler is not written yet draw nothing
  }
}

}  // namespace karvex
