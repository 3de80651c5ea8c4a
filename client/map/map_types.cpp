#include "client/map/map_types.h"

#include "client/map/fog_math.h"
#include "client/map/grid_overlays.h"
#include "client/map/territory_helper.h"
#include "engine/assets/component_types.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

void RegisterMapTypes() {
    engine::ComponentTypes::Register<FogMath>();
    engine::ComponentTypes::Register<GridMeshRenderer>();
    engine::ComponentTypes::Register<SectorControl>();
    engine::ComponentTypes::Register<GameZoneRenderer>();
    engine::ComponentTypes::Register<PolygonRenderer>();
    engine::ComponentTypes::Register<RectRenderer>();
    engine::ComponentTypes::Register<AllianceGridRenderer>();
    engine::ComponentTypes::Register<EditorGridRenderer>();
}

void BindMap(lua::Module& m) {
    CTerritoryHelper::Bind(m);
    lua::BindType<FogMath>(m);
    lua::BindType<GridMeshRenderer>(m);
    lua::BindType<SectorControl>(m);
}

}  // namespace corva
