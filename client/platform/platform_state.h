#pragma once
// The platform bridges' process-wide state (SDK bridges, device facts, report flags,
// settings) back to its start value; tests call it between cases.

namespace corva {

void ResetPlatformState();

}  // namespace corva
