/*
 * Runs the registration function of each listed engine and client module in one fixed sequence,
 * beginning with the engine's render types. It names no component types itself, so a new module
 * takes part once its function is called here.
 */
#include "client/startup/component_types.h"

#include "client/audio/audio_manager.h"
#include "client/combat/skill_manager.h"
#include "client/content/content_types.h"
#include "client/content/packages/package_types.h"
#include "client/map/map_types.h"
#include "client/minigames/minigames_types.h"
#include "client/minigames/runner_shooter_types.h"
#include "client/platform/platform_bindings.h"
#include "client/ui/ui_types.h"
#include "client/units/units_types.h"
#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"

namespace corva::startup {

void RegisterComponentTypes() {
    engine::RegisterRenderTypes();
    ui::RegisterUiTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterNavTypes();
    engine::RegisterAudioTypes();
    engine::RegisterAnimTypes();
    RegisterContentTypes();
    RegisterPackageTypes();
    RegisterPlatformTypes();
    RegisterUnitsTypes();
    RegisterMapTypes();
    // Not a repeat of the engine call above: without the qualifier the name means the client's own
    // audio registration.
    RegisterAudioTypes();
    RegisterCombatTypes();
    RegisterMinigamesTypes();
    RegisterRunnerShooterTypes();
}

}  // namespace corva::startup
