// The motion-blur fade of a 1520 by 980 view against a plain clear of it, and the floor the
// fade's in-place order sets: one chain of three dependent byte operations per group of four
// pixels, timed here with no memory traffic at all.
//
//   blur_bench

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <cstdint>
#include <vector>

#include "frame/motion_blur.h"
#include "panel/plot.h"

namespace karvex {
namespace {

constexpr int kViewWidth = 1520, kViewHeight = 980;
constexpr uint32_t kPixels = kViewWidth * kViewHeight;

// A view with something in every byte, so the fade has work in every lane.
std::vector<uint32_t> busyView() {
  std::vector<uint32_t> view(kPixels);
  for (uint32_t i = 0; i < kPixels; ++i) view[i] = i * 2654435761u;
  return view;
}

void FadeView(benchmark::State& state) {
  std::vector<uint32_t> view = busyView();
  for (auto _ : state) {
    fadeView(view.data(), kViewWidth, kViewHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPixels} * 4);
}

void ClearView(benchmark::State& state) {
  std::vector<uint32_t> view = busyView();
  for (auto _ : state) {
    fillWords(view.data(), kPixels, 0u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPixels} * 4);
}

// avg, avg, saturating subtract, each on the previous result, once per group of the walked
// rows 1 .. H - 4: the dependency chain of the fade without its loads and stores.
void FadeChainFloor(benchmark::State& state) {
  const int64_t groups = int64_t{kViewHeight - 4} * kViewWidth / 4;
  __m128i right = _mm_set1_epi8(17), vertical = _mm_set1_epi8(90);
  benchmark::DoNotOptimize(right);
  benchmark::DoNotOptimize(vertical);
  const __m128i one = _mm_set1_epi8(1);
  for (auto _ : state) {
    __m128i left = _mm_setzero_si128();
    for (int64_t g = 0; g < groups; ++g) {
      left = _mm_subs_epu8(_mm_avg_epu8(vertical, _mm_avg_epu8(left, right)), one);
    }
    benchmark::DoNotOptimize(left);
  }
  state.counters["groups"] = static_cast<double>(groups);
}

BENCHMARK(FadeView)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ClearView)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FadeChainFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace karvex

BENCHMARK_MAIN();
