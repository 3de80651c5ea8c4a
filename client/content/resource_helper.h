#pragma once
// The one loader: assets by editor resource path, synchronously (null on failure) or
// asynchronously (each callback answered exactly once, with nulls on failure, sometimes
// before the call returns). Every successful load holds one reference on the asset's bundle
// and one on each dependency bundle, until a resource node or a release by path gives them
// back. Main thread only.
//
// Asynchronous bundle loads: at most `maxConcurrent` in flight, dependencies before the main
// bundle, one engine load per bundle however many requests need it; the per-frame pump
// (`Update`, registered by `Setup`) starts waiting loads as slots free up.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/content/async_load_object_operation.h"
#include "client/content/resource_cache.h"
#include "client/content/resource_map.h"
#include "client/core/delegate.h"
#include "client/core/singleton.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_type.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/web/web_request.h"

namespace engine {
class AssetBundleManifest;
class Texture2D;
class Material;
class Shader;
class ShaderVariantCollection;
class AudioClip;
class AnimationClip;
class Sprite;
}  // namespace engine
namespace lua {
class Module;
}

namespace corva {

class ResourceNode;

class ResourceHelper : public Singleton<ResourceHelper> {
  public:
    static constexpr int maxConcurrent = 10;
    static inline bool IsDebug = false;
    static inline bool testNewUI = false;  // read by the scripts only
    // The browser build's route: the map, the manifest and the bundles are read by web
    // request from the content root (then an address) instead of from files.
    bool UseWebReqLoad = false;

    // (resource path as the caller passed it, created object).
    using CreateGameObjectCallback = Delegate<void(const std::string&, engine::GameObject*)>;
    using BundleCallback = std::function<void(engine::AssetBundle*)>;
    using ObjectCallback = std::function<void(engine::Object*)>;
    using GameObjectCallback = std::function<void(engine::GameObject*)>;
    // (asset or null, main bundle or null, bundle name or empty).
    using AssetCallback =
        std::function<void(engine::Object*, engine::AssetBundle*, const std::string&)>;

    static ResourceHelper* GetInstance() { return Instance(); }
    // The client setting; false when no client is installed.
    static bool UseReleaseResource();

    // Reads "ResourceMap.json" and the manifest bundle and registers the pump. False (with
    // an error line, tables and pump untouched) when the map cannot be read or parsed.
    bool Setup();

    // ---- look-ups ----
    const ResourceInfo* GetResourceNode(std::string_view resPath) const;
    const ResourceInfo* _GetResourceNode(std::string_view resPath) const;
    // Exact: no "_Base/" form, no atlas step. Empty when unknown.
    std::string ResPathToABName(std::string_view resPath) const;
    // The map's list, else the manifest's (asked once per bundle). With no manifest: an
    // error line once per set-up, and no dependencies.
    const std::vector<std::string>* _GetDependenciesNames(std::string_view assetBundleName);
    bool GetAtlasName(std::string_view path, std::string& atlasPath, std::string& spriteName) const;
    bool IsValidResource(std::string_view resPath);
    bool CheckFilesExist(std::string_view assetBundleName,
                         const std::vector<std::string>* depenNames);
    std::string DumpDependenciesInfo(std::string_view assetBundleName);
    void DumpDependResources(std::string_view resPath);
    const ResourceMap& map() const { return map_; }
    const StringMap<std::string>& atlasMap() const { return map_.atlases(); }
    engine::AssetBundleManifest* manifest() const;

    // ---- synchronous loads ----
    engine::AssetBundle* LoadMainAssetBundle(std::string_view assetBundleName);
    engine::AssetBundle* _LoadAssetBundle(std::string_view abName);

