/*
 * Creates, finds, activates and copies scene objects, and runs the first life-cycle steps of their
 * components. Create and CreateUI go through Make, which hands the object to the world and then
 * attaches its transform; further components enter through Attach as well. Attach and
 * ActivationChanged share awoken_ and onEnableCalled_ with Component::SetEnabled, which keeps
 * Awake to a single call and pairs OnEnable with OnDisable. Instantiate uses the same calls but
 * holds the copy inactive until its references are remapped.
 */
#include "engine/scene/game_object.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* MakeGameObject(std::string name);

namespace {

GameObject* Make(std::string name, std::unique_ptr<Transform> t) {
    MainThread::Assert();
    // The world owns it from here.
    auto& w = detail::World::Get();
    GameObject* raw = w.Adopt(std::unique_ptr<GameObject>(MakeGameObject(std::move(name))),
                              SceneManager::GetActiveScene());
    raw->Attach(std::move(t));
    return raw;
}

}  // namespace

// A friend of GameObject, because the constructor is private and neither Make nor std::make_unique
// could call it.
GameObject* MakeGameObject(std::string name) {
    return new GameObject(std::move(name));
}

GameObject* GameObject::Create(std::string name) {
    return Make(std::move(name), std::make_unique<Transform>());
}

GameObject* GameObject::CreateUI(std::string name) {
    return Make(std::move(name), std::make_unique<RectTransform>());
}

// Only the topmost ancestor's scene_ counts; the field of a child is not consulted.
Scene* GameObject::scene() const {
    const GameObject* top = this;
    for (Transform* p = transform_ ? transform_->parent() : nullptr; p; p = p->parent())
        top = p->gameObject();
    return top->scene_;
}

bool GameObject::activeInHierarchy() const {
    if (!alive() || !activeSelf_) return false;
    for (Transform* p = transform_ ? transform_->parent() : nullptr; p; p = p->parent())
        if (!p->gameObject()->activeSelf_) return false;
    return true;
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* c = component.get();
    c->gameObject_ = this;
    // The first Transform attached becomes the object's transform; Make attaches it before
    // anything else.
    if (!transform_) {
        if (auto* t = dynamic_cast<Transform*>(c)) transform_ = t;
    }
    components_.push_back(std::move(component));
    detail::World::Get().Register(c);
    // Creation steps run inside the add, as the engine does it.
    if (activeInHierarchy()) {
        // Set before the call, so that an Awake which switches the object off and on does not get
        // a second Awake from ActivationChanged.
        c->awoken_ = true;
        Guarded(LogType::Exception, std::string(c->TypeName()) + ": ", [&] {
            c->Awake();
            // Awake may have destroyed or disabled the component, deactivated the object, or
            // already caused OnEnable, so each condition is checked afresh.
            if (c->alive() && c->enabled_ && activeInHierarchy() && !c->onEnableCalled_) {
                c->onEnableCalled_ = true;
                c->OnEnable();
            }
        });
    }
    // Null when the component was destroyed during its own creation steps, so callers must test
    // the result.
    return c->alive() ? c : nullptr;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    auto c = ComponentRegistry::Create(typeName);
    if (!c) {
        Log::Error("AddComponent: unknown component type '" + std::string(typeName) + "'");
        return nullptr;
    }
    return Attach(std::move(c));
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    // The name must match exactly: a base class name does not find a derived component, unlike the
    // template version, which uses dynamic_cast.
    for (auto& c : components_)
        if (c->alive() && c->TypeName() == typeName) return c.get();
    return nullptr;
}

void GameObject::CollectChildren(std::vector<GameObject*>& out, bool includeInactive) const {
    // Without includeInactive an inactive object cuts off its whole subtree. The order is parent
    // first, then children by index.
    if (!includeInactive && !activeInHierarchy()) return;
    out.push_back(const_cast<GameObject*>(this));
    if (!transform_) return;
    for (int i = 0; i < transform_->childCount(); ++i)
        transform_->GetChild(i)->gameObject()->CollectChildren(out, includeInactive);
}

void GameObject::ActivationChanged(bool nowActive) {
    // Children that are themselves inactive see no change.
    std::vector<GameObject*> subtree;
    // Inactive objects must be included: on deactivation activeSelf_ is already false, so a
    // filtered walk would return nothing and OnDisable would be missed. The list is also fixed
    // before callbacks can change the hierarchy.
    CollectChildren(subtree, true);
    for (GameObject* go : subtree) {
        if (go != this && !go->activeSelf_) continue;
        if (go != this) {
            bool blocked = false;
            // Looks for a switched-off object between go and this one. With A turned on, B off
            // under A and C on under B, C is skipped because B still hides it.
            for (Transform* p = go->transform_->parent(); p && p != transform_; p = p->parent())
                if (!p->gameObject()->activeSelf_) blocked = true;
            if (blocked) continue;
        }
        // Walked by index with the size read each time, because a callback may add components and
        // reallocate the vector.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (!c->alive() || c->destroying_) continue;
            Guarded(LogType::Exception, std::string(c->TypeName()) + ": ", [&] {
                if (nowActive) {
                    // Awake runs even for a disabled component; only OnEnable depends on enabled_.
                    if (!c->awoken_) {
                        c->awoken_ = true;
                        c->Awake();
                    }
                    if (c->enabled_ && !c->onEnableCalled_) {
                        c->onEnableCalled_ = true;
                        c->OnEnable();
                    }
                } else if (c->onEnableCalled_) {
                    c->onEnableCalled_ = false;
                    c->OnDisable();
                }
            });
        }
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || !alive()) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    bool after = activeInHierarchy();
    // Under an inactive parent both values are false, so only the flag changes and no component is
    // called.
    if (before != after) ActivationChanged(after);
}

