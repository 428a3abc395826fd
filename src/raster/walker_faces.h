#pragma once
// The face loops of the walker's modes: every face in stored order, its vertices read from
// the rounded screen points, the view normals and the texture coordinates as its attribute
// set needs them, and walked into one span frame.

#include <cstdint>

#include "mesh/mesh.h"
#include "raster/raster_scene.h"
#include "raster/triangle_walker.h"

namespace karvex {

// A texture coordinate as the walker reads it: the stored 16 bits as an unsigned value.
inline float texelCoordinate(int16_t stored) {
  return static_cast<float>(static_cast<uint16_t>(stored));
}

// Walks every face that the frame does not reject with the attributes that vertexOf(i)
// gives vertex i; faces the frame rejects cost no attribute loads.
template <class VertexOf, class Span>
inline void walkFaces(const RasterScene& scene, const SpanFrame& frame, VertexOf&& vertexOf,
                      Span&& span) {
  const Mesh& mesh = *scene.mesh;
  const FaceIndices* faces = mesh.faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  const uint32_t faceCount = mesh.faceCount;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const FaceIndices face = faces[f];
    const int16_t xs[3] = {screen[face.a].x, screen[face.b].x, screen[face.c].x};
    const int16_t ys[3] = {screen[face.a].y, screen[face.b].y, screen[face.c].y};
    if (walkerSkipsTriangle(frame, xs, ys)) continue;
    walkTriangle(vertexOf(face.a), vertexOf(face.b), vertexOf(face.c), frame, span);
  }
}

// Set N: the depth and the view normal (nx, ny, nz, 0).
template <class Span>
inline void walkFacesN(const RasterScene& scene, const SpanFrame& frame, Span&& span) {
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = scene.mesh->viewNormals.data();
  walkFaces(
      scene, frame,
      [&](uint16_t i) {
        const ScreenPoint& p = screen[i];
        const Vector3f n = normals[i];
        return WalkerVertex<AttributesN>{p.x, p.y, {p.floatDepth, float4(n.x, n.y, n.z)}};
      },
      span);
}

// Set NT: the view normal (nx, ny, nz, 0) and (u, v, z, 0).
template <class Span>
inline void walkFacesNT(const RasterScene& scene, const SpanFrame& frame, Span&& span) {
  const ScreenPoint* screen = scene.screenPoints;
  const Vector3f* normals = scene.mesh->viewNormals.data();
  const TexCoord* texCoords = scene.mesh->texCoords.data();
  walkFaces(
      scene, frame,
      [&](uint16_t i) {
        const ScreenPoint& p = screen[i];
        const Vector3f n = normals[i];
        const TexCoord t = texCoords[i];
        return WalkerVertex<AttributesNT>{
            p.x, p.y,
            {float4(n.x, n.y, n.z),
             _mm_setr_ps(texelCoordinate(t.u), texelCoordinate(t.v), p.floatDepth, 0.0f)}};
      },
      span);
}

// Set D: the depth alone.
template <class Span>
inline void walkFacesD(const RasterScene& scene, const SpanFrame& frame, Span&& span) {
  const ScreenPoint* screen = scene.screenPoints;
  walkFaces(
      scene, frame,
      [&](uint16_t i) {
        const ScreenPoint& p = screen[i];
        return WalkerVertex<AttributesD>{p.x, p.y, {p.floatDepth}};
      },
      span);
}

// Set C: the columns alone.
template <class Span>
inline void walkFacesC(const RasterScene& scene, const SpanFrame& frame, Span&& span) {
  const ScreenPoint* screen = scene.screenPoints;
  walkFaces(
      scene, frame,
      [&](uint16_t i) {
        const ScreenPoint& p = screen[i];
        return WalkerVertex<AttributesC>{p.x, p.y, {}};
      },
      span);
}

}  // namespace karvex