    engine::Object* LoadByPath(std::string_view resourcePath, engine::AssetTypeQuery type,
                               ResourceNode* resNode);
    engine::Object* LoadSubAssetByPath(std::string_view resourcePath, std::string_view subAssetName,
                                       engine::AssetTypeQuery type, ResourceNode* resNode);
    std::vector<engine::Object*> LoadAllAssetsByPath(std::string_view resourcePath,
                                                     engine::AssetTypeQuery type,
                                                     ResourceNode* resNode);
    template <class T>
    T* Load(std::string_view resourcePath, ResourceNode* resNode = nullptr) {
        return dynamic_cast<T*>(LoadByPath(resourcePath, engine::AssetTypeQuery::Of<T>(), resNode));
    }
    template <class T>
    T* LoadSubAsset(std::string_view resourcePath, std::string_view subAssetName,
                    ResourceNode* resNode = nullptr) {
        return dynamic_cast<T*>(LoadSubAssetByPath(resourcePath, subAssetName,
                                                   engine::AssetTypeQuery::Of<T>(), resNode));
    }
    template <class T>
    std::vector<T*> LoadAllAssets(std::string_view resourcePath, ResourceNode* resNode = nullptr) {
        std::vector<T*> out;
        for (engine::Object* o :
             LoadAllAssetsByPath(resourcePath, engine::AssetTypeQuery::Of<T>(), resNode))
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    engine::GameObject* LoadPrefab(std::string_view resourcePath, ResourceNode* resNode = nullptr);
    engine::Object* LoadObject(std::string_view path, ResourceNode* resNode);
    engine::Material* LoadMaterial(std::string_view resourcePath, ResourceNode* node);
    engine::Texture2D* LoadTexture(std::string_view resourcePath, ResourceNode* node);
    engine::AnimationClip* LoadAnimationClip(std::string_view resourcePath);
    engine::Shader* LoadShader(std::string_view path);
    engine::ShaderVariantCollection* LoadShaderVariantCollection(std::string_view path);
    engine::AssetBundle* LoadLevelAssetBundle(std::string_view resourcePath);
    engine::GameObject* LoadGameObject(std::string_view resourcePath,
                                       ResourceNode* resNode = nullptr);
    engine::GameObject* LoadGameObject(std::string_view resourcePath,
                                       const engine::Vector3& position,
                                       const engine::Quaternion& rotation,
                                       ResourceNode* resNode = nullptr);
    void RegistCreateGameObjectListener(const CreateGameObjectCallback& func);
    void UnRegistCreateGameObjectListener(const CreateGameObjectCallback& func);

    // ---- asynchronous loads ----
    void _LoadAsync(std::string_view resourcePath, engine::AssetTypeQuery type, AssetCallback cb);
    template <class T>
    void LoadAsync(std::string_view resourcePath,
                   std::function<void(T*, engine::AssetBundle*)> resourceLoadedCall) {
        _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<T>(),
                   [cb = std::move(resourceLoadedCall)](engine::Object* o, engine::AssetBundle* b,
                                                        const std::string&) {
                       if (cb) cb(dynamic_cast<T*>(o), b);
                   });
    }
    void LoadTextureAsync(std::string_view resourcePath, ResourceNode* node,
                          std::function<void(engine::Texture2D*)> cb);
    void LoadShaderAsync(std::string_view path, std::function<void(engine::Shader*)> cb);
    void LoadPrefabAsync(std::string_view path, ResourceNode* resNode, GameObjectCallback cb);
    void LoadObjectAsync(std::string_view path, ResourceNode* resNode, ObjectCallback cb);
    void LoadMaterialAsync(std::string_view resourcePath, ResourceNode* resNode,
                           std::function<void(engine::Material*)> resourceLoadedCall);
    void LoadAudioClipAsync(std::string_view resourcePath,
                            std::function<void(engine::AudioClip*)> resourceLoadedCall);
    void LoadGameObjectAsyncWithNode(std::string_view resourcePath, ResourceNode* resNode,
                                     GameObjectCallback resourceLoadedCall);
    void LoadGameObjectAsync(std::string_view resourcePath, bool addResNode,
                             GameObjectCallback resourceLoadedCall);
    void LoadGameObjectAsync(std::string_view resourcePath, const engine::Vector3& position,
                             const engine::Quaternion& rotation, bool addResNode,
                             GameObjectCallback resourceLoadedCall);
    void LoadLevelAssetBundleAsync(std::string_view resourcePath, BundleCallback call);
    std::shared_ptr<AsyncLoadObjectOperation> CO_LoadAsync(std::string_view resourcePath);
    std::shared_ptr<AsyncLoadObjectOperation> CO_LoadGameObjectAsync(std::string_view resourcePath,
                                                                     bool addResNode);
    // Drops every pending asynchronous load: each requester is answered with null, the
    // references counted for it are given back, and a bundle that arrives later for nobody
    // is unloaded.
    void KillAllRequest();

    // ---- release ----
    static ResourceNode* RequireResourceNode(engine::GameObject* obj);
    // Gives back one reference that a load of this path took without a node; a release
    // beyond those is refused with an error line.
    void RemoveRefWithResPath(std::string_view resPath);

