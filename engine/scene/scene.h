#pragma once
// Scenes own their objects. The world holds the loaded scenes (the active one and the
// persistent one that DontDestroyOnLoad objects move to) and every component in creation
// order, which is the order of the per-frame steps.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

class Scene;
namespace SceneManager {
void UnloadScene(Scene* scene);
}

// What a higher layer keeps per scene (the physics world, ...): made on first use, destroyed
// with its scene.
class SceneData {
  public:
    virtual ~SceneData() = default;
};

class Scene {
  public:
    explicit Scene(std::string name, int buildIndex = -1)
        : name_(std::move(name)), buildIndex_(buildIndex) {}
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

    // This scene's T, made on first use. Main thread only.
    template <class T>
    T& Data() {
        std::unique_ptr<SceneData>& slot = data_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<T>(*this);
        return static_cast<T&>(*slot);
    }

  private:
    friend struct detail::World;
    friend class GameObject;
    friend void SceneManager::UnloadScene(Scene*);
    std::string name_;
    int buildIndex_;
    bool loaded_ = true;
    std::unordered_map<std::type_index, std::unique_ptr<SceneData>> data_;
};

namespace detail {

struct World {
    static World& Get();

    std::vector<std::unique_ptr<Scene>> scenes;  // [0] is the persistent scene
    Scene* activeScene = nullptr;
    std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> objects;
    std::vector<Component*> components;  // creation order; null where destroyed
    size_t deadComponents = 0;
    // Handles: an object may be destroyed another way before the end of the frame.
    std::vector<Ref<Object>> pendingDestroy;
    struct Delayed {
        Ref<Object> object;
        double at;
    };
    std::vector<Delayed> delayedDestroy;

    Scene& persistent() { return *scenes[0]; }
    int passes = 0;  // frame passes walking `components` right now
    void Register(Component* c);
    void Unregister(Component* c);
    void Compact();
    void RunPendingDestroys();
    GameObject* Adopt(std::unique_ptr<GameObject> go, Scene* scene);
    void DestroyObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void Reset();
};

}  // namespace detail

namespace SceneManager {
Scene* GetActiveScene();
void SetActiveScene(Scene* scene);
// Makes a new empty scene; single mode unloads every non-persistent scene first.
Scene* CreateScene(std::string name, int buildIndex = -1, bool additive = false);
void UnloadScene(Scene* scene);
Scene* GetSceneByName(std::string_view name);
std::vector<Scene*> LoadedScenes();
}  // namespace SceneManager

// Destroys every object and scene and starts again with one empty active scene; for tests
// and for the host's shutdown.
void ResetWorld();

}  // namespace engine
