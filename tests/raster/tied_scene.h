#pragma once
// A raster scene whose faces tie at most of their pixels, for tests that draw a mode two ways
// and compare the images.

#include <cstdint>
#include <random>
#include <vector>

#include "maps/bump_map.h"
#include "maps/map_set.h"
#include "mesh/mesh.h"
#include "mesh/vector_math.h"
#include "raster/conventions.h"
#include "raster/face_strips.h"
#include "raster/filler_isa.h"
#include "raster/rasterizer.h"
#include "raster/raster_surface.h"
#include "raster/render_modes.h"

namespace karvex::testing {

// A mesh of many faces over few distinct screen positions, so that faces tie at most of
// their pixels, each vertex with its own normal and texture coordinates, and maps whose
// texels all differ: faces that tie draw different pixels.
struct TiedScene {
  Mesh mesh;
  MapSet maps;
  std::vector<ScreenPoint> points;

  TiedScene(uint32_t seed, int width, int height) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-4.0f, width + 4.0f), y(-4.0f, height + 4.0f),
        z(-40.0f, 40.0f);
    std::uniform_int_distribution<int> texel(0, 511), position(0, 8), vertex(0, 59);
    std::normal_distribution<float> gauss;
    Vector3f positions[9];
    for (Vector3f& p : positions) p = {x(random), y(random), z(random)};
    // Small faces too, for spans of one to three pixels.
    positions[8] = {positions[7].x + 2.0f, positions[7].y + 3.0f, positions[7].z};
    mesh.vertexCount = 60;
    mesh.faceCount = 300;
    allocateMesh(mesh);
    for (uint32_t i = 0; i < 60; ++i) {
      mesh.screenVertices[i] = positions[position(random)];
      mesh.viewNormals[i] = normalized({gauss(random), gauss(random), gauss(random)});
      mesh.texCoords[i] = {static_cast<int16_t>(texel(random)),
                           static_cast<int16_t>(texel(random))};
    }
    for (uint32_t f = 0; f < 300; ++f) {
      mesh.faces[f] = {static_cast<uint16_t>(vertex(random)), static_cast<uint16_t>(vertex(random)),
                       static_cast<uint16_t>(vertex(random))};
    }
    points.resize(60);
    roundScreenPoints(mesh.screenVertices.data(), 60, points.data());
    for (uint32_t i = 0; i < kMapTexels; ++i) {
      maps.environmentMap[i] = i * 40503u + 7;
      maps.textureImage[i] = i * 2654435761u;
      maps.lightMap[i] = i * 2246822519u;
      maps.bumpMap[i] = static_cast<uint8_t>((i * 2246822519u) >> 27);
    }
    makeBumpSlopes(maps.bumpMap.data(), maps.bumpSlopes.data());
  }

  // Both bands of the mode, its faces in order (null: stored order), each band at once or
  // strip by strip, by the given build of the loops; the writers start as garbage.
  void draw(RenderMode mode, const uint16_t* order, Surface& s, bool inStrips = false,
            FillerIsa isa = FillerIsa::Sse3) const {
    std::vector<uint16_t> writers(s.view.size(), 0x1234);
    const RasterScene scene{mode,
                            &mesh,
                            points.data(),
                            maps.textureImage.data(),
                            maps.environmentMap.data(),
                            maps.lightMap.data(),
                            maps.bumpSlopes.data(),
                            nullptr,
                            nullptr,
                            order,
                            order != nullptr ? uint32_t{mesh.faceCount} : 0u,
                            isa};
    RasterTarget target{s.view.data(), s.depth.data(), s.width, s.height};
    target.faceWriters = writers.data();
    const BandLayout layout = renderModeInfo(mode).layout;
    FaceStrips strips;
    for (int b = 0; b < bandCount(layout); ++b) {
      const RasterBand band = bandOf(layout, b, s.width, s.height);
      if (inStrips) {
        rasterizeBandInStrips(scene, target, band, strips, [](RasterBand) {});
      } else {
        rasterizeMesh(scene, target, band);
      }
    }
  }
};

}  // namespace karvex::testing
