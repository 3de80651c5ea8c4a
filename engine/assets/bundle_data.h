#pragma once
// Internal state of a loaded bundle, shared by the bundle, its asset loaders and the
// template builder. Not part of the public interface.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_format.h"

namespace engine {

class TemplateContext;
class GameObject;
class Transform;

namespace detail {

struct BundleData {
    bundle_format::Contents contents;
    std::vector<uint8_t> bytes;       // the whole container; blobs point into it
    std::string origin;               // file path or "memory", for error lines
    std::vector<Ref<Object>> loaded;  // per asset entry
    std::vector<bool> loading;        // per asset entry: guards reference cycles
    std::unordered_map<std::string, std::vector<size_t>> byPath;  // lower-case keys
    std::unordered_map<std::string, std::vector<size_t>> byName;

    std::span<const uint8_t> Blob(const bundle_format::AssetEntry& e) const {
        if (!e.hasBlob) return {};
        return std::span<const uint8_t>(bytes).subspan(contents.blobStart + e.blobOffset,
                                                       e.blobSize);
    }
};

// The first entry at `key` of the queried type (and, when given, of exactly that stored
// type name), built on first use.
Object* LoadFromBundle(AssetBundle* bundle, std::string_view key, AssetTypeQuery type,
                       std::string_view exactType);

// Builds a template node and its subtree under `parent` (null: at the root of the active
// scene). Null with a reason in `error` when the node is malformed; nothing is left behind.
GameObject* BuildTemplateNode(const nlohmann::json& node, Transform* parent, TemplateContext& ctx,
                              std::string* error);

std::string AsciiLower(std::string_view s);

}  // namespace detail
}  // namespace engine
