#include "client/units/units_state.h"

#include "client/units/controller_manager.h"

namespace corva {

void ResetUnitsState() {
    ControllerManager::ResetInstance();
}

}  // namespace corva
