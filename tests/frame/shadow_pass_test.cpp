// The backdrop and shadow pass: the stretched texture at depth 5500, shadow points from the
// plane projection, shadow triangles that darken each pixel once and stay inside the view.

#include "frame/shadow_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame_driver.h"
#include "maps/map_set.h"
#include "mesh/test_meshes.h"
#include "raster/render_modes.h"
#include "shell/platform/posix_worker_threads.h"

namespace karvex {
namespace {

// A small view with its mask; every pixel starts as the same backdrop colour.
struct ShadowView {
  int width, height;
  std::vector<uint32_t> view;
  std::vector<uint8_t> mask;

  ShadowView(int w, int h, uint32_t colour)
      : width(w), height(h), view(static_cast<size_t>(w) * h, colour), mask(view.size(), 0) {}
  ShadowTarget target() { return {view.data(), mask.data(), width, height}; }
  uint32_t pixel(int x, int y) const { return view[static_cast<size_t>(y) * width + x]; }
};

constexpr uint32_t kGrey200 = 0xFFC8C8C8;  // bytes 200, 200, 200, 255
constexpr uint32_t kGrey25 = 0x00191919;   // after the shadow: 25, 25, 25, 0

ShadowPoint pt(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// '#' where the pixel was darkened, '.' where it kept kGrey200.
void expectShadow(const ShadowView& s, const char* rows) {
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const bool dark = rows[y * s.width + x] == '#';
      EXPECT_EQ(s.pixel(x, y), dark ? kGrey25 : kGrey200) << x << ", " << y;
    }
  }
}

TEST(ShadowPass, OverlappingShadowTrianglesDarkenEachPixelOnce) {
  // 200 -> 25 in each colour byte, 255 -> 0 in the fourth; a second triangle over the same
  // pixels leaves them so.
  ShadowView s(8, 6, kGrey200);
  const ShadowPoint a[3] = {pt(0, 1), pt(6, 1), pt(0, 5)};
  const ShadowPoint b[3] = {pt(2, 0), pt(8, 2), pt(2, 6)};
  fillShadowTriangle(a, s.target());
  fillShadowTriangle(b, s.target());
  fillShadowTriangle(a, s.target());
  darkenShadowedPixels(kShadowColour, s.target());
  expectShadow(s,
               "........"
               "######.."
               "########"
               "######.."
               "#.###..."
               "..#.....");
}

TEST(ShadowPass, DarkChannelsSaturateAtZero) {
  ShadowView s(4, 3, 0x80B0AF10);  // bytes 16, 175, 176, 128
  drawShadowSpan(1, 0, 4, s.target());
  darkenShadowedPixels(kShadowColour, s.target());
  for (int x = 0; x < 4; ++x) EXPECT_EQ(s.pixel(x, 1), 0x00010000u) << x;
  EXPECT_EQ(s.pixel(0, 2), 0x80B0AF10u);
}

TEST(ShadowPass, TrianglesAndSpansAtTheViewBorders) {
  struct Case {
    const char* what;
    ShadowPoint p[3];
    const char* rows;  // 6 by 4
  };
  const Case cases[] = {
      {"wholly left of the view", {pt(-1, 0), pt(-9, 3), pt(-4, 9)},
       "......"
       "......"
       "......"
       "......"},
      {"wholly above the view", {pt(0, -9), pt(5, -1), pt(3, -4)},
       "......"
       "......"
       "......"
       "......"},
      {"row 0 never, columns and rows past the view never", {pt(-3, -3), pt(20, -3), pt(-3, 20)},
       "......"
       "######"
       "######"
       "######"},
      {"partly left: clipped at column 0", {pt(-4, 1), pt(2, 1), pt(-4, 4)},
       "......"
       "##...."
       "......"
       "......"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer has one row more than the view: writes past the view's last row or last
    // column (which would reach the next row) show up in it.
    ShadowView s(6, 5, kGrey200);
    ShadowTarget target = s.target();
    target.height = 4;
    fillShadowTriangle(c.p, target);
    darkenShadowedPixels(kShadowColour, target);
    expectShadow(s, (std::string(c.rows) + "......").c_str());
  }
}

// The shadow fill as the rules state it: sort, reject, 16.16 edges walked from row y0, and
// each span darkening the pixels whose mask byte is still 0 and setting the byte.
void literalShadowTriangle(const ShadowPoint in[3], ShadowView& s) {
  ShadowPoint p[3] = {in[0], in[1], in[2]};
  for (;;) {
    if (p[0].y > p[1].y) std::swap(p[0], p[1]);
    if (p[1].y > p[2].y) {
      std::swap(p[1], p[2]);
      continue;
    }
    break;
  }
  if (p[0].y < 0 && p[1].y < 0 && p[2].y < 0) return;
  if (p[0].x < 0 && p[1].x < 0 && p[2].x < 0) return;
  auto slope = [](ShadowPoint a, ShadowPoint b) {
    return b.y != a.y ? (int64_t{b.x - a.x} * 65536) / (b.y - a.y) : int64_t{0};
  };
  auto span = [&](int32_t y, int64_t a, int64_t b) {
    int32_t xa = static_cast<int32_t>(a >> 16), xb = static_cast<int32_t>(b >> 16);
    if (y <= 0 || y >= s.height || xa == xb) return;
    if (xa > xb) std::swap(xa, xb);
    if (xa >= s.width || xb <= 0) return;
    for (int32_t x = std::max(xa, 0); x < std::min(xb, s.width); ++x) {
      const size_t i = static_cast<size_t>(y) * s.width + x;
      if (s.mask[i] != 0) continue;
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int v = static_cast<int>((s.view[i] >> shift) & 0xFF) -
                      static_cast<int>((kShadowColour >> shift) & 0xFF);
        out |= static_cast<uint32_t>(v < 0 ? 0 : v) << shift;
      }
      s.view[i] = out;
      s.mask[i] = 1;
    }
  };
  int64_t longX = int64_t{p[0].x} * 65536, shortX = longX;
  const int64_t a = slope(p[0], p[1]), b = slope(p[0], p[2]), c = slope(p[1], p[2]);
  for (int32_t y = p[0].y; y < p[1].y; ++y, longX += b, shortX += a) span(y, longX, shortX);
  shortX = int64_t{p[1].x} * 65536;
  for (int32_t y = p[1].y; y < p[2].y; ++y, longX += b, shortX += c) span(y, longX, shortX);
}

TEST(ShadowPass, MarkedTrianglesDarkenedOnceEqualTheSpanBySpanRule) {
  // Random triangles near and far outside a view of random pixels, some spanning the whole
  // 16-bit range; the view is 4 * 13 + 2 wide so the darkening meets every column group.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    ShadowView fast(54, 30, 0), literal(54, 30, 0);
    for (size_t i = 0; i < fast.view.size(); ++i) fast.view[i] = literal.view[i] = static_cast<uint32_t>(random());
    for (int n = 0; n < 40; ++n) {
      const bool wide = uniform(0, 7) == 0;
      ShadowPoint p[3];
      for (ShadowPoint& q : p) {
        q = wide ? pt(uniform(-32768, 32767), uniform(-32768, 32767))
                 : pt(uniform(-10, 64), uniform(-10, 40));
      }
      fillShadowTriangle(p, fast.target());
      literalShadowTriangle(p, literal);
    }
    darkenShadowedPixels(kShadowColour, fast.target());
    ASSERT_EQ(fast.view, literal.view);
    ASSERT_EQ(fast.mask, literal.mask);
  }
}

