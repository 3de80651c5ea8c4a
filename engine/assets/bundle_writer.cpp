/*
 * Collects assets and scenes in memory and lays them out only when Build is called. Build is const
 * and leaves the items in place, so a writer can be built again or extended afterwards. Blobs are
 * joined end to end in the order of the Add calls, and each entry records where its own begins.
 * The free functions at the end produce the manifest bundle through the same writer, and the
 * resource map as plain JSON text.
 */
#include "engine/assets/bundle_writer.h"

#include <filesystem>

#include "engine/assets/bundle_format.h"
#include "engine/assets/file_io.h"

namespace engine {

namespace {
// Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole string is the file name.
// Only the last extension goes: "a/btn.min.png" gives "btn.min", while ".cfg" stays whole.
std::string Stem(const std::string& path) {
    std::string file = path.substr(path.rfind('/') + 1);
    auto dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}
}  // namespace

BundleWriter& BundleWriter::Add(std::string path, std::string type, nlohmann::json fields,
                                std::vector<uint8_t> blob, std::string name) {
    if (name.empty()) name = Stem(path);
    if (fields.is_null()) fields = nlohmann::json::object();
    // Taken before the blob is moved away. An empty blob is the same as none, so its entry gets no
    // "blob" key.
    bool hasBlob = !blob.empty();
    items_.push_back({std::move(path), std::move(name), std::move(type), std::move(fields),
                      std::move(blob), hasBlob});
    return *this;
}

BundleWriter& BundleWriter::AddScene(std::string name, std::string path, nlohmann::json roots) {
    nlohmann::json s = {{"name", std::move(name)}, {"roots", std::move(roots)}};
    if (!path.empty()) s["path"] = std::move(path);
    scenes_.push_back(std::move(s));
    return *this;
}

std::vector<uint8_t> BundleWriter::Build() const {
    nlohmann::json header;
    header["name"] = name_;
    header["assets"] = nlohmann::json::array();
    std::vector<uint8_t> blobs;
    for (const Item& it : items_) {
        nlohmann::json a = {{"path", it.path}, {"name", it.name}, {"type", it.type}};
        if (!it.fields.empty()) a["fields"] = it.fields;
        if (it.hasBlob) {
            // The offset is the size of the area before this blob is appended: blobs of 10 and 5
            // bytes get [0, 10] and [10, 5].
            a["blob"] = {blobs.size(), it.blob.size()};
            blobs.insert(blobs.end(), it.blob.begin(), it.blob.end());
        }
        header["assets"].push_back(std::move(a));
    }
    // Parse treats an absent list as empty, so a bundle without scenes can leave the key out.
    if (!scenes_.empty()) header["scenes"] = scenes_;
    return bundle_format::Assemble(header, blobs);
}

bool BundleWriter::WriteFile(const std::string& path, std::string* error) const {
    std::vector<uint8_t> bytes = Build();
    FileError e = WriteFileAtomic(path, bytes);
    if (e != FileError::None) {
        if (error) *error = "cannot write '" + path + "': " + std::string(FileErrorText(e));
        return false;
    }
    return true;
}

// The result is an object whose single key "$ref" holds the target. Empty parts are left out, not
// stored as empty strings.
nlohmann::json BundleWriter::Ref(std::string path, std::string bundle, std::string type) {
    nlohmann::json r = {{"path", std::move(path)}};
    if (!bundle.empty()) r["bundle"] = std::move(bundle);
    if (!type.empty()) r["type"] = std::move(type);
    return {{"$ref", std::move(r)}};
}

BundleWriter ManifestBundle(const std::map<std::string, AssetBundleManifest::Entry>& bundles) {
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [name, e] : bundles)
        list[name] = {{"all", e.all}, {"direct", e.direct}, {"hash", e.hash}};
    BundleWriter w{std::string(kManifestBundleName)};
    w.Add(std::string(kManifestAssetName), "AssetBundleManifest", {{"bundles", std::move(list)}},
          {}, std::string(kManifestAssetName));
    return w;
}

std::string ResourceMapJson(const std::vector<ResourceMapEntry>& infoList,
                            const std::vector<ResourceMapDependence>& depenInfoList) {
    nlohmann::json j;
    // Set up as an array first, since an empty list would otherwise be written as null. The same
    // holds for the second list.
    j["infoList"] = nlohmann::json::array();
    for (const auto& e : infoList)
        j["infoList"].push_back({{"resourceName", e.resourceName},
                                 {"resourcePath", e.resourcePath},
                                 {"assetBundleName", e.assetBundleName}});
    j["depenInfoList"] = nlohmann::json::array();
    for (const auto& d : depenInfoList)
        j["depenInfoList"].push_back(
            {{"assetbundleName", d.assetbundleName}, {"depenAssetsList", d.depenAssetsList}});
    return j.dump(1, '\t');
}

}  // namespace engine
