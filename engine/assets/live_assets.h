#pragma once
// What the asset store holds right now, for developer tools that list it.

#include <vector>

#include "engine/assets/asset.h"

namespace engine {

// The live assets, oldest first.
std::vector<Asset*> LiveAssets();

}  // namespace engine
