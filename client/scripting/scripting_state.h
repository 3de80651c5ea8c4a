#pragma once
// The scripting bridge's process-wide state (log buffers, the binder hook, quit steps) back to its
// start value; tests call it between cases.

namespace corva {

void ResetScriptingState();

}  // namespace corva