bool GameObject::SendMessage(const std::string& method, const std::string& arg) {
    bool handled = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // The loop goes on after a match, so every living component with a handler gets the
        // message.
        if (c->alive() && c->HandleMessage(method, arg)) handled = true;
    }
    return handled;
}

GameObject* GameObject::Find(std::string_view path) {
    auto& w = detail::World::Get();
    std::vector<GameObject*> candidates;
    // A slash limits the search to root objects. "/Hud/Bar/Icon" gives rootName "Hud" and rest
    // "Bar/Icon"; "/Hud" leaves rest empty and returns the root itself, while plain "Hud" may also
    // match a child.
    if (auto slash = path.find('/'); slash != std::string_view::npos) {
        if (slash == 0) path.remove_prefix(1);
        slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
        for (auto& [k, go] : w.objects)
            if (go->alive() && go->name() == rootName && !go->transform_->parent())
                candidates.push_back(go.get());
        // Roots sharing a name are tried from the lowest instance id, which makes the result
        // independent of the map's order. One that lacks the rest of the path does not end the
        // search.
        std::sort(candidates.begin(), candidates.end(),
                  [](auto* a, auto* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        for (GameObject* root : candidates) {
            if (!root->activeInHierarchy()) continue;
            if (rest.empty()) return root;
            if (Transform* t = root->transform_->Find(rest);
                t && t->gameObject()->activeInHierarchy())
                return t->gameObject();
        }
        return nullptr;
    }
    GameObject* best = nullptr;
    for (auto& [k, go] : w.objects)
        if (go->alive() && go->name() == path && go->activeInHierarchy() &&
            (!best || go->GetInstanceID() < best->GetInstanceID()))
            best = go.get();
    return best;
}

GameObject* GameObject::Instantiate(const GameObject* original, Transform* parent,
                                    bool worldPositionStays) {
    if (!original || !original->alive()) return nullptr;
    // Original object -> its copy, so that references inside the tree follow the copy.
    std::unordered_map<const Object*, Object*> copies;
    std::vector<Component*> cloned;
    auto cloneTree = [&](auto& self, const GameObject* src, Transform* under) -> GameObject* {
        bool rect = dynamic_cast<const RectTransform*>(src->transform_) != nullptr;
        GameObject* copy = rect ? CreateUI(src->name()) : Create(src->name());
        // The copy's root stays inactive until the whole tree is built, so Awake sees
        // complete children.
        copy->activeSelf_ = under ? src->activeSelf_ : false;
        copy->layer_ = src->layer_;
        copy->tag_ = src->tag_;
        if (under) copy->transform_->SetParent(under, false);
        // Copied after the parenting, so the source's local values are the ones that remain.
        copy->transform_->CopyLocalFrom(*src->transform_);
        copies[src] = copy;
        copies[src->transform_] = copy->transform_;
        for (auto& c : src->components_) {
            // The transform was already made by Create or CreateUI and must not be cloned a second
            // time.
            if (c.get() == src->transform_ || !c->alive()) continue;
            auto made = ComponentRegistry::Clone(*c);
            if (!made) {
                Log::Warning("Instantiate: component '" + std::string(c->TypeName()) +
                             "' cannot be copied and was left out");
                continue;
            }
            made->enabled_ = c->enabled_;
            // The root is inactive and children are already parented under it, so Attach runs no
            // Awake or OnEnable here; they wait for the final SetActive.
            if (Component* attached = copy->Attach(std::move(made))) {
                copies[c.get()] = attached;
                cloned.push_back(attached);
            }
        }
        for (int i = 0; i < src->transform_->childCount(); ++i)
            self(self, src->transform_->GetChild(i)->gameObject(), copy->transform_);
        return copy;
    };
    GameObject* copy = cloneTree(cloneTree, original, nullptr);
    // Answers null for an object outside the copied tree.
    const ComponentRegistry::ObjectMap map = [&copies](Object* o) -> Object* {
        auto it = copies.find(o);
        return it == copies.end() ? nullptr : it->second;
    };
    // A separate pass, because a component may refer to an object that is copied later than
    // itself.
    for (Component* c : cloned) ComponentRegistry::Remap(*c, map);
    if (parent) copy->transform_->SetParent(parent, worldPositionStays);
    // Last, so that Awake sees remapped references and the final parent. A copy of an inactive
    // original stays inactive, and its cloned components are not awakened yet.
    copy->SetActive(original->activeSelf_);
    return copy;
}

}  // namespace engine
