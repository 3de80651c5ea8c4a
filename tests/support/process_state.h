#pragma once
// Every module's process-wide state back to its start value, highest layer first, so tests
// pass in any order. A test binary resets the libraries it links: corva_tests defines
// CORVA_LINKS_<library> for each of them, and each binary sees
// only the headers of what it links.

#ifdef CORVA_LINKS_corva_combat
#include "client/combat/combat_state.h"
#endif
#ifdef CORVA_LINKS_corva_content
#include "client/content/content_state.h"
#endif
#ifdef CORVA_LINKS_corva_packages
#include "client/content/packages/packages_state.h"
#endif
#ifdef CORVA_LINKS_corva_core
#include "client/core/core_state.h"
#endif
#ifdef CORVA_LINKS_corva_map
#include "client/map/map_state.h"
#endif
#ifdef CORVA_LINKS_corva_minigames
#include "client/minigames/minigames_state.h"
#endif
#ifdef CORVA_LINKS_corva_platform
#include "client/platform/platform_state.h"
#endif
#ifdef CORVA_LINKS_corva_scripting
#include "client/scripting/scripting_state.h"
#endif
#ifdef CORVA_LINKS_corva_startup
#include "client/startup/startup_state.h"
#endif
#ifdef CORVA_LINKS_corva_ui
#include "client/ui/ui_state.h"
#endif
#ifdef CORVA_LINKS_corva_units
#include "client/units/units_state.h"
#endif
#ifdef CORVA_LINKS_corva_ui
#include "client/ui/text/text_types.h"
#endif
#ifdef CORVA_LINKS_corva_engine_assets
#include "engine/assets/assets_state.h"
#endif
#ifdef CORVA_LINKS_corva_engine_core
#include "engine/core/core_state.h"
#include "engine/math/random.h"
#endif
#ifdef CORVA_LINKS_corva_engine_device
#include "engine/device/device_state.h"
#endif
#ifdef CORVA_LINKS_corva_engine_imgui
#include "engine/imgui/gui.h"
#endif
#ifdef CORVA_LINKS_corva_engine_input
#include "engine/input/input.h"
#endif
#ifdef CORVA_LINKS_corva_engine_nav
#include "engine/nav/nav_mesh.h"
#endif
#ifdef CORVA_LINKS_corva_engine_physics
#include "engine/physics/contacts.h"
#endif
#ifdef CORVA_LINKS_corva_engine_scene
#include "engine/scene/scene_state.h"
#endif
#ifdef CORVA_LINKS_corva_engine_tween
#include "engine/tween/tween.h"
#endif

namespace corva::testing {

inline void ResetProcessState() {
#ifdef CORVA_LINKS_corva_startup
    ResetStartupState();
#endif
#ifdef CORVA_LINKS_corva_packages
    ResetPackagesState();
#endif
#ifdef CORVA_LINKS_corva_core
    // Services are disposed while everything they stand on is still there.
    ResetCoreState();
#endif
#ifdef CORVA_LINKS_corva_minigames
    ResetMinigamesState();
#endif
#ifdef CORVA_LINKS_corva_ui
    ui::ResetUiState();
#endif
#ifdef CORVA_LINKS_corva_combat
    ResetCombatState();
#endif
#ifdef CORVA_LINKS_corva_map
    ResetMapState();
#endif
#ifdef CORVA_LINKS_corva_ui
    ui::ResetTextState();
#endif
#ifdef CORVA_LINKS_corva_units
    ResetUnitsState();
#endif
#ifdef CORVA_LINKS_corva_platform
    ResetPlatformState();
#endif
#ifdef CORVA_LINKS_corva_content
    ResetContentState();
#endif
#ifdef CORVA_LINKS_corva_scripting
    ResetScriptingState();
#endif
    // Loaders and tweens hold objects of the world, so they go first.
#ifdef CORVA_LINKS_corva_engine_nav
    engine::ResetNavState();
#endif
#ifdef CORVA_LINKS_corva_engine_physics
    engine::ResetPhysicsState();
#endif
#ifdef CORVA_LINKS_corva_engine_assets
    engine::ResetAssetsState();
#endif
#ifdef CORVA_LINKS_corva_engine_tween
    engine::tween::Tweens::Clear();
#endif
#ifdef CORVA_LINKS_corva_engine_imgui
    engine::Gui::Reset();
#endif
#ifdef CORVA_LINKS_corva_engine_scene
    engine::ResetSceneState();
#endif
#ifdef CORVA_LINKS_corva_engine_input
    engine::Input::Reset();
#endif
#ifdef CORVA_LINKS_corva_engine_device
    engine::ResetDeviceState();
#endif
#ifdef CORVA_LINKS_corva_engine_core
    engine::ResetCoreState();
    engine::Random::Reset();
#endif
}

}  // namespace corva::testing
