/*
 * Turns a resource path into a loaded asset: the resource map names the bundle, its dependencies
 * are loaded and counted in ResourceCache, and the asset is then read from the bundle. The
 * synchronous route does this in one call. The asynchronous route makes one ResourceRequest per
 * wanted bundle and one AssetLoadRequest per file, shares running loads between requests, and
 * answers when the last part has arrived. Each successful load leaves one reference, counted in
 * pathRefs until a ResourceNode takes it over or RemoveRefWithResPath gives it back. Setup must
 * have filled the map first, and Update has to run regularly to start the loads that wait for a
 * free slot.
 */
#include "client/content/resource_helper.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/content/async_loader.h"
#include "client/content/bundle_download_handler.h"
#include "client/content/path_utils.h"
#include "client/content/resource_node.h"
#include "client/content/scene_views.h"
#include "client/content/sprite_cache.h"
#include "client/content/text_maps.h"
#include "client/core/collection_pool.h"
#include "client/core/core_helper.h"
#include "client/core/game_client.h"
#include "client/core/scheduler_service.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/clips.h"
#include "engine/assets/file_io.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

namespace {

using DepenPool = Core::ListPool<ResourceCache::DepenRef>;

// Replaces just the first "{0}"; a text without the marker comes back unchanged. The 3 is the
// length of the marker.
std::string Format1(std::string_view text, std::string_view a) {
    std::string out(text);
    if (size_t at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, a);
    return out;
}

// Fills the markers one after the other: "{0} lost {1}" with "ui" and "font" becomes "ui lost
// font".
std::string Format2(std::string_view text, std::string_view a, std::string_view b) {
    std::string out = Format1(text, a);
    if (size_t at = out.find("{1}"); at != std::string::npos) out.replace(at, 3, b);
    return out;
}

bool FileExists(const std::string& path) {
    // The error-code overload reports a failed look-up as false instead of throwing. A folder also
    // counts as missing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

ResourceCache::DepenRef RefOf(BundleCache* r) {
    // Live records start at generation 1, so the 0 for a null record matches none of them.
    return {r, r ? r->generation() : 0};
}

}  // namespace

void ResourceHelper::Guarded(const char* what, const std::function<void()>& call) {
    engine::Guarded(engine::LogType::Exception, std::string(what) + ": ", call);
}

// With no game setting yet, the answer is false, and the loaders then return null without touching
// the map.
bool ResourceHelper::UseReleaseResource() {
    IGameSetting* s = GameClient::Setting();
    return s && s->UseReleaseResource();
}

void ResourceHelper::OnCreate() {
    // The sprite cache answers the engine's late-bound atlas requests from here on.
    SpriteCache::Instance();
}

void ResourceHelper::OnDispose() {
    SpriteCache::DisposeCurrent();
    // The update was bound to this object, so it must leave the scheduler before the object goes.
    // The flag covers a helper that was never set up, or was set up without release resources.
    if (pumpRegistered_)
        SchedulerService::RemoveUpdate(Action::Bind<&ResourceHelper::Update>(this));
    pumpRegistered_ = false;
}

// ---------------------------------------------------------------- set-up and look-ups

bool ResourceHelper::Setup() {
    // Without release resources there is no map or manifest to read, and no update is registered
    // because no bundle load will ever queue.
    if (!UseReleaseResource()) return true;
    const std::string mapPath = PathUtils::GetAssetBundlePath("ResourceMap.json");
    const std::string manifestPath = PathUtils::GetAssetBundlePath(engine::kManifestBundleName);
    if (UseWebReqLoad) {
        SetupByWebRequest(mapPath, manifestPath);
        SchedulerService::AddUpdate(Action::Bind<&ResourceHelper::Update>(this));
        pumpRegistered_ = true;
        // True here means only that the requests were started, not that the map has arrived.
        return true;
    }

    std::vector<uint8_t> bytes;
    // The map is essential: without it no path can be resolved, so a failure ends the set-up
    // before the update is registered.
    if (engine::FileError err = engine::ReadFileBytes(mapPath, bytes);
        err != engine::FileError::None) {
        engine::Log::Error("Load Json failed:" + mapPath + " (" +
                           std::string(engine::FileErrorText(err)) + ")");
        return false;
    }
    std::string error;
    if (!map_.Build(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    &error)) {
        engine::Log::Error("Load Json failed:" + mapPath + " (" + error + ")");
        return false;
    }
    // A new map allows the missing-manifest error to be reported once more.
    noManifestLogged_ = false;

    // A missing manifest is logged but does not fail the set-up. Bundles whose dependencies the
    // map lists still load completely.
    if (engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(manifestPath)) {
        if (auto* m = bundle->LoadAsset<engine::AssetBundleManifest>(engine::kManifestAssetName))
            manifest_ = engine::Ref<engine::AssetBundleManifest>(m);
        else
            engine::Log::Error("Load AssetBundle failed:" + manifestPath);
        // False keeps the manifest object alive after its bundle is closed; manifest_ goes on
        // using it.
        bundle->Unload(false);
    } else {
        engine::Log::Error("Load AssetBundle failed:" + manifestPath);
    }

    SchedulerService::AddUpdate(Action::Bind<&ResourceHelper::Update>(this));
    pumpRegistered_ = true;
    return true;
}

void ResourceHelper::SetupByWebRequest(const std::string& mapPath,
                                       const std::string& manifestPath) {
    // Both arrive later; loads issued before the map do not find their paths yet.
    TextMaps::Instance()->LoadFileStringAsync(
        mapPath, [mapPath](const std::optional<std::string>& text) {
            // The answer may come after the helper was disposed, so the lambda captures no pointer
            // to it and asks for the current instance instead.
            if (!ResourceHelper::IsCreated()) return;
            std::string error;
            if (!text) {
                engine::Log::Error("Load Json failed:" + mapPath);
            } else if (!Instance()->map_.Build(*text, &error)) {
                engine::Log::Error("Load Json failed:" + mapPath + " (" + error + ")");
            } else {
                Instance()->noManifestLogged_ = false;
            }
        });
    TextMaps::Instance()->LoadSingleAssetBundleAsyncWWW(
        manifestPath, [manifestPath](engine::AssetBundle* bundle) {
            auto* m =
                bundle ? bundle->LoadAsset<engine::AssetBundleManifest>(engine::kManifestAssetName)
                       : nullptr;
            if (m && ResourceHelper::IsCreated())
                Instance()->manifest_ = engine::Ref<engine::AssetBundleManifest>(m);
            else
                engine::Log::Error("Load AssetBundle failed:" + manifestPath);
            // Closed in every case where a bundle came, including when the manifest was not found
            // in it or the helper is gone.
            if (bundle) bundle->Unload(false);
        });
}

engine::AssetBundleManifest* ResourceHelper::manifest() const {
    return manifest_.get();
}

// Differs from GetResourceNode in two ways: it searches with FindWithBase, and it does not check
// whether release resources are in use.
const ResourceInfo* ResourceHelper::_GetResourceNode(std::string_view resPath) const {
    const ResourceInfo* info = map_.FindWithBase(resPath);
    if (!info && IsDebug)
        engine::Log::Warning("Can not find asset bundle path in resource map by path:" +
                             std::string(resPath));
    return info;
}

// The common entry of the loaders. Null means either that release resources are off or that the
// map does not know the path, and only the second is logged, in debug mode.
const ResourceInfo* ResourceHelper::GetResourceNode(std::string_view resPath) const {
    if (!UseReleaseResource()) return nullptr;
    const ResourceInfo* info = map_.FindResource(resPath);
    if (!info && IsDebug)
        engine::Log::Warning("Can not find asset bundle path in resource map by path:" +
                             std::string(resPath));
    return info;
}

// An unknown or empty path gives an empty name, so the caller has to test for that before using it
// as a bundle.
std::string ResourceHelper::ResPathToABName(std::string_view resPath) const {
    if (resPath.empty()) return {};
    if (const ResourceInfo* info = map_.Find(resPath)) return info->assetBundleName;
    if (IsDebug)
        engine::Log::Warning("Can not find asset bundle path in resource map by path:" +
                             std::string(resPath));
    return {};
}

bool ResourceHelper::GetAtlasName(std::string_view path, std::string& atlasPath,
                                  std::string& spriteName) const {
    std::string_view a, s;
    const bool found = map_.GetAtlasName(path, a, s);
    // The views are copied out, so the results do not depend on the map staying as it is. Both
    // outputs are overwritten even when nothing was found.
    atlasPath.assign(a);
    spriteName.assign(s);
    return found;
}

// Asks the map first and the manifest second, and stores a manifest answer in the map so that the
// next call finds it there. The pointer leads into the map, so a new set-up can end its life. Null
// means that no manifest is loaded, and callers treat it as no dependencies.
const std::vector<std::string>* ResourceHelper::_GetDependenciesNames(std::string_view name) {
    if (const auto* deps = map_.FindDepends(name)) return deps;
    engine::AssetBundleManifest* m = manifest_.get();
    if (!m) {
        // Logged once, since otherwise each bundle unknown to the map would repeat it.
        if (!noManifestLogged_) {
            noManifestLogged_ = true;
            engine::Log::Error(
                "ResourceHelper: no bundle manifest is loaded; bundles the map "
                "does not list load without dependencies (first: " +
                std::string(name) + ")");
        }
        return nullptr;
    }
    return &map_.AddDepends(name, m->GetAllDependencies(name));
}

// Stops at the first missing file, so the log names one culprit and not the whole set. A null list
// checks the main bundle alone.
bool ResourceHelper::CheckFilesExist(std::string_view assetBundleName,
                                     const std::vector<std::string>* depenNames) {
    if (!FileExists(PathUtils::GetAssetBundlePath(assetBundleName))) {
        engine::Log::Warning("Missing File:" + std::string(assetBundleName));
        return false;
    }
    if (!depenNames) return true;
    for (const std::string& d : *depenNames) {
        if (!FileExists(PathUtils::GetAssetBundlePath(d))) {
            engine::Log::Warning("Missing Depen File:" + std::string(assetBundleName) + "||" + d);
            return false;
        }
    }
    return true;
}

bool ResourceHelper::IsValidResource(std::string_view resPath) {
    // With bundles in use, a resource is valid only if the files of its bundle and of each
    // dependency are there. Nothing is loaded or counted to find out.
    if (UseReleaseResource()) {
        const ResourceInfo* info = GetResourceNode(resPath);
        if (!info || !FileExists(PathUtils::GetAssetBundlePath(info->assetBundleName)))
            return false;
        const std::string bundle = info->assetBundleName;
        if (const auto* deps = _GetDependenciesNames(bundle))
            for (const std::string& d : *deps)
                if (!FileExists(PathUtils::GetAssetBundlePath(d))) return false;
        return true;
    }
    // Editor files, relative to the working folder: never outside it.
    const std::string path(resPath);
    // The test is for ".." anywhere, so a plain name such as "a..b" is refused too.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos) return false;
    std::error_code ec;
    // The presence of this one folder switches on the _Base look-up for both art and levels.
    if (std::filesystem::is_directory("Assets/Art/_Base/", ec)) {
        auto base = [&](std::string_view from, std::string_view to) -> std::string {
            // A path already under _Base is not redirected twice. "Assets/Art/UI/a.png" becomes
            // "Assets/Art/_Base/UI/a.png", while "Assets/Art/_Base/UI/a.png" gives an empty result
            // and is tested as it stands.
            if (!resPath.starts_with(from) || resPath.starts_with(to)) return {};
            return std::string(to) + std::string(resPath.substr(from.size()));
        };
        std::string alt = base("Assets/Art/", "Assets/Art/_Base/");
        if (alt.empty()) alt = base("Assets/Levels/", "Assets/Levels/_Base/");
        // A miss under _Base is not final: the path as given is tried next.
        if (!alt.empty() && FileExists(alt)) return true;
    }
    return FileExists(path);
}

std::string ResourceHelper::DumpDependenciesInfo(std::string_view assetBundleName) {
    std::string out;
    if (const auto* deps = _GetDependenciesNames(assetBundleName))
        for (const std::string& d : *deps) out += d + "\n";
    return out;
}

void ResourceHelper::DumpDependResources(std::string_view resPath) {
    engine::Log::Info("Start dump [" + std::string(resPath) + "]");
    if (UseReleaseResource()) {
        if (const ResourceInfo* info = GetResourceNode(resPath);
            info && FileExists(PathUtils::GetAssetBundlePath(info->assetBundleName))) {
            const std::string bundle = info->assetBundleName;
            // The names are written in the order of the list; the start and finish lines appear
            // even when the resource or its file is missing.
            if (const auto* deps = _GetDependenciesNames(bundle))
                for (const std::string& d : *deps) engine::Log::Info(d);
        }
    }
    engine::Log::Info("Finish dump [" + std::string(resPath) + "]");
}

// ---------------------------------------------------------------- synchronous loading

ResourceHelper::AssetLoadRequest* ResourceHelper::FindLoading(std::string_view name) const {
    auto it = _loadingAssetBundles_.find(name);
    return it == _loadingAssetBundles_.end() ? nullptr : it->second;
}

// True only for loads from file, because web loads are never entered in this table. ResourceCache
// asks this before it retires a record.
bool ResourceHelper::IsABLoading(std::string_view abName) const {
    return FindLoading(abName) != nullptr;
}

// Gets one bundle by trying the sources in turn: a running asynchronous load, the file, the
// bundles already loaded, and the file's bytes in memory. It neither loads dependencies nor
// touches counts, so the caller must register the result with AddBundleRef.
engine::AssetBundle* ResourceHelper::_LoadAssetBundle(std::string_view abName) {
    const std::string name(abName);
    if (IsDebug) engine::Log::Info(Format1(" _LoadAssetBundle: {0} ", name));
    // Opening a file that is being loaded already would clash with that load, so its own request
    // is asked for the bundle first.
    if (AssetLoadRequest* loading = FindLoading(name); loading && loading->request) {
        if (IsDebug)
            engine::Log::Info(Format1(" _LoadAssetBundle trigger asyncLoading {0} ", name));
        if (engine::AssetBundle* b = loading->request->assetBundle()) return b;
    }
    const std::string path = PathUtils::GetAssetBundlePath(name);
    if (engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(path)) return b;
    if (!FileExists(path)) {
        engine::Log::Error(Format1("Load AssetBundle file:file {0} not exists!!", path));
        return nullptr;
    }
    // Loaded outside the cache, e.g. by a killed asynchronous load.
    if (engine::AssetBundle* b = engine::AssetBundle::FindLoaded(name)) return b;
    std::vector<uint8_t> bytes;
    if (engine::FileError err = engine::ReadFileBytes(path, bytes);
        err != engine::FileError::None) {
        // Only a locked file is logged here; other read errors return null quietly and leave the
        // message to the caller.
        if (err == engine::FileError::Locked)
            engine::Log::Error(Format1("Load AssetBundle file: file {0} is locked ", path));
        return nullptr;
    }
    if (engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bytes, path)) return b;
    // The file is there but damaged. It is left as it is: rewriting it in place could only
    // lose it, and a damaged file stays damaged.
    engine::Log::Error(
        Format1("Load AssetBundle file: file {0} is damaged and would not load", path));
    return nullptr;
}

