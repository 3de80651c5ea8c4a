/*
 * Owns every adopted asset in one process-wide store and splits destruction into two steps.
 * DestroyAsset marks the object dead and moves its ownership from the live map to the dead list;
 * FlushDestroyedAssets later frees that list. Raw pointers therefore outlast the destroy call, but
 * not the next flush.
 */
#include "engine/assets/asset.h"
#include "engine/assets/live_assets.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

namespace {

struct Store {
    std::unordered_map<const Object*, std::unique_ptr<Asset>> live;
    std::vector<std::unique_ptr<Asset>> dead;
};

Store& TheStore() {
    static Store s;
    return s;
}

}  // namespace

namespace detail {
Asset* AdoptAsset(std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    // The raw pointer is both key and result, so it is read before ownership moves into the map.
    // Null is passed back without being stored.
    if (raw) TheStore().live.emplace(raw, std::move(asset));
    return raw;
}
}  // namespace detail

void Asset::DestroyOutsideScene() {
    DestroyAsset(this);
}

void DestroyAsset(Object* object) {
    if (!object || !object->alive()) return;
    auto* asset = dynamic_cast<Asset*>(object);
    if (!asset) {
        // Scene objects go through the world.
        DestroyImmediate(object);
        return;
    }
    auto& s = TheStore();
    auto it = s.live.find(asset);
    asset->Kill();
    // An asset that was never adopted is only marked destroyed; its memory stays with its owner.
    if (it != s.live.end()) {
        s.dead.push_back(std::move(it->second));
        s.live.erase(it);
    }
}

void FlushDestroyedAssets() {
    // Destructors may destroy further assets; take the batch first.
    auto batch = std::move(TheStore().dead);
    TheStore().dead.clear();
    // Assets destroyed by these destructors land in the emptied dead list and wait for the next
    // flush.
    batch.clear();
}

size_t LiveAssetCount() {
    return TheStore().live.size();
}

std::vector<Asset*> LiveAssets() {
    std::vector<Asset*> out;
    out.reserve(TheStore().live.size());
    for (const auto& [key, asset] : TheStore().live) out.push_back(asset.get());
    // The map has no dependable order; sorting by instance ID gives callers a repeatable one.
    std::sort(out.begin(), out.end(), [](const Asset* a, const Asset* b) {
        return a->GetInstanceID() < b->GetInstanceID();
    });
    return out;
}

}  // namespace engine
