/*
 * Puts back the statics and shared registries that the unit classes keep between calls, one
 * statement for each store. A new process-wide value in these classes needs a line here too, or it
 * leaks into the next case.
 */
#include "client/units/units_state.h"

#include "client/units/animation_events.h"
#include "client/units/controller_manager.h"
#include "client/units/movement_types.h"
#include "client/units/obj_controller.h"
#include "client/units/random_sequence.h"
#include "client/units/soldier_controller.h"
#include "client/units/troop_controller.h"

namespace corva {

void ResetUnitsState() {
    ControllerManager::ResetInstance();
    ResetMovementState();
    AnimationEventMgr::Clear();
    RandomSequenceManager::Clear();
    ObjController::stoppingDistance = ObjController::kDefaultStoppingDistance;
    ObjController::stopSkill = nullptr;
    SoldierController::sCurve.reset();
    TroopController::ResetShared();
}

}  // namespace corva