// Returns the bundle with one new reference on it and on each dependency that could be loaded. On
// a first load of a bundle with two dependencies, all three counts become 1 and the main record's
// pathRefs becomes 1; a second load makes each of them 2. Null means that no reference was kept.
engine::AssetBundle* ResourceHelper::LoadMainAssetBundle(std::string_view assetBundleName) {
    const std::string name(assetBundleName);
    engine::AssetBundle* cached = ResourceCache::GetBundle(name);
    const std::vector<std::string>* deps = _GetDependenciesNames(name);
    // A cached main bundle alone is not enough. If a dependency is absent, the slower way below
    // loads it and builds the list.
    if (cached && CachedWithDepends(name, deps)) {
        BundleCache* r = ResourceCache::AddBundleAndDepenRef(cached, name, deps);
        ++r->pathRefs;
        return cached;
    }
    ResourceCache::DepenList list;
    if (deps) {
        for (const std::string& dep : *deps) {
            engine::AssetBundle* b = ResourceCache::GetBundle(dep);
            if (!b) b = _LoadAssetBundle(dep);
            if (!b) {
                engine::Log::Warning(Format2(
                    "LoadMainAssetBundle:asset name {0} lost depen asset bundle {1}", name, dep));
                // A lost dependency is not fatal: the bundle still loads, and its list names just
                // those that were found.
                continue;
            }
            if (!list) list = DepenPool::Get();
            // Each dependency is counted as soon as it is loaded, so it has a holder while the
            // rest are still being fetched.
            list->push_back(RefOf(ResourceCache::AddBundleRef(b, dep)));
        }
    }
    // A main bundle held by a request whose dependencies are still on their way is cached
    // without them; its dependencies were loaded above.
    engine::AssetBundle* main = cached ? cached : _LoadAssetBundle(name);
    if (!main) {
        // Nothing holds the dependencies for a load that failed.
        if (list) {
            // The references were counted one by one above, so they are returned the same way; a
            // dependency with no other holder unloads here.
            for (const auto& d : *list) ResourceCache::RemoveBundleRef(d.get(), 1, true);
            DepenPool::Release(std::move(list));
        }
        return nullptr;
    }
    BundleCache* r = ResourceCache::AddBundleRef(main, name);
    // Stored with the record so that a later release can find the dependencies again. The
    // references were taken above, so the counts are not raised a second time.
    r->SetDepenList(std::move(list));
    // No node owns the new reference yet.
    ++r->pathRefs;
    return main;
}

