#pragma once
// The scripts' registry of named scene-object pools, with the persistent root "ObjectPool"
// and creation of a pool from a resource path, synchronously or asynchronously. It lives
// here, beside the loader it uses, because the core library cannot reach the loader.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/game_object_pool.h"
#include "client/core/service_slot.h"

namespace lua {
class Module;
}

namespace corva {

class ObjectPoolManager {
  public:
    using Record = GameObjectPool::Record;
    using PoolCallback = std::function<void(GameObjectPool*)>;

    static ObjectPoolManager* GetInstance();
    // Forgets the instance and its pools (tests).
    static void ResetInstance();

    // The persistent root "ObjectPool", made when missing.
    engine::Transform* PoolRootObject();

    GameObjectPool* CreatePool(const std::string& poolName, engine::GameObject* templ);
    // An available pool of that name is returned unchanged; an unavailable one is emptied
    // and given the new template and root ("UnAvailable pool {0}").
    GameObjectPool* CreatePool(const std::string& poolName, engine::GameObject* templ,
                               engine::Transform* root);
    // The template loaded by resource path; a failed load still makes a pool with no
    // template ("CreatePool error with path [{0}]").
    GameObjectPool* CreatePool(const std::string& poolName, const std::string& path,
                               engine::Transform* root);
    void CreatePoolAsync(const std::string& poolName, const std::string& path,
                         engine::Transform* root, PoolCallback callback);
    void DestroyPool(const std::string& poolName, bool destroyRoot);
    GameObjectPool* GetPool(const std::string& poolName) const;
    // The same, shared: the scripts may keep a pool past DestroyPool without it dangling.
    std::shared_ptr<GameObjectPool> SharedPool(const std::string& poolName) const;
    Record Get(const std::string& poolName);
    void Release(const std::string& poolName, const Record& record);
    void Release(const Record& record);
    void Release(const std::vector<Record>& records);

    static void Bind(lua::Module& m);

  private:
    static inline ServiceSlot<ObjectPoolManager> instance;
    engine::Ref<engine::Transform> m_PoolRootObject;
    std::unordered_map<std::string, std::shared_ptr<GameObjectPool>> m_GameObjectPools;
};

}  // namespace corva
