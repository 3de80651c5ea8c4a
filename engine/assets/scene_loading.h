#pragma once
// Loading scenes by name: from a loaded asset bundle that provides the scene, else from the
// scenes built into the application (registered in code). Single loads replace every open
// scene except the persistent one; additive loads open the scene beside them and leave the
// active scene as it is. Asynchronous loads and unloads complete at the start of a later
// frame (the frame loop pumps them); their progress runs from 0 to 1. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

class AssetBundle;

enum class LoadSceneMode { Single = 0, Additive = 1 };

class AsyncOperation {
  public:
    using Callback = std::function<void(AsyncOperation&)>;

    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    // The scene a finished load opened; null before that, for unloads, once that scene is
    // closed, or when the load failed at completion (its bundle was unloaded meanwhile).
    Scene* scene() const;
    const std::string& sceneName() const { return name_; }
    // Runs once when the operation completes; at once when it already has.
    void OnCompleted(Callback callback);

    // Internal.
    enum class Kind { Load, Unload };
    AsyncOperation(Kind kind, std::string name, LoadSceneMode mode, int frames);
    Kind kind() const { return kind_; }
    LoadSceneMode mode() const { return mode_; }

  private:
    friend struct SceneLoadingTesting;
    friend struct SceneLoadingState;
    Kind kind_;
    std::string name_;
    LoadSceneMode mode_;
    int framesTotal_;
    int framesLeft_;
    bool done_ = false;
    float progress_ = 0.0f;
    Scene* scene_ = nullptr;
    Ref<AssetBundle> bundle_;
    bool fromBundle_ = false;
    Scene* unloadTarget_ = nullptr;
    std::vector<Callback> callbacks_;
};

namespace SceneManager {
// A scene built into the application: `build` fills the new scene's root objects.
void RegisterBuiltInScene(std::string name, int buildIndex, std::function<void(Scene&)> build);
void ClearBuiltInScenes();
// Whether a loaded bundle or the built-in scenes provide the name.
bool CanLoadScene(std::string_view name);
// Null, with an error line, when nothing provides the scene.
Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
// Null, with an error line, when nothing provides the scene.
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                               LoadSceneMode mode = LoadSceneMode::Single);
// Null when no open scene has that name.
std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
}  // namespace SceneManager

// Control of the asynchronous operations for tests.
struct SceneLoadingTesting {
    // Pumps until completion (default 2: progress 0.5 after the first pump, done after
    // the second).
    static void SetFramesToComplete(int frames);
    // Held operations do not advance until released.
    static void HoldAll(bool hold);
    // What the frame loop runs at the start of a frame.
    static void Pump();
    static size_t PendingOperations();
    static int loadsStarted();
    // Drops pending operations (no callbacks), built-in scenes, holds and counters.
    static void Reset();
};

}  // namespace engine
