#include "client/map/map_types.h"

#include "client/map/fog_math.h"
#include "client/map/territory_helper.h"
#include "engine/assets/component_types.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

void RegisterMapTypes() {
    engine::ComponentTypes::Register<FogMath>();
}

void BindMap(lua::Module& m) {
    CTerritoryHelper::Bind(m);
    lua::BindType<FogMath>(m);
}

}  // namespace corva
