#include "client/map/map_state.h"

#include "client/map/territory_helper.h"

namespace corva {

void ResetMapState() {
    CTerritoryHelper::ResetShared();
}

}  // namespace corva
