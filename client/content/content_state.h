#pragma once
// The content layer's process-wide state (folders, caches, pools, scene loader) back to
// its start value; tests call it between cases.

namespace corva {

void ResetContentState();

}  // namespace corva
