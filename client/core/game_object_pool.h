#pragma once
// One named pool of copies of one template, with an optional cap, pre-creation and three
// script-settable callbacks. Parked copies move under the pool root; whether they are hidden
// is left to the callbacks. The scripts reach named pools through ObjectPoolManager; the
// effect pool uses this class directly and trims idle pools by `handleTime`. Main thread.
//
// `poolSize` counts the copies the pool has made over its life and never falls, so a
// capped pool makes at most `maxSize` copies, and after a clear it reads as in use until as
// many records are parked again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "lua/value.h"

namespace lua {
class Module;
}

namespace corva {

struct PoolGameObject {
    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::Transform> _tr;
    lua::Value userData;  // the user's slot; cleared when the pool destroys the copy
    std::string poolName;

    static void Bind(lua::Module& m);
};

class GameObjectPool {
  public:
    using Record = std::shared_ptr<PoolGameObject>;
    using Callback = std::function<void(Record)>;

    GameObjectPool(std::string poolName, engine::GameObject* templ, engine::Transform* pool);

    int poolSize = 0;
    int maxSize = 0;  // 0 or less: no cap
    std::string poolName;
    Callback onCreateCall;
    Callback onReleaseCall;
    Callback onDestroyCall;  // a slot the scripts may set and read; never called here
    bool autoSetParent = true;
    float handleTime = 0;  // real time of the last park or take

    void SetGameObjectPool(engine::GameObject* templ, engine::Transform* root);
    void SetPoolRoot(engine::Transform* root) { poolRoot_ = engine::Ref<engine::Transform>(root); }
    engine::Transform* GetPoolRoot() const { return poolRoot_.get(); }
    engine::GameObject* GetTemplate() const { return template_.get(); }

    // maxSize = max(initSize, maxSize), then initSize copies made and parked; stops at the
    // first copy the pool refuses to make.
    void SetCapacity(int initSize, int maxSize);
    // A new record (not parked), or null at the cap or when nothing could be copied.
    Record NewObjectInstance();
    // Park. A record whose copy was destroyed is dropped; one already parked is ignored.
    void AddObjectToPool(const Record& record);
    // Take: the newest live parked record, else a new one; null when neither.
    Record NextAvailableObject();
    Record NextAvailableObject(engine::Vector3 position);
    std::vector<Record> NextAvailableObjects(int count);
    // Destroys the parked copies (and, with destroyRoot, the root); copies in use stay.
    void Destroy(bool destroyRoot);
    void ClearPool();
    bool IsUsing() const;
    bool IsFree() const { return !IsUsing(); }
    // False without a template, or when a parked copy has been destroyed.
    bool IsAvailable() const;
    int parkedCount() const { return static_cast<int>(availableObjStack_.size()); }

    static void Bind(lua::Module& m);

  private:
    static bool Dead(const Record& r) { return !r || !r->_go; }
    void Stamp();

    engine::Ref<engine::Transform> poolRoot_;
    engine::Ref<engine::GameObject> template_;
    std::vector<Record> availableObjStack_;
};

}  // namespace corva
