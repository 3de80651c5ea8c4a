/*
 * Announces the map's classes to two separate registries, the engine's component types and the
 * script module. Neither function reads the other's list, so a component that scripts should reach
 * needs a line in both. Each class passed to lua::BindType here is also registered as a component.
 */
#include "client/map/map_types.h"

#include "client/map/camera_controller.h"
#include "client/map/fog_math.h"
#include "client/map/fow_logic_mgr.h"
#include "client/map/fow_system.h"
#include "client/map/grass.h"
#include "client/map/grid_overlays.h"
#include "client/map/hud_bind.h"
#include "client/map/lod_scale.h"
#include "client/map/polygon_sprite.h"
#include "client/map/render_features.h"
#include "client/map/scene_life.h"
#include "client/map/scene_lighting.h"
#include "client/map/scene_objects.h"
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

// The class is the template argument, so its full definition must be included above; a forward
// declaration is not enough for types whose kTypeName or Describe is used.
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
    engine::ComponentTypes::Register<PolygonSprite>();
    engine::ComponentTypes::Register<HudBind>();
    engine::ComponentTypes::Register<HudBindMgr>();
    engine::ComponentTypes::Register<PlacePointInfo>();
    engine::ComponentTypes::Register<SceneObjectInfo>();
    engine::ComponentTypes::Register<SceneObjectPass>();
    engine::ComponentTypes::Register<BuildingLayer>();
    engine::ComponentTypes::Register<BuildingNode>();
    engine::ComponentTypes::Register<ComputeInstancingGrass>();
    engine::ComponentTypes::Register<ComputeInstancingGrassMgr>();
    engine::ComponentTypes::Register<MapInstanceGrass>();
    engine::ComponentTypes::Register<CloudController>();
    engine::ComponentTypes::Register<BirdController>();
    engine::ComponentTypes::Register<AnimalMove>();
    engine::ComponentTypes::Register<GFXEnvSwitcher>();
    engine::ComponentTypes::Register<LightChanger>();
    engine::ComponentTypes::Register<DayAndNightEffect>();
    engine::ComponentTypes::Register<LightingTod>();
    engine::ComponentTypes::Register<CameraDepthTexture>();
    // This type and the view type below carry the same two stored fields under different type
    // names, so each needs its own registration. Only this one acts on the fields, in Awake.
    engine::ComponentTypes::Register<MeshRendererOrder>();
    engine::ComponentTypes::Register<MeshRendererOrderView>();
    engine::ComponentTypes::Register<BrovanMirror>();
    engine::ComponentTypes::Register<BrovanMirrorPlaneEx>();
    // A volume component rather than a plain one, yet it goes into the same registry; its stored
    // fields come from the settings macro in its header.
    engine::ComponentTypes::Register<VolumLighting>();
    engine::ComponentTypes::Register<MaterialParamSetter>();
}

// Two forms are mixed here. Classes that supply their own static Bind are called directly, and
// none of those six appears in the component list above; the others go through the lua::BindType
// template.
void BindMap(lua::Module& m) {
    CTerritoryHelper::Bind(m);
    lua::BindType<FogMath>(m);
    FOWLogicMgr::Bind(m);
    lua::BindType<CameraController>(m);
    lua::BindType<SortMark>(m);
    lua::BindType<GridMeshRenderer>(m);
    lua::BindType<SectorControl>(m);
    // Its Describe names ui::GrayImage as the base, a class that is not bound in this function.
    lua::BindType<PolygonSprite>(m);
    lua::BindType<HudBind>(m);
    lua::BindType<HudBindMgr>(m);
    LodScaleManager::Bind(m);
    lua::BindType<PlacePointInfo>(m);
    SceneObjectTree::Bind(m);
    lua::BindType<BuildingNode>(m);
    SceneEffectManager::Bind(m);
    lua::BindType<ComputeInstancingGrass>(m);
    lua::BindType<ComputeInstancingGrassMgr>(m);
    lua::BindType<MapInstanceGrass>(m);
    CityPeopleController::Bind(m);
    lua::BindType<LightChanger>(m);
    lua::BindType<DayAndNightEffect>(m);
    // Its Describe marks forceUpdateMaterial as a ScriptField, unlike the parameter slots, which
    // are plain Fields.
    lua::BindType<MaterialParamSetter>(m);
}

}  // namespace corva
