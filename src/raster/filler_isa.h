#pragma once
// The two builds of the fill loops: SSE3, which every processor the program runs on has, and
// SSE4.1, chosen where the processor has it.
//
// The fill loops of modes 4, 6, 7 and 8 move many single values into and out of vector
// lanes (the map lookups are one load per lane) and multiply 32-bit lanes; SSE4.1 does each
// of these with one instruction where SSE3 needs two to four. Both builds compute the same
// operations on the same values, so they draw the same pixels and depths, which tests
// check. A filler's loop takes the build as a tag type: the overload for Sse41Code carries
// the SSE4.1 target, and the steps it calls inline are compiled with it; nothing else in
// the program is, so a processor without SSE4.1 never meets its instructions (a test
// disassembles the program to check).

#include <cstdint>

namespace karvex {

enum class FillerIsa : uint8_t { Sse3, Sse41 };

struct Sse3Code {};
struct Sse41Code {};

// The attribute of the functions built for SSE4.1: [[KARVEX_SSE41_CODE]].
#define KARVEX_SSE41_CODE gnu::target("sse4.1")

// SSE4.1 where this processor has it, SSE3 otherwise.
inline FillerIsa processorFillerIsa() {
  return __builtin_cpu_supports("sse4.1") ? FillerIsa::Sse41 : FillerIsa::Sse3;
}

// Calls draw with the tag of the build isa names.
template <class Draw>
inline void withFillerIsa(FillerIsa isa, Draw&& draw) {
  if (isa == FillerIsa::Sse41) {
    draw(Sse41Code{});
  } else {
    draw(Sse3Code{});
  }
}

}  // namespace karvex
