#pragma once
// Asset bundles: one file holds named assets (templates, textures, sprites, atlases, text,
// materials, clips, configs) and scenes; see README.md in this folder for the file format.
//
// Behaviour the loader relies on:
// - A bundle's identity is its name. Loading a bundle while one of the same name is loaded
//   fails with null and an error line, from file, from memory and asynchronously.
// - LoadAsset(key) takes the full asset path or the short name, case-insensitively. Loaded
//   assets are kept per bundle: the same key and type give the same object while it lives.
// - A reference to an asset of another bundle resolves when the asset is loaded, and only if
//   that bundle is loaded then; otherwise it stays null.
// - Unload(false) keeps the assets loaded so far alive (they belong to the asset store from
//   then on); Unload(true) destroys them, and templates' GameObjects with them. The bundle
//   object itself reads as destroyed after either.
// - Asynchronous loads complete at the start of a later frame (the frame loop pumps them);
//   reading assetBundle() early completes the load at once, and the completed callbacks
//   still run at the next pump. Callbacks added after they ran are called at once.
// Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_type.h"

namespace engine {

class AssetBundleCreateRequest;
class AssetBundleRequest;
class GameObject;
namespace detail {
struct BundleData;

void LogCompletedFailure(std::string_view label, const std::exception& e);

// The completion callbacks of an asynchronous request: added before the completion they
// wait for it, after it they run at once; each runs once, and one that throws is logged
// without keeping the others from running.
template <class Request>
class CompletionCallbacks {
  public:
    using Callback = std::function<void(Request&)>;

    void Add(Request& request, Callback callback) {
        if (!callback) return;
        if (fired_) {
            callback(request);
            return;
        }
        pending_.push_back(std::move(callback));
    }
    void Fire(Request& request, std::string_view label) {
        if (fired_) return;
        fired_ = true;
        auto callbacks = std::move(pending_);
        pending_.clear();
        for (auto& cb : callbacks) {
            try {
                cb(request);
            } catch (const std::exception& e) {
                LogCompletedFailure(label, e);
            }
        }
    }
    bool fired() const { return fired_; }

  private:
    bool fired_ = false;
    std::vector<Callback> pending_;
};
}  // namespace detail

class AssetBundle : public Asset {
  public:
    ~AssetBundle() override;
    std::string_view TypeName() const override { return "AssetBundle"; }

    // ---- loading ----
    // Null, with an error line naming the path and the reason, for a missing, unreadable,
    // damaged or truncated file, or a bundle whose name is already loaded.
    static AssetBundle* LoadFromFile(const std::string& path);
    // The bytes are copied. `origin` names the data in error lines (default "memory").
    static AssetBundle* LoadFromMemory(std::span<const uint8_t> data, std::string origin = {});
    // Never null. The file is read when the load completes.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> data);

    // The bundles loaded now, in load order.
    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
    static AssetBundle* FindLoaded(std::string_view name);
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // ---- contents ----
    // The bundle name (as Object::name()); bundle names are lower case by convention.
    bool isStreamedSceneAssetBundle() const;  // holds scenes and no assets
    // Every asset path, in file order, one per path.
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    std::vector<std::string> GetAllSceneNames() const;
    // Whether a path or short name is in the bundle (case-insensitive).
    bool Contains(std::string_view key) const;

    // The first asset at `key` (path or short name) that is of the requested type, or null.
    // A damaged asset gives null and an error line; the bundle stays usable.
    Object* LoadAsset(std::string_view key, AssetTypeQuery type = {});
    template <class T>
    T* LoadAsset(std::string_view key) {
        return dynamic_cast<T*>(LoadAsset(key, AssetTypeQuery::Of<T>()));
    }
    // Every asset of the type, in file order (damaged ones left out).
    std::vector<Object*> LoadAllAssets(AssetTypeQuery type = {});
    template <class T>
    std::vector<T*> LoadAllAssets() {
        std::vector<T*> out;
        for (Object* o : LoadAllAssets(AssetTypeQuery::Of<T>()))
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    // Never null; completes at the next pump, or at once when its result is read.
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view key,
                                                       AssetTypeQuery type = {});
    template <class T>
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view key) {
        return LoadAssetAsync(key, AssetTypeQuery::Of<T>());
    }

