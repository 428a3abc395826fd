#include "maps/lights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "maps/map_set.h"

namespace karvex {
namespace {

using Map = std::vector<uint32_t>;

uint32_t bgr(uint32_t b, uint32_t g, uint32_t r, uint32_t fourth = 0) {
  return b | g << 8 | r << 16 | fourth << 24;
}

uint32_t texel(const Map& m, int c, int r) { return m[r * kMapSize + c]; }

LightSource light(Vector3f direction, uint16_t b0, uint16_t b1, uint16_t b2, uint16_t m0,
                  uint16_t m1, uint16_t m2, uint16_t q0, uint16_t q1, uint16_t q2) {
  return {direction, {m0, m1, m2, 0}, {b0, b1, b2, 0}, {q0, q1, q2, 0}, 5};
}

// Lights 1 and 2 get all-zero colours, so only light 0 shows in the maps.
LightRig rigWithOneLight(const LightSource& only) {
  LightRig rig = defaultLightRig();
  rig.lightList[0] = only;
  for (int i = 1; i < 3; ++i) rig.lightList[i] = light({0, 0, -1}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  return rig;
}

double length4(const float v[4]) {
  return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2] +
                   double(v[3]) * v[3]);
}

TEST(ShadeLight, Values) {
  const LightSource light0 = defaultLightRig().lightList[0];
  // Blue, green and red land exactly on 0.5, 1.5 and 2.5 at t = 0: ties go to even.
  const LightSource ties = light({0, 0, -1}, 1, 3, 5, 0, 0, 0, 1, 3, 5);
  const LightSource zero = light({0, 0, -1}, 0, 9, 9, 0, 9, 9, 0, 300, 9);
  const struct {
    double t;
    LightSource source;
    uint32_t colour;
  } cases[] = {
      {0.0, light0, bgr(12, 59, 3)},  // 15*255/321, 99*255/425, 17*5/33
      {0.5, light0, bgr(33, 81, 3)},
      {1.0, light0, bgr(255, 255, 5)},  // the peak colour
      {0.0, ties, bgr(0, 2, 2)},
      // A channel without colour is 0 (no division by zero); a colour above 255 saturates.
      {1.0, zero, bgr(0, 255, 9)},
  };
  for (const auto& c : cases) EXPECT_EQ(shadeLight(c.t, c.source), c.colour) << "t " << c.t;
}

TEST(NormalizeLights, DirectionsBecomeUnitVectors) {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  for (int i = 0; i < 3; ++i) {
    const Vector3f d = rig.lightList[i].direction;
    EXPECT_NEAR(std::sqrt(double(dot(d, d))), 1.0, 1e-6);
    EXPECT_NEAR(length4(rig.pixelLights[i].direction), 1.0, 1e-6);
    EXPECT_EQ(rig.pixelLights[i].direction[3], 0.0f);
  }
  EXPECT_NEAR(rig.lightList[1].direction.x, -0.5 / std::sqrt(1.5), 1e-6);

  // The shadow plane normal includes its fourth component.
  float plane[4] = {1, 1, 1, 1};
  std::copy(plane, plane + 4, rig.shadowPlaneNormal);
  normalizeShadowPlane(rig);
  for (float v : rig.shadowPlaneNormal) EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(BuildLightMap, TexelsOfOneLight) {
  const LightSource light0 = defaultLightRig().lightList[0];
  const auto with = [&](Vector3f direction) {
    LightSource l = light0;
    l.direction = direction;
    return l;
  };
  const struct {
    Vector3f direction;
    int c, r;
    uint32_t colour;
  } cases[] = {
      {{0, 0, -1}, 256, 256, 0},                 // t = 1 exactly: nothing
      {{0, 0, -1}, 257, 256, bgr(255, 255, 5)},  // t just below 1
      {{0, 0, -1}, 0, 0, 0},                     // outside the circle w = -1 again: t = 1
      {{0, 0, -1}, 0, 256, 0},                   // w = 0, t = 0
      {{0, 0, -1}, 0, 128, bgr(33, 81, 3)},      // |1 + 0.25 - 1| gives w = -0.5, t = 0.5
      {{0, 0, 1}, 256, 256, 0},                  // opposite: t = -1
      {{1, 0, 0}, 256, 300, 0},                  // perpendicular: t = 0
      {{1, 0, 0}, 257, 300, bgr(12, 60, 3)},     // t = 1 / 256
  };
  Map map(kMapTexels, 0xDEADBEEF);
  for (const auto& c : cases) {
    buildLightMap(rigWithOneLight(with(c.direction)), map.data());
    EXPECT_EQ(texel(map, c.c, c.r), c.colour) << c.direction.x << "," << c.direction.y << ","
                                              << c.direction.z << " at " << c.c << "," << c.r;
  }
  // A light facing away from every normal leaves the whole map 0.
  buildLightMap(rigWithOneLight(with({0, 0, 1})), map.data());
  EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](uint32_t v) { return v == 0; }));
}

