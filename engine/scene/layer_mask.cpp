/*
 * Translates between layer names and indices by searching one fixed table of 32 slots; an empty or
 * unknown name gives -1, and an index outside 0 to 31 gives an empty view.
 */
#include "engine/scene/layer_mask.h"

#include <array>

namespace engine {

namespace {
// 0 to 5 are the engine's; 8 is the map's HUD.
constexpr std::array<std::string_view, 32> kNames{
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Hud"};
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < static_cast<int>(kNames.size())
               ? kNames[static_cast<size_t>(layer)]
               : std::string_view{};
}

}  // namespace engine
