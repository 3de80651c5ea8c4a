#pragma once
// The stored asset kinds: how each "type" of a bundle entry is built into an object, and a
// prototype per kind for type queries that must not build anything.

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_type.h"
#include "engine/assets/bundle_data.h"

namespace engine::detail {

struct KindBuildResult {
    Object* object = nullptr;
    std::string error;
};

// Null for an unknown type name.
struct Kind;
const Kind* FindKind(std::string_view typeName);
bool KindAccepts(const Kind& kind, const AssetTypeQuery& query);
KindBuildResult BuildKind(const Kind& kind, AssetBundle& bundle, size_t entry);

}  // namespace engine::detail
