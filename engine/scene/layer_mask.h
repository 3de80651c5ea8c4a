#pragma once
// Layer names of the project: the engine's built-in ones and the game's own. Layers are the
// indices objects carry (GameObject::layer).

#include <string_view>

namespace engine {

struct LayerMask {
    // The layer's index; -1 for a name the project does not have.
    static int NameToLayer(std::string_view name);
    // "" for an index without a name.
    static std::string_view LayerToName(int layer);
};

}  // namespace engine
