// The motion-blur fade: in place, 16 bytes (four pixels) at a time.
// Rows are contiguous and a multiple of 16 bytes long, so the group to the left of a row's
// first group is the last group of the row above and the group to the right of a row's last
// group is the first of the row below: the whole walk is one run over the view's groups.
// Each group is one chain link: its left neighbour is the group just written, kept in a
// register, so a group costs three dependent byte operations (average with the right
// neighbour, average with the vertical average, saturating subtraction of 1).

#include "frame/motion_blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

namespace karvex {
namespace {

using Bytes16 = __m128i;  // sixteen unsigned byte lanes: four pixels

inline Bytes16 loadGroup(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void storeGroup(uint32_t* p, Bytes16 v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Per byte lane (x + y + 1) / 2, exact (the sum is formed in 9 bits).
inline Bytes16 average16(Bytes16 x, Bytes16 y) { return _mm_avg_epu8(x, y); }

// Per byte lane max(x - 1, 0).
inline Bytes16 minusOneSaturated16(Bytes16 x) { return _mm_subs_epu8(x, _mm_set1_epi8(1)); }

inline void clearRow(uint32_t* view, int width, int row) {
  std::fill_n(view + static_cast<ptrdiff_t>(row) * width, width, 0u);
}

}  // namespace

void fadeView(uint32_t* view, int width, int height) {
  if (width <= 0 || height <= 0) return;
  clearRow(view, width, 0);
  // Pixel index of the first group of row 1 and one past the last group of row height - 4;
  // the groups are every fourth pixel in between.
  const ptrdiff_t rowStride = width;
  const ptrdiff_t begin = rowStride;
  const ptrdiff_t end = static_cast<ptrdiff_t>(height - 3) * rowStride;
  if (begin < end) {
    Bytes16 left = loadGroup(view + begin - 4);  // the last group of row 0, just cleared
    for (ptrdiff_t p = begin; p < end; p += 4) {
      const Bytes16 vertical =
          average16(loadGroup(view + p + rowStride), loadGroup(view + p - rowStride));
      const Bytes16 horizontal = average16(left, loadGroup(view + p + 4));
      left = minusOneSaturated16(average16(vertical, horizontal));
      storeGroup(view + p, left);
    }
  }
  if (height >= 3) clearRow(view, width, height - 3);
}

}  // namespace karvex