// Undoes one successful load: one reference on the bundle and one on each dependency. pathRefs
// goes down first because the reference was never handed to a node.
void ResourceHelper::GiveBack(const std::string& bundleName) {
    BundleCache* r = ResourceCache::GetRecord(bundleName);
    if (!r) return;
    if (r->pathRefs > 0) --r->pathRefs;
    ResourceCache::RemoveBundleAndDepenRef(r, 1, true);
}

// Settles who owns the reference of a finished load. The separate nodeGiven flag is needed because
// a destroyed node looks like no node at all: the first must give the reference back, the second
// keeps it. False tells the caller not to hand out the asset.
bool ResourceHelper::Record(ResourceNode* node, bool nodeGiven, const std::string& bundleName) {
    if (node && node->alive()) {
        node->AddAssetRef(bundleName);
        return true;
    }
    if (nodeGiven) {
        GiveBack(bundleName);
        return false;
    }
    return true;  // no owner: the reference stays for a release by path
}

engine::Object* ResourceHelper::LoadByPath(std::string_view resourcePath,
                                           engine::AssetTypeQuery type, ResourceNode* resNode) {
    if (resourcePath.empty() || !UseReleaseResource()) return nullptr;
    if (IsDebug) engine::Log::Info("Load:" + std::string(resourcePath));
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return nullptr;
    // Views into the map, which no step of a synchronous load replaces.
    const std::string& bundleName = info->assetBundleName;
    const std::string& assetPath = info->resourcePath;
    engine::AssetBundle* bundle = LoadMainAssetBundle(bundleName);
    if (!bundle) {
        engine::Log::Warning(Format1("Can not found assetbundle by name:{0}", bundleName));
        return nullptr;
    }
    // The synchronous route asks for the asset by its full resource path.
    engine::Object* asset = bundle->LoadAsset(assetPath, type);
    if (!asset) {
        // The bundle was counted for an asset that is not there, so the reference goes back at
        // once and the bundle may unload.
        GiveBack(bundleName);
        return nullptr;
    }
    // Without a node the reference stays in pathRefs, and the caller owes a RemoveRefWithResPath
    // for the same path.
    if (resNode) resNode->AddAssetRef(bundleName);
    return asset;
}

engine::Object* ResourceHelper::LoadSubAssetByPath(std::string_view resourcePath,
                                                   std::string_view subAssetName,
                                                   engine::AssetTypeQuery type,
                                                   ResourceNode* resNode) {
    if (resourcePath.empty() || !UseReleaseResource()) return nullptr;
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return nullptr;
    const std::string bundleName = info->assetBundleName;
    engine::AssetBundle* bundle = LoadMainAssetBundle(bundleName);
    if (!bundle) {
        engine::Log::Warning(Format1("Can not found assetbundle by name:{0}", bundleName));
        return nullptr;
    }
    engine::Object* asset = bundle->LoadAsset(subAssetName, type);
    if (!asset) {
        // The direct look-up may miss an asset stored inside another one. The scan compares object
        // names, and the first match of the type wins.
        for (engine::Object* o : bundle->LoadAllAssets(type)) {
            if (o->name() == subAssetName) {
                asset = o;
                break;
            }
        }
    }
    if (!asset) {
        GiveBack(bundleName);
        return nullptr;
    }
    if (resNode) resNode->AddAssetRef(bundleName);
    return asset;
}

std::vector<engine::Object*> ResourceHelper::LoadAllAssetsByPath(std::string_view resourcePath,
                                                                 engine::AssetTypeQuery type,
                                                                 ResourceNode* resNode) {
    if (resourcePath.empty() || !UseReleaseResource()) return {};
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return {};
    const std::string bundleName = info->assetBundleName;
    engine::AssetBundle* bundle = LoadMainAssetBundle(bundleName);
    if (!bundle) {
        engine::Log::Warning(Format1("Can not found assetbundle by name:{0}", bundleName));
        return {};
    }
    // The reference is kept even if the bundle turns out to hold no asset of this type, unlike in
    // the loaders of a single asset.
    if (resNode) resNode->AddAssetRef(bundleName);
    return bundle->LoadAllAssets(type);
}

engine::GameObject* ResourceHelper::LoadPrefab(std::string_view resourcePath,
                                               ResourceNode* resNode) {
    return Load<engine::GameObject>(resourcePath, resNode);
}
engine::Object* ResourceHelper::LoadObject(std::string_view path, ResourceNode* resNode) {
    return Load<engine::Object>(path, resNode);
}
engine::Material* ResourceHelper::LoadMaterial(std::string_view resourcePath, ResourceNode* node) {
    return Load<engine::Material>(resourcePath, node);
}
engine::Texture2D* ResourceHelper::LoadTexture(std::string_view resourcePath, ResourceNode* node) {
    return Load<engine::Texture2D>(resourcePath, node);
}
// Takes no node, so the caller cannot tie the bundle reference to an object's life here; the
// shader loaders below have the same limit.
engine::AnimationClip* ResourceHelper::LoadAnimationClip(std::string_view resourcePath) {
    return Load<engine::AnimationClip>(resourcePath);
}
engine::Shader* ResourceHelper::LoadShader(std::string_view path) {
    return Load<engine::Shader>(path);
}
engine::ShaderVariantCollection* ResourceHelper::LoadShaderVariantCollection(
    std::string_view path) {
    return Load<engine::ShaderVariantCollection>(path);
}

