/*
 * Keeps the scene-loaded listeners in a list and calls them in order when a scene is raised. Ids
 * come from a counter, so a removed listener's id is not handed out again.
 */
#include "client/core/scene_events.h"

#include <algorithm>

namespace corva {

uint64_t SceneEvents::AddSceneLoaded(Listener listener) {
    const uint64_t id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void SceneEvents::RemoveSceneLoaded(uint64_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void SceneEvents::RaiseSceneLoaded(engine::Scene* scene, LoadSceneMode mode) {
    // A copy, so a listener may add or remove listeners while it runs.
    const std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) {
        // The snapshot may still hold a listener that an earlier one has just removed; looking its
        // id up in the live list skips it.
        const bool stillThere = std::any_of(listeners_.begin(), listeners_.end(),
                                            [&](const Entry& x) { return x.id == e.id; });
        if (stillThere && e.listener) e.listener(scene, mode);
    }
}

}  // namespace corva
