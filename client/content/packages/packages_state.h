#pragma once
// Content packages' process-wide state (unpack workers, the start-up UI) back to its start
// value; tests call it between cases.

namespace corva {

void ResetPackagesState();

}  // namespace corva
