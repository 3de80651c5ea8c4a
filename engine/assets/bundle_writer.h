#pragma once
// Writes bundle files, the manifest bundle and "ResourceMap.json". The content-pack tool and
// the tests' fixtures use it.
//
//   BundleWriter w("ui/common");
//   w.Add("Assets/Art/UI/Common/btn.png", "Texture2D", {}, pngBytes);
//   w.Add("Assets/Art/UI/Common/btn.png", "Sprite",
//         {{"texture", BundleWriter::Ref("Assets/Art/UI/Common/btn.png", "", "Texture2D")}});
//   w.WriteFile(root + "ui/common");

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle_manifest.h"

namespace engine {

class BundleWriter {
  public:
    explicit BundleWriter(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // `name` defaults to the file name of `path` without its extension.
    BundleWriter& Add(std::string path, std::string type, nlohmann::json fields = nullptr,
                      std::vector<uint8_t> blob = {}, std::string name = {});
    // `roots` is an array of template nodes.
    BundleWriter& AddScene(std::string name, std::string path, nlohmann::json roots);

    std::vector<uint8_t> Build() const;
    // Creates the folders; false with a reason on failure.
    bool WriteFile(const std::string& path, std::string* error = nullptr) const;

    // A reference value; empty `bundle` means this bundle, empty `type` the first kind.
    static nlohmann::json Ref(std::string path, std::string bundle = {}, std::string type = {});

  private:
    struct Item {
        std::string path, name, type;
        nlohmann::json fields;
        std::vector<uint8_t> blob;
        bool hasBlob;
    };
    std::string name_;
    std::vector<Item> items_;
    nlohmann::json scenes_ = nlohmann::json::array();
};

// The manifest bundle "AssetBundle" with one asset "AssetBundleManifest".
BundleWriter ManifestBundle(const std::map<std::string, AssetBundleManifest::Entry>& bundles);

// "ResourceMap.json": the records by their field names.
struct ResourceMapEntry {
    std::string resourceName;
    std::string resourcePath;
    std::string assetBundleName;
};
struct ResourceMapDependence {
    std::string assetbundleName;
    std::vector<std::string> depenAssetsList;
};
std::string ResourceMapJson(const std::vector<ResourceMapEntry>& infoList,
                            const std::vector<ResourceMapDependence>& depenInfoList);

}  // namespace engine