TEST(BuildLightMap, DefaultLightsLeaveTheFourthByteZero) {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  Map map(kMapTexels, 0xFFFFFFFF);
  buildLightMap(rig, map.data());
  EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](uint32_t v) { return v >> 24 == 0; }));
  EXPECT_NE(texel(map, 200, 200), 0u);
}

TEST(BuildEnvironmentMap, SpotOfOneLight) {
  // Constant part b*q/(b+m+q) = (8, 15, 21); full strength within 12 texels of the centre.
  const LightSource base = light({0.5f, 0, -1}, 10, 20, 30, 40, 50, 60, 200, 210, 220);
  const uint32_t constant = bgr(8, 15, 21, 255), peak = bgr(200, 210, 220, 255);
  const struct {
    float x, y;
    int c, r;
    uint32_t colour;
  } cases[] = {
      {0.5f, 0, 384, 256, peak},                     // the centre is (256 + 128, 256)
      {0.5f, 0, 396, 256, peak},                     // d = 12
      {0.5f, 0, 397, 256, bgr(196, 206, 216, 255)},  // d = 13
      {0.5f, 0, 384, 356, bgr(33, 43, 53, 255)},     // d = 100
      {0.5f, 0, 128, 256, constant},                 // d = 256 on the square's edge
      {0.5f, 0, 511, 511, constant},                 // in the square, outside the circle
      {0.5f, 0, 127, 256, bgr(0, 0, 0, 255)},        // px = -257: outside the square
      {0.5f, 0, 0, 0, bgr(0, 0, 0, 255)},
      // c - 256 - 256 x = -256.5 rounds to the even -256: still inside the square.
      {1.0f / 512, 0, 0, 300, constant},
      {0, 1.0f / 512, 300, 0, constant},
  };
  Map map(kMapTexels, 0);
  for (const auto& c : cases) {
    LightSource l = base;
    l.direction = {c.x, c.y, -1};
    buildEnvironmentMap(rigWithOneLight(l), map.data());
    EXPECT_EQ(texel(map, c.c, c.r), c.colour) << c.x << "," << c.y << " at " << c.c << "," << c.r;
  }
}

TEST(BuildEnvironmentMap, DefaultLightsAtTheCentre) {
  LightRig rig = defaultLightRig();
  normalizeLights(rig);
  Map map(kMapTexels, 0);
  buildEnvironmentMap(rig, map.data());
  // Light 0 at full strength gives blue and green 255; the largest red there is light 2's
  // constant-heavy 55 (its spot centre is 105 texels away in both directions, t ~ 0.44).
  EXPECT_EQ(texel(map, 256, 256), bgr(255, 255, 55, 255));
  EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](uint32_t v) { return v >> 24 == 0xFF; }));
}

// Texel by texel as the map is defined: each light that reaches the texel's rounded offset
// (px, py) from its centre gives shadeLight at t = clamp((256 - |(px, py)|) 1.05 / 256, 0, 1);
// every channel takes the largest value.
Map referenceEnvironmentMap(const LightRig& rig) {
  Map map(kMapTexels, 0);
  for (int r = 0; r < kMapSize; ++r) {
    for (int c = 0; c < kMapSize; ++c) {
      uint32_t colour = 0;
      for (const LightSource& l : rig.lightList) {
        const int px = static_cast<int>(std::nearbyint((c - 256) - 256.0 * l.direction.x));
        const int py = static_cast<int>(std::nearbyint((r - 256) - 256.0 * l.direction.y));
        if (px < -256 || px > 256 || py < -256 || py > 256) continue;
        const double d = std::sqrt(double(px) * px + double(py) * py);
        const uint32_t shade = shadeLight(std::clamp((256.0 - d) * 1.05 / 256.0, 0.0, 1.0), l);
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t byte = std::max((colour >> shift) & 0xFF, (shade >> shift) & 0xFF);
          colour = (colour & ~(0xFFu << shift)) | byte << shift;
        }
      }
      map[r * kMapSize + c] = colour | 0xFF000000u;
    }
  }
  return map;
}

