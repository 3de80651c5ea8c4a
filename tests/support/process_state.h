#pragma once
// Every module's process-wide state back to its start value, highest layer first, so tests
// pass in any order. A test binary resets the libraries it links: corva_tests defines
// CORVA_LINKS_<library> for each of them.

#include "client/combat/combat_state.h"
#include "client/content/content_state.h"
#include "client/content/packages/packages_state.h"
#include "client/core/core_state.h"
#include "client/platform/platform_state.h"
#include "client/scripting/scripting_state.h"
#include "client/startup/startup_state.h"
#include "client/units/units_state.h"
#include "engine/assets/assets_state.h"
#include "engine/core/core_state.h"
#include "engine/device/device_state.h"
#include "engine/input/input.h"
#include "engine/scene/scene_state.h"
#include "engine/tween/tween.h"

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
#ifdef CORVA_LINKS_corva_combat
    ResetCombatState();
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
#ifdef CORVA_LINKS_corva_engine_assets
    engine::ResetAssetsState();
#endif
#ifdef CORVA_LINKS_corva_engine_tween
    engine::tween::Tweens::Clear();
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
#endif
}

}  // namespace corva::testing
