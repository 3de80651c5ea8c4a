/*
 * Resolves a sprite's resource path to an atlas and a sprite name, loads the atlas's bundle and
 * hands out copies kept per atlas instance id, falling back to a direct sprite load when the path
 * has no atlas or the atlas does not load. An atlas has to pass through registAtlasWithAb before
 * getSpriteFromAtlas will cache for it, so the load paths register first and fetch second.
 * Registration also chains a hook onto the bundle's record, which leads back through
 * ClearBundleAtlases to destroy the copies before the bundle goes. The late-bound atlas requests
 * of the engine end in the same registration.
 */
#include "client/content/sprite_cache.h"

#include <algorithm>

#include "client/content/resource_helper.h"
#include "client/content/resource_node.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

using engine::Sprite;
using engine::SpriteAtlas;

// The handler checks IsCreated first, so a request arriving while no cache exists is ignored
// instead of reaching for the instance.
void SpriteCache::OnCreate() {
    atlasRequestId_ = engine::SpriteAtlasManager::AddAtlasRequested(
        [](const std::string& name, engine::SpriteAtlasManager::Supply supply) {
            if (IsCreated()) Instance()->OnAtlasRequested(name, std::move(supply));
        });
}

// Unsubscribes before clearing, so no new request is taken during the teardown; id 0 means not
// subscribed. Unload hooks already placed on bundle records stay there, which is why they test
// IsCreated themselves.
void SpriteCache::OnDispose() {
    if (atlasRequestId_) engine::SpriteAtlasManager::RemoveAtlasRequested(atlasRequestId_);
    atlasRequestId_ = 0;
    ClearAllSpriteCache();
    bundleAtlases_.clear();
}

// Counts entries, including names cached as null; an unregistered atlas also gives 0.
size_t SpriteCache::cachedCount(int instanceID) const {
    auto it = spriteCache_.find(instanceID);
    return it == spriteCache_.end() ? 0 : it->second.size();
}

// Copies that were destroyed elsewhere test as null and are skipped.
void SpriteCache::DestroyAll(Inner& inner) {
    for (auto& [name, sprite] : inner)
        if (sprite) engine::DestroyAsset(sprite.get());
    inner.clear();
}

// Looks in the cache before asking the atlas. A null the atlas returned for an unknown name is
// cached too: its entry is empty but not marked destroyed, so the next call returns null without
// asking again. An entry whose sprite was destroyed fails both tests and is replaced.
Sprite* SpriteCache::getSpriteFromAtlas(SpriteAtlas* atlas, std::string_view spriteName) {
    if (!atlas || !atlas->alive()) return nullptr;
    auto inner = spriteCache_.find(atlas->GetInstanceID());
    if (inner != spriteCache_.end()) {
        auto hit = inner->second.find(std::string(spriteName));
        // A cached copy destroyed by someone else is made again.
        if (hit != inner->second.end() && (hit->second || !hit->second.WasDestroyed()))
            return hit->second.get();
    }
    Sprite* sprite = atlas->GetSprite(spriteName);
    // Stored only for a registered atlas. For an unregistered one each call asks the atlas again,
    // and nothing here will destroy the result.
    if (inner != spriteCache_.end())
        inner->second[std::string(spriteName)] = engine::Ref<Sprite>(sprite);
    return sprite;
}

// Can be called on every load of the same atlas: an existing cache is kept, the id is listed once
// per bundle, and the hook is installed again only if the record changed. A null or dead atlas is
// ignored, so callers may pass a failed load's result.
void SpriteCache::registAtlasWithAb(SpriteAtlas* atlas, engine::AssetBundle* ab,
                                    std::string_view abName) {
    if (!atlas || !atlas->alive()) return;
    const int id = atlas->GetInstanceID();
    if (!spriteCache_.count(id)) {
        Inner inner;
        // Room for half the sprites, 20 for an atlas of 40; the map grows if more are used.
        inner.reserve(static_cast<size_t>(atlas->spriteCount() / 2));
        spriteCache_.emplace(id, std::move(inner));
    }
    // Without a bundle the atlas still gets a cache, but no unload will clear it; that takes
    // clearSpriteCache or ClearAllSpriteCache.
    if (!ab) return;
    BundleCache* record = ResourceCache::GetRecord(abName);
    if (!record) return;
    // Keyed by the record's own name rather than abName, so the hook below, which captures that
    // same name, finds this entry.
    auto& entry = bundleAtlases_[record->bundleName];
    if (std::find(entry.atlasIds.begin(), entry.atlasIds.end(), id) == entry.atlasIds.end())
        entry.atlasIds.push_back(id);
    // The address alone does not prove the hook is ours: the same record may have moved on to
    // another generation, or its hook may have been emptied. Either case installs it afresh.
    if (entry.record == record && entry.generation == record->generation() &&
        record->onBeforeUnload)
        return;  // our hook is in place
    // One hook per bundle clears all its atlases; a hook already there still runs.
    auto previous = std::move(record->onBeforeUnload);
    const std::string name = record->bundleName;
    record->onBeforeUnload = [name, previous = std::move(previous)](BundleCache& r) {
        if (IsCreated()) Instance()->ClearBundleAtlases(name);
        if (previous) previous(r);
    };
    entry.record = record;
    entry.generation = record->generation();
}

