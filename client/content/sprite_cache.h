#pragma once
// Sprites by the resource path of their source image, served from sprite atlases through a
// per-atlas cache of sprite copies; the engine's request for a late-bound atlas; and the
// clearing of an atlas's cache before its bundle is unloaded. These are the loader's sprite
// members: the scripts reach them as `ResourceHelper.LoadSprite` and so on. Main thread only.
//
// Every atlas registered with a bundle has its cache cleared before that bundle unloads,
// however many atlases the bundle holds. Sprites handed out are engine objects: a holder
// that keeps one past its atlas's clear sees it as destroyed, never as dangling.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/content/resource_cache.h"
#include "client/core/singleton.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_atlas.h"

namespace lua {
class Module;
}

namespace corva {

class ResourceNode;

class SpriteCache : public Singleton<SpriteCache> {
  public:
    using SpriteCallback = std::function<void(engine::Sprite*)>;
    using AtlasCallback = std::function<void(engine::SpriteAtlas*)>;

    engine::Sprite* LoadSprite(std::string_view resourcePath, ResourceNode* resNode);
    void LoadSpriteAsync(std::string_view resourcePath, ResourceNode* resNode,
                         SpriteCallback resourceLoadedCall);
    engine::SpriteAtlas* loadSpriteAtlas(std::string_view atlasPath, ResourceNode* resNode);
    engine::Sprite* getSpriteFromAtlas(engine::SpriteAtlas* atlas, std::string_view spriteName);
    void registAtlasWithAb(engine::SpriteAtlas* atlas, engine::AssetBundle* ab,
                           std::string_view abName);
    void clearSpriteCache(int instanceID);
    void ClearAllSpriteCache();
    void OnAtlasRequested(const std::string& atlasName, AtlasCallback callback);

    // Registered atlases and their cached sprites (tests and diagnostics).
    size_t atlasCount() const { return spriteCache_.size(); }
    size_t cachedCount(int instanceID) const;

    // ResourceHelper.LoadSprite, LoadSpriteAsync and ClearAllSpriteCache.
    static void Bind(lua::Module& m);

  protected:
    // Subscribes the late-bound atlas request; the dispose unsubscribes it.
    void OnCreate() override;
    void OnDispose() override;

  private:
    friend class Singleton<SpriteCache>;
    SpriteCache() = default;

    using Inner = std::unordered_map<std::string, engine::Ref<engine::Sprite>>;
    static void DestroyAll(Inner& inner);
    // Clears every atlas registered with the bundle of that record (its unload hook).
    void ClearBundleAtlases(const std::string& bundleName);

    std::unordered_map<int, Inner> spriteCache_;
    // Atlases registered per bundle, and the record generation whose hook is installed.
    struct BundleAtlases {
        std::vector<int> atlasIds;
        const BundleCache* record = nullptr;
        uint32_t generation = 0;
    };
    std::unordered_map<std::string, BundleAtlases> bundleAtlases_;
    uint64_t atlasRequestId_ = 0;
};

}  // namespace corva
