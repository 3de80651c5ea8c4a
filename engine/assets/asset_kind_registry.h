#pragma once
// Stored asset kinds added by other engine modules (the animator's controllers): a kind is a
// "type" name of a bundle entry and how its fields build the object. Register before the
// first bundle loads; registering a name again replaces it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"

namespace engine {

class AssetBundle;
class TemplateContext;

struct AssetKindInput {
    AssetBundle& bundle;
    const nlohmann::json& fields;
    std::span<const uint8_t> blob;
    TemplateContext& refs;  // resolves {"$ref": …} fields
};

// make throws (std::exception) for bad fields: the load gives null and an error line.
void RegisterAssetKind(std::string type,
                       std::function<std::unique_ptr<Asset>(const AssetKindInput&)> make,
                       std::function<std::unique_ptr<Object>()> prototype);

}  // namespace engine
