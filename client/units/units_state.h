#pragma once
// The units service's process-wide state back to its start value; tests call it between
// cases.

namespace corva {

void ResetUnitsState();

}  // namespace corva
