/*
 * Resets the game manager first and the replaceable outside calls after it.
 */
#include "client/startup/startup_state.h"

#include "client/startup/game_manager.h"
#include "client/startup/startup_seams.h"

namespace corva {

void ResetStartupState() {
    startup::GameManager::ResetInstance();
    startup::StartupSeams::Reset();
}

}  // namespace corva
