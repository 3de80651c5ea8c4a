#pragma once
// The combat service's process-wide state back to its start value; tests call it between
// cases.

namespace corva {

void ResetCombatState();

}  // namespace corva
