#include "client/map/map_types.h"

#include "client/map/territory_helper.h"
#include "engine/assets/component_types.h"
#include "lua/binder.h"

namespace corva {

void RegisterMapTypes() {}

void BindMap(lua::Module& m) {
    CTerritoryHelper::Bind(m);
}

}  // namespace corva
