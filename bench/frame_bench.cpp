// Whole frames through renderFrame at the view size of a 1920 by 1080 screen (1520 by 980,
// zoom 490) on generated tori, rotating one step per frame as the main loop does; and depth
// peeling on nested spherical shells, by depth complexity.
//
//   frame_bench --benchmark_filter=RenderFrame
//   frame_bench --benchmark_filter=DepthPeelingLayers
//   frame_bench --benchmark_filter=OneThread   (the bands one after another on one thread)
//   frame_bench --benchmark_filter=UpperBand   (the fill alone: one band of one frame)

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "bench_meshes.h"
#include "frame/frame_driver.h"
#include "frame/geometry.h"
#include "maps/bump_map.h"
#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "panel/plot.h"
#include "raster/face_order.h"
#include "raster/rasterizer.h"
#include "raster/render_modes.h"
#include "shell/platform/large_pages.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

constexpr int kViewWidth = 1520, kViewHeight = 980;

struct BenchFrame {
  Mesh mesh;
  ViewState view;
  ControlTable controls = defaultControlTable();  // "rotary" y, "run"
  LightRig lights = defaultLightRig();
  MapSet maps{kLargePageBlocks};
  ViewSurfaces surfaces;
  PosixWorkerThreads workers;
  FrameContext frame;

  BenchFrame(Mesh m, int renderMode) : mesh(std::move(m)) {
    initViewState(view, kViewWidth, kViewHeight);
    allocateViewSurfaces(surfaces, kViewWidth, kViewHeight, kLargePageBlocks);
    normalizeLights(lights);
    normalizeShadowPlane(lights);
    buildLightMap(lights, maps.lightMap.data());
    buildEnvironmentMap(lights, maps.environmentMap.data());
    // The bump map of the default "bumps" ("rand"), from a fixed seed.
    RandomState random;
    seedRandom(random, 0x2F1D);
    makeBumpMap(maps.bumpMap.data(), BumpSource::Random, nullptr, random);
    makeBumpSlopes(maps.bumpMap.data(), maps.bumpSlopes.data());
    makeStripeTexture(maps.textureImage.data());
    controls.button(kDrawModel).currentOption = static_cast<uint8_t>(renderMode);
    view.rotationStepX = 40;  // tilted, so the torus shows its hole and its side
    frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
  }
};

// Runs the workers of a frame one after another on the calling thread: the work of a frame
// without the machine's other load between its threads.
class SerialWorkers final : public WorkerThreads {
 public:
  int runWorkers(int count, WorkerEntry entry, void* context) override {
    for (int k = 0; k < count; ++k) entry(context, k);
    last_ = count;
    return count;
  }
  int lastWorkerCount() const override { return last_; }

 private:
  int last_ = 0;
};

// The fragments of the last depth-peeling frame: the sum of its coverage counts.
double coveredFragments(const ViewSurfaces& surfaces) {
  double sum = 0;
  for (uint8_t count : surfaces.coverageCounts) sum += count;
  return sum;
}

