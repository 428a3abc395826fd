// The huge-page block source of the view surfaces.

#include "shell/platform/large_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "frame/surfaces.h"

namespace karvex {
namespace {

TEST(LargePageBlocks, GiveZeroedWritableBlocksOfEverySize) {
  // Below, at and above the huge-page size, and one that ends inside a huge page.
  for (const size_t bytes : {size_t{4096}, kLargePageBytes - 4, kLargePageBytes,
                             3 * kLargePageBytes + 12345}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<uint8_t*>(kLargePageBlocks.allocate(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + bytes, [](uint8_t b) { return b == 0; }));
    std::fill(block, block + bytes, uint8_t{0xA5});
    EXPECT_EQ(block[bytes - 1], 0xA5);
    kLargePageBlocks.release(block, bytes);
  }
}

TEST(LargePageBlocks, ViewSurfacesFromThemStartZeroed) {
  ViewSurfaces surfaces;
  allocateViewSurfaces(surfaces, 1520, 980, kLargePageBlocks);
  ASSERT_EQ(surfaces.viewBuffer.size(), 1520u * 980u);
  EXPECT_TRUE(std::all_of(surfaces.viewBuffer.begin(), surfaces.viewBuffer.end(),
                          [](uint32_t p) { return p == 0; }));
  surfaces.viewBuffer[1520 * 980 - 1] = 7;
  // Sized again, as a new screen size would: the old blocks go back, the new ones are zero.
  allocateViewSurfaces(surfaces, 1600, 1000, kLargePageBlocks);
  EXPECT_EQ(surfaces.viewBuffer[1600 * 1000 - 1], 0u);
  EXPECT_EQ(surfaces.faceWriters.size(), 1600u * 1000u);
}

}  // namespace
}  // namespace karvex
