/*
 * Opens and closes scenes by name, either at once or through operations that a per-frame pump
 * advances. A name is looked up among the loaded bundles first and then among the built-in scenes.
 * LoadScene goes straight to the shared Open step; the asynchronous calls queue an AsyncOperation,
 * whose countdown Pump lowers until Complete does the work and Fire runs the callbacks. The queue,
 * the built-in table and the test settings live in one SceneLoadingState. Because frames pass
 * between request and completion, scenes and bundles are looked up again before they are used.
 */
#include "engine/assets/scene_loading.h"

#include <algorithm>
#include <map>

#include "engine/assets/asset_bundle.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/scene/player.h"

namespace engine {

// AsyncOperation names this struct as a friend, so the free functions of SceneManager go through
// its static helpers to reach an operation's private fields.
struct SceneLoadingState {
    struct BuiltIn {
        int buildIndex;
        std::function<void(Scene&)> build;
    };
    std::map<std::string, BuiltIn, std::less<>> builtIns;
    // Shared ownership lets an operation finish even when the caller drops the returned pointer.
    std::vector<std::shared_ptr<AsyncOperation>> pending;
    int framesToComplete = 2;
    bool holdAll = false;
    int loadsStarted = 0;

    static SceneLoadingState& Get() {
        // Created on first use, so scenes can be registered during static initialization of other
        // source files.
        static SceneLoadingState s;
        return s;
    }

    static void SetBundle(AsyncOperation& op, AssetBundle* b) {
        op.bundle_ = Ref<AssetBundle>(b);
        // Remembers the choice separately from the reference, which can become null when the
        // bundle goes away. Complete then reports the lost bundle and does not fall back to a
        // built-in scene of the same name.
        op.fromBundle_ = true;
    }
    static void SetUnloadTarget(AsyncOperation& op, Scene* target) { op.unloadTarget_ = target; }

    static void Fire(AsyncOperation& op) {
        // The list is moved out before the loop so that a callback may call OnCompleted on this
        // operation without disturbing the iteration. With `done_` set and the list empty, such a
        // new callback runs at once.
        auto callbacks = std::move(op.callbacks_);
        op.callbacks_.clear();
        for (auto& cb : callbacks) {
            Guarded(LogType::Exception, "scene operation callback: ", [&] { cb(op); });
        }
    }

    // The world's end-of-frame destroy list keeps plain pointers; objects of a scene that
    // closes now are freed at once, so they must leave that list first.
    static void ForgetPendingDestroys(const std::vector<Scene*>& closing) {
        auto& w = detail::World::Get();
        auto inClosing = [&](const Ref<Object>& r) {
            Object* o = r.get();
            if (!o) return true;  // gone already
            GameObject* go = dynamic_cast<GameObject*>(o);
            if (!go)
                if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObject();
            // False keeps the entry in the destroy list: it is no object of a scene, or no longer
            // an alive one, so it can't be matched to a closing scene.
            if (!go || !go->alive()) return false;
            Scene* s = go->scene();
            return std::find(closing.begin(), closing.end(), s) != closing.end();
        };
        std::erase_if(w.pendingDestroy, inClosing);
    }

    // Shared by immediate and asynchronous loads. It returns the new scene even when its contents
    // failed to build; callers check beforehand that the bundle or the built-in entry provides the
    // name.
    static Scene* Open(std::string_view name, LoadSceneMode mode, AssetBundle* bundle,
                       const BuiltIn* builtIn) {
        const bool additive = mode == LoadSceneMode::Additive;
        // Must run before CreateScene, which replaces the open scenes in a single load; afterwards
        // they could no longer be listed. An additive load closes nothing, so it leaves the
        // destroy list alone.
        if (!additive) ForgetPendingDestroys(SceneManager::LoadedScenes());
        Scene* before = SceneManager::GetActiveScene();
        // Scenes from a bundle have no place in the build order and get index -1.
        Scene* scene = SceneManager::CreateScene(std::string(name),
                                                 builtIn ? builtIn->buildIndex : -1, additive);
        // New objects go to the active scene; an additive load builds in its own and then
        // gives the active scene back.
        SceneManager::SetActiveScene(scene);
        if (bundle) {
            bundle->InstantiateScene(name);
        } else if (builtIn && builtIn->build) {
            try {
                builtIn->build(*scene);
            } catch (const std::exception& e) {
                // The scene stays open with whatever was built before the exception.
                Log::Exception("Scene '" + std::string(name) + "' build failed: " + e.what());
            }
        }
        if (additive && before) {
            // Code run while the scene was filled may have closed the earlier active scene, so its
            // pointer is compared with the open ones before it is used.
            const auto open = SceneManager::LoadedScenes();
            if (std::find(open.begin(), open.end(), before) != open.end())
                SceneManager::SetActiveScene(before);
        }
        return scene;
    }

