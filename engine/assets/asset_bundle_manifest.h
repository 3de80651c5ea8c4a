#pragma once
// The manifest of a content build: every bundle with its full (flattened) and direct
// dependency lists and a content hash. It lives as the asset "AssetBundleManifest" in the
// bundle named "AssetBundle" (the file "AssetBundle" in the bundle root).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

inline constexpr std::string_view kManifestBundleName = "AssetBundle";
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

class AssetBundleManifest : public Asset {
  public:
    struct Entry {
        std::vector<std::string> all;     // every dependency, all levels, stable order
        std::vector<std::string> direct;  // the bundle's own references
        std::string hash;                 // lower-case hex of the bundle file's content
    };

    AssetBundleManifest() : Asset(std::string(kManifestAssetName)) {}
    std::string_view TypeName() const override { return "AssetBundleManifest"; }

    // Sorted by name.
    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for an unknown bundle. Names are matched exactly.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // "" for an unknown bundle.
    std::string GetAssetBundleHash(std::string_view bundle) const;

    void Set(std::string bundle, Entry entry) { entries_[std::move(bundle)] = std::move(entry); }
    const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }

  private:
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
