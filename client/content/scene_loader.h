#pragma once
// Level scenes whose content lives in level bundles: loaded synchronously or
// asynchronously, replacing the open scenes or added to them. The level bundle of a scene
// is found through the resource path "Assets/Levels/" + scene name + ".corva"; a scene built
// into the application loads by name without one. Main thread only.
//
// Each open or loading level holds one reference on its bundle (and its dependencies). A
// level's bundle is given back once its scene has closed - replaced by a single load, or
// unloaded by DeacitveScene - and never while that scene is still open or loading. A single
// synchronous load gives the closing levels' bundles back before it loads the new one.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/scene_loading.h"

namespace engine {
class AssetBundle;
}
namespace lua {
class Module;
}

namespace corva {

class SceneLoader {
  public:
    using FinishCall = std::function<void()>;
    using UpdateCall = std::function<void(float)>;

    static void LoadScene(const std::string& sceneName);
    static void LoadSceneAdd(const std::string& sceneName);
    // Refused with the warning "SceneLoader is working." while another asynchronous load
    // runs; neither callback of a refused request is ever called.
    static void LoadSceneAsync(const std::string& sceneName, FinishCall finishCall,
                               UpdateCall updateCall);
    static void LoadSceneAsyncAdd(const std::string& sceneName, FinishCall finishCall,
                                  UpdateCall updateCall);
    // Starts the asynchronous unload of the open scene; its bundle is given back when it
    // has closed.
    static void DeacitveScene(const std::string& sceneName);

    // The per-frame step while an asynchronous load runs.
    static void OnUpdate();

    static bool loading() { return loading_; }
    // The bundle of the level loaded last, or null.
    static engine::AssetBundle* lastAssetBundle();
    // Scene names whose level bundles are held now, in load order.
    static std::vector<std::string> HeldLevels();
    // Gives back every held bundle and forgets all state (tests).
    static void Reset();

    static void Bind(lua::Module& m);

  private:
    struct Held {
        std::string sceneName;
        std::string bundleName;
        bool loading = false;
    };
    static void Load(const std::string& sceneName, engine::LoadSceneMode mode, bool async,
                     FinishCall finishCall, UpdateCall updateCall);
    // Gives back the bundles of levels that are neither open nor loading.
    static void ReleaseClosed();
    static void Release(const Held& held);

    static inline std::shared_ptr<engine::AsyncOperation> operation_;
    static inline FinishCall finishCallback_;
    static inline UpdateCall updateCallback_;
    static inline bool loading_ = false;
    static inline engine::Ref<engine::AssetBundle> lastAssetBundle_;
    static inline std::vector<Held> held_;
};

}  // namespace corva
