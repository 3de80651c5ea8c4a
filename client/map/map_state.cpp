#include "client/map/map_state.h"

#include "client/map/fow_logic_mgr.h"
#include "client/map/fow_system.h"
#include "client/map/sort_mgr.h"
#include "client/map/territory_helper.h"

namespace corva {

void ResetMapState() {
    CTerritoryHelper::ResetShared();
    FOWLogicMgr::ResetPools();
    FOWSystem::ResetStatics();
    SortMgr::ResetInstance();
}

}  // namespace corva