    // ---- asynchronous bundle requests ----
    void _LoadMainAssetBundleAsync(std::string_view assetBundleName,
                                   BundleCallback allAssetLoadedCall);
    bool IsABLoading(std::string_view abName) const;
    // The pump: starts waiting loads while slots are free.
    void Update();
    int loadingCount() const { return static_cast<int>(loadingProcessorList_.size()); }
    int waitingCount() const { return static_cast<int>(waitingProcessorQueue_.size()); }
    int requestCount() const { return static_cast<int>(resourceRequestList_.size()); }

    static void Bind(lua::Module& m);

  protected:
    void OnCreate() override;
    void OnDispose() override;

  private:
    friend class Singleton<ResourceHelper>;
    friend class SpriteCache;  // its loads hand their references over the same way
    ResourceHelper() = default;

    struct ResourceRequest;
    // One bundle load, waiting or in flight, and every request waiting for it.
    struct AssetLoadRequest {
        std::string assetBundelName;
        std::vector<std::shared_ptr<ResourceRequest>> waiters;
        std::shared_ptr<engine::AssetBundleCreateRequest> request;
        std::unique_ptr<engine::web::WebRequest> wwwRequest;  // the web route's transfer
        bool killed = false;  // nobody waits; unload on arrival unless the cache has it
    };
    // One main bundle with its dependencies.
    struct ResourceRequest {
        std::string assetBundelName;
        engine::Ref<engine::AssetBundle> mainBundle;
        ResourceCache::DepenRef mainRecord;  // counted on arrival
        ResourceCache::DepenList depenBundles;
        int loadingDeepCount = 0;
        BundleCallback allAssetLoadedCall;
        bool dead = false;
    };

    void _CreateProcessorDeep(std::string_view name, BundleCallback cb);
    void _CreateDepenProcessor(const std::shared_ptr<ResourceRequest>& request,
                               const std::string& depenName);
    void _EnqueueLoadABRequest(std::shared_ptr<AssetLoadRequest> processor);
    void ProcessorExcute(std::shared_ptr<AssetLoadRequest> processor);
    void OnFileLoaded(const std::shared_ptr<AssetLoadRequest>& processor);
    void OnWebLoaded(const std::shared_ptr<AssetLoadRequest>& processor);
    // Frees the load's slot, retries a failed load from the cache (and from the file when
    // there is one), then answers the waiters.
    void Settle(const std::shared_ptr<AssetLoadRequest>& processor, engine::AssetBundle* bundle,
                bool retryFromFile);
    void Arrived(const std::shared_ptr<AssetLoadRequest>& processor, engine::AssetBundle* bundle);
    void SetupByWebRequest(const std::string& mapPath, const std::string& manifestPath);
    void Deliver(AssetLoadRequest& processor, engine::AssetBundle* bundle);
    void OnAssetLoaded(const std::shared_ptr<ResourceRequest>& request, const std::string& abName,
                       engine::AssetBundle* bundle);
    void Complete(const std::shared_ptr<ResourceRequest>& request);
    AssetLoadRequest* FindLoading(std::string_view name) const;
    // Whether a cached main bundle can be counted as it is: its dependency list is known, or
    // every dependency is cached too.
    static bool CachedWithDepends(std::string_view name, const std::vector<std::string>* deps);
    // Gives back what a load answered with no asset took (one reference with dependencies).
    void GiveBack(const std::string& bundleName);
    // The node, when given and alive, takes the load's reference; a node that died while
    // the load ran gives it back. False when the reference was given back.
    bool Record(ResourceNode* node, bool nodeGiven, const std::string& bundleName);
    engine::GameObject* InstantiateTemplate(std::string_view callerPath,
                                            std::string_view resourcePath,
                                            const engine::Vector3* position,
                                            const engine::Quaternion* rotation,
                                            ResourceNode* resNode);
    static void Guarded(const char* what, const std::function<void()>& call);

    ResourceMap map_;
    engine::Ref<engine::AssetBundleManifest> manifest_;
    bool noManifestLogged_ = false;
    bool pumpRegistered_ = false;
    std::vector<CreateGameObjectCallback> createGameObjectCallBack_;
    std::vector<std::shared_ptr<ResourceRequest>> resourceRequestList_;
    std::deque<std::shared_ptr<AssetLoadRequest>> waitingProcessorQueue_;
    std::vector<std::unique_ptr<engine::web::WebRequest>> retiredRequests_;
    std::vector<std::shared_ptr<AssetLoadRequest>> loadingProcessorList_;
    StringMap<AssetLoadRequest*> _loadingAssetBundles_;
};

}  // namespace corva
