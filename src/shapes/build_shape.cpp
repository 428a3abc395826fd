// The object of each "cur object" option but "file".

#include "shapes/build_shape.h"

#include "panel/control_table.h"
#include "shapes/fixed_shapes.h"
#include "shapes/generated_shapes.h"

namespace karvex {

// Maps an object option to the builder that fills the mesh, and reports through the result whether
// one ran.
bool buildShape(Mesh& mesh, uint8_t objectOption, ProfileEditor& editor, uint32_t* editorBitmap) {
  // Runs ahead of the switch because the builders that take the editor read the profile this
  // drawing samples into it.
  if (isGeneratedObject(objectOption)) drawProfileEditor(editor, editorBitmap);
  switch (objectOption) {
    case option::kObjectHeart: buildHeart(mesh); return true;
    case option::kObjectTetrahedron: buildTetrahedron(mesh); return true;
    case option::kObjectRevolution: buildRevolution(mesh, editor); return true;
    case option::kObjectPipe: buildPipe(mesh, editor); return true;
    case option::kObjectRevolutionPipe: buildRevolutionPipe(mesh, editor); return true;
    default: return false;
  }
}

}  // namespace karvex
