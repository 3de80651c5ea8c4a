#pragma once
// The engine core's process-wide state (clock, application and screen facts, settings) back
// to its start value. The product never calls it; tests do between cases.

namespace engine {

void ResetCoreState();

}  // namespace engine
