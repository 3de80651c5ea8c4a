/*
 * Answers lookups in the manifest's map of bundle names to entries, handing out copies so a
 * caller's list survives a later Set of the same bundle. An unknown name is no error, so it looks
 * the same as a bundle without dependencies or hash.
 */
#include "engine/assets/asset_bundle_manifest.h"

namespace engine {

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& [name, e] : entries_) out.push_back(name);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    auto it = entries_.find(bundle);
    return it == entries_.end() ? std::vector<std::string>{} : it->second.all;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    auto it = entries_.find(bundle);
    return it == entries_.end() ? std::vector<std::string>{} : it->second.direct;
}

std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    auto it = entries_.find(bundle);
    return it == entries_.end() ? std::string{} : it->second.hash;
}

}  // namespace engine
