#include "client/map/map_types.h"

#include "client/map/camera_controller.h"
#include "client/map/fog_math.h"
#include "client/map/fow_logic_mgr.h"
#include "client/map/fow_system.h"
#include "client/map/grid_overlays.h"
#include "client/map/sort_mgr.h"
#include "client/map/territory_helper.h"
#include "engine/assets/component_types.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/ui/event_data.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

void RegisterMapTypes() {
    engine::ComponentTypes::Register<FogMath>();
    engine::ComponentTypes::Register<FOWSystem>();
    engine::ComponentTypes::Register<FOWRender>();
    engine::ComponentTypes::Register<CameraController>();
    engine::ComponentTypes::Register<SortMark>();
    engine::ComponentTypes::Register<CameraViewerRect>();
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
    FOWLogicMgr::Bind(m);
    lua::BindType<CameraController>(m);
    lua::BindType<SortMark>(m);
    lua::BindType<GridMeshRenderer>(m);
    lua::BindType<SectorControl>(m);
}

}  // namespace corva