// Hands out the bundle itself, for which no node can be given. It stays counted until
// RemoveRefWithResPath is called with the same path.
engine::AssetBundle* ResourceHelper::LoadLevelAssetBundle(std::string_view resourcePath) {
    if (resourcePath.empty() || !UseReleaseResource()) return nullptr;
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return nullptr;
    const std::string bundleName = info->assetBundleName;
    engine::AssetBundle* bundle = LoadMainAssetBundle(bundleName);
    if (!bundle) engine::Log::Warning(Format1("Can not found assetbundle by name:{0}", bundleName));
    return bundle;
}

// The shared body of both synchronous LoadGameObject forms. It loads the template, makes an
// instance, ties the bundle reference to a node and then tells the listeners.
engine::GameObject* ResourceHelper::InstantiateTemplate(std::string_view callerPath,
                                                        std::string_view resourcePath,
                                                        const engine::Vector3* position,
                                                        const engine::Quaternion* rotation,
                                                        ResourceNode* resNode) {
    if (resourcePath.empty() || !UseReleaseResource()) return nullptr;
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return nullptr;
    const std::string bundleName = info->assetBundleName;
    const std::string assetPath = info->resourcePath;
    engine::AssetBundle* bundle = LoadMainAssetBundle(bundleName);
    if (!bundle) {
        engine::Log::Warning(Format1("Can not found assetbundle by name:{0}", bundleName));
        return nullptr;
    }
    auto* templ = bundle->LoadAsset<engine::GameObject>(assetPath);
    if (!templ) {
        GiveBack(bundleName);
        return nullptr;
    }
    engine::GameObject* go = engine::GameObject::Instantiate(templ);
    // Placed only when both values are given; otherwise the instance keeps the placement of its
    // template.
    if (position && rotation) go->transform()->SetPositionAndRotation(*position, *rotation);
    // Without an owner the instance carries the reference on a node of its own.
    ResourceNode* node = resNode ? resNode : RequireResourceNode(go);
    // Done before the listeners run, so the reference already has its owner if one of them
    // destroys the object.
    node->AddAssetRef(bundleName);
    if (IGameSetting* s = GameClient::Setting(); s && s->DynamicSortOrder()) {
        const std::string path(callerPath);
        // A copy: a listener may unregister itself.
        const auto listeners = createGameObjectCallBack_;
        for (const auto& cb : listeners)
            if (cb) cb(path, go);
    }
    return go;
}

engine::GameObject* ResourceHelper::LoadGameObject(std::string_view resourcePath,
                                                   ResourceNode* resNode) {
    if (IsDebug) engine::Log::Info("LoadGameObject:" + std::string(resourcePath));
    return InstantiateTemplate(resourcePath, resourcePath, nullptr, nullptr, resNode);
}

engine::GameObject* ResourceHelper::LoadGameObject(std::string_view resourcePath,
                                                   const engine::Vector3& position,
                                                   const engine::Quaternion& rotation,
                                                   ResourceNode* resNode) {
    return InstantiateTemplate(resourcePath, resourcePath, &position, &rotation, resNode);
}

void ResourceHelper::RegistCreateGameObjectListener(const CreateGameObjectCallback& func) {
    // Empty functions are dropped. The same function may be added twice and is then called twice.
    if (func) createGameObjectCallBack_.push_back(func);
}

void ResourceHelper::UnRegistCreateGameObjectListener(const CreateGameObjectCallback& func) {
    // Removes the first equal entry only, so a function registered twice has to be removed twice.
    auto it = std::find(createGameObjectCallBack_.begin(), createGameObjectCallBack_.end(), func);
    if (it != createGameObjectCallBack_.end()) createGameObjectCallBack_.erase(it);
}

// ---------------------------------------------------------------- asynchronous loading

void ResourceHelper::_LoadAsync(std::string_view resourcePath, engine::AssetTypeQuery type,
                                AssetCallback cb) {
    // A lasting empty string, because the callback receives the name by reference.
    static const std::string kNone;
    auto answer = [&cb](engine::Object* o, engine::AssetBundle* b, const std::string& n) {
        if (cb) cb(o, b, n);
    };
    // Bad input is answered at once, before this call returns, so callers must be ready for their
    // callback to run inside the call. The lambda refers to cb and may be used only until cb is
    // moved below.
    if (resourcePath.empty() || !UseReleaseResource()) return answer(nullptr, nullptr, kNone);
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return answer(nullptr, nullptr, kNone);
    std::string bundleName = info->assetBundleName;
    // Names and paths are copied into the callback, since the map entry may be replaced before the
    // load ends.
    _LoadMainAssetBundleAsync(
        bundleName, [this, cb = std::move(cb), type, bundleName, assetName = info->resourceName,
                     assetPath = info->resourcePath](engine::AssetBundle* bundle) {
            if (!bundle) {
                // The bundle name is passed on even though there is no bundle; a null asset is the
                // sign of failure.
                if (cb) cb(nullptr, nullptr, bundleName);
                engine::Log::Warning(
                    Format1("Can not found assetbundle by name:<{0}>", bundleName));
                return;
            }
            engine::Object* asset = bundle->LoadAsset(assetName, type);
            if (!asset) {
                // A missing asset holds nothing.
                engine::Ref<engine::AssetBundle> keep(bundle);
                GiveBack(bundleName);
                if (cb) cb(nullptr, keep.get(), bundleName);
                engine::Log::Warning(Format2("Can not load asset <{0}> from asset bundle <{1}>",
                                             assetPath, bundleName));
                return;
            }
            // The reference is still in pathRefs at this point; deciding its owner is left to the
            // callback.
            if (cb) cb(asset, bundle, bundleName);
        });
}

namespace {
// Adapts a typed callback: the node takes the reference first (so a callback that destroys
// the node's object cannot strand it), then the caller hears of the asset.
template <class T>
ResourceHelper::AssetCallback Typed(ResourceHelper* self, ResourceNode* node,
                                    std::function<void(T*)> cb,
                                    bool (ResourceHelper::*record)(ResourceNode*, bool,
                                                                   const std::string&)) {
    // Remembered apart from the reference, which becomes null if the node is destroyed while the
    // load runs.
    const bool nodeGiven = node != nullptr;
    engine::Ref<ResourceNode> ref(node);
    return [self, ref, nodeGiven, cb = std::move(cb), record](
               engine::Object* o, engine::AssetBundle* b, const std::string& name) {
        // A failed load and an asset of another type both arrive as null.
        T* asset = dynamic_cast<T*>(o);
        // If the node died meanwhile, Record has given the bundle back, so the asset must not
        // reach the caller. With no node given, Record is not called and the reference waits for a
        // release by path.
        if (asset && b && nodeGiven && !(self->*record)(ref.get(), true, name)) asset = nullptr;
        if (cb) cb(asset);
    };
}
}  // namespace