    // ---- scenes ----
    bool HasScene(std::string_view nameOrPath) const;
    // Builds the scene's root objects into the active scene (active as stored); empty when
    // the bundle has no such scene.
    std::vector<GameObject*> InstantiateScene(std::string_view nameOrPath);
    // The loaded bundle that provides a scene of that name or path, or null.
    static AssetBundle* FindSceneBundle(std::string_view nameOrPath);

    // ---- unloading ----
    void Unload(bool unloadAllLoadedObjects);

    // Internal: made by the loaders only.
    explicit AssetBundle(std::unique_ptr<detail::BundleData> data);
    detail::BundleData& data() { return *data_; }

  private:
    std::unique_ptr<detail::BundleData> data_;
};

// An asynchronous bundle load.
class AssetBundleCreateRequest : public std::enable_shared_from_this<AssetBundleCreateRequest> {
  public:
    using Callback = detail::CompletionCallbacks<AssetBundleCreateRequest>::Callback;

    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }
    // The bundle, or null when the load failed. Completes a pending load at once.
    AssetBundle* assetBundle();
    // Runs once on the main thread at the pump after completion; at once if that has passed.
    void OnCompleted(Callback callback);
    // The file path, or "" for a load from memory.
    const std::string& path() const { return path_; }

    // Internal.
    AssetBundleCreateRequest(std::string path, std::vector<uint8_t> memory);
    void Complete();
    void FireCompleted() { callbacks_.Fire(*this, "AssetBundleCreateRequest.completed: "); }
    bool completedFired() const { return callbacks_.fired(); }

  private:
    std::string path_;
    std::vector<uint8_t> memory_;
    bool fromMemory_ = false;
    bool done_ = false;
    Ref<AssetBundle> bundle_;
    detail::CompletionCallbacks<AssetBundleCreateRequest> callbacks_;
};

// An asynchronous asset load from a bundle.
class AssetBundleRequest {
  public:
    using Callback = detail::CompletionCallbacks<AssetBundleRequest>::Callback;

    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }
    // Completes a pending load at once.
    Object* asset();
    std::vector<Object*> allAssets();
    void OnCompleted(Callback callback);

    // Internal.
    AssetBundleRequest(AssetBundle* bundle, std::string key, AssetTypeQuery type);
    void Complete();
    void FireCompleted() { callbacks_.Fire(*this, "AssetBundleRequest.completed: "); }
    bool completedFired() const { return callbacks_.fired(); }

  private:
    Ref<AssetBundle> bundle_;
    std::string key_;
    AssetTypeQuery type_;
    bool done_ = false;
    Ref<Object> asset_;
    detail::CompletionCallbacks<AssetBundleRequest> callbacks_;
};

// Control and fault hooks for tests of the loader; they change no file.
struct AssetBundleTesting {
    // Asynchronous completion: `framesToComplete` pumps after the start (default 1). Held
    // loads wait until released; HoldAll holds every load started from now on.
    static void SetFramesToComplete(int frames);
    static void HoldAll(bool hold);
    // `pathSuffix` matches a file path equal to it or ending in "/" + it.
    static void Hold(std::string pathSuffix);
    static void Release(std::string_view pathSuffix);
    static void ReleaseAll();
    static size_t PendingLoads();
    // Runs what the frame loop runs at the start of a frame: due completions, then the
    // callbacks of completed requests, then frees destroyed assets.
    static void Pump();

    // The next `times` loads from that file fail as a damaged file would.
    static void FailLoadFromFile(std::string path, int times = 1);
    static void FailLoadFromMemory(int times = 1);

    // Engine operations issued since the last Reset.
    static int loadFromFileCalls();
    static int loadFromMemoryCalls();
    static int asyncLoadsStarted();

    // Unloads every bundle (destroying their objects), clears holds, faults and counters.
    static void Reset();
};

}  // namespace engine
