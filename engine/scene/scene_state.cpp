/*
 * Resets the scene layer by handing the work to ResetWorld.
 */
#include "engine/scene/scene_state.h"

#include "engine/scene/scene.h"

namespace engine {

void ResetSceneState() {
    ResetWorld();
}

}  // namespace engine
