/*
 * Looks clips up by name, the first match winning and empty references skipped; playing an unknown
 * name changes nothing.
 */
#include "engine/render/legacy_animation.h"

namespace engine {

AnimationClip* Animation::GetClip(std::string_view name) const {
    for (const auto& c : clips)
        if (c && c->name() == name) return c.get();
    return nullptr;
}

bool Animation::Play(std::string_view name) {
    if (!GetClip(name)) return false;
    playing_ = std::string(name);
    lastPlayed_ = playing_;
    time_ = 0;
    return true;
}

}  // namespace engine
