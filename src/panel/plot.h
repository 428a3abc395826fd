#pragma once
// 2D primitives for outlines, lines and text on any 32-bit surface. None of them clips:
// callers keep every pixel inside the surface.

#include <cstdint>

namespace karvex {

// The surface the span, line and outline primitives draw into.
struct PlotContext {
  uint32_t* target;  // first pixel of the surface
  int32_t stride;    // pixels per row
  uint32_t colour;   // written as is
};

// Writes value into count consecutive words.
void fillWords(uint32_t* destination, uint32_t count, uint32_t value);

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
