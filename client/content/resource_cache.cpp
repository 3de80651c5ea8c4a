/*
 * Keeps one record per bundle name and counts the holders of each bundle. Adding looks up or
 * creates a record and raises its count; removing lowers it, and at zero Retire unloads the bundle
 * and moves the record to a pool for reuse. Records are pooled rather than freed, so an old
 * pointer can still be read and its generation compared to tell whether it means the same bundle.
 * Dependencies must be registered before the bundle that lists them, and each reference on that
 * bundle is matched by one on every listed dependency.
 */
#include "client/content/resource_cache.h"

#include <algorithm>
#include <map>
#include <optional>

#include "client/content/resource_helper.h"
#include "client/core/collection_pool.h"
#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

namespace {
using DepenPool = Core::ListPool<ResourceCache::DepenRef>;

// Tests the engine reference rather than the record: it turns false once the bundle object is
// gone, while the record and its count live on.
bool Live(const BundleCache& r) {
    return static_cast<bool>(r.assetBundle);
}
}  // namespace

ResourceCache::BundleCache* ResourceCache::DepenRef::get() const {
    // Retiring or clearing a record raises its generation, so a reference taken at generation 1
    // yields null once the record stands at 2, even if it now serves another bundle.
    return record && record->generation_ == generation ? record : nullptr;
}

StringMap<std::unique_ptr<BundleCache>>& ResourceCache::Dict() {
    static StringMap<std::unique_ptr<BundleCache>> dict = [] {
        StringMap<std::unique_ptr<BundleCache>> d;
        d.reserve(1024);
        return d;
    }();
    return dict;
}

std::vector<std::unique_ptr<BundleCache>>& ResourceCache::Pool() {
    static std::vector<std::unique_ptr<BundleCache>> pool = [] {
        std::vector<std::unique_ptr<BundleCache>> p;
        p.reserve(256);
        return p;
    }();
    return pool;
}

void BundleCache::SetDepenList(DepenList list) {
    // The old list goes back to the pool without touching any counts; giving back the references
    // it stands for is the caller's job.
    if (depenList_) DepenPool::Release(std::move(depenList_));
    depenList_ = std::move(list);
}

std::vector<std::string> BundleCache::DepenNames() const {
    std::vector<std::string> out;
    if (depenList_)
        for (const DepenRef& d : *depenList_)
            if (BundleCache* r = d.get()) out.push_back(r->bundleName);
    return out;
}

// Goes one level deep: a dependency's own list is not followed. Stale entries come out as null,
// which RemoveBundleRef ignores.
void BundleCache::RemoveDepenBundleRef(int cnt, bool unloadLoadedAssets) {
    if (!depenList_) return;
    for (const DepenRef& d : *depenList_)
        ResourceCache::RemoveBundleRef(d.get(), cnt, unloadLoadedAssets);
}

void BundleCache::Unload(bool unloadLoadedAssets) {
    if (onBeforeUnload) {
        // The hook is moved out and cleared before it runs, so a nested Unload from inside it
        // cannot call it again.
        auto hook = std::move(onBeforeUnload);
        onBeforeUnload = nullptr;
        hook(*this);
    }
    if (engine::AssetBundle* bundle = assetBundle.get()) bundle->Unload(unloadLoadedAssets);
    assetBundle.Reset();
    SetDepenList(nullptr);
    if (ResourceHelper::IsDebug)
        engine::Log::Info("AB.Unload:" + bundleName +
                          " unloadLoadedAssets:" + (unloadLoadedAssets ? "True" : "False"));
}

BundleCache* ResourceCache::GetRecord(std::string_view bundleName) {
    auto& dict = Dict();
    auto it = dict.find(bundleName);
    return it == dict.end() ? nullptr : it->second.get();
}

engine::AssetBundle* ResourceCache::GetBundle(std::string_view bundleName) {
    BundleCache* r = GetRecord(bundleName);
    return r ? r->assetBundle.get() : nullptr;
}