TEST(ShadowPass, ShadowPointsFollowThePlaneProjection) {
  // With C = (0, 0, 1) and the light at (0, 0, -100): d = normalise(p - light), s = d.z and
  // q = (C . p) d + s p, centred on (width / 2, height / 2) = (32, 24).
  LightRig lights = defaultLightRig();
  const float spot[4] = {0, 0, -100, 0}, plane[4] = {0, 0, 1, 0};
  std::copy(spot, spot + 4, lights.spotLightPosition);
  std::copy(plane, plane + 4, lights.shadowPlaneNormal);
  struct Case {
    Vector3f p;
    int x, y;
  };
  const Case cases[] = {
      {{0, 0, 0}, 32, 24},       // straight below the light: the centre
      {{100, 0, 0}, 103, 24},    // s = 0.7071: 70.71
      {{100, 0, 50}, 143, 24},   // C . p 50: 50 * 0.5547 + 0.83205 * 100 = 110.94
      {{0, -100, 50}, 32, -87},  // the same along -y
  };
  for (const Case& c : cases) {
    const ShadowPoint q = shadowPoint(c.p, lights, 64, 48);
    EXPECT_EQ(q.x, c.x) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_EQ(q.y, c.y) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
}

TEST(ShadowPass, BackdropIsTheStretchedTextureAtDepth5500) {
  // Texel (u, v) holds v * 512 + u. The backdrop covers columns 1 .. W - 1 and rows 1 ..
  // H - 1 at depth 5500 * 256; column 0 and row 0 keep the clear.
  constexpr int kW = 32, kH = 24;
  std::vector<uint32_t> texture(kMapTexels);
  for (uint32_t i = 0; i < texture.size(); ++i) texture[i] = i;
  std::vector<uint32_t> view(kW * kH, 0xDEADBEEF);
  std::vector<DepthEntry> depth(kW * kH, integerDepthEntry(kIntegerDepthClear));
  drawShadowBackdrop(texture.data(), RasterTarget{view.data(), depth.data(), kW, kH});
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = view[y * kW + x];
      if (x == 0 || y == 0) {
        EXPECT_EQ(p, 0xDEADBEEFu) << x << ", " << y;
        continue;
      }
      EXPECT_EQ(depth[y * kW + x].integer(), 5500 * 256) << x << ", " << y;
      EXPECT_LT(p, static_cast<uint32_t>(kMapTexels)) << x << ", " << y;
    }
  }
  // Row 1 runs along the texture's row 1 and column 1 down its column 1, both rising; the
  // last pixel reads near the texture's far corner (the affine steps start from whole-pixel
  // ends, so they run a little ahead of 510 / (W - 1)).
  for (int x = 2; x < kW; ++x) {
    EXPECT_EQ(view[kW + x] / 512, 1u) << x;
    EXPECT_GT(view[kW + x] % 512, view[kW + x - 1] % 512) << x;
  }
  for (int y = 2; y < kH; ++y) {
    EXPECT_EQ(view[y * kW + 1] % 512, 1u) << y;
    EXPECT_GT(view[y * kW + 1] / 512, view[(y - 1) * kW + 1] / 512) << y;
  }
  const uint32_t corner = view[(kH - 1) * kW + kW - 1];
  EXPECT_GE(corner % 512, 480u);
  EXPECT_GE(corner / 512, 480u);
  EXPECT_EQ(view[1 * kW + 1], 513u);  // texel (1, 1) at pixel (1, 1)
}

