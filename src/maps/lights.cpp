// Light sources and the two maps made from them. All map arithmetic is in double; a
// channel value is rounded to nearest (ties to even) only when it is stored in a byte.

#include "maps/lights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "maps/map_set.h"
#include "mesh/rounding.h"

namespace karvex {

namespace {

constexpr int kMapCentre = kMapSize / 2;
constexpr double kTexelScale = 256.0;

// One colour channel of a light, as the doubles shadeLight works with. A channel whose three
// colours are all 0 divides by 1 instead of 0, which gives the value 0.
struct ChannelTerms {
  double base, mid, peak, divisor;
};

struct LightTerms {
  ChannelTerms channel[3];  // blue, green, red
};

LightTerms lightTerms(const LightSource& light) {
  LightTerms terms;
  for (int k = 0; k < 3; ++k) {
    const double b = light.baseColour[k], m = light.midColour[k], q = light.peakColour[k];
    const double sum = b + m + q;
    terms.channel[k] = {b, m, q, sum == 0.0 ? 1.0 : sum};
  }
  return terms;
}

// Raises each accumulated channel to this light's value at t: (b + m t + q t^8) q / (b + m + q)
// rounded to a byte. For t in [0, 1] and colours up to 255 the value is already in 0..255;
// larger colours saturate. The three divisions are computed before any rounding so that
// they overlap.
inline void mergeShade(double t, const LightTerms& terms, int accumulated[3]) {
  double t8 = t * t;
  t8 *= t8;
  t8 *= t8;
  double value[3];
  for (int k = 0; k < 3; ++k) {
    const ChannelTerms& c = terms.channel[k];
    value[k] = (c.base + c.mid * t + c.peak * t8) * c.peak / c.divisor;
  }
  for (int k = 0; k < 3; ++k) {
    accumulated[k] = std::max(accumulated[k], static_cast<int>(roundSaturated<uint8_t>(value[k])));
  }
}

inline uint32_t packColour(const int channels[3], uint32_t fourthByte) {
  return static_cast<uint32_t>(channels[0]) | static_cast<uint32_t>(channels[1]) << 8 |
         static_cast<uint32_t>(channels[2]) << 16 | fourthByte << 24;
}

// Per byte, the larger of the two bytes.
inline uint32_t byteWiseMax(uint32_t a, uint32_t b) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    result |= std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF) << shift;
  }
  return result;
}

// A colour word drawn from [low, high - 1]; high is a colour of at most 255 here.
uint16_t drawColour(RandomState& random, int16_t low, uint16_t high) {
  return static_cast<uint16_t>(nextRandom(random, low, static_cast<int16_t>(high)));
}

}  // namespace

LightRig defaultLightRig() {
  LightRig rig{};
  rig.lightList[0] = {{0.0f, 0.0f, -1.0f}, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5};
  rig.lightList[1] = {{-0.5f, -0.5f, -1.0f}, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5};
  rig.lightList[2] = {{0.5f, 0.5f, -1.0f}, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5};

  rig.pixelLights[0] = {
      {0.0f, 0.0f, -1.0f, 0.0f}, {50, 49, 44, 0}, {30, 41, 30, 0}, {255, 255, 5, 0}};
  rig.pixelLights[1] = {
      {-0.5f, -0.5f, -1.0f, 0.0f}, {32, 27, 17, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}};
  rig.pixelLights[2] = {{0.5f, 0.5f, -1.0f, 0.0f}, {13, 1, 1, 0}, {7, 3, 7, 0}, {25, 255, 255, 0}};

  const float spot[4] = {-500.0f, -500.0f, -900.0f, 0.0f};
  const float plane[4] = {0.5f, 0.5f, 1.0f, 0.0f};
  std::copy(spot, spot + 4, rig.spotLightPosition);
  std::copy(plane, plane + 4, rig.shadowPlaneNormal);
  return rig;
}

void normalizeLights(LightRig& rig) {
  for (LightSource& light : rig.lightList) normalize(light.direction);
  for (PixelLight& light : rig.pixelLights) normalize4(light.direction);
}

void normalizeShadowPlane(LightRig& rig) { normalize4(rig.shadowPlaneNormal); }

uint32_t shadeLight(double t, const LightSource& light) {
  int channels[3] = {0, 0, 0};
  mergeShade(t, lightTerms(light), channels);
  return packColour(channels, 0);
}

// Texel (c, r) stands for the normal (u, v, w) with u = (c - 256) / 256, v = (r - 256) / 256
// and w = -sqrt|u^2 + v^2 - 1|. A light adds its colour where 0 < direction . normal < 1.
void buildLightMap(const LightRig& rig, uint32_t* lightMap) {
  LightTerms terms[3];
  double direction[3][3];
  for (int i = 0; i < 3; ++i) {
    terms[i] = lightTerms(rig.lightList[i]);
    const Vector3f d = rig.lightList[i].direction;
    direction[i][0] = d.x;
    direction[i][1] = d.y;
    direction[i][2] = d.z;
  }
  for (int r = 0; r < kMapSize; ++r) {
    const double v = (r - kMapCentre) / kTexelScale;
    uint32_t* row = lightMap + r * kMapSize;
    for (int c = 0; c < kMapSize; ++c) {
      const double u = (c - kMapCentre) / kTexelScale;
      const double w = -std::sqrt(std::fabs(u * u + v * v - 1.0));
      int colour[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i) {
        const double t = direction[i][0] * u + direction[i][1] * v + direction[i][2] * w;
        if (t > 0.0 && t < 1.0) mergeShade(t, terms[i], colour);
      }
      row[c] = packColour(colour, 0);
    }
  }
}

