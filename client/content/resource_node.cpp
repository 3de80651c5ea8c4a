/*
 * Keeps a count per bundle name of the references one scene object holds, and gives them back when
 * the object is destroyed. The load methods pass this node as the owner to the shared
 * ResourceHelper or SpriteCache and keep no result here. A reference taken without a node can be
 * moved onto it with AddAssetRef, and RemoveAssetRef hands one back early. OnDestroy settles what
 * is left once, then runs the registered destroy calls.
 */
#include "client/content/resource_node.h"

#include "client/content/resource_cache.h"
#include "client/content/resource_helper.h"
#include "client/content/sprite_cache.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "lua/describe.h"

namespace corva {

// Moves a reference instead of taking a new one: with pathRefs at 2 and no entry here, the record
// ends at 1 and this node at 1, so the total is unchanged. The name is a bundle name, not a
// resource path.
void ResourceNode::AddAssetRef(std::string_view assetName) {
    thread_local std::string name;  // no allocation per call once grown
    name.assign(assetName);
    AsciiLower(name);
    BundleCache* r = ResourceCache::GetRecord(name);
    if (!r || r->pathRefs <= 0) {
        // Recording it anyway would later give back a reference nobody took.
        engine::Log::Warning("ResourceNode.AddAssetRef: no reference to take over on " + name);
        return;
    }
    --r->pathRefs;
    if (auto it = refAssets_.find(name); it != refAssets_.end())
        ++it->second;
    else
        refAssets_.emplace(name, 1);
}

// Takes a resource path and looks up its bundle in the resource map, so two paths in one bundle
// draw on the same count. Without a helper, a map entry or a count above zero, nothing changes.
void ResourceNode::RemoveAssetRef(std::string_view resourcePath) {
    if (!ResourceHelper::IsCreated()) return;
    const ResourceInfo* info = ResourceHelper::Instance()->GetResourceNode(resourcePath);
    if (!info) return;
    auto it = refAssets_.find(info->assetBundleName);
    if (it == refAssets_.end() || it->second == 0) return;
    // The entry stays at zero: a bundle loaded again through this node reuses it.
    --it->second;
    ResourceCache::RemoveBundleAndDepenRef(it->first, 1, true);
}

// An empty function is dropped here because calling one in OnDestroy would throw.
void ResourceNode::AddDestroyCall(std::function<void()> action) {
    if (action) onDestroyCall_.push_back(std::move(action));
}

// The lookup is exact, while AddAssetRef stores lower-cased names, so pass the name in lower case.
int ResourceNode::RefCount(std::string_view bundleName) const {
    auto it = refAssets_.find(bundleName);
    return it == refAssets_.end() ? 0 : it->second;
}

void ResourceNode::OnDestroy() {
    if (released_) return;
    released_ = true;
    // The map is emptied before the cache is called, so code reached from there finds no counts
    // left to give back twice.
    auto refs = std::move(refAssets_);
    refAssets_.clear();
    // A count of 3 goes back in one call, and entries left at zero by RemoveAssetRef are skipped.
    for (const auto& [name, count] : refs)
        if (count > 0) ResourceCache::RemoveBundleAndDepenRef(name, count, true);
    // Runs in the order added, after the references are gone. The list is moved out first, so a
    // call that adds another does not disturb this loop.
    auto calls = std::move(onDestroyCall_);
    onDestroyCall_.clear();
    for (auto& call : calls) call();
}

engine::Object* ResourceNode::LoadObject(const std::string& resourcePath) {
    return ResourceHelper::Instance()->Load<engine::Object>(resourcePath, this);
}

engine::GameObject* ResourceNode::LoadGameObject(const std::string& resourcePath) {
    return ResourceHelper::Instance()->LoadGameObject(resourcePath, this);
}

void ResourceNode::LoadObjectAsync(const std::string& resourcePath,
                                   std::function<void(engine::Object*)> resourceLoadedCall) {
    ResourceHelper::Instance()->LoadObjectAsync(resourcePath, this, std::move(resourceLoadedCall));
}

void ResourceNode::LoadGameObjectAsync(
    const std::string& resourcePath, std::function<void(engine::GameObject*)> resourceLoadedCall) {
    ResourceHelper::Instance()->LoadGameObjectAsyncWithNode(resourcePath, this,
                                                            std::move(resourceLoadedCall));
}

engine::Sprite* ResourceNode::LoadSprite(const std::string& resourcePath) {
    return SpriteCache::Instance()->LoadSprite(resourcePath, this);
}

void ResourceNode::LoadSpriteAsync(const std::string& resourcePath,
                                   std::function<void(engine::Sprite*)> resourceLoadedCall) {
    SpriteCache::Instance()->LoadSpriteAsync(resourcePath, this, std::move(resourceLoadedCall));
}

// Asks the helper directly, without SpriteCache: the path names the asset and spriteName the
// sprite inside it.
engine::Sprite* ResourceNode::LoadSubSprite(const std::string& resourcePath,
                                            const std::string& spriteName) {
    return ResourceHelper::Instance()->LoadSubAsset<engine::Sprite>(resourcePath, spriteName, this);
}

engine::Texture2D* ResourceNode::LoadTexture(const std::string& resourcePath) {
    return ResourceHelper::Instance()->LoadTexture(resourcePath, this);
}

engine::Material* ResourceNode::LoadMaterial(const std::string& resourcePath) {
    return ResourceHelper::Instance()->LoadMaterial(resourcePath, this);
}

void ResourceNode::LoadTextureAsync(const std::string& resourcePath,
                                    std::function<void(engine::Texture2D*)> resourceLoadedCall) {
    ResourceHelper::Instance()->LoadTextureAsync(resourcePath, this, std::move(resourceLoadedCall));
}

}  // namespace corva

namespace corva {

// The methods Lua sees are listed in Describe in the header, so a new one is added there.
void ResourceNode::Bind(lua::Module& m) {
    lua::BindType<ResourceNode>(m);
}

}  // namespace corva
