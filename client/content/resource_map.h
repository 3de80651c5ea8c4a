#pragma once
// "ResourceMap.json": which bundle holds each asset by editor resource path, the bundles'
// own dependency lists, and the sprite atlases by name. Built once per set-up, then read on
// every load and release, so the look-ups allocate nothing.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "client/core/json_mapper.h"

namespace corva {

struct ResourceInfo {
    std::string resourceName;     // the name asynchronous loads ask the bundle for
    std::string resourcePath;     // the key; synchronous loads ask the bundle by it
    std::string assetBundleName;  // bundle file relative to the bundle root

    static auto JsonFields() {
        return std::make_tuple(json::Field("resourceName", &ResourceInfo::resourceName),
                               json::Field("resourcePath", &ResourceInfo::resourcePath),
                               json::Field("assetBundleName", &ResourceInfo::assetBundleName));
    }
};

struct DependenceInfo {
    std::string assetbundleName;
    std::vector<std::string> depenAssetsList;  // all levels, flattened

    static auto JsonFields() {
        return std::make_tuple(json::Field("assetbundleName", &DependenceInfo::assetbundleName),
                               json::Field("depenAssetsList", &DependenceInfo::depenAssetsList));
    }
};

struct ResourceInfoList {
    std::vector<ResourceInfo> infoList;
    std::vector<DependenceInfo> depenInfoList;

    static auto JsonFields() {
        return std::make_tuple(json::Field("infoList", &ResourceInfoList::infoList),
                               json::Field("depenInfoList", &ResourceInfoList::depenInfoList));
    }
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// A bundle name from the map may only name a file below the bundle root: relative, no ".."
// or "." segment, no backslash, colon or control character.
bool IsSafeBundleName(std::string_view name);
// Lower-cases ASCII letters only (bundle names are compared byte-wise).
void AsciiLower(std::string& s);

class ResourceMap {
  public:
    // Parses the map text and replaces the tables. On malformed text nothing changes and the
    // reason is in `error`. Duplicate paths (the first wins), unsafe bundle names and
    // duplicate atlas or dependency entries are logged and skipped.
    bool Build(std::string_view text, std::string* error = nullptr);
    void Clear();

    // Exact look-up of one key.
    const ResourceInfo* Find(std::string_view resPath) const;
    // "Assets/Art/" and "Assets/Levels/" paths outside "_Base/" try their "_Base/" form
    // first, then the path itself.
    const ResourceInfo* FindWithBase(std::string_view resPath) const;
    // FindWithBase, then for a ".png" miss the atlas that holds the sprite.
    const ResourceInfo* FindResource(std::string_view resPath) const;

    // The atlas rule: "/Icon/<f>/" names "Icon<f>Atlas", else "/UI/<f>/" names "<f>Atlas";
    // the sprite is the file name without extension. True when the atlas is in the map; the
    // views point into the map and the path.
    bool GetAtlasName(std::string_view path, std::string_view& atlasPath,
                      std::string_view& spriteName) const;
    // The atlas name the rule gives (empty when the path does not fit it), and the sprite name.
    static bool AtlasRule(std::string_view path, std::string& atlasName,
                          std::string_view& spriteName);

    // The map's own dependency list of a bundle, or null.
    const std::vector<std::string>* FindDepends(std::string_view bundle) const;
    // Stores a list taken from elsewhere (the manifest); sanitised like the map's own.
    const std::vector<std::string>& AddDepends(std::string_view bundle,
                                               std::vector<std::string> deps);

    const StringMap<ResourceInfo>& resources() const { return resourceMap_; }
    const StringMap<std::vector<std::string>>& depends() const { return depenMap_; }
    const StringMap<std::string>& atlases() const { return atlasMap_; }

  private:
    StringMap<ResourceInfo> resourceMap_;
    StringMap<std::vector<std::string>> depenMap_;
    StringMap<std::string> atlasMap_;
};

}  // namespace corva