// Takes the ids out and erases the entry before clearing, so a later registration starts a new
// list and installs a new hook.
void SpriteCache::ClearBundleAtlases(const std::string& bundleName) {
    auto it = bundleAtlases_.find(bundleName);
    if (it == bundleAtlases_.end()) return;
    const std::vector<int> ids = std::move(it->second.atlasIds);
    bundleAtlases_.erase(it);
    for (int id : ids) clearSpriteCache(id);
}

// An id with no cache is ignored, so ids left in a bundle's list after an earlier clear do no
// harm.
void SpriteCache::clearSpriteCache(int instanceID) {
    auto it = spriteCache_.find(instanceID);
    if (it == spriteCache_.end()) return;
    DestroyAll(it->second);
    spriteCache_.erase(it);
}

// Also drops the registrations, but leaves the bundle lists and hooks in place. The next load of
// an atlas registers it again and finds its hook still valid.
void SpriteCache::ClearAllSpriteCache() {
    if (ResourceHelper::IsDebug)
        engine::Log::Info("spriteCache.Count=" + std::to_string(spriteCache_.size()));
    for (auto& [id, inner] : spriteCache_) DestroyAll(inner);
    spriteCache_.clear();
}

// Null sends LoadSprite on to the direct load; that includes running without release resources,
// where no atlas is tried.
SpriteAtlas* SpriteCache::loadSpriteAtlas(std::string_view atlasPath, ResourceNode* resNode) {
    if (atlasPath.empty() || !ResourceHelper::UseReleaseResource()) return nullptr;
    ResourceHelper* helper = ResourceHelper::Instance();
    const ResourceInfo* info = helper->GetResourceNode(atlasPath);
    if (!info) return nullptr;
    const std::string bundleName = info->assetBundleName;
    const std::string assetPath = info->resourcePath;
    engine::AssetBundle* bundle = helper->LoadMainAssetBundle(bundleName);
    if (!bundle) {
        engine::Log::Warning("Can not found assetbundle by name:" + bundleName);
        return nullptr;
    }
    // Recorded as soon as the bundle is loaded, before the asset lookup, so the node accounts for
    // the bundle even if the atlas is missing from it.
    if (resNode) resNode->AddAssetRef(bundleName);
    auto* atlas = bundle->LoadAsset<SpriteAtlas>(assetPath);
    if (!atlas) return nullptr;
    registAtlasWithAb(atlas, bundle, bundleName);
    return atlas;
}

// Falls back to the direct load only when no atlas is found. If the atlas loads but lacks the
// sprite, the result is null.
Sprite* SpriteCache::LoadSprite(std::string_view resourcePath, ResourceNode* resNode) {
    if (resourcePath.empty()) return nullptr;
    ResourceHelper* helper = ResourceHelper::Instance();
    std::string atlasPath, spriteName;
    if (helper->GetAtlasName(resourcePath, atlasPath, spriteName)) {
        if (SpriteAtlas* atlas = loadSpriteAtlas(atlasPath, resNode))
            return getSpriteFromAtlas(atlas, spriteName);
    }
    return helper->Load<Sprite>(resourcePath, resNode);
}

