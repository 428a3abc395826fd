// Bilinear-filtered texture with Phong shading ("Tex. with bilinear filtering + Phong"):
// faces walked with set NT.
// Span interpolants, all float, stepped per pixel by (right - left) / (right columns - left
// columns) and added once per pixel: the normal (nx, ny, nz, 0) and the texture-depth vector
// (u, v, z, spare). Per pixel: strict float depth test; the normal times 1 / sqrt(n . n);
// the clamped sixteenth-power lighting of the three pixel lights; the bilinear texel at
// (u, v); light times texel, rounded, divided by 256 and saturated to a byte. Four pixels at
// a time; the last one to three pixels of a span one at a time.

#include "raster/fill_bilinear_phong.h"

#include <cstddef>

#include "raster/walker_faces.h"

namespace karvex {
namespace {

inline Int32x4 texturedColours4(const Float4 normal[3], const Float4 texDepth[4],
                                const TexturedShadingTarget& target) {
  return modulatedPixels4(
      clampedLighting16(renormalized({normal[0], normal[1], normal[2]}), *target.shading.lights),
      sampleBilinear4(texDepth[0], texDepth[1], target.texture));
}

inline void bilinearPhongSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                              const AttributesNT& b, const SpanFrame& frame,
                              const TexturedShadingTarget& target) {
  SpanRun<AttributesNT> run;
  if (!frameSpan(frame, xa, a, xb, b, run)) return;
  const SpanTarget& buffers = target.shading.buffers;
  const ptrdiff_t start = static_cast<ptrdiff_t>(y) * buffers.width + run.left;
  uint32_t* view = buffers.view + start;
  DepthEntry* depth = buffers.depth + start;
  Float4 normal = run.start.normal, texDepth = run.start.texDepth;
  for (int32_t n = run.right - run.left; n > 0; n -= 4, view += 4, depth += 4) {
    // Pixel k of the group has the start plus its steps added one at a time (nextGroupNT,
    // with the normals transposed only for a group that passes the depth test).
    const Float4 n0 = normal, t0 = texDepth;
    const Float4 n1 = _mm_add_ps(n0, run.step.normal), t1 = _mm_add_ps(t0, run.step.texDepth);
    const Float4 n2 = _mm_add_ps(n1, run.step.normal), t2 = _mm_add_ps(t1, run.step.texDepth);
    const Float4 n3 = _mm_add_ps(n2, run.step.normal), t3 = _mm_add_ps(t2, run.step.texDepth);
    normal = _mm_add_ps(n3, run.step.normal);
    texDepth = _mm_add_ps(t3, run.step.texDepth);
    Float4 tex[4];
    transpose4(t0, t1, t2, t3, tex);  // u, v, z, spare
    const Float4 z = tex[2];
    if (n >= 4) {
      const Float4 pass = depthPasses4(z, depth);
      if (_mm_movemask_ps(pass) == 0) continue;
      Float4 nrm[4];
      transpose4(n0, n1, n2, n3, nrm);
      writeGroup4(view, depth, z, texturedColours4(nrm, tex, target), pass);
    } else {
      const int bits = depthPassBits(z, depth, n);
      if (bits == 0) continue;
      Float4 nrm[4];
      transpose4(n0, n1, n2, n3, nrm);
      writeLanes(view, depth, z, texturedColours4(nrm, tex, target), bits, n);
    }
  }
}

}  // namespace

void drawBilinearPhongSpan(int32_t y, int32_t xa, const AttributesNT& a, int32_t xb,
                           const AttributesNT& b, const SpanFrame& frame,
                           const TexturedShadingTarget& target) {
  bilinearPhongSpan(y, xa, a, xb, b, frame, target);
}

void drawBilinearPhongFaces(const RasterScene& scene, const RasterTarget& target,
                            RasterBand band) {
  const SpanFrame frame = spanFrame(SpanKind::Shading, band, target.width, target.height);
  const PixelLightTable lights = pixelLightTable(scene.lights->pixelLights);
  const TexturedShadingTarget spans{{target.spans(), &lights}, scene.textureImage};
  walkFacesNT(scene, frame,
              [&](int32_t y, int32_t xa, const AttributesNT& a, int32_t xb, const AttributesNT& b) {
                bilinearPhongSpan(y, xa, a, xb, b, frame, spans);
              });
}

}  // namespace karvex