// Raises the total count only. A caller whose reference has no resource node must raise pathRefs
// itself.
BundleCache* ResourceCache::AddBundleRef(engine::AssetBundle* assetBundle,
                                         std::string_view bundleName) {
    if (bundleName.empty() && assetBundle) bundleName = assetBundle->name();
    if (BundleCache* r = GetRecord(bundleName)) {
        // A bundle unloaded behind the cache would otherwise leave a record that counts a
        // bundle nobody can unload.
        if (!Live(*r) && assetBundle)
            r->assetBundle = engine::Ref<engine::AssetBundle>(assetBundle);
        ++r->refCount;
        return r;
    }
    std::unique_ptr<BundleCache> rec;
    auto& pool = Pool();
    if (!pool.empty()) {
        rec = std::move(pool.back());
        pool.pop_back();
    } else {
        rec = std::make_unique<BundleCache>();
    }
    rec->bundleName.assign(bundleName);
    rec->assetBundle = engine::Ref<engine::AssetBundle>(assetBundle);
    rec->refCount = 1;
    rec->pathRefs = 0;
    // Taken before ownership moves into the map. The record sits on the heap, so the pointer stays
    // good when the map grows.
    BundleCache* out = rec.get();
    Dict().emplace(rec->bundleName, std::move(rec));
    return out;
}

BundleCache* ResourceCache::AddBundleAndDepenRef(engine::AssetBundle* assetBundle,
                                                 std::string_view bundleName,
                                                 const std::vector<std::string>* depenList) {
    if (!assetBundle) {
        engine::Log::Error("BundleCache AddBundelDepenRef:null assetBundle");
        return nullptr;
    }
    BundleCache* r = AddBundleRef(assetBundle, bundleName);
    if (!depenList || depenList->empty()) return r;
    // The stored list decides which dependencies are counted; on later calls the names passed in
    // are not read. A dependency with no record at the first call is left out for as long as this
    // list lasts.
    if (!r->depenList_) {
        DepenList list = DepenPool::Get();
        for (const std::string& name : *depenList) {
            BundleCache* dep = GetRecord(name);
            if (!dep) {
                engine::Log::Error("Fatal!!! BundleCache AddBundelDepenRef: can't find depen=" +
                                   name + " BundleCache");
                continue;
            }
            list->push_back({dep, dep->generation_});
        }
        r->depenList_ = std::move(list);
    }
    // Runs for a new list and a stored one alike. If a dependency stood at 1 before the first
    // call, it stands at 2 after it and at 3 after the second.
    for (const DepenRef& d : *r->depenList_)
        if (BundleCache* dep = d.get()) ++dep->refCount;
    return r;
}

void ResourceCache::Retire(BundleCache* r, bool unloadLoadedAssets) {
    // A load of this bundle from file is under way: its completion takes the record.
    if (ResourceHelper::IsCreated() && ResourceHelper::Instance()->IsABLoading(r->bundleName))
        return;
    auto& dict = Dict();
    auto it = dict.find(r->bundleName);
    // Only the record now registered under the name may be retired, not one that has already left
    // the map.
    if (it == dict.end() || it->second.get() != r) return;
    // Taken out of the map before unloading, so a hook that looks the name up finds nothing and
    // cannot revive a record on its way out.
    std::unique_ptr<BundleCache> owned = std::move(it->second);
    dict.erase(it);
    owned->Unload(unloadLoadedAssets);
    owned->bundleName.clear();
    owned->refCount = 0;
    owned->pathRefs = 0;
    owned->onBeforeUnload = nullptr;
    // Makes every reference still pointing here stale before the record can be handed out again.
    ++owned->generation_;
    Pool().push_back(std::move(owned));
}

void ResourceCache::RemoveBundleRef(BundleCache* r, int cnt, bool unloadLoadedAssets) {
    if (!r || r->refCount == 0) return;
    r->refCount = std::max(0, r->refCount - cnt);
    // Keeps pathRefs within the total. With refCount 3, pathRefs 2 and cnt 2, both end at 1.
    r->pathRefs = std::min(r->pathRefs, r->refCount);
    if (r->refCount > 0) return;
    Retire(r, unloadLoadedAssets);
}

void ResourceCache::RemoveBundleRef(std::string_view bundleName, int cnt, bool unloadLoadedAssets) {
    if (bundleName.empty()) return;
    RemoveBundleRef(GetRecord(bundleName), cnt, unloadLoadedAssets);
}