TEST(ShadowPass, BandPassEqualsTheClearsBackdropShadowAndDarkeningInTurn) {
  // Each pixel written once by the band pass against the passes one after another over the
  // whole view: the clears, the two affine textured triangles, the shadow marks, the
  // darkening. View sizes of every width modulo 4, wider and taller than the texture, and
  // tiny; the view kept (not cleared) or cleared; band borders at the halves and elsewhere.
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {2, 2}, {3, 7},   {7, 3},    {32, 24},  {33, 61},
                        {61, 130}, {130, 21}, {514, 9}, {1520, 12}, {6, 700}};
  std::mt19937 random(5);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<uint32_t> texture(kMapTexels);
  for (uint32_t& t : texture) t = static_cast<uint32_t>(random());
  for (const Size size : sizes) {
    const int w = size.width, h = size.height;
    const size_t pixels = static_cast<size_t>(w) * h;
    // Shadow triangles of random points over and around the view.
    std::vector<Vector3f> corners(30, Vector3f{0, 0, 0});
    std::vector<FaceIndices> faces;
    for (uint16_t f = 0; f < 10; ++f) {
      faces.push_back({static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                       static_cast<uint16_t>(3 * f + 2)});
    }
    const Mesh mesh = karvex::testing::makeMesh(corners, faces);
    std::vector<ShadowPoint> points(corners.size());
    for (ShadowPoint& q : points) q = pt(uniform(-w / 2, w + w / 2), uniform(-h / 2, h + h / 2));
    std::vector<uint32_t> before(pixels);
    for (uint32_t& p : before) p = static_cast<uint32_t>(random());
    const DepthEntry far = integerDepthEntry(kIntegerDepthClear);
    for (const bool clearView : {true, false}) {
      for (const int split : {h / 2, uniform(0, h)}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h << (clearView ? " cleared" : " kept")
                                          << ", bands split at row " << split);
        std::vector<uint32_t> expectedView = before, view = before;
        std::vector<DepthEntry> expectedDepth(pixels, far), depth(pixels, integerDepthEntry(7));
        std::vector<uint8_t> expectedMask(pixels, 0), mask(pixels, 1);
        if (clearView) std::fill(expectedView.begin(), expectedView.end(), 0u);
        const RasterTarget expected{expectedView.data(), expectedDepth.data(), w, h};
        drawShadowBackdrop(texture.data(), expected);
        const ShadowTarget shadows{expectedView.data(), expectedMask.data(), w, h};
        for (const FaceIndices& f : faces) {
          const ShadowPoint p[3] = {points[f.a], points[f.b], points[f.c]};
          fillShadowTriangle(p, shadows);
        }
        darkenShadowedPixels(kShadowColour, shadows);

        const RasterTarget target{view.data(), depth.data(), w, h};
        const auto row = [](int y) { return static_cast<int16_t>(y); };
        for (const RasterBand band : {RasterBand{0, row(split), 0, row(w)},
                                      RasterBand{row(split), row(h), 0, row(w)}}) {
          drawShadowsInBand(mesh, points.data(), texture.data(), mask.data(), target, band,
                            BandClears{clearView, far});
        }
        ASSERT_EQ(view, expectedView);
        ASSERT_EQ(mask, expectedMask);
        for (size_t i = 0; i < pixels; ++i) ASSERT_EQ(depth[i], expectedDepth[i]) << i;
      }
    }
  }
}

