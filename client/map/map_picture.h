#pragma once
// Pictures of the map's overlays for a person to look at: a top-down raster of a territory
// mesh (x right, z up) with its outlines over the cell grid, and fog textures scaled up.

#include <span>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/picture.h"

namespace engine {
class Mesh;
}

namespace corva {

// Front faces (clockwise seen from above) in blue, back faces in red, outlines in black,
// the cell grid of length `cell` in grey.
engine::Picture TerritoryPicture(const engine::Mesh& mesh,
                                 std::span<const std::vector<engine::Vector3>> outlines,
                                 float pixelsPerUnit, float cell = 16);
bool WritePicture(const std::string& path, const engine::Picture& picture);

}  // namespace corva
