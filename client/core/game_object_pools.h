#pragma once
// A set of pools keyed by template: one Core::ObjectPool of copies per template. A parked
// copy stays active (its components keep running); it only moves under the pools' root and
// its renderers stop drawing. Client code only; main thread.

#include <memory>
#include <unordered_map>

#include "client/core/object_pool.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace corva::Core {

class GameObjectPools {
  public:
    using Pool = ObjectPool<engine::Ref<engine::GameObject>>;

    explicit GameObjectPools(engine::GameObject* root);
    ~GameObjectPools();
    GameObjectPools(const GameObjectPools&) = delete;
    GameObjectPools& operator=(const GameObjectPools&) = delete;

    // A parked copy, or a new one; null when the template is gone. Parked copies that were
    // destroyed meanwhile (a scene change) are dropped, never handed out.
    engine::GameObject* Get(engine::GameObject* templ);
    void Release(engine::GameObject* templ, engine::GameObject* obj);
    // Whether obj is parked in the template's pool; creates no pool.
    bool Contain(engine::GameObject* templ, engine::GameObject* obj) const;
    void SetGCFreeCount(engine::GameObject* templ, int count);
    // Parked copies, and copies made and not destroyed (both create the pool if needed).
    int FreeCount(engine::GameObject* templ);
    int TotalCount(engine::GameObject* templ);
    // Destroys the template's parked copies and forgets its pool.
    void Clear(engine::GameObject* templ);
    // Destroys the parked copies of every pool; the pools stay.
    void ClearAll();
    void GC(float gcTimeS);
    void Dispose();
    void OnDispose() { Dispose(); }

    engine::GameObject* Root() const { return root_.get(); }
    size_t poolCount() const { return pools_.size(); }

    // Rendering on or off for every renderer of the copy and its descendants, inactive ones
    // included: a child switched on while parked must not draw, nor come back hidden.
    static void SetRendering(engine::GameObject* obj, bool on);

  private:
    struct Entry {
        std::unique_ptr<Pool> pool;
        engine::Ref<engine::GameObject> templ;
        int live = 0;  // copies made and not destroyed by the pool or seen dead
    };
    Entry& _GetOrAdd(engine::GameObject* templ);
    Entry* Find(engine::GameObject* templ) const;

    std::unordered_map<int, std::unique_ptr<Entry>> pools_;
    engine::Ref<engine::GameObject> root_;
};

}  // namespace corva::Core