    // Ends in the done state whatever the outcome: a load that could not open its scene has
    // progress 1 and a null scene, and its callbacks still run.
    static void Complete(AsyncOperation& op) {
        if (op.kind_ == AsyncOperation::Kind::Load) {
            if (op.fromBundle_) {
                AssetBundle* b = op.bundle_.get();
                // The bundle was found when the load was requested, but it may have been unloaded
                // during the wait.
                if (b && b->HasScene(op.name_)) {
                    op.scene_ = Open(op.name_, op.mode_, b, nullptr);
                } else {
                    Log::Error("Scene '" + op.name_ +
                               "' couldn't be loaded because its AssetBundle was unloaded");
                }
            } else {
                auto& s = Get();
                // The built-in table may have been cleared since the request; then `scene_` stays
                // null.
                auto it = s.builtIns.find(op.name_);
                if (it != s.builtIns.end())
                    op.scene_ = Open(op.name_, op.mode_, nullptr, &it->second);
            }
        } else {
            const auto open = SceneManager::LoadedScenes();
            // The target may have been closed by other means while the operation waited. The
            // pointer is compared by address and not followed unless the scene is still open.
            if (std::find(open.begin(), open.end(), op.unloadTarget_) != open.end()) {
                ForgetPendingDestroys({op.unloadTarget_});
                SceneManager::UnloadScene(op.unloadTarget_);
            }
            op.unloadTarget_ = nullptr;
        }
        op.progress_ = 1.0f;
        op.done_ = true;
    }
};

namespace {

// The comma expression calls AddSystem for its effect and yields true, so initializing this
// constant is what hooks Pump into the start of each frame.
const bool kPumpRegistered =
    (Player::AddSystem(Player::Phase::FrameStart, [] { SceneLoadingTesting::Pump(); }), true);

void LogUnknown(std::string_view name) {
    Log::Error("Scene '" + std::string(name) +
               "' couldn't be loaded because it has not been added to the build settings or the "
               "AssetBundle has not been loaded.");
}

}  // namespace

AsyncOperation::AsyncOperation(Kind kind, std::string name, LoadSceneMode mode, int frames)
    : kind_(kind), name_(std::move(name)), mode_(mode), framesTotal_(frames), framesLeft_(frames) {}

Scene* AsyncOperation::scene() const {
    // An unload never sets `scene_`, so it gives null here too.
    if (!done_ || !scene_) return nullptr;
    // The scene may have been closed since.
    for (Scene* sc : SceneManager::LoadedScenes())
        if (sc == scene_) return scene_;
    return nullptr;
}

void AsyncOperation::OnCompleted(Callback callback) {
    if (!callback) return;
    // While earlier callbacks are still queued, a new one joins them and keeps its turn.
    if (done_ && callbacks_.empty()) {
        callback(*this);
        return;
    }
    callbacks_.push_back(std::move(callback));
}

namespace SceneManager {

void RegisterBuiltInScene(std::string name, int buildIndex, std::function<void(Scene&)> build) {
    // Assignment replaces an earlier scene registered under the same name.
    SceneLoadingState::Get().builtIns[std::move(name)] = {buildIndex, std::move(build)};
}

void ClearBuiltInScenes() {
    SceneLoadingState::Get().builtIns.clear();
}

bool CanLoadScene(std::string_view name) {
    if (name.empty()) return false;
    if (AssetBundle::FindSceneBundle(name)) return true;
    auto& s = SceneLoadingState::Get();
    return s.builtIns.find(name) != s.builtIns.end();
}

Scene* LoadScene(std::string_view name, LoadSceneMode mode) {
    (void)kPumpRegistered;
    if (!name.empty()) {
        if (AssetBundle* b = AssetBundle::FindSceneBundle(name))
            return SceneLoadingState::Open(name, mode, b, nullptr);
        auto& s = SceneLoadingState::Get();
        if (auto it = s.builtIns.find(name); it != s.builtIns.end())
            return SceneLoadingState::Open(name, mode, nullptr, &it->second);
    }
    LogUnknown(name);
    return nullptr;
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto& s = SceneLoadingState::Get();
    // The name is checked now, so an unknown scene fails at the call and not some frames later.
    AssetBundle* b = name.empty() ? nullptr : AssetBundle::FindSceneBundle(name);
    if (!b && (name.empty() || s.builtIns.find(name) == s.builtIns.end())) {
        LogUnknown(name);
        return nullptr;
    }
    // At least one frame keeps completion out of this call, so the caller can still add callbacks,
    // and keeps the divisor in Pump above zero.
    auto op = std::make_shared<AsyncOperation>(AsyncOperation::Kind::Load, std::string(name), mode,
                                               std::max(1, s.framesToComplete));
    if (b) SceneLoadingState::SetBundle(*op, b);
    ++s.loadsStarted;
    s.pending.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name) {
    Scene* target = nullptr;
    // When several open scenes share the name, the first one listed is taken.
    for (Scene* sc : LoadedScenes())
        if (sc->name() == name) {
            target = sc;
            break;
        }
    if (!target) return nullptr;
    // One frame means the next pump that isn't held completes it, whatever SetFramesToComplete
    // says. The load mode is a filler that the unload path doesn't read.
    auto op = std::make_shared<AsyncOperation>(AsyncOperation::Kind::Unload, std::string(name),
                                               LoadSceneMode::Single, 1);
    SceneLoadingState::SetUnloadTarget(*op, target);
    SceneLoadingState::Get().pending.push_back(op);
    return op;
}

}  // namespace SceneManager

void SceneLoadingTesting::SetFramesToComplete(int frames) {
    SceneLoadingState::Get().framesToComplete = std::max(1, frames);
}

void SceneLoadingTesting::HoldAll(bool hold) {
    SceneLoadingState::Get().holdAll = hold;
}

void SceneLoadingTesting::Pump() {
    auto& s = SceneLoadingState::Get();
    if (s.holdAll || s.pending.empty()) return;
    // Operations started by callbacks wait for the next pump.
    auto batch = s.pending;
    // The batch also holds a reference to each operation, which keeps it alive after it leaves
    // `pending`.
    for (auto& op : batch) {
        if (--op->framesLeft_ > 0) {
            // With 4 frames in total the first pump leaves 3 and gives 1 - 3/4 = 0.25; the next
            // two give 0.5 and 0.75, and the fourth completes the operation.
            op->progress_ =
                1.0f - static_cast<float>(op->framesLeft_) / static_cast<float>(op->framesTotal_);
            continue;
        }
        // Taken out before completion, so callbacks that ask for PendingOperations no longer count
        // it.
        std::erase(s.pending, op);
        SceneLoadingState::Complete(*op);
        SceneLoadingState::Fire(*op);
    }
}

size_t SceneLoadingTesting::PendingOperations() {
    return SceneLoadingState::Get().pending.size();
}

int SceneLoadingTesting::loadsStarted() {
    return SceneLoadingState::Get().loadsStarted;
}

void SceneLoadingTesting::Reset() {
    auto& s = SceneLoadingState::Get();
    // A caller that still holds a dropped operation sees it stay unfinished.
    s.pending.clear();
    s.builtIns.clear();
    s.framesToComplete = 2;
    s.holdAll = false;
    s.loadsStarted = 0;
}

}  // namespace engine