// Like the typed loaders after it, this fixes the asset type and leaves ownership to Typed. The
// callback gets null on failure, and it may run before the call returns when the bundle is already
// cached.
void ResourceHelper::LoadTextureAsync(std::string_view resourcePath, ResourceNode* node,
                                      std::function<void(engine::Texture2D*)> cb) {
    _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<engine::Texture2D>(),
               Typed<engine::Texture2D>(this, node, std::move(cb), &ResourceHelper::Record));
}
void ResourceHelper::LoadShaderAsync(std::string_view path,
                                     std::function<void(engine::Shader*)> cb) {
    // The null node means that a successful load must be released by path.
    _LoadAsync(path, engine::AssetTypeQuery::Of<engine::Shader>(),
               Typed<engine::Shader>(this, nullptr, std::move(cb), &ResourceHelper::Record));
}
void ResourceHelper::LoadPrefabAsync(std::string_view path, ResourceNode* resNode,
                                     GameObjectCallback cb) {
    _LoadAsync(path, engine::AssetTypeQuery::Of<engine::GameObject>(),
               Typed<engine::GameObject>(this, resNode, std::move(cb), &ResourceHelper::Record));
}
void ResourceHelper::LoadObjectAsync(std::string_view path, ResourceNode* resNode,
                                     ObjectCallback cb) {
    _LoadAsync(path, engine::AssetTypeQuery::Of<engine::Object>(),
               Typed<engine::Object>(this, resNode, std::move(cb), &ResourceHelper::Record));
}
void ResourceHelper::LoadMaterialAsync(std::string_view resourcePath, ResourceNode* resNode,
                                       std::function<void(engine::Material*)> cb) {
    _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<engine::Material>(),
               Typed<engine::Material>(this, resNode, std::move(cb), &ResourceHelper::Record));
}
void ResourceHelper::LoadAudioClipAsync(std::string_view resourcePath,
                                        std::function<void(engine::AudioClip*)> cb) {
    _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<engine::AudioClip>(),
               Typed<engine::AudioClip>(this, nullptr, std::move(cb), &ResourceHelper::Record));
}

// Loads a prefab and makes an instance whose bundle reference belongs to the given node, or to a
// node on the instance when none was given. The node is held by an engine reference, so its
// destruction during the load can be noticed.
void ResourceHelper::LoadGameObjectAsyncWithNode(std::string_view resourcePath,
                                                 ResourceNode* resNode, GameObjectCallback cb) {
    const bool nodeGiven = resNode != nullptr;
    engine::Ref<ResourceNode> node(resNode);
    _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<engine::GameObject>(),
               [this, node, nodeGiven, cb = std::move(cb), path = std::string(resourcePath)](
                   engine::Object* o, engine::AssetBundle* b, const std::string& name) {
                   auto* templ = dynamic_cast<engine::GameObject*>(o);
                   if (!templ) {
                       engine::Log::Error("LoadGameObjectAsync:" + path + " failed");
                       if (cb) cb(nullptr);
                       return;
                   }
                   if (nodeGiven && !node) {
                       // The owner went away while the load ran.
                       GiveBack(name);
                       if (cb) cb(nullptr);
                       return;
                   }
                   engine::GameObject* go = engine::GameObject::Instantiate(templ);
                   ResourceNode* owner = node ? node.get() : RequireResourceNode(go);
                   // Recorded before the callback, which may destroy the new object or its owner.
                   if (b) owner->AddAssetRef(name);
                   if (cb) cb(go);
               });
}

// With addResNode the new instance owns the bundle reference through its node. Without it the
// reference outlives the instance and must be released by path.
void ResourceHelper::LoadGameObjectAsync(std::string_view resourcePath, bool addResNode,
                                         GameObjectCallback cb) {
    _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<engine::GameObject>(),
               [addResNode, cb = std::move(cb), path = std::string(resourcePath)](
                   engine::Object* o, engine::AssetBundle* b, const std::string& name) {
                   auto* templ = dynamic_cast<engine::GameObject*>(o);
                   if (!templ) {
                       engine::Log::Error("LoadGameObjectAsync:" + path + " failed");
                       if (cb) cb(nullptr);
                       return;
                   }
                   engine::GameObject* go = engine::GameObject::Instantiate(templ);
                   if (addResNode && b) RequireResourceNode(go)->AddAssetRef(name);
                   if (cb) cb(go);
               });
}

void ResourceHelper::LoadGameObjectAsync(std::string_view resourcePath,
                                         const engine::Vector3& position,
                                         const engine::Quaternion& rotation, bool addResNode,
                                         GameObjectCallback cb) {
    _LoadAsync(resourcePath, engine::AssetTypeQuery::Of<engine::GameObject>(),
               [addResNode, position, rotation, cb = std::move(cb)](
                   engine::Object* o, engine::AssetBundle* b, const std::string& name) {
                   auto* templ = dynamic_cast<engine::GameObject*>(o);
                   if (!templ) {
                       if (cb) cb(nullptr);
                       return;
                   }
                   engine::GameObject* go = engine::GameObject::Instantiate(templ);
                   // The instance is placed before the callback, so the caller sees it already in
                   // position.
                   go->transform()->SetPositionAndRotation(position, rotation);
                   if (addResNode && b) RequireResourceNode(go)->AddAssetRef(name);
                   if (cb) cb(go);
               });
}

void ResourceHelper::LoadLevelAssetBundleAsync(std::string_view resourcePath, BundleCallback call) {
    auto answer = [&call](engine::AssetBundle* b) {
        if (call) call(b);
    };
    if (resourcePath.empty() || !UseReleaseResource()) return answer(nullptr);
    const ResourceInfo* info = GetResourceNode(resourcePath);
    if (!info) return answer(nullptr);
    std::string bundleName = info->assetBundleName;
    _LoadMainAssetBundleAsync(bundleName, [this, call = std::move(call),
                                           bundleName](engine::AssetBundle* b) {
        // The callback hears of the bundle first, and a failure is logged afterwards. The bundle's
        // reference stays in pathRefs, as in the synchronous form.
        if (call) call(b);
        if (!b)
            engine::Log::Warning(Format1("Can not found assetbundle by name:<{0}>", bundleName));
    });
}

std::shared_ptr<AsyncLoadObjectOperation> ResourceHelper::CO_LoadAsync(
    std::string_view resourcePath) {
    // Shared between the caller and the callback, so it survives if either side lets go first. A
    // failed load sets a null result; a request dropped by KillAllRequest sets none.
    auto op = std::make_shared<AsyncLoadObjectOperation>();
    _LoadAsync(resourcePath, {}, [op](engine::Object* o, engine::AssetBundle*, const std::string&) {
        op->SetResult(o);
    });
    return op;
}

std::shared_ptr<AsyncLoadObjectOperation> ResourceHelper::CO_LoadGameObjectAsync(
    std::string_view resourcePath, bool addResNode) {
    auto op = std::make_shared<AsyncLoadObjectOperation>();
    // For a cached bundle the result may be set before the operation is returned.
    LoadGameObjectAsync(resourcePath, addResNode,
                        [op](engine::GameObject* go) { op->SetResult(go); });
    return op;
}

// Drops the pending requests without answering them and gives back what they had counted so far.
// Loads already running cannot be recalled: they are marked killed and left to finish, and Arrived
// then disposes of bundles nobody wants. Requests whose bundles had all arrived are no longer
// listed and are not affected.
void ResourceHelper::KillAllRequest() {
    if (!UseReleaseResource()) return;
    // Moved to a local list, since unloading below may run hooks that start new requests; those go
    // into the emptied member list and survive.
    auto requests = std::move(resourceRequestList_);
    resourceRequestList_.clear();
    waitingProcessorQueue_.clear();
    for (auto& p : loadingProcessorList_) {
        // A killed load keeps its slot until it completes. If the bundle is asked for again before
        // that, the load is taken up again instead of starting a second one.
        p->killed = true;
        p->waiters.clear();
    }
    for (auto& req : requests) {
        // Makes a late arrival return early in OnAssetLoaded and stops the loop of
        // _CreateProcessorDeep if it is still running.
        req->dead = true;
        if (req->depenBundles) {
            for (const auto& d : *req->depenBundles)
                ResourceCache::RemoveBundleRef(d.get(), 1, true);
            DepenPool::Release(std::move(req->depenBundles));
        }
        // The reference taken when the main bundle arrived is given back; when it was the
        // only one, the bundle stays loaded outside the cache, where the next load of it
        // finds it among the loaded bundles.
        if (BundleCache* main = req->mainRecord.get()) {
            // With the engine reference cleared, the release on the next line retires the record
            // but has no bundle to unload.
            if (main->refCount == 1) main->assetBundle.Reset();
            ResourceCache::RemoveBundleRef(main, 1, true);
        }
        req->mainRecord = {};
        // Dropped unanswered.
        req->allAssetLoadedCall = nullptr;
    }
}