TEST(ShadowPass, FrameDrawsBackdropShadowAndFacesInFront) {
  // A small square in mode 0: the backdrop of a uniform 200-grey texture, the square's shadow
  // at 25-grey somewhere on it, the square itself in front at its own depth.
  constexpr int kW = 64, kH = 48;
  Mesh mesh = karvex::testing::makeMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                        {{0, 1, 2}, {0, 2, 3}});
  refreshMesh(mesh, TexMapping::PlanarXY);
  ViewState view;
  initViewState(view, kW, kH);
  view.zoom = 8;
  ControlTable controls = defaultControlTable();
  controls.button(kDrawModel).currentOption = static_cast<uint8_t>(RenderMode::ShadowSpotLight);
  LightRig lights = defaultLightRig();
  normalizeShadowPlane(lights);
  MapSet maps;
  std::fill(maps.textureImage.begin(), maps.textureImage.end(), kGrey200);
  ViewSurfaces surfaces;
  allocateViewSurfaces(surfaces, kW, kH);
  PosixWorkerThreads workers;
  FrameContext frame = makeFrameContext(mesh, view, controls, lights, maps, surfaces, workers);
  renderFrame(frame);
  int backdrop = 0, shadow = 0, face = 0;
  for (int i = 0; i < kW * kH; ++i) {
    const uint32_t p = surfaces.viewBuffer[i];
    const int32_t z = surfaces.depthBuffer[i].integer();
    if (i % kW == 0 || i < kW) {
      EXPECT_EQ(p, 0u) << "column 0 and row 0 keep the clear";
    } else if (p == kGrey200) {
      ++backdrop;
      EXPECT_EQ(z, 5500 * 256);
    } else if (p == kGrey25) {
      ++shadow;
      EXPECT_EQ(z, 5500 * 256);
    } else {
      ++face;
      EXPECT_LT(z, 5500 * 256);
    }
  }
  EXPECT_GT(backdrop, 0);
  EXPECT_GT(shadow, 0);
  EXPECT_GT(face, 0);
}

}  // namespace
}  // namespace karvex