// Each light makes a round spot of radius 256 texels centred at 256 + 256 (x, y), with
// t = (256 - d) 1.05 / 256 clamped to [0, 1] at the rounded distance d from the centre,
// and reaches no texel outside the 513 by 513 square around that centre.
void buildEnvironmentMap(const LightRig& rig, uint32_t* environmentMap) {
  constexpr int kReach = kMapSize / 2;
  constexpr int kSide = kReach + 1;
  // A light's value at a texel depends only on the distance of the texel's rounded offset
  // (px, py) from the light's centre, so on |px| and |py| and not on their order: each
  // light's three channel bytes are computed once per pair 0 <= |py| <= |px| <= 256 (an
  // eighth of the texels) into shades[i][|py|][|px|], mirrored across the diagonal.
  std::vector<uint32_t> shades(3 * kSide * kSide);
  int columnOffset[3][kMapSize];
  int rowOffset[3][kMapSize];
  for (int i = 0; i < 3; ++i) {
    const LightTerms terms = lightTerms(rig.lightList[i]);
    uint32_t* shade = shades.data() + i * kSide * kSide;
    for (int a = 0; a < kSide; ++a) {
      for (int b = 0; b <= a; ++b) {
        const double d = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
        const double t = std::clamp((kTexelScale - d) * 1.05 / kTexelScale, 0.0, 1.0);
        int colour[3] = {0, 0, 0};
        mergeShade(t, terms, colour);
        shade[b * kSide + a] = shade[a * kSide + b] = packColour(colour, 0);
      }
    }
    const double x = kTexelScale * rig.lightList[i].direction.x;
    const double y = kTexelScale * rig.lightList[i].direction.y;
    for (int k = 0; k < kMapSize; ++k) {
      columnOffset[i][k] = roundToInt32((k - kMapCentre) - x);
      rowOffset[i][k] = roundToInt32((k - kMapCentre) - y);
    }
  }
  // A texel takes, per channel, the largest value of the lights that reach it (0 where
  // none does): the byte-wise maximum of their packed shades.
  for (int r = 0; r < kMapSize; ++r) {
    uint32_t* row = environmentMap + r * kMapSize;
    for (int c = 0; c < kMapSize; ++c) row[c] = 0;
    for (int i = 0; i < 3; ++i) {
      const int py = rowOffset[i][r];
      if (py < -kReach || py > kReach) continue;
      const uint32_t* shadeRow = shades.data() + (i * kSide + std::abs(py)) * kSide;
      for (int c = 0; c < kMapSize; ++c) {
        const int px = columnOffset[i][c];
        if (px < -kReach || px > kReach) continue;
        row[c] = byteWiseMax(row[c], shadeRow[std::abs(px)]);
      }
    }
    for (int c = 0; c < kMapSize; ++c) row[c] |= 0xFF000000u;
  }
}

void randomizeLights(LightRig& rig, RandomState& random, uint64_t timeStamp) {
  seedRandom(random, timeStamp);
  for (LightSource& light : rig.lightList) {
    light.direction.x = static_cast<float>(nextRandom(random, 0, 800) - 400) / 400.0f;
    light.direction.y = static_cast<float>(nextRandom(random, 0, 800) - 400) / 400.0f;
    light.direction.z = static_cast<float>(-nextRandom(random, 0, 1000)) / 500.0f;
    for (uint16_t& word : light.peakColour) word = drawColour(random, 220, 255);
    for (int k = 0; k < 3; ++k) light.midColour[k] = drawColour(random, 100, light.peakColour[k]);
    for (int k = 0; k < 3; ++k) light.baseColour[k] = drawColour(random, 1, light.midColour[k]);
  }

  // The per-pixel table follows the new lights, every direction turned towards the viewer
  // (z <= 0) and colour weights halved for the diffuse and ambient terms.
  for (int i = 0; i < 3; ++i) {
    const LightSource& light = rig.lightList[i];
    PixelLight& pixel = rig.pixelLights[i];
    pixel.direction[0] = light.direction.x;
    pixel.direction[1] = light.direction.y;
    pixel.direction[2] = -std::fabs(light.direction.z);
    pixel.direction[3] = 0.0f;
    normalize4(pixel.direction);
    for (int k = 0; k < 3; ++k) {
      pixel.diffuse[k] = static_cast<float>(light.midColour[k] / 2);
      pixel.ambient[k] = static_cast<float>(light.baseColour[k] / 2);
      pixel.specular[k] = static_cast<float>(light.peakColour[k]);
    }
    pixel.diffuse[3] = pixel.ambient[3] = pixel.specular[3] = 0.0f;
  }
}

void randomizeShadow(LightRig& rig, RandomState& random, uint64_t timeStamp) {
  seedRandom(random, timeStamp);
  rig.spotLightPosition[0] = static_cast<float>(nextRandom(random, -1000, 1000));
  rig.spotLightPosition[1] = static_cast<float>(nextRandom(random, -1000, 1000));
  rig.shadowPlaneNormal[0] = static_cast<float>(nextRandom(random, 0, 255)) / 255.0f;
  rig.shadowPlaneNormal[1] = static_cast<float>(nextRandom(random, 0, 255)) / 255.0f;
  normalizeShadowPlane(rig);
}

}  // namespace karvex
