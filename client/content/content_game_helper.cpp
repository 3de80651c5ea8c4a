/*
 * Finds a template in the built-in resources and returns a fresh instance, or null when the lookup
 * fails.
 */
#include "client/content/content_game_helper.h"

#include "engine/assets/resources.h"
#include "engine/scene/game_object.h"

namespace corva {

engine::GameObject* ContentGameHelper::LoadGOFromResource(std::string_view resName) {
    auto* templ = engine::Resources::Load<engine::GameObject>(resName);
    if (!templ) return nullptr;
    return engine::GameObject::Instantiate(templ);
}

}  // namespace corva
