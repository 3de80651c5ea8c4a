/*
 * Lends out copies of templates and takes them back, with one pool per template instance id. Get
 * and Release find or create the template's entry and hand over to its pool, which works through
 * the four callbacks set in _GetOrAdd to copy, show, hide and destroy. Clearing reaches parked
 * copies only; those in use stay with their holders.
 */
#include "client/core/game_object_pools.h"

#include "engine/render/renderer.h"
#include "engine/scene/transform.h"

namespace corva::Core {

using engine::GameObject;
using engine::Ref;

GameObjectPools::GameObjectPools(GameObject* root) : root_(root) {}

GameObjectPools::~GameObjectPools() {
    Dispose();
}

void GameObjectPools::SetRendering(GameObject* obj, bool on) {
    if (!obj || !obj->alive()) return;
    for (engine::Renderer* r : obj->GetComponentsInChildren<engine::Renderer>(true))
        r->SetForceRenderingOff(!on);
}

GameObjectPools::Entry* GameObjectPools::Find(GameObject* templ) const {
    if (!templ) return nullptr;
    auto it = pools_.find(templ->GetInstanceID());
    return it == pools_.end() ? nullptr : it->second.get();
}

// Entries sit behind unique_ptr because the callbacks keep a raw Entry pointer, which must stay
// valid while the map grows. A null template uses key 0.
GameObjectPools::Entry& GameObjectPools::_GetOrAdd(GameObject* templ) {
    const int key = templ ? templ->GetInstanceID() : 0;
    auto& slot = pools_[key];
    if (slot) return *slot;
    slot = std::make_unique<Entry>();
    Entry* e = slot.get();
    e->templ = Ref<GameObject>(templ);
    auto create = [e](const Ref<GameObject>& t) -> Ref<GameObject> {
        GameObject* copy = GameObject::Instantiate(t.get());
        if (copy) ++e->live;
        return Ref<GameObject>(copy);
    };
    auto onTake = [](Ref<GameObject>& go) {
        if (!go) return;
        SetRendering(go.get(), true);
        go->transform()->SetParent(nullptr, true);
    };
    auto onRelease = [this](Ref<GameObject>& go) {
        if (!go) return;
        GameObject* root = root_.get();
        go->transform()->SetParent(root ? root->transform() : nullptr, true);
        SetRendering(go.get(), false);
    };
    auto onCollect = [e](Ref<GameObject>& go) {
        if (go) engine::Destroy(go.get());
        // The floor matters after Clear: a copy still in use then can be released into a fresh
        // entry whose count starts at 0.
        if (e->live > 0) --e->live;
    };
    e->pool = std::make_unique<Pool>(onTake, onRelease, create, onCollect, Ref<GameObject>(templ));
    return *e;
}

GameObject* GameObjectPools::Get(GameObject* templ) {
    Entry& e = _GetOrAdd(templ);
    for (;;) {
        // Read before the pool's Get, which changes the count. It tells a dead parked copy, worth
        // a retry, from a failed instantiation, which ends the loop.
        const bool fromPark = e.pool->countInactive() > 0;
        Ref<GameObject> go = e.pool->Get();
        if (go) return go.get();
        if (!fromPark) return nullptr;  // nothing to copy from
        // A parked copy that died with its scene: forget it and try again.
        if (e.live > 0) --e.live;
    }
}

// Files obj under the template given, so pass the one it was taken with.
void GameObjectPools::Release(GameObject* templ, GameObject* obj) {
    if (!obj || !obj->alive()) return;
    _GetOrAdd(templ).pool->Release(Ref<GameObject>(obj));
}

bool GameObjectPools::Contain(GameObject* templ, GameObject* obj) const {
    Entry* e = Find(templ);
    return e && obj && e->pool->Contains(Ref<GameObject>(obj));
}

void GameObjectPools::SetGCFreeCount(GameObject* templ, int count) {
    _GetOrAdd(templ).pool->FreeCount = count;
}

int GameObjectPools::FreeCount(GameObject* templ) {
    return _GetOrAdd(templ).pool->countInactive();
}

int GameObjectPools::TotalCount(GameObject* templ) {
    return _GetOrAdd(templ).live;
}

void GameObjectPools::Clear(GameObject* templ) {
    Entry* e = Find(templ);
    if (!e) return;
    // Must come before the erase: the collect callback writes to the entry that erase frees.
    e->pool->Clear();
    pools_.erase(templ->GetInstanceID());
}

void GameObjectPools::ClearAll() {
    for (auto& [k, e] : pools_) e->pool->Clear();
}

void GameObjectPools::GC(float gcTimeS) {
    for (auto& [k, e] : pools_) e->pool->GC(gcTimeS);
}

// A second call, such as the destructor's after an explicit one, finds no pools left to clear.
void GameObjectPools::Dispose() {
    root_.Reset();
    ClearAll();
    pools_.clear();
}

}  // namespace corva::Core
