#pragma once
// The core's process-wide state (services, queues, the game-client slot, the debug
// console, the script folders) back to its start value; tests call it between cases.

namespace corva {

void ResetCoreState();

}  // namespace corva
