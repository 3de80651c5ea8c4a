/*
 * Copies the jitter and model records of shape slots, and hooks shape configs up to asset loading
 * and to Lua. A stored config is built whole or not at all, since bad input throws before the
 * config is returned.
 */
#include "client/units/troop_shape_config.h"

#include <memory>
#include <stdexcept>

#include "engine/assets/asset_kind_registry.h"
#include "engine/assets/component_types.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

void TroopRoleRandom::Copy(const TroopRoleRandom* other) {
    if (!other) {
        // The ranges and radius keep their old values; only the type is reset.
        randomType = TroopRoleRandomType::None;
        return;
    }
    randomType = other->randomType;
    randomHorizontal = other->randomHorizontal;
    randomVertical = other->randomVertical;
    randomCircle = other->randomCircle;
}

void TroopRoleRes::Copy(const TroopRoleRes* other) {
    if (!other) {
        // resPath stays as it was, so read it together with type.
        type = TroopRoleResType::FromType;
        return;
    }
    type = other->type;
    resPath = other->resPath;
}

void RegisterTroopShapeAssetKind() {
    engine::RegisterAssetKind(
        std::string(TroopShapeConfig::kTypeName),
        [](const engine::AssetKindInput& in) -> std::unique_ptr<engine::Asset> {
            // Checked first, so ReadStored is only handed an object.
            if (!in.fields.is_object()) throw std::runtime_error("the fields are not an object");
            auto config = std::make_unique<TroopShapeConfig>();
            // Throws naming every bad field: the load then fails with that line.
            engine::detail::ReadStored(*config, in.fields, in.refs);
            return config;
        },
        [] { return std::make_unique<TroopShapeConfig>(); });
}

void BindTroopShapeTypes(lua::Module& m) {
    lua::BindType<TroopRoleRandom>(m);
    lua::BindType<TroopRoleRes>(m);
    lua::BindType<TroopHero>(m);
    lua::BindType<TroopSoldier>(m);
    // TroopRole has no Describe of its own; TroopHero and TroopSoldier each describe the inherited
    // localPos.
    lua::BindType<TroopShapeConfig>(m);
}

}  // namespace corva
