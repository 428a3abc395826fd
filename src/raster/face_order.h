#pragma once
// Faces drawn nearest first: the order, and the face loops that draw in it with equal depths
// settled as stored order settles them and hidden faces left out.

#include <cstdint>

#include "mesh/mesh.h"
#include "raster/conventions.h"
#include "raster/depth.h"
#include "raster/hidden_faces.h"
#include "raster/mode_inputs.h"
#include "raster/raster_scene.h"

namespace karvex {

// The most faces a frame draws nearest first. The order costs about 6 ns a face on the main
// thread before the bands start (0.37 ms for 60,000 faces), where the bands of small faces
// save about as much; a mesh of a few thousand faces, whose faces cover many pixels each,
// saves a tenth to a fifth of its fill for 0.03 ms.
constexpr uint32_t kNearFirstMaxFaces = 20000;

// Steps of nearFirstFaceOrder between the nearest and the farthest point of a frame.
constexpr uint32_t kFaceOrderSteps = 16;

// Every face index 0..count - 1 once into order, nearest first: by the least rounded depth of
// the face's three points, in kFaceOrderSteps equal steps from the least to the greatest
// depth of the pointCount points; faces in the same step keep their stored order (few steps
// keep long runs of neighbouring faces, which share cache lines of the buffers and maps). A
// pixel hidden behind a nearer face then fails the depth test before anything is looked up
// for it, in most frames. The faces index points below pointCount; steps: count bytes of
// scratch.
void nearFirstFaceOrder(const FaceIndices* faces, uint32_t count, const ScreenPoint* points,
                        uint32_t pointCount, uint8_t* steps, uint16_t* order);

// Calls draw(face, ties) for the faces of the scene's mesh in its draw order: every face in
// stored order with ties null, or those of scene.faceOrder in its order with ties the
// FaceTies of that face over the target's faceWriters, so that the fillers keep the image
// of the stored order.
template <class Draw>
inline void forEachFaceInDrawOrder(const RasterScene& scene, const RasterTarget& target,
                                   Draw&& draw) {
  if (scene.faceOrder == nullptr) {
    const uint32_t count = scene.mesh->faceCount;
    for (uint32_t f = 0; f < count; ++f) draw(f, static_cast<const FaceTies*>(nullptr));
    return;
  }
  for (uint32_t k = 0; k < scene.faceOrderCount; ++k) {
    const uint16_t face = scene.faceOrder[k];
    const FaceTies ties(target.depthBuffer, target.faceWriters, face);
    draw(uint32_t{face}, &ties);
  }
}

// Calls draw(face, points, ties) for every face of the scene's mesh whose rows meet the band,
// in its draw order (forEachFaceInDrawOrder), with its three rounded screen points. Drawn out
// of stored order, faces that faceHiddenInBand finds behind the target's stored depths are
// left out too, before anything of them is set up: nearest first, a hidden face mostly comes
// after the faces that hide it. The callers are fillers whose depths * depthScale
// leastFaceDepth bounds.
template <class Draw>
inline void forEachFaceInBand(const RasterScene& scene, const RasterTarget& target,
                              RasterBand band, int32_t depthScale, Draw&& draw) {
  const FaceIndices* faces = scene.mesh->faces.data();
  const ScreenPoint* screen = scene.screenPoints;
  forEachFaceInDrawOrder(scene, target, [&](uint32_t f, const FaceTies* ties) {
    const FaceIndices face = faces[f];
    const ScreenPoint points[3] = {screen[face.a], screen[face.b], screen[face.c]};
    if (!triangleMeetsBand(points[0].y, points[1].y, points[2].y, band)) return;
    if (ties != nullptr &&
        faceHiddenInBand(points, band, target.depthBuffer, target.width, depthScale)) {
      return;
    }
    draw(face, points, ties);
  });
}

// Calls draw(points, texCoords, envCoords, ties) for every face as forEachFaceInBand finds
// them at depth scale 256, with its texCoords and the EnvCoords of its view normals as map
// coordinates, in face order. Faces left out cost no coordinate loads.
template <class Draw>
inline void forEachMappedFaceInBand(const RasterScene& scene, const RasterTarget& target,
                                    RasterBand band, Draw&& draw) {
  const Vector3f* normals = scene.mesh->viewNormals.data();
  const TexCoord* texCoords = scene.mesh->texCoords.data();
  forEachFaceInBand(scene, target, band, 256,
                    [&](const FaceIndices& face, const ScreenPoint* points, const FaceTies* ties) {
                      MapCoord tex[3], env[3];
                      faceTexCoords(texCoords, face, tex);
                      faceEnvCoords(normals, face, env);
                      draw(points, tex, env, ties);
                    });
}

}  // namespace karvex
