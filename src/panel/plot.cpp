// Horizontal spans, 16.16 lines, rectangle outlines and panel-font text.

#include "panel/plot.h"

#include <algorithm>

#include "panel/panel_font.h"

namespace karvex {

namespace {

// drawSpan's body, inlined into drawLine's row loop: a line's spans are a few pixels, so the
// call would cost as much as the stores.
[[gnu::always_inline]] inline void spanInRow(const PlotContext& plot, int32_t xa, int32_t y,
                                             int32_t xb) {
  const int32_t lo = std::min(xa, xb);
  const int32_t hi = std::max(xa, xb);
  uint32_t* row = plot.target + static_cast<intptr_t>(y) * plot.stride;
  if (lo == hi) {
    row[lo] = plot.colour;
    return;
  }
  for (int32_t x = lo; x < hi; ++x) row[x] = plot.colour;
}

}  // namespace

void drawSpan(const PlotContext& plot, int32_t xa, int32_t y, int32_t xb) {
  spanInRow(plot, xa, y, xb);
}

void drawLine(const PlotContext& plot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (y0 == y1) {
    drawSpan(plot, x0, y0, x1);
    return;
  }
  // (xs, ys) is the end with the larger row, (xe, ye) the other; one span per row.
  const bool firstIsLower = y0 > y1;
  const int32_t xs = firstIsLower ? x0 : x1;
  const int32_t ys = firstIsLower ? y0 : y1;
  const int32_t xe = firstIsLower ? x1 : x0;
  const int32_t ye = firstIsLower ? y1 : y0;
  const int32_t rows = ys - ye + 1;

  // x and step are 16.16; x starts half a pixel (minus one unit) into column xe, and
  // the step is the truncated quotient of the horizontal run over the row count.
  const int32_t step = static_cast<int32_t>((static_cast<int64_t>(xs - xe) * 65536) / rows);
  int32_t x = xe * 65536 + 32767;
  for (int32_t r = ye; r <= ys; ++r) {
    const int32_t next = x + step;
    spanInRow(plot, x >> 16, r, next >> 16);
    x = next;
  }
}

void frameRect(const PlotContext& plot, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  drawLine(plot, x2, y2, x1, y2);
  drawLine(plot, x2, y2, x2, y1);
  drawLine(plot, x2, y1, x1, y1);
  drawLine(plot, x1, y2, x1, y1);
}

void drawText(int32_t x, int32_t y, const char* text, uint32_t* destination,
              int32_t destinationWidth) {
  constexpr uint32_t kInk = 0x00FFFFFF;
  for (; *text != '\0'; ++text, x += 8) {
    const uint8_t character = static_cast<uint8_t>(*text);
    for (int row = 0; row < 16; ++row) {
      const uint8_t bits = panelFontRow(character, row);
      uint32_t* pixel =
          destination + static_cast<intptr_t>(y + row) * destinationWidth + x;
      for (int i = 0; i < 8; ++i) {
        if ((bits & (1u << i)) == 0) pixel[i] = kInk;
      }
    }
  }
}

}  // namespace karvex
