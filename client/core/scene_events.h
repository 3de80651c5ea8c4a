#pragma once
// The scene-loaded notification the script bridge listens to. The level loader raises it
// after a scene has loaded; listeners run in the order they were added. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/scene.h"

namespace corva {

enum class LoadSceneMode { Single = 0, Additive = 1 };

class SceneEvents {
  public:
    using Listener = std::function<void(engine::Scene* scene, LoadSceneMode mode)>;

    // Returns the id that removes the listener again (never 0).
    static uint64_t AddSceneLoaded(Listener listener);
    static void RemoveSceneLoaded(uint64_t id);
    // Tells every listener; a listener added or removed meanwhile takes effect next time.
    // A listener's exception reaches the caller.
    static void RaiseSceneLoaded(engine::Scene* scene, LoadSceneMode mode);
    static size_t ListenerCount() { return listeners_.size(); }

  private:
    struct Entry {
        uint64_t id;
        Listener listener;
    };
    static inline std::vector<Entry> listeners_;
    static inline uint64_t nextId_ = 1;
};

}  // namespace corva