// ---------------------------------------------------------------- asynchronous bundle requests

bool ResourceHelper::CachedWithDepends(std::string_view name,
                                       const std::vector<std::string>* deps) {
    if (!deps || deps->empty()) return true;
    BundleCache* r = ResourceCache::GetRecord(name);
    if (r && r->depenList()) return true;
    for (const std::string& d : *deps)
        if (!ResourceCache::GetBundle(d)) return false;
    return true;
}

void ResourceHelper::_LoadMainAssetBundleAsync(std::string_view assetBundleName,
                                               BundleCallback cb) {
    const std::string name(assetBundleName);
    const std::vector<std::string>* deps = _GetDependenciesNames(name);
    if (engine::AssetBundle* cached = ResourceCache::GetBundle(name);
        cached && CachedWithDepends(name, deps)) {
        // The cached case is answered before this call returns, with the reference already
        // counted.
        BundleCache* r = ResourceCache::AddBundleAndDepenRef(cached, name, deps);
        ++r->pathRefs;
        if (cb) cb(cached);
        return;
    }
    _CreateProcessorDeep(name, std::move(cb));
}

// Opens one request for the bundle and all its dependencies and starts a part for each. The
// dependencies go first, the bundle itself last.
void ResourceHelper::_CreateProcessorDeep(std::string_view assetBundleName, BundleCallback cb) {
    const std::string name(assetBundleName);
    const std::vector<std::string>* depsPtr = _GetDependenciesNames(name);
    // A copy: a synchronous answer may run a new set-up that replaces the lists.
    const std::vector<std::string> deps = depsPtr ? *depsPtr : std::vector<std::string>();
    auto req = std::make_shared<ResourceRequest>();
    req->assetBundelName = name;
    req->allAssetLoadedCall = std::move(cb);
    // One count per dependency and one for the bundle itself: two dependencies give 3. It is set
    // before any part starts, because a cached part reports at once and would otherwise finish the
    // request early.
    req->loadingDeepCount = static_cast<int>(deps.size()) + 1;
    // Listed before the parts start, so that KillAllRequest can reach it and Complete can remove
    // it.
    resourceRequestList_.push_back(req);
    if (IsDebug) engine::Log::Info("*********************AssetBundle.LoadMainAssetBundle " + name);
    for (const std::string& dep : deps) {
        // A part answered at once may run other callbacks, and one of them may call
        // KillAllRequest.
        if (req->dead) return;
        _CreateDepenProcessor(req, dep);
    }
    if (!req->dead) _CreateDepenProcessor(req, name);
}

void ResourceHelper::_CreateDepenProcessor(const std::shared_ptr<ResourceRequest>& request,
                                           const std::string& depenName) {
    // A part that is already cached takes no slot and counts down immediately.
    if (engine::AssetBundle* cached = ResourceCache::GetBundle(depenName)) {
        OnAssetLoaded(request, depenName, cached);
        return;
    }
    if (IsDebug)
        engine::Log::Info("EnqueueProcessor : " + request->assetBundelName + "-" + depenName);
    // Each part starts with a processor and a single waiter; joining a running load happens when
    // it is enqueued.
    auto p = std::make_shared<AssetLoadRequest>();
    p->assetBundelName = depenName;
    p->waiters.push_back(request);
    _EnqueueLoadABRequest(std::move(p));
}

// Joins a running load of the same bundle, starts a new one if a slot is free, or queues it. The
// queue is not searched for duplicates; two entries for one name are sorted out when they are
// taken from it.
void ResourceHelper::_EnqueueLoadABRequest(std::shared_ptr<AssetLoadRequest> processor) {
    for (auto& loading : loadingProcessorList_) {
        if (loading->assetBundelName == processor->assetBundelName) {
            for (auto& w : processor->waiters) loading->waiters.push_back(w);
            loading->killed = false;  // someone waits for it again
            return;
        }
    }
    if (static_cast<int>(loadingProcessorList_.size()) < maxConcurrent) {
        ProcessorExcute(std::move(processor));
        return;
    }
    waitingProcessorQueue_.push_back(std::move(processor));
}

// Starts the load of one file, or answers at once if the file is missing. It registers the load in
// the tables before the completion handler is attached, so a handler that fires immediately finds
// everything in place.
void ResourceHelper::ProcessorExcute(std::shared_ptr<AssetLoadRequest> processor) {
    const std::string& name = processor->assetBundelName;
    if (IsDebug) engine::Log::Info("ProcessorExcute : " + name);
    const std::string path = PathUtils::GetAssetBundlePath(name);
    // An address is no file: on the web route the request itself finds out.
    if (!UseWebReqLoad && !FileExists(path)) {
        if (IsDebug)
            engine::Log::Error(Format1("LoadAsync AssetBundle file:file {0} not exists!!", path));
        // The waiters get null, which still counts down their requests, so a missing file cannot
        // leave a request open. No slot was taken.
        Deliver(*processor, nullptr);
        return;
    }
    // Needed for queued duplicates: if the first of two entries for a bundle is still loading when
    // the second comes up, the second only adds its waiters.
    for (auto& loading : loadingProcessorList_) {
        if (loading->assetBundelName == name) {
            for (auto& w : processor->waiters) loading->waiters.push_back(w);
            loading->killed = false;
            return;
        }
    }
    if (IsDebug) engine::Log::Info("LoadFromFileAsync : " + name);
    // The processor owns the request that holds the handler, so a strong pointer in the handler
    // would keep both alive in a ring.
    std::weak_ptr<AssetLoadRequest> weak = processor;
    if (UseWebReqLoad) {
        processor->wwwRequest = engine::web::WebRequest::Get(path);
        processor->wwwRequest->SetDownloadHandler(std::make_unique<BundleDownloadHandler>(name));
        auto op = processor->wwwRequest->SendWebRequest();
        loadingProcessorList_.push_back(processor);
        op->OnCompleted([this, weak](engine::web::WebRequestAsyncOperation&) {
            if (auto p = weak.lock()) OnWebLoaded(p);
        });
        return;
    }
    processor->request = engine::AssetBundle::LoadFromFileAsync(path);
    // Lets a synchronous load of the same bundle find this request. The table holds a plain
    // pointer; the list on the next line keeps the processor alive until OnFileLoaded has removed
    // the entry.
    _loadingAssetBundles_[name] = processor.get();
    loadingProcessorList_.push_back(processor);
    processor->request->OnCompleted([this, weak](engine::AssetBundleCreateRequest&) {
        if (auto p = weak.lock()) OnFileLoaded(p);
    });
}

void ResourceHelper::OnFileLoaded(const std::shared_ptr<AssetLoadRequest>& processor) {
    const std::string name = processor->assetBundelName;
    engine::AssetBundle* bundle = processor->request ? processor->request->assetBundle() : nullptr;
    if (IsDebug) engine::Log::Info("LoadFromFileAsync END: " + name);
    // Removed before the result is passed on, so the retry does not ask the finished request again
    // and the cache no longer takes the bundle for one being loaded. The pointer test spares an
    // entry that belongs to another processor.
    if (auto it = _loadingAssetBundles_.find(name);
        it != _loadingAssetBundles_.end() && it->second == processor.get())
        _loadingAssetBundles_.erase(it);
    Settle(processor, bundle, true);
}

