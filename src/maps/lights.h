#pragma once
// The three light sources, the per-pixel light table, the spot light and shadow plane of
// the shadow mode, and the light and environment maps computed from them.

#include <cstdint>

#include "maps/random.h"
#include "mesh/vector_math.h"

namespace karvex {

// Colour triplets are blue, green, red, spare.
struct LightSource {
  Vector3f direction;
  uint16_t midColour[4];
  uint16_t baseColour[4];
  uint16_t peakColour[4];
  uint16_t spare;  // 5 in every record; the maps do not use it
};

// Four lanes each; the fourth lane is always 0. Colours are on the 0..255 scale, in the
// order blue, green, red.
struct PixelLight {
  float direction[4];
  float diffuse[4];
  float ambient[4];
  float specular[4];
};

struct LightRig {
  LightSource lightList[3];
  PixelLight pixelLights[3];
  float spotLightPosition[4];
  float shadowPlaneNormal[4];
};

// The start-up values (directions not yet normalised).
LightRig defaultLightRig();

// Normalises the three light directions and the three pixel-light directions.
void normalizeLights(LightRig& rig);
// Normalises the shadow plane normal (four components).
void normalizeShadowPlane(LightRig& rig);

// Colour (blue, green, red in bytes 0..2, byte 3 zero) of a light term t in [0, 1]:
// (b + m t + q t^8) q / (b + m + q) per channel, rounded to nearest. A channel whose three
// colours are all 0 gives 0; colours above 255 saturate the byte.
uint32_t shadeLight(double t, const LightSource& light);

void buildLightMap(const LightRig& rig, uint32_t* lightMap);
void buildEnvironmentMap(const LightRig& rig, uint32_t* environmentMap);

// "ran. light": seeds with the low 16 bits of timeStamp, draws new lights and rebuilds the
// pixel-light table from them. The caller then runs normalizeLights and rebuilds both maps.
void randomizeLights(LightRig& rig, RandomState& random, uint64_t timeStamp);
// "rand. shd.": seeds, moves the spot light, tilts the shadow plane and normalises it.
void randomizeShadow(LightRig& rig, RandomState& random, uint64_t timeStamp);

}  // namespace karvex
