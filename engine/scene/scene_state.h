#pragma once
// The scene layer's process-wide state (every object, scene and routine) back to its start:
// one empty active scene. Tests call it between cases.

namespace engine {

void ResetSceneState();

}  // namespace engine
