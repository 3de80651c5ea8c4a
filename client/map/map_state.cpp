/*
 * Restores the map's shared static state, partly through the owners' reset functions and partly by
 * changing statics directly. A new static has to be added here by hand, or its value carries over
 * into the next test.
 */
#include "client/map/map_state.h"

#include "client/map/fow_logic_mgr.h"
#include "client/map/fow_system.h"
#include "client/map/grass.h"
#include "client/map/lod_scale.h"
#include "client/map/scene_lighting.h"
#include "client/map/scene_objects.h"
#include "client/map/sort_mgr.h"
#include "client/map/territory_helper.h"

namespace corva {

void ResetMapState() {
    CTerritoryHelper::ResetShared();
    FOWLogicMgr::ResetPools();
    FOWSystem::ResetStatics();
    SortMgr::ResetInstance();
    LodScaleManager::Reset();
    SceneEffectManager::ResetStatics();
    DayAndNightEffect::_Lights.clear();
    GFXEnvSwitcher::_stack.clear();
    LightingTod::_stack.clear();
    ComputeInstancingGrass::debug = false;
}

}  // namespace corva
