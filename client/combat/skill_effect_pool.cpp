/*
 * Hands out scene objects by resource path and takes them back for reuse. GetObj, GetObjAsync and
 * DestroyObj pick the template pools or the plain lists by useGameObjectPool at the moment of the
 * call. Either way a map from instance id leads a returned object back to its path or pool, and an
 * object missing from that map is destroyed instead. InitPool runs before anything is parked,
 * since both modes hang their objects under the same root.
 */
#include "client/combat/skill_effect_pool.h"

#include "client/content/resource_helper.h"
#include "client/core/service_slot.h"
#include "engine/core/time.h"
#include "lua/binder.h"

namespace corva {

namespace {
ServiceSlot<SkillEffectPool> sInstance;
// Where list mode parks its objects, out of every camera's way.
constexpr engine::Vector3 kParked{0, 30000, 0};
}  // namespace

SkillEffectPool* SkillEffectPool::GetInstance() {
    return sInstance.Get();
}

void SkillEffectPool::ResetInstance() {
    sInstance.Reset();
}

void SkillEffectPool::InitPool() {
    // root_ reads as null once its scene object is gone, so hadRoot_ is what tells a lost root
    // from a first call.
    if (root_) return;
    // The root went with its scene: every parked object went with it, and pools that still
    // counted those objects would refuse under their caps for good, so start afresh.
    if (hadRoot_) Clear();
    root_ = engine::GameObject::Create("ObjPool")->transform();
    hadRoot_ = true;
}

void SkillEffectPool::Clear() {
    m_GameObjectPools.clear();
    m_poolMap.clear();
    pool.clear();
    resMap.clear();
}

GameObjectPool* SkillEffectPool::FindPool(const std::string& path) const {
    auto it = m_GameObjectPools.find(path);
    return it == m_GameObjectPools.end() ? nullptr : it->second.get();
}

size_t SkillEffectPool::parkedInList(const std::string& path) const {
    auto it = pool.find(path);
    return it == pool.end() ? 0 : it->second.size();
}

GameObjectPool* SkillEffectPool::GetGameObjectPool(const std::string& path) {
    InitPool();
    if (GameObjectPool* p = FindPool(path)) return p;
    engine::GameObject* templ = ResourceHelper::GetInstance()->LoadPrefab(path);
    // A failed load leaves no entry behind, so the next request for this path tries again.
    if (!templ) return nullptr;
    auto p = std::make_unique<GameObjectPool>(path, templ, root_.get());
    p->onReleaseCall = [](GameObjectPool::Record r) {
        if (r && r->_go) r->_go->SetActive(false);
    };
    if (maxSize > 0) p->SetCapacity(0, maxSize);
    GameObjectPool* raw = p.get();
    m_GameObjectPools.emplace(path, std::move(p));
    return raw;
}

void SkillEffectPool::ForgetDead(GameObjectPool* p) {
    for (auto it = m_poolMap.begin(); it != m_poolMap.end();) {
        // Covers handed-out records of this pool whose object no longer exists. Lowering poolSize
        // frees their places: with a cap of 5, five made and two dead, the size drops to 3.
        if (!it->second->_go && it->second->poolName == p->poolName) {
            --p->poolSize;
            it = m_poolMap.erase(it);
        } else {
            ++it;
        }
    }
}

engine::GameObject* SkillEffectPool::GetGameObject(const std::string& path) {
    if (path.empty()) return nullptr;
    GameObjectPool* p = GetGameObjectPool(path);
    if (!p) return nullptr;
    // The scan over handed-out records is worth its cost only when the pool is at its cap with
    // nothing parked, where a dead object could block a new one.
    if (p->maxSize > 0 && p->poolSize >= p->maxSize && p->parkedCount() == 0) ForgetDead(p);
    GameObjectPool::Record r = p->NextAvailableObject();
    if (!r || !r->_go) return nullptr;
    m_poolMap[r->_go->GetInstanceID()] = r;
    return r->_go.get();
}

void SkillEffectPool::GetGameObjectAsync(const std::string& path, ObjCallback callback) {
    if (!callback) return;
    callback(GetGameObject(path));
}

void SkillEffectPool::DestroyGameObject(engine::GameObject* go) {
    if (!go) return;
    auto it = m_poolMap.find(go->GetInstanceID());
    if (it != m_poolMap.end()) {
        GameObjectPool::Record r = it->second;
        m_poolMap.erase(it);
        if (GameObjectPool* p = FindPool(r->poolName); p && r->_go.get() == go) {
            p->AddObjectToPool(r);
            return;
        }
    }
    // Reached by objects with no record here, such as those handed out before Clear or taken in
    // list mode.
    engine::Destroy(go);
}

std::vector<engine::Ref<engine::GameObject>>& SkillEffectPool::GetPool(const std::string& path) {
    InitPool();
    return pool[path];
}

engine::GameObject* SkillEffectPool::_GetObj(const std::string& path) {
    auto& list = GetPool(path);
    // A parked object may have died in the meantime, so dead entries are popped until a live one
    // turns up or the list is empty.
    while (!list.empty()) {
        engine::Ref<engine::GameObject> go = list.back();
        list.pop_back();
        if (go) return go.get();
    }
    engine::GameObject* go = ResourceHelper::GetInstance()->LoadGameObject(path);
    // The entry stays while the object is parked and reused, so later returns find the same path.
    if (go) resMap[go->GetInstanceID()] = path;
    return go;
}

void SkillEffectPool::_GetObjAsync(const std::string& path, ObjCallback callback) {
    if (!callback) return;
    if (path.empty()) {
        callback(nullptr);
        return;
    }
    auto& list = GetPool(path);
    while (!list.empty()) {
        engine::Ref<engine::GameObject> go = list.back();
        list.pop_back();
        if (go) {
            // A parked object is delivered before this method returns, while a load may deliver
            // later; callers must cope with both orders.
            callback(go.get());
            return;
        }
    }
    ResourceHelper::GetInstance()->LoadGameObjectAsync(
        path, true, [this, path, callback](engine::GameObject* go) {
            if (go) resMap[go->GetInstanceID()] = path;
            callback(go);
        });
}

void SkillEffectPool::_DestroyObj(engine::GameObject* go) {
    if (!go) return;
    auto it = resMap.find(go->GetInstanceID());
    if (it == resMap.end()) {
        engine::Destroy(go);
        return;
    }
    InitPool();
    auto& list = pool[it->second];
    go->SetActive(false);
    go->transform()->SetParent(root_.get());
    go->transform()->SetPosition(kParked);
    list.push_back(go);
}

engine::GameObject* SkillEffectPool::GetObj(const std::string& path) {
    return useGameObjectPool ? GetGameObject(path) : _GetObj(path);
}

void SkillEffectPool::GetObjAsync(const std::string& path, ObjCallback callback) {
    if (useGameObjectPool)
        GetGameObjectAsync(path, std::move(callback));
    else
        _GetObjAsync(path, std::move(callback));
}

void SkillEffectPool::DestroyObj(engine::GameObject* go) {
    if (useGameObjectPool)
        DestroyGameObject(go);
    else
        _DestroyObj(go);
}

void SkillEffectPool::Trim(float time) {
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup);
    deleteList.clear();
    for (auto& [path, p] : m_GameObjectPools) {
        // With time 20, a pool last used at 100 is considered at 130 (30 > 20) but kept at 120,
        // because exactly 20 is not enough.
        if (now - p->handleTime <= time) continue;
        // Dead handed-out objects still count in poolSize, so they are cleared before asking
        // whether the pool is free.
        ForgetDead(p.get());
        if (p->IsFree()) deleteList.push_back(path);
    }
    // Erasing waits until the walk is over, since removing the current entry would invalidate the
    // iterator of the loop above.
    for (const std::string& path : deleteList) {
        m_GameObjectPools[path]->Destroy(false);
        m_GameObjectPools.erase(path);
    }
    deleteList.clear();
}

void SkillEffectPool::Destroy() {
    if (root_) engine::Destroy(root_->gameObject());
    root_.Reset();
    // Clearing the flag makes the next InitPool treat its root as a first one. Objects still
    // handed out lose their records here and are destroyed when they come back.
    hadRoot_ = false;
    Clear();
}

void SkillEffectPool::Bind(lua::Module& m) {
    using P = SkillEffectPool;
    lua::Class<P>(m, "SkillEffectPool")
        .Static("GetInstance", &P::GetInstance)
        .Method("GetObj", &P::GetObj)
        .Method(
            "GetObjAsync",
            [](P& p, const std::string& path, const lua::Function<void(engine::GameObject*)>& f) {
                if (!f) return;
                p.GetObjAsync(path, [f](engine::GameObject* go) { f(go); });
            })
        .Method("DestroyObj", &P::DestroyObj)
        .Method("Trim", &P::Trim)
        .Method("Destroy", &P::Destroy)
        .Field("useGameObjectPool", &P::useGameObjectPool)
        .Field("maxSize", &P::maxSize);
}

}  // namespace corva
