#pragma once
// The three objects generated from the curve editor's profile: "r.s." (two surfaces of
// revolution), "pipe" (a tube along both profile segments) and "r.sp" (a tube along the
// first segment and a surface of revolution of the second).

#include <cstdint>

#include "mesh/mesh.h"
#include "shapes/profile_editor.h"

namespace karvex {

constexpr uint16_t kRevolutionVertexCount = 288, kRevolutionFaceCount = 528;
constexpr uint16_t kPipeVertexCount = 264, kPipeFaceCount = 456;
constexpr uint16_t kRevolutionPipeVertexCount = 288, kRevolutionPipeFaceCount = 504;

// Whether a "cur object" option is one of the three generated objects.
bool isGeneratedObject(uint8_t objectOption);

// Each reads the profile samples, the axis vectors and the segment angles of the editor
// (sampleProfile or drawProfileEditor must have run), sets the counts, sizes the arrays
// (allocateMesh), writes positions and faces and sets mergedCount to 0. The caller runs
// refreshMesh.
//
// The axis of revolution is the direction of B - A and the tube radius its length. With
// A = B there is no direction: the revolution then does not turn (its twelve copies of the
// profile coincide, a flat object without area) and the tube has radius 0. A tube ring
// whose profile point coincides with its successor has no direction of its own either: it
// takes the direction of the ring before it (the x axis for the very first ring), so it is
// still a ring of the tube's radius, around the point itself.
void buildRevolution(Mesh& mesh, const ProfileEditor& editor);
void buildPipe(Mesh& mesh, const ProfileEditor& editor);
void buildRevolutionPipe(Mesh& mesh, const ProfileEditor& editor);

// The vertices of the current profile segment in the generated object of this option, the
// ones the view outlines: 144 per segment of "r.s.", 132 per segment of "pipe", and for
// "r.sp" the tube (0..143) or the revolution (144..287). Count 0 for other options.
struct VertexRange {
  uint32_t first = 0, count = 0;
};
VertexRange currentSegmentVertices(uint8_t objectOption, uint8_t segment);

}  // namespace karvex
