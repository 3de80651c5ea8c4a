#pragma once
// The reference-counted registry of loaded bundles. Every load by resource path takes one
// reference on the asset's bundle and one on each dependency; every release gives them back;
// a bundle unloads when its count reaches zero, and only then. Main thread only.
//
// Besides the count, a record remembers how many of its references no resource node owns
// (`pathRefs`): a release by path may give back only those, so it cannot unload a bundle
// that nodes still hold.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/content/resource_map.h"
#include "engine/scene/object.h"

namespace engine {
class AssetBundle;
}
namespace lua {
class Module;
}

namespace corva {

class ResourceCache {
  public:
    class BundleCache;
    // A dependency record with the generation it had when listed, so a record that was
    // pooled and reused meanwhile is never counted by mistake.
    struct DepenRef {
        BundleCache* record = nullptr;
        uint32_t generation = 0;
        BundleCache* get() const;
    };
    using DepenList = std::unique_ptr<std::vector<DepenRef>>;

    class BundleCache {
      public:
        std::string bundleName;
        engine::Ref<engine::AssetBundle> assetBundle;
        int refCount = 0;
        // References no resource node has taken over; a release by path gives back at most
        // these.
        int pathRefs = 0;
        // Called once, right before the bundle is unloaded.
        std::function<void(BundleCache&)> onBeforeUnload;

        const DepenList& depenList() const { return depenList_; }
        void SetDepenList(DepenList list);
        std::vector<std::string> DepenNames() const;

        void RemoveDepenBundleRef(int cnt, bool unloadLoadedAssets);
        void Unload(bool unloadLoadedAssets);
        uint32_t generation() const { return generation_; }

      private:
        friend class ResourceCache;
        DepenList depenList_;
        uint32_t generation_ = 1;
    };

    // The live bundle of a record, or null (no record, or its bundle was unloaded behind the
    // cache).
    static engine::AssetBundle* GetBundle(std::string_view bundleName);
    static BundleCache* GetRecord(std::string_view bundleName);
    // One reference; an empty name means the bundle's own name. A record whose bundle died
    // takes the new one.
    static BundleCache* AddBundleRef(engine::AssetBundle* assetBundle, std::string_view bundleName);
    // One reference on the bundle and on each dependency record; the dependency list is
    // built once per record from the records present.
    static BundleCache* AddBundleAndDepenRef(engine::AssetBundle* assetBundle,
                                             std::string_view bundleName,
                                             const std::vector<std::string>* depenList);
    static void RemoveBundleRef(std::string_view bundleName, int cnt, bool unloadLoadedAssets);
    static void RemoveBundleRef(BundleCache* record, int cnt, bool unloadLoadedAssets);
    static void RemoveBundleAndDepenRef(std::string_view bundleName, int cnt,
                                        bool unloadLoadedAssets);
    static void RemoveBundleAndDepenRef(BundleCache* record, int cnt, bool unloadLoadedAssets);

    static int GetCacheCount() { return static_cast<int>(Dict().size()); }
    static const StringMap<std::unique_ptr<BundleCache>>& GetDict() { return Dict(); }
    static std::string DumpCacheInfo(bool refCount, bool printDepen);

    // Unloads and forgets everything (tests, and quit).
    static void Clear();
    static void Bind(lua::Module& m);

  private:
    static StringMap<std::unique_ptr<BundleCache>>& Dict();
    static std::vector<std::unique_ptr<BundleCache>>& Pool();
    static void Retire(BundleCache* record, bool unloadLoadedAssets);
};

using BundleCache = ResourceCache::BundleCache;

}  // namespace corva
