#include "shapes/build_shape.h"

#include "panel/control_table.h"
#include "shapes/fixed_shapes.h"

namespace karvex {

bool buildShape(Mesh& mesh, uint8_t objectOption) {
  switch (objectOption) {
    case option::kObjectHeart: buildHeart(mesh); return true;
    case option::kObjectTetrahedron: buildTetrahedron(mesh); return true;
    default: return false;
  }
}

}  // namespace karvex
