/*
 * Holds the World, which owns the scenes and game objects, lists the components for the frame
 * passes and queues destroys. Destroy only queues, and RunPendingDestroys empties the queue;
 * DestroyImmediate and UnloadScene tear down within the call. For game objects and components both
 * ways lead to DestroyObjectNow or DestroyComponentNow, which stop routines, send OnDisable and
 * OnDestroy, and only then mark and free. A destroyed component leaves a null slot in the list,
 * which Compact removes once no pass is running.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/routine_runner.h"
#include "engine/scene/transform.h"

namespace engine {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (auto& [k, go] : detail::World::Get().objects)
        if (go->alive() && go->scene_ == this && !go->transform()->parent())
            roots.push_back(go.get());
    // The objects are keyed by address, which says nothing about their order, so sorting by
    // instance ID makes the result repeatable.
    std::sort(roots.begin(), roots.end(),
              [](auto* a, auto* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return roots;
}

namespace detail {

World& World::Get() {
    static World w = [] {
        World world;
        // The persistent scene must stay at index 0: the loops in CreateScene and LoadedScenes
        // start at 1 to pass over it. Reset rebuilds the same layout.
        world.scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
        world.scenes.push_back(std::make_unique<Scene>("Main", 0));
        world.activeScene = world.scenes[1].get();
        return world;
    }();
    return w;
}

void World::Register(Component* c) {
    c->worldIndex_ = components.size();
    components.push_back(c);
}

void World::Unregister(Component* c) {
    size_t i = c->worldIndex_;
    // The stored index finds the slot without a search. Comparing the pointer makes a second call
    // harmless, so deadComponents counts a slot only once.
    if (i < components.size() && components[i] == c) {
        components[i] = nullptr;
        ++deadComponents;
    }
}

void World::Compact() {
    // Passes walk the list by index; compacting under them would skip components.
    if (deadComponents == 0 || passes > 0) return;
    std::erase(components, nullptr);
    // Survivors have moved, so their indices must follow: [A, null, B] becomes [A, B] and B's
    // index goes from 2 to 1.
    for (size_t i = 0; i < components.size(); ++i) components[i]->worldIndex_ = i;
    deadComponents = 0;
}

GameObject* World::Adopt(std::unique_ptr<GameObject> go, Scene* scene) {
    go->scene_ = scene ? scene : activeScene;
    GameObject* raw = go.get();
    objects.emplace(raw, std::move(go));
    return raw;
}

namespace {

void Guarded(Component* c, void (Component::*step)()) {
    engine::Guarded(LogType::Exception, std::string(c->TypeName()) + ": ", [&] { (c->*step)(); });
}

}  // namespace

void World::DestroyComponentNow(Component* c) {
    if (!c || !c->alive() || c->destroying_) return;
    GameObject* go = c->gameObject();
    // A live object must keep its Transform; it goes only with the whole object, through
    // DestroyObjectNow.
    if (go && c == go->transform() && go->alive()) {
        Log::Error("Can't destroy Transform component of '" + go->name() + "'");
        return;
    }
    // Set before the callbacks, so an OnDisable or OnDestroy that destroys this same component
    // again returns at the check above.
    c->destroying_ = true;
    Routines::Get().StopAll(c);
    if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        Guarded(c, &Component::OnDisable);
    }
    // A component that was never awoken gets no OnDestroy.
    if (c->awoken_) Guarded(c, &Component::OnDestroy);
    Unregister(c);
    c->MarkDestroyed();
    if (go) {
        auto& list = go->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        if (it != list.end()) {
            // Taken out of the list first, so the component's destructor runs when the list no
            // longer contains it.
            auto owned = std::move(*it);
            list.erase(it);
        }
    }
}

void World::DestroyObjectNow(GameObject* root) {
    if (!root || !root->alive()) return;
    std::vector<GameObject*> subtree;
    root->CollectChildren(subtree, true);
    // The whole subtree is marked before the first callback runs.
    for (GameObject* go : subtree) go->destroyPending_ = true;
    // Disable first, then destroy, parents before children.
    for (GameObject* go : subtree)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            c->destroying_ = true;
            Routines::Get().StopAll(c);
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                Guarded(c, &Component::OnDisable);
            }
        }
    for (GameObject* go : subtree)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->awoken_) Guarded(c, &Component::OnDestroy);
        }
    // Marking waits until the callbacks are done, so during OnDisable and OnDestroy the rest of
    // the subtree has not yet been marked destroyed.
    for (GameObject* go : subtree) {
        for (auto& c : go->components_) {
            Unregister(c.get());
            c->MarkDestroyed();
        }
        go->MarkDestroyed();
    }
    // Free children before parents so no transform points at freed memory.
    if (root->transform()->parent()) root->transform()->SetParent(nullptr, false);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* go = *it;
        if (go != root && go->transform()->parent()) go->transform()->SetParent(nullptr, false);
        // The map owns the object, so this frees it together with its components.
        objects.erase(go);
    }
}

void World::RunPendingDestroys() {
    // Delays count scaled time, so they do not run down while the time scale is 0.
    double now = Time::time;
    for (auto it = delayedDestroy.begin(); it != delayedDestroy.end();) {
        if (!it->object) {
            it = delayedDestroy.erase(it);
        } else if (now >= it->at) {
            pendingDestroy.push_back(it->object);
            it = delayedDestroy.erase(it);
        } else {
            ++it;
        }
    }
    // Destroys may queue more destroys (OnDestroy of one object destroying another).
    while (!pendingDestroy.empty()) {
        std::vector<Ref<Object>> batch;
        // Swapping leaves an empty queue for callbacks to add to while this batch is walked; the
        // outer loop then picks up what they added.
        batch.swap(pendingDestroy);
        for (auto& r : batch) {
            Object* o = r.get();
            // An earlier item of the batch may already have destroyed this one, for example when
            // the same object was queued twice.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyObjectNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
            else
                o->DestroyOutsideScene();  // textures, materials, sprites
        }
    }
    Compact();
}

void World::Reset() {
    // Routines go first, while the objects their frames may refer to still exist.
    Routines::Get().Clear();
    // Roots are collected beforehand because DestroyObjectNow erases from the map being walked.
    std::vector<GameObject*> roots;
    for (auto& [k, go] : objects)
        if (go->alive() && !go->transform()->parent()) roots.push_back(go.get());
    for (GameObject* go : roots) DestroyObjectNow(go);
    objects.clear();
    components.clear();
    deadComponents = 0;
    // Destroys queued by the callbacks above are dropped, not run.
    pendingDestroy.clear();
    delayedDestroy.clear();
    scenes.clear();
    scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
    scenes.push_back(std::make_unique<Scene>("Main", 0));
    activeScene = scenes[1].get();
}

}  // namespace detail

void Destroy(Object* object, float delaySeconds) {
    if (!object || !object->alive()) return;
    auto& w = detail::World::Get();
    if (delaySeconds > 0) {
        // Destroy(o, 2) at time 10 is due in the first RunPendingDestroys with time 12 or later. A
        // delay of zero or less goes to the ordinary queue instead.
        w.delayedDestroy.push_back({Ref<Object>(object), Time::time + delaySeconds});
        return;
    }
    w.pendingDestroy.emplace_back(object);
}

void DestroyImmediate(Object* object) {
    if (!object || !object->alive()) return;
    auto& w = detail::World::Get();
    if (auto* go = dynamic_cast<GameObject*>(object))
        w.DestroyObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(object))
        w.DestroyComponentNow(c);
    else
        object->DestroyOutsideScene();
    // Does nothing inside a frame pass; the null slot then stays until the pass ends.
    w.Compact();
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object || !object->alive()) return;
    if (object->transform()->parent()) {
        Log::Warning(
            "DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    // Only the root's scene changes. That is enough to survive an unload, which looks up roots by
    // scene and takes children along with them.
    object->scene_ = &detail::World::Get().persistent();
}

namespace SceneManager {

Scene* GetActiveScene() {
    return detail::World::Get().activeScene;
}

void SetActiveScene(Scene* scene) {
    if (scene && scene->isLoaded()) detail::World::Get().activeScene = scene;
}

Scene* CreateScene(std::string name, int buildIndex, bool additive) {
    auto& w = detail::World::Get();
    if (!additive) {
        std::vector<Scene*> old;
        // A copy of the list, because UnloadScene erases from w.scenes. The new scene becomes
        // active before the old ones go, so OnDestroy callbacks already see it as the active one.
        for (size_t i = 1; i < w.scenes.size(); ++i) old.push_back(w.scenes[i].get());
        w.scenes.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
        w.activeScene = w.scenes.back().get();
        for (Scene* s : old) UnloadScene(s);
        return w.activeScene;
    }
    w.scenes.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
    return w.scenes.back().get();
}

void UnloadScene(Scene* scene) {
    auto& w = detail::World::Get();
    if (!scene || scene == &w.persistent()) return;
    for (GameObject* go : scene->GetRootGameObjects()) w.DestroyObjectNow(go);
    w.Compact();
    scene->loaded_ = false;
    auto it = std::find_if(w.scenes.begin(), w.scenes.end(),
                           [scene](auto& p) { return p.get() == scene; });
    if (it != w.scenes.end()) {
        bool wasActive = w.activeScene == scene;
        // This frees the scene, so the caller's pointer is no longer valid afterwards.
        w.scenes.erase(it);
        // With scenes [persistent, A, B], unloading the active A makes B active. If only the
        // persistent scene is left, there is no active scene.
        if (wasActive) w.activeScene = w.scenes.size() > 1 ? w.scenes[1].get() : nullptr;
    }
}

Scene* GetSceneByName(std::string_view name) {
    // The persistent scene is searched too, and the earliest scene wins when names repeat.
    for (auto& s : detail::World::Get().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

std::vector<Scene*> LoadedScenes() {
    std::vector<Scene*> out;
    auto& w = detail::World::Get();
    for (size_t i = 1; i < w.scenes.size(); ++i) out.push_back(w.scenes[i].get());
    return out;
}

}  // namespace SceneManager

void ResetWorld() {
    detail::World::Get().Reset();
}

}  // namespace engine