void ResourceHelper::OnWebLoaded(const std::shared_ptr<AssetLoadRequest>& processor) {
    const std::string name = processor->assetBundelName;
    // Taken away from the processor, so that it can be parked for disposal while this completion
    // is still running.
    std::unique_ptr<engine::web::WebRequest> request = std::move(processor->wwwRequest);
    engine::AssetBundle* bundle = nullptr;
    // A failed request, or a handler of another kind, leaves the bundle null, and Settle tries the
    // cache.
    if (request && !CoreHelper::IsWebRequestError(request.get())) {
        if (auto* h = dynamic_cast<BundleDownloadHandler*>(request->downloadHandler()))
            bundle = h->assetBundle();
    }
    // Disposed at the next pump, not from inside its own completion.
    if (request) retiredRequests_.push_back(std::move(request));
    if (IsDebug) engine::Log::Info("LoadFromFileAsync END: " + name);
    // Retried from the cache only: there is no file to fall back on.
    Settle(processor, bundle, false);
}

// Frees the slot, makes a second attempt if no bundle came, and passes the result on. The next
// queued load is not started here; Update does that.
void ResourceHelper::Settle(const std::shared_ptr<AssetLoadRequest>& processor,
                            engine::AssetBundle* bundle, bool retryFromFile) {
    const std::string& name = processor->assetBundelName;
    // The slot is free before anyone hears of the result, so a failing callback cannot
    // keep it.
    std::shared_ptr<AssetLoadRequest> keep = processor;
    loadingProcessorList_.erase(
        std::remove(loadingProcessorList_.begin(), loadingProcessorList_.end(), processor),
        loadingProcessorList_.end());
    if (!bundle) {
        // A synchronous load may have brought the same bundle in meanwhile, which can make the
        // asynchronous one come back empty.
        bundle = ResourceCache::GetBundle(name);
        if (!bundle && retryFromFile) bundle = _LoadAssetBundle(name);
        if (bundle)
            engine::Log::Warning("retry get bundle successful:" + name);
        else
            engine::Log::Warning("retry get bundle failed");
    }
    Arrived(processor, bundle);
}

void ResourceHelper::Arrived(const std::shared_ptr<AssetLoadRequest>& processor,
                             engine::AssetBundle* bundle) {
    const std::string& name = processor->assetBundelName;
    // No waiters are left when KillAllRequest has cleared them and nobody has joined since.
    if (processor->waiters.empty()) {
        // The bundle is closed only if the cache does not hold this very object; a cached one
        // belongs to its counted holders.
        if (processor->killed && bundle && ResourceCache::GetBundle(name) != bundle) {
            engine::Log::Info("AB.Unload:" + name);
            bundle->Unload(true);
        }
        return;
    }
    Deliver(*processor, bundle);
}

void ResourceHelper::Deliver(AssetLoadRequest& processor, engine::AssetBundle* bundle) {
    // Moved out first, because an answered request may run callbacks that start new loads and
    // change waiter lists.
    auto waiters = std::move(processor.waiters);
    processor.waiters.clear();
    // A waiter's callback may release the bundle. The engine reference then gives the later
    // waiters null instead of a dead pointer.
    engine::Ref<engine::AssetBundle> ref(bundle);
    for (auto& w : waiters) OnAssetLoaded(w, processor.assetBundelName, ref.get());
}

// Books one arrived part into its request. Parts may come in any order, and a failed one counts
// down as well, so a request with three parts completes on the third report whatever the results
// were.
void ResourceHelper::OnAssetLoaded(const std::shared_ptr<ResourceRequest>& request,
                                   const std::string& abName, engine::AssetBundle* bundle) {
    if (request->dead) return;
    if (IsDebug) {
        engine::Log::Info("OnAssetLoaded: Loaded AssetBundle:" + request->assetBundelName + ":" +
                          abName);
        if (!bundle)
            engine::Log::Info("OnAssetLoaded: Loaded an empty AssetBundle:" +
                              request->assetBundelName + ":" + abName);
    }
    if (abName == request->assetBundelName) {
        request->mainBundle = engine::Ref<engine::AssetBundle>(bundle);
        // Counted on arrival, so no other holder can unload it while dependencies load.
        if (bundle) request->mainRecord = RefOf(ResourceCache::AddBundleRef(bundle, abName));
    } else if (bundle) {
        if (!request->depenBundles) request->depenBundles = DepenPool::Get();
        // Remembered with its generation, so that giving it back later cannot hit a record reused
        // for another bundle.
        request->depenBundles->push_back(RefOf(ResourceCache::AddBundleRef(bundle, abName)));
    }
    if (--request->loadingDeepCount == 0) Complete(request);
}

// Ends a request whose parts have all reported. If the main bundle is alive, the references
// gathered on the way pass to its record; if not, they are returned. The callback is called last,
// when the books are in order.
void ResourceHelper::Complete(const std::shared_ptr<ResourceRequest>& request) {
    // Off the list before the callback runs, so a KillAllRequest from inside it does not release
    // the same references again.
    resourceRequestList_.erase(
        std::remove(resourceRequestList_.begin(), resourceRequestList_.end(), request),
        resourceRequestList_.end());
    // Null if the main bundle failed to load or its record has been retired since. The bundle is
    // tested separately, because it can be unloaded while the record remains.
    BundleCache* main = request->mainRecord.get();
    engine::AssetBundle* bundle = main ? request->mainBundle.get() : nullptr;
    if (bundle) {
        // The first request to finish supplies the record's list. A later one returns just its
        // container to the pool and leaves the counts: two requests for one bundle put 2 on it and
        // 2 on each dependency, which two releases take back.
        if (!main->depenList())
            main->SetDepenList(std::move(request->depenBundles));
        else if (request->depenBundles)
            DepenPool::Release(std::move(request->depenBundles));
        ++main->pathRefs;
    } else {
        // No main bundle: the dependencies counted for it are given back.
        if (main) ResourceCache::RemoveBundleRef(main, 1, true);
        if (request->depenBundles) {
            for (const auto& d : *request->depenBundles)
                ResourceCache::RemoveBundleRef(d.get(), 1, true);
            DepenPool::Release(std::move(request->depenBundles));
        }
    }
    request->mainRecord = {};
    if (!request->allAssetLoadedCall) return;
    // Moved out of the request, so whatever the callback has captured is freed when this method
    // ends.
    auto cb = std::move(request->allAssetLoadedCall);
    Guarded("ResourceHelper load callback", [&] { cb(bundle); });
}

// Runs once per scheduler update. It disposes of finished web requests and fills free slots from
// the queue in order of arrival.
void ResourceHelper::Update() {
    retiredRequests_.clear();
    // An entry answered from the cache or for want of a file takes no slot, so one pass may deal
    // with more entries than there are slots.
    while (static_cast<int>(loadingProcessorList_.size()) < maxConcurrent &&
           !waitingProcessorQueue_.empty()) {
        auto p = std::move(waitingProcessorQueue_.front());
        waitingProcessorQueue_.pop_front();
        if (p->waiters.empty()) continue;
        // The bundle may have been loaded while this entry waited, by a synchronous call or an
        // earlier duplicate.
        if (engine::AssetBundle* cached = ResourceCache::GetBundle(p->assetBundelName)) {
            Deliver(*p, cached);
            continue;
        }
        ProcessorExcute(std::move(p));
    }
}

// ---------------------------------------------------------------- release

