/*
 * Reuses finished copies of a template before making new ones. Copies travel inside shared
 * records: a take pops one or instantiates the template, the user holds the record, and a park
 * pushes it back once the release callback has run. Takes and parks both stamp the time, whatever
 * their outcome. Liveness is tested at both ends, since a copy can be destroyed while its record
 * lives on.
 */
#include "client/core/game_object_pool.h"

#include <algorithm>

#include "engine/core/time.h"
#include "lua/binder.h"

namespace corva {

using engine::GameObject;
using engine::Ref;

GameObjectPool::GameObjectPool(std::string name, GameObject* templ, engine::Transform* pool)
    : poolName(std::move(name)), poolRoot_(pool), template_(templ) {
    availableObjStack_.reserve(64);
}

// Parked copies are left alone, so takes still return copies of the earlier template until the
// stack runs out.
void GameObjectPool::SetGameObjectPool(GameObject* templ, engine::Transform* root) {
    template_ = Ref<GameObject>(templ);
    poolRoot_ = Ref<engine::Transform>(root);
}

void GameObjectPool::Stamp() {
    handleTime = static_cast<float>(engine::Time::realtimeSinceStartup);
}

// SetCapacity(5, 2) sets the cap to 5 and tries for five copies; with two already made, the cap
// lets through three more. (0, 0) makes nothing and leaves the pool uncapped.
void GameObjectPool::SetCapacity(int initSize, int max) {
    maxSize = std::max(initSize, max);
    for (int i = 0; i < initSize; ++i) {
        Record r = NewObjectInstance();
        if (!r) break;
        AddObjectToPool(r);
    }
}

GameObjectPool::Record GameObjectPool::NewObjectInstance() {
    if (maxSize > 0 && poolSize >= maxSize) return nullptr;
    GameObject* copy = template_ ? GameObject::Instantiate(template_.get()) : nullptr;
    if (!copy) return nullptr;
    // Counted only once a copy exists, so a failed instantiation uses up none of the cap, and
    // before onCreateCall, which already sees the new total.
    ++poolSize;
    auto r = std::make_shared<PoolGameObject>();
    r->_go = Ref<GameObject>(copy);
    r->_tr = Ref<engine::Transform>(copy->transform());
    r->poolName = poolName;
    if (onCreateCall) onCreateCall(r);
    return r;
}

void GameObjectPool::AddObjectToPool(const Record& record) {
    Stamp();
    if (!record) return;
    if (Dead(record)) return;  // destroyed from outside: dropped
    // Compares record pointers. A record on the stack twice would be handed to two users at once.
    if (std::find(availableObjStack_.begin(), availableObjStack_.end(), record) !=
        availableObjStack_.end())
        return;
    if (onReleaseCall) onReleaseCall(record);
    // The callback may have destroyed it.
    if (Dead(record)) return;
    availableObjStack_.push_back(record);
    if (autoSetParent) {
        record->_tr->SetParent(poolRoot_.get(), false);
        record->_tr->SetLocalPosition(engine::Vector3::zero());
    }
}

GameObjectPool::Record GameObjectPool::NextAvailableObject() {
    Stamp();
    // With A, B and C parked in that order and C destroyed since, C is dropped, B is returned and
    // A stays.
    while (!availableObjStack_.empty()) {
        Record r = std::move(availableObjStack_.back());
        availableObjStack_.pop_back();
        if (!Dead(r)) return r;  // one that died while parked is dropped, never handed out
    }
    return NewObjectInstance();
}

GameObjectPool::Record GameObjectPool::NextAvailableObject(engine::Vector3 position) {
    Record r = NextAvailableObject();
    if (r && r->_tr) r->_tr->SetPosition(position);
    return r;
}

// The result keeps its nulls: with a cap of 5, four made and none parked, asking for 3 yields one
// record and two nulls. A count of zero or less gives an empty vector.
std::vector<GameObjectPool::Record> GameObjectPool::NextAvailableObjects(int count) {
    std::vector<Record> out;
    for (int i = 0; i < count; ++i) out.push_back(NextAvailableObject());
    return out;
}

// poolSize is not lowered. A record may be held elsewhere and outlive the stack, so userData is
// emptied here to let go of the script value. Once the root is gone, parks pass a null parent
// until a new root is set.
void GameObjectPool::Destroy(bool destroyRoot) {
    for (auto& r : availableObjStack_) {
        if (!r) continue;
        r->userData = lua::Value();
        if (r->_go) engine::Destroy(r->_go.get());
    }
    availableObjStack_.clear();
    if (destroyRoot && poolRoot_) {
        engine::Destroy(poolRoot_->gameObject());
        poolRoot_.Reset();
    }
}

void GameObjectPool::ClearPool() {
    Destroy(false);
}

bool GameObjectPool::IsUsing() const {
    return parkedCount() < poolSize;
}

bool GameObjectPool::IsAvailable() const {
    if (!template_) return false;
    for (const auto& r : availableObjStack_)
        if (Dead(r)) return false;
    return true;
}

void PoolGameObject::Bind(lua::Module& m) {
    lua::Class<PoolGameObject>(m, "PoolGameObject")
        .Ctor<>()
        .Property(
            "_go", [](const PoolGameObject& r) { return r._go.get(); },
            [](PoolGameObject& r, GameObject* go) { r._go = Ref<GameObject>(go); })
        .Property(
            "_tr", [](const PoolGameObject& r) { return r._tr.get(); },
            [](PoolGameObject& r, engine::Transform* t) { r._tr = Ref<engine::Transform>(t); })
        .Field("userData", &PoolGameObject::userData)
        .Field("poolName", &PoolGameObject::poolName);
}

void GameObjectPool::Bind(lua::Module& m) {
    using P = GameObjectPool;
    // The lambdas pick between two overloads that share one script name; a bare
    // &P::NextAvailableObject would be ambiguous.
    lua::Class<P>(m, "GameObjectPool")
        .Field("poolSize", &P::poolSize)
        .Field("maxSize", &P::maxSize)
        .Field("poolName", &P::poolName)
        .Field("onCreateCall", &P::onCreateCall)
        .Field("onReleaseCall", &P::onReleaseCall)
        .Field("onDestroyCall", &P::onDestroyCall)
        .Field("autoSetParent", &P::autoSetParent)
        .Field("handleTime", &P::handleTime)
        .Method("SetGameObjectPool", &P::SetGameObjectPool)
        .Method("SetPoolRoot", &P::SetPoolRoot)
        .Method("GetPoolRoot", &P::GetPoolRoot)
        .Method("SetCapacity", &P::SetCapacity)
        .Method("NewObjectInstance", &P::NewObjectInstance)
        .Method("AddObjectToPool", &P::AddObjectToPool)
        .Method("NextAvailableObject", [](P& p) { return p.NextAvailableObject(); })
        .Method("NextAvailableObject",
                [](P& p, engine::Vector3 pos) { return p.NextAvailableObject(pos); })
        .Method("NextAvailableObjects", &P::NextAvailableObjects)
        .Method("Destroy", &P::Destroy)
        .Method("ClearPool", &P::ClearPool)
        .Method("IsUsing", &P::IsUsing)
        .Method("IsFree", &P::IsFree)
        .Method("IsAvailable", &P::IsAvailable);
}

}  // namespace corva
