#pragma once
// The backdrop and shadow pass of "Shadow + spot light": the texture stretched behind the
// object, darkened once per pixel wherever a face's shadow from the spot light falls.

#include <cstdint>

#include "maps/lights.h"
#include "mesh/mesh.h"
#include "raster/raster_scene.h"

namespace karvex {

// Depth of the backdrop plane, behind every face of the unit-box object at ordinary zooms.
constexpr int16_t kBackdropDepth = 5500;
// Subtracted from the blue, green, red and fourth bytes of a shadowed pixel, with saturation.
constexpr uint32_t kShadowColour = 0xFFAFAFAF;  // bytes 175, 175, 175, 255

// What the shadow fill writes: the view and its mask (one byte per pixel, 0 = not darkened
// in this frame).
struct ShadowTarget {
  uint32_t* view;
  uint8_t* mask;
  int width, height;
};

// A shadow point: view column and row, saturated to 16 bits.
struct ShadowPoint {
  int16_t x, y;
};

// The two textured triangles that stretch the texture over the view at kBackdropDepth:
// (1, 1) to (W, H) on the screen, texels (1, 1) to (511, 511).
void drawShadowBackdrop(const uint32_t* textureImage, const RasterTarget& target);

// The shadow of a point p given before the view centre is added (view units around the
// centre): d = normalise(p - spot), s = C . d with C the shadow plane normal, and q from the
// 4 by 4 matrix whose row i (i < 3) is C_i (d, 1) + s (unit row i), applied to (p, 1); the
// point is (round(q.x + width / 2), round(q.y + height / 2)). Nothing is divided by the
// fourth lane.
ShadowPoint shadowPoint(Vector3f p, const LightRig& lights, int width, int height);

// One shadow triangle: rows y0 <= y < y2 between 16.16 edges; every pixel it covers is
// marked 1 in the mask. Triangles wholly above or wholly left of the view mark nothing.
void fillShadowTriangle(const ShadowPoint points[3], const ShadowTarget& target);

// One row of a shadow: columns min(xa, xb) <= x < max(xa, xb) clipped to the view are marked.
// Row 0 and rows at or below the height are never marked.
void drawShadowSpan(int32_t y, int32_t xa, int32_t xb, const ShadowTarget& target);

// Darkens every marked pixel once by a saturating byte subtraction of shadowColour. After
// the shadow triangles of a frame, this gives each pixel exactly what darkening it at its
// first covering span would (the subtraction is the same whichever triangle comes first).
void darkenShadowedPixels(uint32_t shadowColour, const ShadowTarget& target);

// The shadow point of every vertex (vertexCount entries), from screenVertices that do not yet
// include the view centre.
void computeShadowPoints(const Mesh& mesh, const LightRig& lights, int width, int height,
                         ShadowPoint* points);

// The shadow marks of a frame: the points computed, the first width * height mask bytes
// cleared, then the shadow of every face marked in face order. Reads no view or depth entry.
void markShadows(const Mesh& mesh, const LightRig& lights, int width, int height,
                 uint8_t* shadowMask, ShadowPoint* points);

// The clears of a band: the view to 0 (or kept, when view is false) and every depth entry
// to depth.
struct BandClears {
  bool view;
  DepthEntry depth;
};

// One band's share of the frame before its faces, once the points are computed: the band's
// mask rows cleared and marked with every face's shadow, then every pixel of its rows
// written once with what its clears, its rows of the backdrop and the darkening of its
// marked pixels give in that order. Bands that tile the view give the image of the clears
// followed by drawShadowAndBackdrop.
void drawShadowsInBand(const Mesh& mesh, const ShadowPoint* points, const uint32_t* textureImage,
                       uint8_t* shadowMask, const RasterTarget& target, RasterBand band,
                       BandClears clears);

// The whole pass in one go: the backdrop, the mask cleared, the shadow of every face marked in face
// order from screenVertices that do not yet include the view centre, then the marked
// pixels darkened once.
void drawShadowAndBackdrop(const Mesh& mesh, const LightRig& lights, const uint32_t* textureImage,
                           const RasterTarget& target, uint8_t* shadowMask, ShadowPoint* points);

}  // namespace karvex