TEST(BuildEnvironmentMap, EqualsTheTexelByTexelDefinitionForRandomLights) {
  for (uint64_t seed : {0ull, 1ull, 0x1234ull, 0xBEEFull, 0xFFFFull}) {
    LightRig rig = defaultLightRig();
    RandomState random{0};
    if (seed != 0) randomizeLights(rig, random, seed);
    normalizeLights(rig);
    Map map(kMapTexels, 0);
    buildEnvironmentMap(rig, map.data());
    EXPECT_EQ(map, referenceEnvironmentMap(rig)) << "seed " << seed;
  }
}

TEST(RandomizeLights, FollowsTheDrawOrder) {
  LightRig rig = defaultLightRig();
  RandomState random{0};
  const uint64_t timeStamp = 0x7777000000012345ull;
  randomizeLights(rig, random, timeStamp);

  RandomState replay{0x2345};
  for (int i = 0; i < 3; ++i) {
    const LightSource& l = rig.lightList[i];
    EXPECT_EQ(l.direction.x, float(nextRandom(replay, 0, 800) - 400) / 400.0f);
    EXPECT_EQ(l.direction.y, float(nextRandom(replay, 0, 800) - 400) / 400.0f);
    EXPECT_EQ(l.direction.z, float(-nextRandom(replay, 0, 1000)) / 500.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(l.peakColour[k], nextRandom(replay, 220, 255));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(l.midColour[k], nextRandom(replay, 100, l.peakColour[k]));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(l.baseColour[k], nextRandom(replay, 1, l.midColour[k]));
    EXPECT_EQ(l.midColour[3], 0);
    EXPECT_EQ(l.baseColour[3], 0);
    EXPECT_EQ(l.spare, 5);

    // The per-pixel entry: direction (x, y, -|z|, 0) normalised, halved colours.
    const PixelLight& p = rig.pixelLights[i];
    float d[4] = {l.direction.x, l.direction.y, -std::fabs(l.direction.z), 0};
    normalize4(d);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p.direction[k], d[k]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(p.diffuse[k], float(l.midColour[k] / 2));
      EXPECT_EQ(p.ambient[k], float(l.baseColour[k] / 2));
      EXPECT_EQ(p.specular[k], float(l.peakColour[k]));
    }
    EXPECT_EQ(p.diffuse[3], 0.0f);
    EXPECT_EQ(p.ambient[3], 0.0f);
    EXPECT_EQ(p.specular[3], 0.0f);
  }
  EXPECT_EQ(random.value, replay.value);
}

TEST(RandomizeLights, ColourInvariants) {
  for (uint64_t timeStamp : {0ull, 1ull, 0x6DB8ull, 0xFFFFull, 0xABCDEF0123ull}) {
    LightRig rig = defaultLightRig();
    RandomState random;
    randomizeLights(rig, random, timeStamp);
    for (const LightSource& l : rig.lightList) {
      EXPECT_TRUE(l.direction.x >= -1.0f && l.direction.x <= 0.9975f);
      EXPECT_TRUE(l.direction.z >= -1.998f && l.direction.z <= 0.0f);
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(l.peakColour[k], 220) << timeStamp;
        EXPECT_LE(l.peakColour[k], 254) << timeStamp;
        EXPECT_LT(l.midColour[k], l.peakColour[k]) << timeStamp;
        EXPECT_LT(l.baseColour[k], l.midColour[k]) << timeStamp;
        EXPECT_GE(l.baseColour[k], 1) << timeStamp;
      }
    }
  }
}

TEST(RandomizeShadow, MovesTheSpotAndTiltsThePlane) {
  LightRig rig = defaultLightRig();
  normalizeShadowPlane(rig);
  const float z = rig.shadowPlaneNormal[2];
  RandomState random;
  randomizeShadow(rig, random, 0x10000 + 99);

  RandomState replay{99};
  EXPECT_EQ(rig.spotLightPosition[0], float(nextRandom(replay, -1000, 1000)));
  EXPECT_EQ(rig.spotLightPosition[1], float(nextRandom(replay, -1000, 1000)));
  EXPECT_EQ(rig.spotLightPosition[2], -900.0f);
  float plane[4] = {float(nextRandom(replay, 0, 255)) / 255.0f,
                    float(nextRandom(replay, 0, 255)) / 255.0f, z, 0.0f};
  normalize4(plane);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rig.shadowPlaneNormal[k], plane[k]);
  EXPECT_NEAR(length4(rig.shadowPlaneNormal), 1.0, 1e-6);
  EXPECT_EQ(random.value, replay.value);
}

}  // namespace
}  // namespace karvex