void ResourceCache::RemoveBundleAndDepenRef(BundleCache* r, int cnt, bool unloadLoadedAssets) {
    if (!r || r->refCount == 0) return;
    r->refCount = std::max(0, r->refCount - cnt);
    r->pathRefs = std::min(r->pathRefs, r->refCount);
    // Dependencies are given back (and possibly unloaded) before the main bundle.
    r->RemoveDepenBundleRef(cnt, unloadLoadedAssets);
    if (r->refCount > 0) return;
    Retire(r, unloadLoadedAssets);
}

void ResourceCache::RemoveBundleAndDepenRef(std::string_view bundleName, int cnt,
                                            bool unloadLoadedAssets) {
    if (bundleName.empty()) return;
    RemoveBundleAndDepenRef(GetRecord(bundleName), cnt, unloadLoadedAssets);
}

std::string ResourceCache::DumpCacheInfo(bool refCount, bool printDepen) {
    auto list = Core::ListPool<BundleCache*>::Get();
    for (auto& [name, rec] : Dict()) list->push_back(rec.get());
    // Sorted by name, so that two dumps can be compared whatever order the map yields.
    std::sort(list->begin(), list->end(), [](const BundleCache* a, const BundleCache* b) {
        return a->bundleName < b->bundleName;
    });
    std::string out;
    for (const BundleCache* r : *list) {
        if (refCount) out += "RefCount:" + std::to_string(r->refCount) + " || ";
        out += r->bundleName;
        out += '\n';
        if (printDepen && r->depenList_) {
            for (const DepenRef& d : *r->depenList_)
                if (const BundleCache* dep = d.get()) out += "    ->" + dep->bundleName + "\n";
        }
    }
    Core::ListPool<BundleCache*>::Release(std::move(list));
    return out;
}

void ResourceCache::Clear() {
    auto& dict = Dict();
    std::vector<std::unique_ptr<BundleCache>> all;
    all.reserve(dict.size());
    // All records leave the map before the first unload, so hooks see an empty registry. Counts
    // are ignored here, and no dependency references are given back one by one.
    for (auto& [name, rec] : dict) all.push_back(std::move(rec));
    dict.clear();
    for (auto& rec : all) {
        rec->Unload(true);
        rec->bundleName.clear();
        rec->refCount = rec->pathRefs = 0;
        ++rec->generation_;
        Pool().push_back(std::move(rec));
    }
}

}  // namespace corva

namespace corva {

void ResourceCache::Bind(lua::Module& m) {
    using S = const std::string&;
    lua::Class<BundleCache>(m, "ResourceCache.BundleCache")
        .Property("bundleName", [](const BundleCache& r) { return r.bundleName; })
        .Property("assetBundle", [](const BundleCache& r) { return r.assetBundle.get(); })
        .Property("refCount", [](const BundleCache& r) { return r.refCount; })
        .Property("depenList", [](const BundleCache& r) { return r.DepenNames(); })
        .Method("RemoveDepenBundleRef", &BundleCache::RemoveDepenBundleRef)
        .Method("Unload", &BundleCache::Unload);
    lua::Class<ResourceCache>(m, "ResourceCache")
        .Static("GetBundle", [](S n) { return GetBundle(n); })
        .Static("AddBundleRef", [](engine::AssetBundle* b, S n) { return AddBundleRef(b, n); })
        .Static("AddBundleAndDepenRef",
                [](engine::AssetBundle* b, S n, std::optional<std::vector<std::string>> deps) {
                    // A missing list from the script becomes a null pointer, which means no
                    // dependencies.
                    return AddBundleAndDepenRef(b, n, deps ? &*deps : nullptr);
                })
        .Static("GetDict",
                [] {
                    std::map<std::string, BundleCache*> out;
                    // The script gets a snapshot: the map is copied and ordered by name, but the
                    // record pointers are the live ones.
                    for (const auto& [name, record] : Dict()) out.emplace(name, record.get());
                    return out;
                })
        .Static("RemoveBundleRef",
                [](S n, int cnt, bool unload) { RemoveBundleRef(n, cnt, unload); })
        .Static("RemoveBundleAndDepenRef",
                [](S n, int cnt, bool unload) { RemoveBundleAndDepenRef(n, cnt, unload); })
        .Static("GetCacheCount", &ResourceCache::GetCacheCount)
        .Static("DumpCacheInfo", &ResourceCache::DumpCacheInfo);
}

}  // namespace corva
