// Whole main-loop passes (clears, frame, copy of the view and the panel into the client
// framebuffer, caption) of the headless program at 1920 by 1080 (view 1520 by 980), on an
// empty mesh and on generated tori, "speed" "full", one rotation step per pass.
//
//   loop_bench --benchmark_filter=MainLoopPass

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench_meshes.h"
#include "raster/render_modes.h"
#include "shell/platform/headless/headless_platform.h"
#include "shell/shell.h"

namespace karvex {
namespace {

struct LoopBench {
  std::ostringstream diagnostics;
  HeadlessPlatform platform;
  Program program;
  bool started = false;

  // rings 0: an empty mesh.
  LoopBench(int renderMode, uint32_t rings, uint32_t segments)
      : platform(1920, 1080, framesScript(1 << 30), diagnostics) {
    ProgramOptions options;
    options.objectPath = std::string(KARVEX_SOURCE_DIR) + "/samples/torus_knot.3ds";
    started = startProgram(program, platform, options) == -1;
    if (rings == 0) {
      program.mesh = Mesh{};
      allocateMesh(program.mesh);
    } else {
      program.mesh = makeTorus(rings, segments);
    }
    program.controls.button(kDrawModel).currentOption = static_cast<uint8_t>(renderMode);
    program.controls.button(kSpeed).currentOption = option::kSpeedFull;
    program.view.rotationStepX = 40;
  }
};

// Arguments: render mode, rings, segments.
void MainLoopPass(benchmark::State& state) {
  LoopBench bench(static_cast<int>(state.range(0)), static_cast<uint32_t>(state.range(1)),
                  static_cast<uint32_t>(state.range(2)));
  if (!bench.started) {
    state.SkipWithError("startup failed");
    return;
  }
  int exitCode = 0;
  for (auto _ : state) {
    runLoopPass(bench.program, bench.platform, exitCode);
    benchmark::DoNotOptimize(bench.platform.clientPixels().data());
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = bench.program.mesh.faceCount;
}

// 0 x 0: the empty mesh (the fixed cost of a pass); 40 x 50: 4,000 faces; 150 x 200:
// 60,000 faces.
BENCHMARK(MainLoopPass)
    ->ArgNames({"mode", "rings", "segments"})
    ->Args({1, 0, 0})
    ->Args({1, 40, 50})
    ->Args({1, 150, 200})
    ->Args({13, 40, 50})
    ->Args({13, 150, 200})
    ->Args({14, 40, 50})
    ->Args({14, 150, 200})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
