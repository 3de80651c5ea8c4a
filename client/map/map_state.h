#pragma once
// The map module's process-wide state back to its start value; tests call it between cases.

namespace corva {

void ResetMapState();

}  // namespace corva
