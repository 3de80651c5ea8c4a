/*
 * Opens and closes level scenes while tracking which bundle reference belongs to which scene. The
 * four public load methods meet in Load, which takes the bundle, adds an entry to held_ and starts
 * the scene load. ReleaseClosed later compares held_ with the engine's loaded scenes and returns
 * the references of levels that are gone. An asynchronous load is also followed by OnUpdate,
 * registered with the scheduler for as long as the operation runs. The state is static, so one
 * asynchronous load at a time owns the operation and its two callbacks.
 */
#include "client/content/scene_loader.h"

#include <algorithm>

#include "client/content/resource_cache.h"
#include "client/content/resource_helper.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scene_events.h"
#include "client/core/scheduler_service.h"
#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

namespace {

// One shared Action serves both adding and removing, so the scheduler is given the same value each
// time.
const Action& UpdateAction() {
    static const Action a = Action::From<&SceneLoader::OnUpdate>();
    return a;
}

std::string LevelPath(const std::string& sceneName) {
    return "Assets/Levels/" + sceneName + ".corva";
}

bool IsOpen(const std::string& sceneName) {
    for (engine::Scene* s : engine::SceneManager::LoadedScenes())
        if (s->name() == sceneName) return true;
    return false;
}

// Anything other than Additive is reported as Single.
LoadSceneMode ToClient(engine::LoadSceneMode m) {
    return m == engine::LoadSceneMode::Additive ? LoadSceneMode::Additive : LoadSceneMode::Single;
}

}  // namespace

engine::AssetBundle* SceneLoader::lastAssetBundle() {
    return lastAssetBundle_.get();
}

std::vector<std::string> SceneLoader::HeldLevels() {
    std::vector<std::string> out;
    for (const Held& h : held_) out.push_back(h.sceneName);
    return out;
}

void SceneLoader::Release(const Held& held) {
    ResourceCache::RemoveBundleAndDepenRef(held.bundleName, 1, true);
}

// An entry stays while it is marked loading or a scene of its name is open, so two entries for one
// name stay until no scene of that name is open.
void SceneLoader::ReleaseClosed() {
    std::vector<Held> keep;
    std::vector<Held> drop;
    for (Held& h : held_) (h.loading || IsOpen(h.sceneName) ? keep : drop).push_back(h);
    // held_ is updated before the references go back, so code reached from Release sees the
    // dropped entries already gone.
    held_ = std::move(keep);
    for (const Held& h : drop) Release(h);
    // The last bundle is forgotten too once no remaining entry has its name.
    if (lastAssetBundle_) {
        bool stillHeld = false;
        for (const Held& h : held_)
            if (h.bundleName == lastAssetBundle_->name()) stillHeld = true;
        if (!stillHeld) lastAssetBundle_.Reset();
    }
}

// The busy check comes before KillAllRequest, so a refused call leaves pending requests alone.
// Synchronous loads are not refused while an asynchronous one runs.
void SceneLoader::Load(const std::string& sceneName, engine::LoadSceneMode mode, bool async,
                       FinishCall finishCall, UpdateCall updateCall) {
    if (async && loading_) {
        engine::Log::Warning("SceneLoader is working.");
        return;
    }
    ResourceHelper* helper = ResourceHelper::Instance();
    helper->KillAllRequest();
    const bool single = mode == engine::LoadSceneMode::Single;
    if (single && !async) {
        // Every open level closes now: give their bundles back before the new one loads.
        std::vector<Held> keep;
        std::vector<Held> drop;
        // Entries still loading are kept, because their operation is still running and needs the
        // bundle.
        for (Held& h : held_) (h.loading ? keep : drop).push_back(h);
        held_ = std::move(keep);
        for (const Held& h : drop) Release(h);
        lastAssetBundle_.Reset();
    }
    const std::string path = LevelPath(sceneName);
    engine::AssetBundle* bundle = helper->LoadLevelAssetBundle(path);
    lastAssetBundle_ = engine::Ref<engine::AssetBundle>(bundle);
    // With no bundle no entry is made, but the scene load still goes ahead by name.
    if (bundle) {
        // Counted under the map's name, so it is given back under the same one.
        const ResourceInfo* info = helper->GetResourceNode(path);
        // The last field marks the entry as loading. An asynchronous level is not open yet, and
        // without the mark a ReleaseClosed in between would give its bundle back.
        held_.push_back({sceneName, info ? info->assetBundleName : bundle->name(), async});
    }

    if (!async) {
        engine::Scene* scene = engine::SceneManager::LoadScene(sceneName, mode);
        // Must follow LoadScene: the new entry is kept only because its scene is now open. If the
        // load failed, the same call returns its bundle.
        ReleaseClosed();
        if (scene) SceneEvents::RaiseSceneLoaded(scene, ToClient(mode));
        return;
    }
    auto op = engine::SceneManager::LoadSceneAsync(sceneName, mode);
    if (!op) {
        // Nothing will open: the bundle taken for it goes back at once.
        for (Held& h : held_)
            if (h.loading && h.sceneName == sceneName) h.loading = false;
        ReleaseClosed();
        return;
    }
    // Runs after Load has returned, so the name and mode are captured by value. One completion
    // clears one loading mark, leaving a second pending entry of the same name protected.
    op->OnCompleted([sceneName, mode](engine::AsyncOperation& done) {
        for (Held& h : held_)
            if (h.loading && h.sceneName == sceneName) {
                h.loading = false;
                break;
            }
        ReleaseClosed();
        if (engine::Scene* scene = done.scene())
            SceneEvents::RaiseSceneLoaded(scene, ToClient(mode));
    });
    operation_ = std::move(op);
    loading_ = true;
    // Stored only once an operation exists, so when none could be started neither callback is
    // called.
    finishCallback_ = std::move(finishCall);
    updateCallback_ = std::move(updateCall);
    SchedulerService::AddUpdate(UpdateAction());
}

