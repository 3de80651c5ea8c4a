#pragma once
// A picture of a UI mesh for a person to look at: every triangle filled with its vertices'
// colours (blended across the triangle, alpha over a grey checkerboard), in draw order,
// fitted into the picture with y up. Tests of UI graphics write one per graphic kind.

#include <string>

#include "engine/render/picture.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

// `size` is the picture's longer side in pixels; the mesh's bounds fill it less a margin.
Picture DrawUIMesh(const UIMesh& mesh, int size = 256);
// The same written as a PNG file (folders created); false, logged, when it cannot be written.
bool WriteUIMeshPicture(const UIMesh& mesh, const std::string& path, int size = 256);

}  // namespace engine
