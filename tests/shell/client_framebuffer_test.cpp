// The bitmap copy into a client framebuffer against a plain per-pixel version of its rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/platform/client_framebuffer.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

// Fills the client before a copy, so that a pixel written outside the destination shows up when
// whole clients are compared.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// The rule written out: every destination pixel inside the client takes source pixel
// (column * width / destWidth, row * height / destHeight).
void referenceCopy(std::vector<uint32_t>& client, int clientWidth, int clientHeight,
                   const uint32_t* pixels, int width, int height, int x, int y, int destWidth,
                   int destHeight) {
  // Empty or negative sizes copy nothing; returning here also keeps the divisions below away from
  // a zero divisor.
  if (width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0) return;
  // 64-bit counters keep the products of position and size from overflowing for very wide
  // destinations.
  for (int64_t row = 0; row < destHeight; ++row) {
    for (int64_t column = 0; column < destWidth; ++column) {
      const int64_t cx = x + column, cy = y + row;
      // Clipping only skips pixels; row and column still count from the destination's own corner.
      // With 4 source columns stretched to 17 at x = -9, the first visible column is 9 and takes
      // source column 9 * 4 / 17 = 2.
      if (cx < 0 || cy < 0 || cx >= clientWidth || cy >= clientHeight) continue;
      // The division rounds down: 3 source columns stretched to 7 are taken as 0, 0, 0, 1, 1, 2,
      // 2, and 19 reduced to 7 as 0, 2, 5, 8, 10, 13, 16.
      client[cy * clientWidth + cx] =
          pixels[(row * height / destHeight) * width + column * width / destWidth];
    }
  }
}

// The source is width x height pixels without padding between rows. The destination's corner (x,
// y) is in client pixels and may be negative or beyond the client.
struct CopyCase {
  const char* what;
  int width, height, x, y, destWidth, destHeight;
};

TEST(ClientFramebuffer, CopyMatchesThePerPixelRule) {
  constexpr int kClientWidth = 23, kClientHeight = 17;
  const CopyCase cases[] = {
      {"same size, inside", 5, 4, 3, 2, 5, 4},
      {"same size, over every edge", 30, 20, -4, -2, 30, 20},
      {"taller only: rows repeat, each a straight copy", 6, 3, 1, 1, 6, 11},
      {"doubled", 4, 3, 2, 2, 8, 6},
      {"odd enlargement", 3, 2, 0, 0, 7, 5},
      {"odd reduction", 19, 13, 1, 0, 7, 4},
      {"wider and flatter", 5, 9, -3, 4, 21, 3},
      {"off the left and top, stretched", 4, 4, -9, -5, 17, 13},
      {"off the right and bottom, stretched", 7, 5, 15, 12, 11, 9},
      {"far larger than the client", 3, 3, -100000, -7, 300000, 40},
      {"right of the client", 4, 4, 23, 0, 4, 4},
      {"below the client", 4, 4, 0, 17, 4, 4},
      {"ends left of the client", 4, 4, -4, 0, 4, 4},
      {"empty destination", 4, 4, 0, 0, 0, 4},
      {"empty source", 0, 4, 0, 0, 4, 4},
  };
  for (const CopyCase& c : cases) {
    // At least one pixel is allocated, so the case with an empty source still passes a pointer to
    // real memory.
    std::vector<uint32_t> source(static_cast<size_t>(std::max(c.width * c.height, 1)));
    // Every source pixel gets its own value, so a pixel taken from a neighbouring place cannot
    // pass unnoticed.
    for (size_t k = 0; k < source.size(); ++k) source[k] = static_cast<uint32_t>(k + 1);
    std::vector<uint32_t> expected(kClientWidth * kClientHeight, kUntouched);
    std::vector<uint32_t> got = expected;
    referenceCopy(expected, kClientWidth, kClientHeight, source.data(), c.width, c.height, c.x,
                  c.y, c.destWidth, c.destHeight);
    copyBitmapToClient({got.data(), kClientWidth, kClientHeight}, source.data(), c.width,
                       c.height, c.x, c.y, c.destWidth, c.destHeight);
    EXPECT_EQ(got, expected) << c.what;
  }
}

