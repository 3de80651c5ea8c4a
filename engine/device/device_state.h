#pragma once
// The phone stand-in's process-wide state (installed services, queued native messages, the
// pinned clock, device facts) back to its start. Tests call it between cases.

namespace engine {

void ResetDeviceState();

}  // namespace engine
