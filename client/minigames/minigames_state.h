#pragma once
// The mini-games' process-wide state back to its start value; tests call it between cases.

namespace corva {

void ResetMinigamesState();

}  // namespace corva