// The copy without workers serves as the reference here, since the test above holds it to the
// per-pixel rule.
TEST(ClientFramebuffer, LargeCopiesSplitBetweenTwoWorkersGiveTheSameClient) {
  // A view-sized copy (split) and a smaller one (not), plain and stretched, off the edges.
  constexpr int kClientWidth = 1000, kClientHeight = 700;
  const CopyCase cases[] = {
      {"view below the caption", 720, 600, 0, 30, 720, 600},
      {"over the bottom and right", 900, 500, 300, 400, 900, 500},
      {"stretched over the top", 400, 300, -20, -100, 900, 650},
      {"small", 40, 30, 5, 5, 40, 30},
  };
  // The same workers serve all the cases, so they must be ready for another copy after each one.
  PosixWorkerThreads workers;
  for (const CopyCase& c : cases) {
    std::vector<uint32_t> source(static_cast<size_t>(c.width) * c.height);
    // Multiplying by an odd number modulo 2^32 gives different words for different k, so a band of
    // rows copied from the wrong place shows.
    for (size_t k = 0; k < source.size(); ++k) source[k] = static_cast<uint32_t>(k * 2654435761u);
    std::vector<uint32_t> expected(kClientWidth * kClientHeight, kUntouched);
    std::vector<uint32_t> got = expected;
    copyBitmapToClient({expected.data(), kClientWidth, kClientHeight}, source.data(), c.width,
                       c.height, c.x, c.y, c.destWidth, c.destHeight);
    copyBitmapToClient(workers, {got.data(), kClientWidth, kClientHeight}, source.data(), c.width,
                       c.height, c.x, c.y, c.destWidth, c.destHeight);
    EXPECT_EQ(got, expected) << c.what;
  }
}

TEST(ClientFramebuffer, PartCopyTakesItsRowsAtTheSourceStride) {
  // The part of a 900 x 640 view at (left, top), width x height, into a client whose view
  // starts at row 30: each client pixel gets the view pixel below it, nothing else changes.
  // The large part is split between the workers, the small one is not.
  constexpr int kClientWidth = 1000, kClientHeight = 700, kViewWidth = 900, kViewHeight = 640;
  // The corner is in view pixels; the client position adds the 30 rows above the view.
  struct PartCase {
    const char* what;
    int left, top, width, height;
  };
  const PartCase cases[] = {{"large, split", 48, 10, 800, 600}, {"small", 5, 7, 13, 4}};
  std::vector<uint32_t> view(static_cast<size_t>(kViewWidth) * kViewHeight);
  for (size_t k = 0; k < view.size(); ++k) view[k] = static_cast<uint32_t>(k * 2246822519u + 1);
  PosixWorkerThreads workers;
  for (const PartCase& c : cases) {
    std::vector<uint32_t> got(kClientWidth * kClientHeight, kUntouched);
    // The source pointer is the part's first pixel, while the stride stays that of the whole view.
    // For the small part that is view pixel 7 * 900 + 5 = 6305, drawn at client (5, 37); stepping
    // by the part's width would go wrong from its second row on.
    copyBitmapPartToClient(workers, {got.data(), kClientWidth, kClientHeight},
                           view.data() + c.top * kViewWidth + c.left, kViewWidth, c.width,
                           c.height, c.left, 30 + c.top);
    // Mismatches are counted, so a broken copy gives one message per case and not one for each of
    // the 700000 pixels.
    uint32_t wrong = 0;
    for (int y = 0; y < kClientHeight; ++y) {
      for (int x = 0; x < kClientWidth; ++x) {
        const bool inPart = x >= c.left && x < c.left + c.width && y >= 30 + c.top &&
                            y < 30 + c.top + c.height;
        const uint32_t want = inPart ? view[(y - 30) * kViewWidth + x] : kUntouched;
        wrong += got[y * kClientWidth + x] != want;
      }
    }
    EXPECT_EQ(wrong, 0u) << c.what;
  }
}

TEST(ClientFramebuffer, NoClientCopiesNothing) {
  const uint32_t pixel = 7;
  copyBitmapToClient({nullptr, 0, 0}, &pixel, 1, 1, 0, 0, 1, 1);  // must not touch memory
  std::vector<uint32_t> client(4, kUntouched);
  // Here the client is real and the destination width is negative, which must leave all four
  // pixels as they were.
  copyBitmapToClient({client.data(), 2, 2}, &pixel, 1, 1, 0, 0, -1, 1);
  EXPECT_EQ(client, std::vector<uint32_t>(4, kUntouched));
}

}  // namespace
}  // namespace karvex
