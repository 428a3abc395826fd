// Whole frames through renderFrame at the view size of a 1920 by 1080 screen (1520 by 980,
// zoom 490) on generated tori, rotating one step per frame as the main loop does.
//
//   frame_bench --benchmark_filter=RenderFrame

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_meshes.h"
#include "frame/frame_driver.h"
#include "frame/geometry.h"
#include "maps/bump_map.h"
#include "maps/lights.h"
#include "maps/random.h"
#include "maps/textures.h"
#include "mesh/mesh.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

constexpr int kViewWidth = 1520, kViewHeight = 980;

struct BenchFrame {
  Mesh mesh;
  ViewState view;
  ControlTable controls = defaultControlTable();  // "rotary" y, "run"
  LightRig lights = defaultLightRig();
  MapSet maps;
  ViewSurfaces surfaces;
  PosixWorkerThreads workers;
  FrameContext frame;

  BenchFrame(uint32_t rings, uint32_t segments, int renderMode) : mesh(makeTorus(rings, segments)) {
    initViewState(view, kViewWidth, kViewHeight);
    allocateViewSurfaces(surfaces, kViewWidth, kViewHeight);
    normalizeLights(lights);
    normalizeShadowPlane(lights);
    buildLightMap(lights, maps.lightMap.data());
    buildEnvironmentMap(lights, maps.environmentMap.data());
    // The bump map of the default "bumps" ("rand"), from a fixed seed.
    RandomState random;
    seedRandom(random, 0x2F1D);
    makeBumpMap(maps.bumpMap.data(), BumpSource::Random, nullptr, random);
    makeStripeTexture(maps.textureImage.data());
    controls.button(kDrawModel).currentOption = static_cast<uint8_t>(renderMode);
    view.rotationStepX = 40;  // tilted, so the torus shows its hole and its side
    frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
  }
};

// Arguments: render mode, rings, segments.
void RenderFrame(benchmark::State& state) {
  BenchFrame bench(static_cast<uint32_t>(state.range(1)), static_cast<uint32_t>(state.range(2)),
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
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
