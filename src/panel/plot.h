#pragma once
// 2D primitives for outlines, lines and text on any 32-bit surface. None of them clips:
// callers keep every pixel inside the surface.

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <type_traits>

namespace karvex {

// The surface the span, line and outline primitives draw into.
struct PlotContext {
  uint32_t* target;  // first pixel of the surface
  int32_t stride;    // pixels per row
  uint32_t colour;   // written as is
};

// Writes value into count consecutive 32-bit words (uint32_t or any other trivially
// copyable 4-byte type). Long runs (the clears): single words up to a 16-byte boundary,
// then 64 bytes per step with aligned stores; the remaining words, and short runs (line
// spans), one at a time. Exactly count words are written.
template <class Word>
inline void fillWords(Word* destination, uint32_t count, std::type_identity_t<Word> value) {
  static_assert(sizeof(Word) == 4 && std::is_trivially_copyable_v<Word>);
  if (count >= 64) {
    for (; (reinterpret_cast<uintptr_t>(destination) & 15) != 0; --count) *destination++ = value;
    const __m128i four = _mm_set1_epi32(std::bit_cast<int32_t>(value));
    for (; count >= 16; count -= 16, destination += 16) {
      __m128i* block = reinterpret_cast<__m128i*>(destination);
      _mm_store_si128(block, four);
      _mm_store_si128(block + 1, four);
      _mm_store_si128(block + 2, four);
      _mm_store_si128(block + 3, four);
    }
  }
  for (; count != 0; --count) *destination++ = value;
}

// Pixels min(xa, xb) .. max(xa, xb) - 1 of row y; the single pixel xa when xa == xb.
void drawSpan(const PlotContext& plot, int32_t xa, int32_t y, int32_t xb);

// A 16.16 line: each row covers the columns from the line's position at the start of the
// row up to, but not including, its position at the end of the row.
void drawLine(const PlotContext& plot, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Outline with all four corners set; x1 <= x2 and y1 <= y2.
void frameRect(const PlotContext& plot, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// 8x16 glyphs of the panel font, white ink, background left unchanged.
void drawText(int32_t x, int32_t y, const char* text, uint32_t* destination,
              int32_t destinationWidth);

}  // namespace karvex
