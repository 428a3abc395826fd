// fillFlatTriangle on many random triangles over a 1520 by 980 view (scattered, so mostly
// cache misses), in one whole-view band and in the two half bands of the worker threads; the
// mode-1 dispatcher on a coherent grid mesh; and the depth-peeling shading span at its best
// (one long row, every buffer in cache), the cost of a fragment's own arithmetic. The depth
// buffer is cleared outside the timed part of each iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "maps/map_set.h"
#include "mesh/mesh.h"
#include "maps/lights.h"
#include "maps/textures.h"
#include "raster/conventions.h"
#include "raster/fill_depth_peeling.h"
#include "raster/fill_flat.h"
#include "raster/rasterizer.h"

namespace karvex {
namespace {

constexpr int kW = 1520, kH = 980;
constexpr int kTriangles = 20000;

struct Frame {
  std::vector<uint32_t> view = std::vector<uint32_t>(kW * kH, 0);
  std::vector<DepthEntry> depth =
      std::vector<DepthEntry>(kW * kH, integerDepthEntry(kIntegerDepthClear));
  void clearDepth() { std::fill(depth.begin(), depth.end(), integerDepthEntry(kIntegerDepthClear)); }
  SpanTarget spans() { return {view.data(), depth.data(), kW}; }
};

// Triangles of about size pixels across, anywhere in the view, depths -2000..2000.
std::vector<ScreenPoint> randomTriangles(int size) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> cx(0, kW - 1), cy(0, kH - 1), off(-size, size), z(-2000, 2000);
  std::vector<ScreenPoint> points;
  for (int t = 0; t < kTriangles; ++t) {
    const int x = cx(random), y = cy(random);
    for (int i = 0; i < 3; ++i) {
      points.push_back({static_cast<int16_t>(x + off(random)),
                        static_cast<int16_t>(y + off(random)), static_cast<int16_t>(z(random)),
                        0.0f});
    }
  }
  return points;
}

void runBands(benchmark::State& state, const RasterBand* bands, int bandCount) {
  const std::vector<ScreenPoint> points = randomTriangles(static_cast<int>(state.range(0)));
  Frame frame;
  for (auto _ : state) {
    state.PauseTiming();
    frame.clearDepth();
    state.ResumeTiming();
    for (int b = 0; b < bandCount; ++b) {
      for (size_t t = 0; t < points.size(); t += 3) {
        fillFlatTriangle(&points[t], 0x00406080u + static_cast<uint32_t>(t), bands[b],
                         frame.spans());
      }
    }
    benchmark::DoNotOptimize(frame.view.data());
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_FillFlatTriangleWholeView(benchmark::State& state) {
  const RasterBand whole{0, kH, 0, kW};
  runBands(state, &whole, 1);
}
BENCHMARK(BM_FillFlatTriangleWholeView)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_FillFlatTriangleTwoHalfBands(benchmark::State& state) {
  const RasterBand halves[2] = {{0, kH / 2, 0, kW}, {kH / 2, kH, 0, kW}};
  runBands(state, halves, 2);
}
BENCHMARK(BM_FillFlatTriangleTwoHalfBands)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// Mode 1 through rasterizeMesh: both half-band passes of one frame on one thread. The
// argument is the grid cell width in pixels.
void BM_RasterizeMeshFlatShading(benchmark::State& state) {
  // A coherent surface: a jittered grid of quads of cell by 3/4 cell pixels over 1200 by
  // 840 pixels in the middle of the view, two faces per quad in row order, as a tessellated
  // object gives them.
  const int cell = static_cast<int>(state.range(0));
  const int kColumns = 1200 / cell, kRows = 840 * 4 / (3 * cell);
  const float cellWidth = static_cast<float>(cell), cellHeight = 0.75f * cellWidth;
  std::mt19937 random(99);
  Mesh mesh;
  mesh.vertexCount = (kColumns + 1) * (kRows + 1);
  mesh.faceCount = 2 * kColumns * kRows;
  allocateMesh(mesh);
  std::uniform_real_distribution<float> jitter(-2.0f, 2.0f), z(-400.0f, 400.0f);
  for (int j = 0; j <= kRows; ++j) {
    for (int i = 0; i <= kColumns; ++i) {
      const int k = j * (kColumns + 1) + i;
      mesh.screenVertices[k] = {160.0f + cellWidth * i + jitter(random),
                                70.0f + cellHeight * j + jitter(random), z(random)};
      // Normals turn slowly across the surface, as on a smooth object.
      const float a = 0.02f * i, b = 0.025f * j;
      mesh.viewNormals[k] = normalized({std::sin(a), std::cos(b), 0.5f});
    }
  }
  uint32_t f = 0;
  for (int j = 0; j < kRows; ++j) {
    for (int i = 0; i < kColumns; ++i) {
      const auto at = [&](int di, int dj) {
        return static_cast<uint16_t>((j + dj) * (kColumns + 1) + i + di);
      };
      mesh.faces[f++] = {at(0, 0), at(1, 0), at(1, 1)};
      mesh.faces[f++] = {at(0, 0), at(1, 1), at(0, 1)};
    }
  }
  MapSet maps;
  for (uint32_t& texel : maps.lightMap) texel = static_cast<uint32_t>(random());
  Frame frame;
  std::vector<ScreenPoint> points(mesh.vertexCount);
  roundScreenPoints(mesh.screenVertices.data(), mesh.vertexCount, points.data());
  const RasterScene scene{RenderMode::FlatShading, &mesh, points.data(), nullptr, nullptr,
                          maps.lightMap.data(), nullptr, nullptr};
  const RasterTarget target{frame.view.data(), frame.depth.data(), kW, kH};
  for (auto _ : state) {
    state.PauseTiming();
    frame.clearDepth();
    state.ResumeTiming();
    rasterizeMesh(scene, target, bandOf(BandLayout::Halves, 0, kW, kH));
    rasterizeMesh(scene, target, bandOf(BandLayout::Halves, 1, kW, kH));
    benchmark::DoNotOptimize(frame.view.data());
  }
  state.SetItemsProcessed(state.iterations() * mesh.faceCount);
}
BENCHMARK(BM_RasterizeMeshFlatShading)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

// One shading row of 1,024 pixels, each covered twice, drawn as the nearest layer (argument
// 0: with the highlights) or the second (1: diffuse and ambient only). Every buffer fits in
// the first two cache levels and every group is whole, so this is the span's floor per
// fragment.
void BM_DepthPeelShadingSpan(benchmark::State& state) {
  constexpr int kRow = 1024;
  const int layer = static_cast<int>(state.range(0));
  std::vector<uint32_t> view(2 * kRow, 0), listStart(2 * kRow, kNoFragmentSlots);
  std::vector<uint8_t> counts(2 * kRow, 0);
  std::vector<float> store(2 * kRow, kEmptySlot);
  const float z = 100.0f;
  for (int x = 0; x < kRow; ++x) {
    counts[kRow + x] = 2;
    listStart[kRow + x] = 2 * x;
    store[2 * x] = layer == 0 ? z : z - 10.0f;
    store[2 * x + 1] = layer == 0 ? z + 10.0f : z;
  }
  LightRig lights = defaultLightRig();
  normalizeLights(lights);
  const PixelLightTable table = pixelLightTable(lights.pixelLights);
  MapSet maps;
  makeStripeTexture(maps.textureImage.data());
  const DepthPeelShadingTarget target{counts.data(), listStart.data(), store.data(), view.data(),
                                      kRow, &table, maps.textureImage.data()};
  const RasterBand band{0, 2, 0, kRow};
  const SpanFrame frame = spanFrame(SpanKind::ShadingBelowTop, band, kRow, 2);
  // A normal turning across the row and texture positions across two thirds of the map.
  const AttributesNT left{_mm_setr_ps(-0.6f, 0.3f, 0.7f, 0.0f), _mm_setr_ps(10.0f, 40.0f, z, 0.0f)};
  const AttributesNT right{_mm_setr_ps(0.6f, -0.2f, 0.8f, 0.0f),
                           _mm_setr_ps(350.0f, 90.0f, z, 0.0f)};
  for (auto _ : state) {
    drawDepthPeelSpan(1, 0, left, kRow, right, frame, target);
    benchmark::DoNotOptimize(view.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow);
}
BENCHMARK(BM_DepthPeelShadingSpan)->ArgName("layer")->Arg(0)->Arg(1);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