// Arguments: render mode, rings, segments.
void RenderFrame(benchmark::State& state) {
  BenchFrame bench(makeTorus(static_cast<uint32_t>(state.range(1)),
                             static_cast<uint32_t>(state.range(2))),
                   static_cast<int>(state.range(0)));
  for (auto _ : state) {
    renderFrame(bench.frame);
    advanceRotation(bench.view, bench.controls, CustomRotation{});
    benchmark::DoNotOptimize(bench.surfaces.viewBuffer.data());
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = bench.mesh.faceCount;
}

// 40 x 50: 4,000 faces; 150 x 200: 60,000 faces.
BENCHMARK(RenderFrame)
    ->ArgNames({"mode", "rings", "segments"})
    ->Args({0, 40, 50})
    ->Args({0, 150, 200})
    ->Args({1, 40, 50})
    ->Args({1, 150, 200})
    ->Args({2, 40, 50})
    ->Args({2, 150, 200})
    ->Args({3, 40, 50})
    ->Args({3, 150, 200})
    ->Args({4, 40, 50})
    ->Args({4, 150, 200})
    ->Args({5, 40, 50})
    ->Args({5, 150, 200})
    ->Args({6, 40, 50})
    ->Args({6, 150, 200})
    ->Args({7, 40, 50})
    ->Args({7, 150, 200})
    ->Args({8, 40, 50})
    ->Args({8, 150, 200})
    ->Args({9, 40, 50})
    ->Args({9, 150, 200})
    ->Args({10, 40, 50})
    ->Args({10, 150, 200})
    ->Args({11, 40, 50})
    ->Args({11, 150, 200})
    ->Args({12, 40, 50})
    ->Args({12, 150, 200})
    ->Args({13, 40, 50})
    ->Args({13, 150, 200})
    ->Args({14, 40, 50})
    ->Args({14, 150, 200})
    ->Args({15, 40, 50})
    ->Args({15, 150, 200})
    ->Args({16, 40, 50})
    ->Args({16, 150, 200})
    ->Args({17, 40, 50})
    ->Args({17, 150, 200})
    ->Args({18, 40, 50})
    ->Args({18, 150, 200})
    ->Args({19, 40, 50})
    ->Args({19, 150, 200})
    ->Args({20, 40, 50})
    ->Args({20, 150, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the workers' time: the calling thread only waits
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// As RenderFrame, with every band drawn on the benchmark's own thread.
void RenderFrameOneThread(benchmark::State& state) {
  BenchFrame bench(makeTorus(static_cast<uint32_t>(state.range(1)),
                             static_cast<uint32_t>(state.range(2))),
                   static_cast<int>(state.range(0)));
  SerialWorkers serial;
  bench.frame.workers = &serial;
  for (auto _ : state) {
    renderFrame(bench.frame);
    advanceRotation(bench.view, bench.controls, CustomRotation{});
    benchmark::DoNotOptimize(bench.surfaces.viewBuffer.data());
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = bench.mesh.faceCount;
  state.counters["fragments"] = coveredFragments(bench.surfaces);
}

BENCHMARK(RenderFrameOneThread)
    ->ArgNames({"mode", "rings", "segments"})
    ->Args({17, 40, 50})
    ->Args({17, 150, 200})
    ->Args({18, 40, 50})
    ->Args({18, 150, 200})
    ->Args({20, 40, 50})
    ->Args({20, 150, 200})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The faces of one frame drawn into the upper band of a split mode on the benchmark's own
// thread, the band's pixels and depth cleared outside the timing: the fill's own cost,
// without clears, the copy, other threads or the split between bands. The frame stays the
// same, so successive runs compare code, not rotations. "near" 1 draws the faces nearest
// first, as the frame driver does in the modes that say so (for meshes of up to
// kNearFirstMaxFaces faces), 0 in stored order.
void RasterizeUpperBand(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  BenchFrame bench(makeTorus(static_cast<uint32_t>(state.range(1)),
                             static_cast<uint32_t>(state.range(2))),
                   mode);
  renderFrame(bench.frame);  // the geometry, rounded screen points and per-vertex colours
  const RenderModeInfo& info = renderModeInfo(static_cast<RenderMode>(mode));
  ViewSurfaces& surfaces = bench.surfaces;
  const bool nearFirst = state.range(3) != 0;
  if (nearFirst && !info.drawsNearFirst) {
    state.SkipWithError("the mode draws in stored order");
    return;
  }
  // The order here, for meshes larger than the frame driver sorts too.
  if (nearFirst) {
    nearFirstFaceOrder(bench.mesh.faces.data(), bench.mesh.faceCount,
                       surfaces.screenPoints.data(), bench.mesh.vertexCount,
                       surfaces.faceSteps.data(), surfaces.faceOrder.data());
  }
  const RasterScene scene{static_cast<RenderMode>(mode),
                          &bench.mesh,
                          surfaces.screenPoints.data(),
                          bench.maps.textureImage.data(),
                          bench.maps.environmentMap.data(),
                          bench.maps.lightMap.data(),
                          bench.maps.bumpSlopes.data(),
                          &bench.lights,
                          surfaces.spotColours.data(),
                          nearFirst ? surfaces.faceOrder.data() : nullptr,
                          nearFirst ? uint32_t{bench.mesh.faceCount} : 0u,
                          processorFillerIsa()};
  const RasterTarget target{surfaces.viewBuffer.data(),
                            surfaces.depthBuffer.data(),
                            kViewWidth,
                            kViewHeight,
                            {},
                            surfaces.faceWriters.data()};
  const RasterBand band = bandOf(info.layout, 0, kViewWidth, kViewHeight);
  const uint32_t bandPixels = static_cast<uint32_t>(band.bottom - band.top) * kViewWidth;
  for (auto _ : state) {
    state.PauseTiming();
    fillWords(surfaces.viewBuffer.data(), bandPixels, 0);
    fillWords(surfaces.depthBuffer.data(), bandPixels * info.depthEntriesPerPixel,
              info.depthClear);
    state.ResumeTiming();
    rasterizeMesh(scene, target, band);
    benchmark::DoNotOptimize(surfaces.viewBuffer.data());
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = bench.mesh.faceCount;
}

BENCHMARK(RasterizeUpperBand)
    ->ArgNames({"mode", "rings", "segments", "near"})
    ->Args({2, 40, 50, 0})
    ->Args({3, 40, 50, 0})
    ->Args({4, 40, 50, 0})
    ->Args({4, 40, 50, 1})
    ->Args({4, 150, 200, 0})
    ->Args({4, 150, 200, 1})
    ->Args({6, 40, 50, 0})
    ->Args({7, 40, 50, 0})
    ->Args({7, 40, 50, 1})
    ->Args({7, 150, 200, 0})
    ->Args({7, 150, 200, 1})
    ->Args({8, 40, 50, 0})
    ->Args({8, 40, 50, 1})
    ->Args({8, 150, 200, 0})
    ->Args({8, 150, 200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// "Depth peeling transparency" on shells nested spheres of 1,600 faces each, at zoom times
// the default zoom: a pixel inside the innermost shell is covered 2 * shells times; at
// zoom 4 the one sphere covers the whole view twice.
void DepthPeelingLayers(benchmark::State& state) {
  BenchFrame bench(makeNestedShells(static_cast<uint32_t>(state.range(0)), 20, 40), 20);
  bench.view.zoom *= static_cast<float>(state.range(1));
  for (auto _ : state) {
    renderFrame(bench.frame);
    advanceRotation(bench.view, bench.controls, CustomRotation{});
    benchmark::DoNotOptimize(bench.surfaces.viewBuffer.data());
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = bench.mesh.faceCount;
  state.counters["layers"] = 2 * static_cast<double>(state.range(0));
  state.counters["fragments"] = coveredFragments(bench.surfaces);
}

BENCHMARK(DepthPeelingLayers)
    ->ArgNames({"shells", "zoom"})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({2, 1})
    ->Args({5, 1})
    ->Args({10, 1})
    ->Args({20, 1})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
