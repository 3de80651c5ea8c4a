#pragma once
// Start-up's process-wide state (the game manager, the outside doors) back to its start
// value; tests call it between cases.

namespace corva {

void ResetStartupState();

}  // namespace corva
