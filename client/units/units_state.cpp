#include "client/units/units_state.h"

#include "client/units/controller_manager.h"
#include "client/units/movement_types.h"

namespace corva {

void ResetUnitsState() {
    ControllerManager::ResetInstance();
    ResetMovementState();
}

}  // namespace corva
