#pragma once
// Scene objects. The world owns every object; code keeps Ref<GameObject> handles or raw
// pointers within one call.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class Scene;
class Transform;

class GameObject : public Object {
  public:
    // Creates an active object at the root of the active scene, with a Transform.
    static GameObject* Create(std::string name = "GameObject");
    // The same with a RectTransform (UI objects).
    static GameObject* CreateUI(std::string name);
    ~GameObject() override;

    Transform* transform() const { return transform_; }
    // The scene of the root object.
    Scene* scene() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // By registered type name; null (and an error line) for an unknown name.
    Component* AddComponent(std::string_view typeName);
    Component* Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
        return nullptr;
    }
    template <class T>
    T* GetOrAddComponent() {
        if (T* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    Component* GetComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the handler registered under `method` on every component of this object.
    // Returns false when no component handles it.
    bool SendMessage(const std::string& method, const std::string& arg = {});

    // First active object with this name, or a path "a/b/c" from a root object.
    static GameObject* Find(std::string_view nameOrPath);

    // Deep copy of an object, its children and components (components copy through
    // their registered clone), placed under `parent` or at the root.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                   bool worldPositionStays = true);

  private:
    friend struct detail::World;
    friend class Component;
    friend class Scene;
    friend void DontDestroyOnLoad(GameObject*);
    friend GameObject* MakeGameObject(std::string name);
    explicit GameObject(std::string name);

    void CollectChildren(std::vector<GameObject*>& out, bool includeInactive) const;
    void ActivationChanged(bool nowActive);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    int layer_ = 0;
    std::string tag_ = "Untagged";
};

// End-of-frame destroy, as the engine does it; the object stays alive until then.
void Destroy(Object* object, float delaySeconds = 0);
// Destroy at once: OnDisable and OnDestroy run now, handles read null right after.
void DestroyImmediate(Object* object);
// Keeps a root object (and its children) across scene loads.
void DontDestroyOnLoad(GameObject* object);

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    CollectChildren(all, includeInactive);
    for (GameObject* go : all)
        if (T* t = go->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<GameObject*> all;
    CollectChildren(all, includeInactive);
    std::vector<T*> out;
    for (GameObject* go : all)
        for (T* t : go->GetComponents<T>()) out.push_back(t);
    return out;
}

}  // namespace engine
