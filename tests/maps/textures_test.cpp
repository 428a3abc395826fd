/*
 * Checks the generated 512 x 512 textures at chosen texels and the in-place scroll against a
 * slower model. The stripe and xor patterns serve both as subjects and as scroll inputs whose
 * expected colours can be worked out by hand. A final test scrolls a texture of unique values by
 * mixed, extreme and oversized offsets and compares every texel with the model.
 */
#include "maps/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "maps/map_set.h"

namespace karvex {
namespace {

using Texture = std::vector<uint32_t>;

uint32_t texel(const Texture& t, int u, int v) { return t[v * kMapSize + u]; }

Texture stripes() {
  Texture t(kMapTexels);
  makeStripeTexture(t.data());
  return t;
}

Texture xorPattern() {
  Texture t(kMapTexels);
  makeXorTexture(t.data());
  return t;
}

TEST(ProceduralTextures, KnownTexels) {
  const Texture s = stripes();
  EXPECT_EQ(texel(s, 15, 0), 0xFFFFFFFFu);
  EXPECT_EQ(texel(s, 16, 300), 0x00FF0000u);
  EXPECT_EQ(texel(s, 32, 7), 0xFFFFFFFFu);
  EXPECT_EQ(texel(s, 511, 511), 0x00FF0000u);

  const Texture x = xorPattern();
  // Each colour byte is the low byte of u ^ v: 3 ^ 5 = 6, while 256 ^ 0 = 256 leaves 0.
  EXPECT_EQ(texel(x, 3, 5), 0x00060606u);
  EXPECT_EQ(texel(x, 256, 0), 0u);
  EXPECT_EQ(texel(x, 511, 0), 0x00FFFFFFu);

  Texture w(kMapTexels, 0);
  makeWhiteTexture(w.data());
  EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](uint32_t v) { return v == 0xFFFFFFFFu; }));
}

TEST(ScrollTexture, StripeExamples) {
  Texture t = stripes();
  scrollTexture(t.data(), -3, 0);
  for (int v : {0, 255, 511}) {
    // Wrapping would bring in columns 509 to 511, which are red, so white here shows that the
    // uncovered columns kept their texels.
    for (int u = 0; u < 3; ++u) EXPECT_EQ(texel(t, u, v), 0xFFFFFFFFu) << u << "," << v;
    EXPECT_EQ(texel(t, 16, v), 0xFFFFFFFFu);  // old column 13
    EXPECT_EQ(texel(t, 19, v), 0x00FF0000u);  // old column 16
    EXPECT_EQ(texel(t, 18, v), 0xFFFFFFFFu);  // old column 15
  }

  const Texture x = xorPattern();
  t = x;
  scrollTexture(t.data(), 0, 1);
  for (int u = 0; u < kMapSize; ++u) {
    ASSERT_EQ(texel(t, u, 0), texel(x, u, 1));
    ASSERT_EQ(texel(t, u, 511), texel(x, u, 511));
  }
}

// Reference: rows move first, then columns within each row; a texel whose source lies
// outside the texture keeps the value it had before that step.
Texture scrolledReference(const Texture& old, int dx, int dy) {
  // Without the clamp an offset of 1000 would move nothing; as 511 it still brings column 511 to
  // column 0.
  dx = std::clamp(dx, -511, 511);
  dy = std::clamp(dy, -511, 511);
  Texture rows = old;
  for (int v = 0; v < kMapSize; ++v) {
    if (v + dy < 0 || v + dy >= kMapSize) continue;
    for (int u = 0; u < kMapSize; ++u) rows[v * kMapSize + u] = texel(old, u, v + dy);
  }
  // Reading from rows while writing to out keeps moved texels from being read again. With dx 5 and
  // dy -7, texel (0, 0) ends as old (5, 0): row 0 has no source row, yet its columns still move.
  Texture out = rows;
  for (int v = 0; v < kMapSize; ++v) {
    for (int u = 0; u < kMapSize; ++u) {
      if (u + dx >= 0 && u + dx < kMapSize) out[v * kMapSize + u] = texel(rows, u + dx, v);
    }
  }
  return out;
}

TEST(ScrollTexture, MovesContentsWithoutWrapping) {
  // A texture with a distinct value in every texel shows any wrong source.
  Texture base(kMapTexels);
  // An odd multiplier maps different indices to different values modulo 2^32.
  for (int i = 0; i < kMapTexels; ++i) base[i] = static_cast<uint32_t>(i) * 2654435761u;
  const struct {
    int dx, dy;
  } cases[] = {{-3, 0},     {0, 1},    {5, -7},    {-9, 4},    {511, -511},
               {-511, 511}, {1000, 0}, {0, -1000}, {-600, 700}};  // 512 or more: 511
  for (const auto& c : cases) {
    Texture t = base;
    scrollTexture(t.data(), c.dx, c.dy);
    EXPECT_TRUE(t == scrolledReference(base, c.dx, c.dy)) << "dx " << c.dx << " dy " << c.dy;
  }
}

}  // namespace
}  // namespace karvex