void SpriteCache::LoadSpriteAsync(std::string_view resourcePath, ResourceNode* resNode,
                                  SpriteCallback resourceLoadedCall) {
    if (resourcePath.empty()) {
        if (resourceLoadedCall) resourceLoadedCall(nullptr);
        return;
    }
    ResourceHelper* helper = ResourceHelper::Instance();
    // A node destroyed before the sprite arrives gives the load's reference back.
    const bool nodeGiven = resNode != nullptr;
    engine::Ref<ResourceNode> node(resNode);
    // The fallback load copies the callback, because the original is moved into the atlas request
    // further down. The node is held as a Ref beside the nodeGiven flag: a null Ref alone could
    // not tell a destroyed node from one never passed.
    auto plain = [helper, path = std::string(resourcePath), node, nodeGiven,
                  cb = resourceLoadedCall]() mutable {
        helper->_LoadAsync(path, engine::AssetTypeQuery::Of<Sprite>(),
                           [helper, node, nodeGiven, cb](engine::Object* o, engine::AssetBundle* b,
                                                         const std::string& bundleName) {
                               if (cb) cb(dynamic_cast<Sprite*>(o));
                               if (b && nodeGiven) helper->Record(node.get(), true, bundleName);
                           });
    };
    std::string atlasPath, spriteName;
    if (!helper->GetAtlasName(resourcePath, atlasPath, spriteName)) {
        plain();
        return;
    }
    helper->_LoadAsync(atlasPath, engine::AssetTypeQuery::Of<SpriteAtlas>(),
                       [helper, node, nodeGiven, spriteName, cb = std::move(resourceLoadedCall),
                        plain = std::move(plain)](engine::Object* o, engine::AssetBundle* b,
                                                  const std::string& bundleName) mutable {
                           auto* atlas = dynamic_cast<SpriteAtlas*>(o);
                           if (!atlas) {
                               plain();
                               return;
                           }
                           // Decided before the callback runs, so the reference is either added to
                           // the node here or given back below, not both, even if the callback
                           // destroys the node.
                           const bool nodeGone = nodeGiven && !node;
                           if (b && nodeGiven && !nodeGone) node->AddAssetRef(bundleName);
                           SpriteCache* self = Instance();
                           self->registAtlasWithAb(atlas, b, bundleName);
                           if (cb) cb(self->getSpriteFromAtlas(atlas, spriteName));
                           // Comes after the callback: giving the reference back earlier could let
                           // the bundle unload, and its hook would destroy the sprite before it
                           // was delivered.
                           if (b && nodeGone) helper->GiveBack(bundleName);
                       });
}

// Maps the atlas name to its path and answers the engine in both outcomes, with null for an
// unknown name or a failed load. The atlas is registered afterwards, so its later sprite copies
// are cached and cleared with the bundle.
void SpriteCache::OnAtlasRequested(const std::string& atlasName, AtlasCallback callback) {
    ResourceHelper* helper = ResourceHelper::Instance();
    auto it = helper->atlasMap().find(atlasName);
    if (it == helper->atlasMap().end()) {
        if (callback) callback(nullptr);
        engine::Log::Error("can not find atlas path with name=: " + atlasName + " ");
        return;
    }
    const std::string atlasPath = it->second;
    if (ResourceHelper::IsDebug) engine::Log::Error("atlasRequested: " + atlasPath + " ");
    helper->_LoadAsync(atlasPath, engine::AssetTypeQuery::Of<SpriteAtlas>(),
                       [cb = std::move(callback)](engine::Object* o, engine::AssetBundle* b,
                                                  const std::string& bundleName) {
                           auto* atlas = dynamic_cast<SpriteAtlas*>(o);
                           if (cb) cb(atlas);
                           Instance()->registAtlasWithAb(atlas, b, bundleName);
                       });
}

// Adds to the scripts' ResourceHelper class; the receiver is unused and the calls go to this
// singleton.
void SpriteCache::Bind(lua::Module& m) {
    using RH = ResourceHelper;
    using S = const std::string&;
    lua::Class<RH>(m, "ResourceHelper")
        .Method("LoadSprite",
                [](RH&, S p, ResourceNode* n) { return Instance()->LoadSprite(p, n); })
        .Method("LoadSpriteAsync",
                [](RH&, S p, ResourceNode* n, SpriteCallback cb) {
                    Instance()->LoadSpriteAsync(p, n, std::move(cb));
                })
        .Method("ClearAllSpriteCache", [](RH&) { Instance()->ClearAllSpriteCache(); });
}

}  // namespace corva
