// The spot-light vertex colours of the shadow mode: the startup light's examples, the rotated
// channels, the lanes of one call, the colours of every vertex at once, and the face loop
// that hands them to the Gouraud fill.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "maps/lights.h"
#include "raster/mode_inputs.h"
#include "raster/raster_surface.h"
#include "raster/rasterizer.h"

namespace karvex {
namespace {

uint32_t bytes(int b0, int b1, int b2) {
  return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 | static_cast<uint32_t>(b2) << 16;
}

// The startup spot light sits at (-500, -500, -900); seen from (-500, -500, -800) it lies
// exactly along -z, so a normal's cosine with it is -normal.z.
constexpr Vector3f kBelowTheLight{-500, -500, -800};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SpotLightColours, StartupLightExamples) {
  // Channels of the first light (blue, green, red components): mid (51, 71, 11), base (15,
  // 99, 17), peak (255, 255, 5); c = min(255, mid + base d + peak d^32). The colour holds c2,
  // c0, c1 in bytes 0, 1, 2.
  struct Case {
    const char* what;
    Vector3f position, normal;
    uint32_t colour;
  };
  const float sin60 = std::sqrt(0.75f);
  const Case cases[] = {
      {"facing away: the mid colour, rotated", kBelowTheLight, {0, 0, 1}, bytes(11, 51, 71)},
      {"facing away at a slant", {100, 300, 20}, {0.6f, 0.8f, 0}, bytes(11, 51, 71)},
      {"facing squarely: blue 33, green and red clamped", kBelowTheLight, {0, 0, -1},
       bytes(33, 255, 255)},
      {"at 60 degrees: d 0.5, halves rounded to even", kBelowTheLight, {0, sin60, -0.5f},
       bytes(20, 58, 120)},
      {"at the light itself: no direction, lit as facing away", {-500, -500, -900}, {0, 0, -1},
       bytes(11, 51, 71)},
      {"normal not a number: lit as facing away", kBelowTheLight, {kNaN, 0, -1},
       bytes(11, 51, 71)},
  };
  const LightRig rig = defaultLightRig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same vertex in all three lanes, and between two others in the middle lane.
    const Vector3f same[3] = {c.position, c.position, c.position};
    const Vector3f normals[3] = {c.normal, c.normal, c.normal};
    uint32_t colours[3];
    spotLightColours(same, normals, rig, colours);
    for (uint32_t colour : colours) EXPECT_EQ(colour, c.colour);
    const Vector3f mixed[3] = {kBelowTheLight, c.position, kBelowTheLight};
    const Vector3f mixedNormals[3] = {{0, 0, -1}, c.normal, {0, 0, 1}};
    spotLightColours(mixed, mixedNormals, rig, colours);
    EXPECT_EQ(colours[0], bytes(33, 255, 255));
    EXPECT_EQ(colours[1], c.colour);
    EXPECT_EQ(colours[2], bytes(11, 51, 71));
  }
}

TEST(SpotLightColours, FollowTheSpotLightAndTheFirstLightsColours) {
  LightRig rig = defaultLightRig();
  rig.spotLightPosition[2] = 900;  // now behind the vertex: +z faces it squarely
  rig.lightList[0].midColour[0] = 1;
  rig.lightList[0].baseColour[0] = 2;
  rig.lightList[0].peakColour[0] = 3;  // channel 0 fully lit: 6, in byte 1
  const Vector3f p[3] = {kBelowTheLight, kBelowTheLight, kBelowTheLight};
  const Vector3f n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  uint32_t colours[3];
  spotLightColours(p, n, rig, colours);
  EXPECT_EQ(colours[0], bytes(33, 6, 255));
}

TEST(SpotLightColours, PerVertexMatchTheFaceLanes) {
  // Vertices at assorted positions and normals (a slant, facing, away, not a number); each
  // count gives every vertex the colour a face holding it gets, whatever its lane.
  const LightRig rig = defaultLightRig();
  const Vector3f positions[7] = {{100, 300, 20}, kBelowTheLight,   {-480, -520, -810},
                                 {3, -7, 250},   {-500, -500, -900}, {700, 10, -40},
                                 {-510, -495, -700}};
  const Vector3f normals[7] = {{0.6f, 0.8f, 0},  {0, 0, -1},         {0.1f, -0.2f, -0.97f},
                               {-0.5f, 0.5f, -0.7f}, {0, 0, -1},     {kNaN, 0, -1},
                               {0.3f, 0.3f, -0.9f}};
  for (uint32_t count = 1; count <= 7; ++count) {
    SCOPED_TRACE(count);
    std::vector<uint32_t> colours(count + 1, 0xDEADBEEF);
    spotLightVertexColours(positions, normals, count, rig, colours.data());
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t k[3] = {(i + 5) % 7, i, (i + 2) % 7};
      const Vector3f p[3] = {positions[k[0]], positions[k[1]], positions[k[2]]};
      const Vector3f n[3] = {normals[k[0]], normals[k[1]], normals[k[2]]};
      uint32_t face[3];
      spotLightColours(p, n, rig, face);
      EXPECT_EQ(colours[i], face[1]) << "vertex " << i;
    }
    EXPECT_EQ(colours[count], 0xDEADBEEF) << "written past the last vertex";
  }
}

TEST(SpotLitFaces, DrawEachVertexColourThroughTheGouraudFill) {
  // One triangle whose vertices face the light, away from it and at 60 degrees; each vertex
  // pixel (left end of its row) shows its own colour, byte 3 zero.
  testing::Surface s(16, 16);
  Mesh mesh;
  mesh.vertexCount = 3;
  mesh.faceCount = 1;
  allocateMesh(mesh);
  mesh.screenVertices[0] = {2, 2, 10};
  mesh.screenVertices[1] = {14, 2, 10};
  mesh.screenVertices[2] = {2, 14, 10};
  mesh.viewNormals[0] = {0, 0, -1};
  mesh.viewNormals[1] = {0, 0, 1};
  mesh.viewNormals[2] = {0, 0, 1};
  mesh.faces[0] = {0, 1, 2};
  LightRig rig = defaultLightRig();
  rig.spotLightPosition[0] = 2;  // straight in front of vertex 0
  rig.spotLightPosition[1] = 2;
  std::vector<ScreenPoint> points(3);
  roundScreenPoints(mesh.screenVertices.data(), 3, points.data());
  uint32_t colours[3];
  spotLightVertexColours(mesh.screenVertices.data(), mesh.viewNormals.data(), 3, rig, colours);
  const RasterScene scene{RenderMode::ShadowSpotLight, &mesh, points.data(), nullptr, nullptr,
                          nullptr, nullptr, &rig, colours};
  rasterizeMesh(scene, RasterTarget{s.view.data(), s.depth.data(), 16, 16}, s.wholeView());
  EXPECT_EQ(s.pixel(2, 2), bytes(33, 255, 255));
  EXPECT_EQ(s.depthAt(2, 2), 10 * 256);
  // Row 13, one row above the bottom vertex: within a step of the facing-away colour.
  const uint32_t nearBottom = s.pixel(2, 13);
  EXPECT_LE(nearBottom & 0xFF, 13u);
  EXPECT_GE(nearBottom & 0xFF, 11u);
  EXPECT_FALSE(s.written(2, 14));
}

}  // namespace
}  // namespace karvex
