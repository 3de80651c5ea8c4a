#include "client/units/units_types.h"

#include "client/units/bezier_line.h"
#include "client/units/bezier_path.h"
#include "client/units/bezier_utils.h"
#include "client/units/movement_types.h"
#include "engine/assets/component_types.h"
#include "lua/describe.h"

namespace corva {

void RegisterUnitsTypes() {
    engine::ComponentTypes::Register<BaziserLine>();
    engine::ComponentTypes::Register<BezierPath>();
    RegisterMovementTypes();
}

void BindUnitsTypes(lua::Module& m) {
    BezierUtils::Bind(m);
    BezierLine::Bind(m);
    lua::BindType<BaziserLine>(m);
    lua::BindType<BezierPath>(m);
    BindMovementTypes(m);
}

}  // namespace corva
