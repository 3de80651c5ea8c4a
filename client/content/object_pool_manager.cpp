/*
 * Keeps object pools by name behind one process-wide manager. The CreatePool overloads all end in
 * the one that takes a template and a root; the path versions load the template first. Get borrows
 * a record from a pool, and Release sends it back by the pool name stored in the record. The map
 * shares ownership of each pool: C++ callers get raw pointers, while Lua gets a shared_ptr.
 */
#include "client/content/object_pool_manager.h"

#include "client/content/resource_helper.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

ObjectPoolManager* ObjectPoolManager::GetInstance() {
    return instance.Get();
}

void ObjectPoolManager::ResetInstance() {
    instance.Reset();
}

engine::Transform* ObjectPoolManager::PoolRootObject() {
    // Made on first use, and made again if the object has been destroyed, since the reference then
    // tests false. DontDestroyOnLoad keeps it across scene changes.
    if (!m_PoolRootObject) {
        engine::GameObject* go = engine::GameObject::Create("ObjectPool");
        engine::DontDestroyOnLoad(go);
        go->transform()->SetLocalScale(engine::Vector3::one());
        go->transform()->SetLocalPosition(engine::Vector3::zero());
        m_PoolRootObject = engine::Ref<engine::Transform>(go->transform());
    }
    return m_PoolRootObject.get();
}

GameObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName,
                                              engine::GameObject* templ) {
    return CreatePool(poolName, templ, PoolRootObject());
}

GameObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName,
                                              engine::GameObject* templ, engine::Transform* root) {
    // A name that is already taken returns the existing pool. If that pool is available, templ and
    // root are ignored, so a second call with another template changes nothing.
    if (auto it = m_GameObjectPools.find(poolName); it != m_GameObjectPools.end()) {
        GameObjectPool* pool = it->second.get();
        if (!pool->IsAvailable()) {
            engine::Log::Error("UnAvailable pool " + poolName);
            // The pool is emptied and set up again in place, so pointers handed out earlier still
            // lead to it.
            pool->ClearPool();
            pool->SetGameObjectPool(templ, root);
        }
        return pool;
    }
    auto pool = std::make_shared<GameObjectPool>(poolName, templ, root);
    // Taken before the move below, which leaves the local pointer empty.
    GameObjectPool* raw = pool.get();
    m_GameObjectPools.emplace(poolName, std::move(pool));
    return raw;
}

GameObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName, const std::string& path,
                                              engine::Transform* root) {
    engine::GameObject* templ = ResourceHelper::Instance()->LoadPrefab(path);
    // A failed load is only logged; the pool is still created, with a null template.
    if (!templ) engine::Log::Error("CreatePool error with path [" + path + "]");
    return CreatePool(poolName, templ, root);
}

void ObjectPoolManager::CreatePoolAsync(const std::string& poolName, const std::string& path,
                                        engine::Transform* root, PoolCallback callback) {
    // The raw root pointer could dangle by the time the load ends, so a Ref is kept. hadRoot tells
    // a root that was destroyed meanwhile from one that was null from the start, which is passed
    // on as null.
    engine::Ref<engine::Transform> rootRef(root);
    const bool hadRoot = root != nullptr;
    ResourceHelper::Instance()->LoadPrefabAsync(
        path, nullptr,
        [this, poolName, rootRef, hadRoot, cb = std::move(callback)](engine::GameObject* templ) {
            // A root destroyed while loading falls back to the manager's root.
            engine::Transform* r = rootRef ? rootRef.get() : (hadRoot ? PoolRootObject() : nullptr);
            GameObjectPool* pool = CreatePool(poolName, templ, r);
            if (cb) cb(pool);
        });
}

void ObjectPoolManager::DestroyPool(const std::string& poolName, bool destroyRoot) {
    auto it = m_GameObjectPools.find(poolName);
    if (it == m_GameObjectPools.end()) return;
    // The pool cleans up before its entry goes. A script that still holds the shared_ptr keeps the
    // pool object itself alive, but lookups by name no longer find it.
    it->second->Destroy(destroyRoot);
    m_GameObjectPools.erase(it);
}

GameObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) const {
    auto it = m_GameObjectPools.find(poolName);
    return it == m_GameObjectPools.end() ? nullptr : it->second.get();
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::SharedPool(const std::string& poolName) const {
    auto it = m_GameObjectPools.find(poolName);
    return it == m_GameObjectPools.end() ? nullptr : it->second;
}

ObjectPoolManager::Record ObjectPoolManager::Get(const std::string& poolName) {
    GameObjectPool* pool = GetPool(poolName);
    if (!pool) {
        engine::Log::Error("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    Record r = pool->NextAvailableObject();
    // An exhausted pool gives a warning and a null record, so callers must check the result.
    if (!r)
        engine::Log::Warning("No object available in pool. Consider setting fixedSize to false.: " +
                             poolName);
    return r;
}

void ObjectPoolManager::Release(const std::string& poolName, const Record& record) {
    if (GameObjectPool* pool = GetPool(poolName)) {
        pool->AddObjectToPool(record);
        return;
    }
    engine::Log::Warning("No pool available with name: " + poolName);
    // With no pool to take it back, for instance after DestroyPool, the object is destroyed
    // instead of being left in the scene.
    if (record && record->_go) engine::Destroy(record->_go.get());
}

void ObjectPoolManager::Release(const Record& record) {
    // Null records are skipped, which also lets the list version below accept gaps.
    if (!record) return;
    Release(record->poolName, record);
}

void ObjectPoolManager::Release(const std::vector<Record>& records) {
    for (const Record& r : records) Release(r);
}

void ObjectPoolManager::Bind(lua::Module& m) {
    using M = ObjectPoolManager;
    using S = const std::string&;
    // The Release entries differ only in their arguments: a name with a record, a record alone, or
    // a list.
    lua::Class<M>(m, "ObjectPoolManager")
        .Static("GetInstance", [] { return GetInstance(); })
        .Method("CreatePool",
                [](M& p, S n, engine::GameObject* t) {
                    // The raw result is dropped and the pool looked up again by name, because Lua
                    // must receive a shared_ptr that keeps it alive.
                    p.CreatePool(n, t);
                    return p.SharedPool(n);
                })
        .Method("CreatePool",
                [](M& p, S n, engine::GameObject* t, engine::Transform* r) {
                    p.CreatePool(n, t, r);
                    return p.SharedPool(n);
                })
        .Method("CreatePool",
                [](M& p, S n, S path, engine::Transform* r) {
                    p.CreatePool(n, path, r);
                    return p.SharedPool(n);
                })
        .Method("CreatePoolAsync",
                [](M& p, S n, S path, engine::Transform* r,
                   std::function<void(std::shared_ptr<GameObjectPool>)> cb) {
                    // The callback is given a raw pointer, so it too fetches the shared one by
                    // name. n is copied into the lambda because the load may finish after this
                    // call has returned.
                    p.CreatePoolAsync(n, path, r, [&p, n, cb = std::move(cb)](GameObjectPool*) {
                        if (cb) cb(p.SharedPool(n));
                    });
                })
        .Method("DestroyPool", &M::DestroyPool)
        .Method("GetPool", [](M& p, S n) { return p.SharedPool(n); })
        .Method("Get", &M::Get)
        .Method("Release", [](M& p, S n, Record r) { p.Release(n, r); })
        .Method("Release", [](M& p, Record r) { p.Release(r); })
        .Method("Release", [](M& p, std::vector<Record> rs) { p.Release(rs); });
}

}  // namespace corva
