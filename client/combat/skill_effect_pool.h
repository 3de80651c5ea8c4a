#pragma once
// The scene objects of skill effects and bullets by resource path, handed out and taken back
// so that a skill show does not make and destroy an object for every hit. Two modes: a
// template pool per path (the default, optionally capped), or plain lists of parked copies.
// Parked objects wait under the scene object "ObjPool". Objects are known by instance id,
// and an entry whose object has died is forgotten (and its place under a cap given back).
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/game_object_pool.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace lua {
class Module;
}

namespace corva {

class SkillEffectPool {
  public:
    using ObjCallback = std::function<void(engine::GameObject*)>;

    SkillEffectPool() = default;
    SkillEffectPool(const SkillEffectPool&) = delete;
    SkillEffectPool& operator=(const SkillEffectPool&) = delete;

    static SkillEffectPool* GetInstance();
    static void ResetInstance();

    engine::GameObject* GetObj(const std::string& path);
    void GetObjAsync(const std::string& path, ObjCallback callback);
    void DestroyObj(engine::GameObject* go);
    // Drops template pools idle for more than `time` seconds with nothing handed out.
    void Trim(float time);
    void Destroy();

    bool useGameObjectPool = true;
    // Above 0: the most objects one template pool makes; pools keep the cap they got.
    int maxSize = 0;

    engine::Transform* root() const { return root_.get(); }
    size_t poolCount() const { return m_GameObjectPools.size(); }
    GameObjectPool* FindPool(const std::string& path) const;
    size_t parkedInList(const std::string& path) const;

    static void Bind(lua::Module& m);

  private:
    void InitPool();
    GameObjectPool* GetGameObjectPool(const std::string& path);
    std::vector<engine::Ref<engine::GameObject>>& GetPool(const std::string& path);
    engine::GameObject* GetGameObject(const std::string& path);
    void GetGameObjectAsync(const std::string& path, ObjCallback callback);
    void DestroyGameObject(engine::GameObject* go);
    engine::GameObject* _GetObj(const std::string& path);
    void _GetObjAsync(const std::string& path, ObjCallback callback);
    void _DestroyObj(engine::GameObject* go);
    // Forgets handed-out objects of a pool that died elsewhere; their places count again.
    void ForgetDead(GameObjectPool* pool);
    void Clear();

    engine::Ref<engine::Transform> root_;
    bool hadRoot_ = false;
    std::unordered_map<std::string, std::unique_ptr<GameObjectPool>> m_GameObjectPools;
    std::unordered_map<int, GameObjectPool::Record> m_poolMap;  // by instance id
    std::unordered_map<std::string, std::vector<engine::Ref<engine::GameObject>>> pool;
    std::unordered_map<int, std::string> resMap;  // by instance id
    std::vector<std::string> deleteList;
};

}  // namespace corva