void SceneLoader::OnUpdate() {
    if (!operation_) {
        SchedulerService::RemoveUpdate(UpdateAction());
        return;
    }
    // Comes before the isDone test, so the last progress value is reported on the finishing frame
    // as well.
    if (updateCallback_) updateCallback_(operation_->progress());
    if (!operation_->isDone()) return;
    // Cleared before the finish callback is queued, so that callback can start another
    // asynchronous load without being refused.
    loading_ = false;
    updateCallback_ = nullptr;
    operation_ = nullptr;
    // Each completed load calls its own finish callback, even when a new load has started
    // before the late step runs it.
    if (FinishCall finish = std::exchange(finishCallback_, nullptr))
        MainThreadActionQueue::Add([finish = std::move(finish)] { finish(); });
    // The finish callback was queued rather than called here, so this does not remove the step of
    // a load started by it.
    SchedulerService::RemoveUpdate(UpdateAction());
}

void SceneLoader::LoadScene(const std::string& sceneName) {
    Load(sceneName, engine::LoadSceneMode::Single, false, nullptr, nullptr);
}

void SceneLoader::LoadSceneAdd(const std::string& sceneName) {
    Load(sceneName, engine::LoadSceneMode::Additive, false, nullptr, nullptr);
}

void SceneLoader::LoadSceneAsync(const std::string& sceneName, FinishCall finishCall,
                                 UpdateCall updateCall) {
    Load(sceneName, engine::LoadSceneMode::Single, true, std::move(finishCall),
         std::move(updateCall));
}

void SceneLoader::LoadSceneAsyncAdd(const std::string& sceneName, FinishCall finishCall,
                                    UpdateCall updateCall) {
    Load(sceneName, engine::LoadSceneMode::Additive, true, std::move(finishCall),
         std::move(updateCall));
}

// If the engine starts no unload, the entries are still checked at once; otherwise the check waits
// until the scene has closed.
void SceneLoader::DeacitveScene(const std::string& sceneName) {
    auto op = engine::SceneManager::UnloadSceneAsync(sceneName);
    if (!op) {
        ReleaseClosed();
        return;
    }
    op->OnCompleted([](engine::AsyncOperation&) { ReleaseClosed(); });
}

// Gives back entries marked loading as well, without waiting for their operation, and drops the
// callbacks uncalled.
void SceneLoader::Reset() {
    SchedulerService::RemoveUpdate(UpdateAction());
    for (const Held& h : held_) Release(h);
    held_.clear();
    operation_ = nullptr;
    finishCallback_ = nullptr;
    updateCallback_ = nullptr;
    loading_ = false;
    lastAssetBundle_.Reset();
}

void SceneLoader::Bind(lua::Module& m) {
    using SL = SceneLoader;
    lua::Class<SL>(m, "SceneLoader")
        .Static("LoadScene", &SL::LoadScene)
        .Static("LoadSceneAdd", &SL::LoadSceneAdd)
        .Static("LoadSceneAsync", &SL::LoadSceneAsync)
        .Static("LoadSceneAsyncAdd", &SL::LoadSceneAsyncAdd)
        .Static("DeacitveScene", &SL::DeacitveScene);
}

}  // namespace corva