ResourceNode* ResourceHelper::RequireResourceNode(engine::GameObject* obj) {
    if (!obj) return nullptr;
    // An existing node is reused, so one object gathers its references in one place.
    if (auto* node = obj->GetComponent<ResourceNode>()) return node;
    return obj->AddComponent<ResourceNode>();
}

// The counterpart of a load without a node. It gives back one reference on the bundle and its
// dependencies, but only while pathRefs has one to give. With refCount 3 and pathRefs 1, the first
// call leaves 2 and 0; the second logs an error and changes nothing.
void ResourceHelper::RemoveRefWithResPath(std::string_view resPath) {
    if (!UseReleaseResource()) return;
    const ResourceInfo* info = GetResourceNode(resPath);
    if (!info) return;
    BundleCache* r = ResourceCache::GetRecord(info->assetBundleName);
    if (!r || r->refCount == 0) return;
    if (r->pathRefs <= 0) {
        engine::Log::Error("RemoveRefWithResPath: no reference without a resource node on " +
                           info->assetBundleName + " for " + std::string(resPath));
        return;
    }
    // Lowered before the release, which clamps pathRefs to the new total and may retire the
    // record.
    --r->pathRefs;
    ResourceCache::RemoveBundleAndDepenRef(r, 1, true);
}

}  // namespace corva

// ---------------------------------------------------------------- script bindings

namespace corva {

// Scripts can create an operation and set its result themselves, as well as wait on one returned
// by the CO_ loaders.
void AsyncLoadObjectOperation::Bind(lua::Module& m) {
    lua::Class<AsyncLoadObjectOperation>(m, "AsyncLoadObjectOperation")
        .Ctor<>()
        .Property("isDone", &AsyncLoadObjectOperation::isDone)
        .Property("keepWaiting", &AsyncLoadObjectOperation::keepWaiting)
        .Property("result", &AsyncLoadObjectOperation::result)
        .Method("SetResult", &AsyncLoadObjectOperation::SetResult);
}

void ResourceHelper::Bind(lua::Module& m) {
    using RH = ResourceHelper;
    using S = const std::string&;
    using V3 = engine::Vector3;
    using Q = engine::Quaternion;
    lua::Class<RH>(m, "ResourceHelper")
        .Static("GetInstance", [] { return Instance(); })
        .StaticProperty("Instance", [] { return Instance(); })
        .Static("IsDebug", &RH::IsDebug)
        .Static("testNewUI", &RH::testNewUI)
        .Static("UseReleaseResource", [] { return UseReleaseResource(); })
        .Constant("maxConcurrent", maxConcurrent)
        .Field("UseWebReqLoad", &RH::UseWebReqLoad)
        .Method("Setup", &RH::Setup)
        .Method("ResPathToABName", [](RH& h, S p) { return h.ResPathToABName(p); })
        .Method("IsValidResource", [](RH& h, S p) { return h.IsValidResource(p); })
        .Method("CheckFilesExist",
                [](RH& h, S name, std::optional<std::vector<std::string>> deps) {
                    // A script that passes no list gets the check of the main file alone.
                    return h.CheckFilesExist(name, deps ? &*deps : nullptr);
                })
        .Method("DumpDependenciesInfo", [](RH& h, S n) { return h.DumpDependenciesInfo(n); })
        .Method("DumpDependResources", [](RH& h, S p) { h.DumpDependResources(p); })
        .Method("IsABLoading", [](RH& h, S n) { return h.IsABLoading(n); })
        .Method("LoadPrefab", [](RH& h, S p, ResourceNode* n) { return h.LoadPrefab(p, n); })
        .Method("LoadObject", [](RH& h, S p, ResourceNode* n) { return h.LoadObject(p, n); })
        .Method("LoadMaterial", [](RH& h, S p, ResourceNode* n) { return h.LoadMaterial(p, n); })
        .Method("LoadTexture", [](RH& h, S p, ResourceNode* n) { return h.LoadTexture(p, n); })
        .Method("LoadAnimationClip", [](RH& h, S p) { return h.LoadAnimationClip(p); })
        .Method("LoadShader", [](RH& h, S p) { return h.LoadShader(p); })
        .Method("LoadShaderVariantCollection",
                [](RH& h, S p) { return h.LoadShaderVariantCollection(p); })
        .Method("LoadLevelAssetBundle", [](RH& h, S p) { return h.LoadLevelAssetBundle(p); })
        .Method("LoadGameObject",
                [](RH& h, S p, ResourceNode* n) { return h.LoadGameObject(p, n); })
        .Method("LoadGameObject", [](RH& h, S p, V3 pos, Q rot,
                                     ResourceNode* n) { return h.LoadGameObject(p, pos, rot, n); })
        .Method("RegistCreateGameObjectListener",
                [](RH& h, lua::Function<void(std::string, engine::GameObject*)> f) {
                    h.RegistCreateGameObjectListener(CreateGameObjectCallback(std::move(f)));
                })
        .Method("UnRegistCreateGameObjectListener",
                [](RH& h, lua::Function<void(std::string, engine::GameObject*)> f) {
                    // The script function is wrapped afresh here, so removal relies on this
                    // wrapper comparing equal to the one stored at registration.
                    h.UnRegistCreateGameObjectListener(CreateGameObjectCallback(std::move(f)));
                })
        .Method("LoadTextureAsync",
                [](RH& h, S p, ResourceNode* n, std::function<void(engine::Texture2D*)> cb) {
                    h.LoadTextureAsync(p, n, std::move(cb));
                })
        .Method("LoadShaderAsync",
                [](RH& h, S p, std::function<void(engine::Shader*)> cb) {
                    h.LoadShaderAsync(p, std::move(cb));
                })
        .Method("LoadPrefabAsync",
                [](RH& h, S p, ResourceNode* n, GameObjectCallback cb) {
                    h.LoadPrefabAsync(p, n, std::move(cb));
                })
        .Method("LoadObjectAsync",
                [](RH& h, S p, ResourceNode* n, ObjectCallback cb) {
                    h.LoadObjectAsync(p, n, std::move(cb));
                })
        .Method("LoadMaterialAsync",
                [](RH& h, S p, ResourceNode* n, std::function<void(engine::Material*)> cb) {
                    h.LoadMaterialAsync(p, n, std::move(cb));
                })
        .Method("LoadAudioClipAsync",
                [](RH& h, S p, std::function<void(engine::AudioClip*)> cb) {
                    h.LoadAudioClipAsync(p, std::move(cb));
                })
        .Method("LoadGameObjectAsyncWithNode",
                [](RH& h, S p, ResourceNode* n, GameObjectCallback cb) {
                    h.LoadGameObjectAsyncWithNode(p, n, std::move(cb));
                })
        .Method("LoadGameObjectAsync",
                [](RH& h, S p, bool add, GameObjectCallback cb) {
                    h.LoadGameObjectAsync(p, add, std::move(cb));
                })
        .Method("LoadGameObjectAsync",
                [](RH& h, S p, V3 pos, Q rot, bool add, GameObjectCallback cb) {
                    h.LoadGameObjectAsync(p, pos, rot, add, std::move(cb));
                })
        .Method(
            "LoadLevelAssetBundleAsync",
            [](RH& h, S p, BundleCallback cb) { h.LoadLevelAssetBundleAsync(p, std::move(cb)); })
        .Method("CO_LoadAsync", [](RH& h, S p) { return h.CO_LoadAsync(p); })
        .Method("CO_LoadGameObjectAsync",
                [](RH& h, S p, bool add) { return h.CO_LoadGameObjectAsync(p, add); })
        .Method("KillAllRequest", &RH::KillAllRequest)
        .Method("RemoveRefWithResPath", [](RH& h, S p) { h.RemoveRefWithResPath(p); })
        .Method("Update", &RH::Update);
}

}  // namespace corva
