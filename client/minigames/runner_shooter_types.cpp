/*
 * Makes the runner's and barrage shooter's components known in two separate places: the engine's
 * component registry and a Lua module. The two functions share no state and walk the same types in
 * the same order, which makes the lists easy to compare. The binding function also publishes the
 * enums that scripts need beside those types. A new component has to be added to both lists, since
 * an entry in one does nothing for the other.
 */
#include "client/minigames/runner_shooter_types.h"

#include "client/minigames/barrage_bodies.h"
#include "client/minigames/barrage_movers.h"
#include "client/minigames/runner_agent.h"
#include "client/minigames/runner_camera.h"
#include "engine/assets/component_types.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

using engine::ComponentTypes;

// Takes no arguments and keeps nothing itself; each call passes a type to ComponentTypes, which
// holds the result. Each type has to be fully defined here, which is why the headers that declare
// the components are included and forward declarations would not do.
void RegisterRunnerShooterTypes() {
    ComponentTypes::Register<ParkourGameActorAgent>();
    ComponentTypes::Register<ParkourGameBarrierAlpha>();
    ComponentTypes::Register<ParkourGameHide>();
    ComponentTypes::Register<ParkourGameColliderController>();
    ComponentTypes::Register<ParkourGameColliderTag>();
    ComponentTypes::Register<ParkourGameTrigger>();
    ComponentTypes::Register<ParkourGameDampingWall>();
    ComponentTypes::Register<ParkourGameBirthRule>();
    ComponentTypes::Register<ParkourGameMonsterGenerate>();
    ComponentTypes::Register<ParkourGameEffectTrigger>();
    ComponentTypes::Register<ParkourGameFreezeRotate>();
    ComponentTypes::Register<ParkourGameLockY>();
    ComponentTypes::Register<ParkourGameLookAtCamera>();
    ComponentTypes::Register<ParkourGameGimosCube>();
    // The body and aim are listed as types of their own, although StartFollow can also add them
    // from code without a lookup by name.
    ComponentTypes::Register<VirtualCameraBody>();
    ComponentTypes::Register<VirtualCameraAim>();
    ComponentTypes::Register<ParkourGameCameraFollow>();
    ComponentTypes::Register<ParkourGameFogController>();
    ComponentTypes::Register<ParkourGameSunEffect>();
    ComponentTypes::Register<BarrageShotBullet>();
    ComponentTypes::Register<BarrageShotCircleEject>();
    ComponentTypes::Register<BarrageShotFlurryBoost>();
    ComponentTypes::Register<BarrageShotFly>();
    ComponentTypes::Register<BarrageShotFlyToTarget>();
    ComponentTypes::Register<BarrageShotFollowBullet>();
    ComponentTypes::Register<BarrageShotParabolaStone>();
    ComponentTypes::Register<BarrageShotTargetFollow>();
    ComponentTypes::Register<BarrageShotColliderController>();
    ComponentTypes::Register<BarrageShotExpMagnet>();
    ComponentTypes::Register<BarrageShotExp>();
}

// The caller owns the module, which is only borrowed for the length of this call. Everything is
// added to that one module, so enum and type names share it and must not clash.
void BindRunnerShooter(lua::Module& m) {
    // Each pair ties a script name to the C++ enumerator itself and not to a number, so reordering
    // the enum needs no change here. The strings are what scripts spell: renaming one breaks the
    // scripts that use it, while an enumerator can be renamed freely if its string stays.
    lua::Enum(m, "ParkourColliderType",
              {{"None", ParkourColliderType::None},
               {"Enemy", ParkourColliderType::Enemy},
               {"AddFriend", ParkourColliderType::AddFriend},
               {"AirWall", ParkourColliderType::AirWall},
               {"Door", ParkourColliderType::Door},
               {"Barrier", ParkourColliderType::Barrier},
               {"Wall", ParkourColliderType::Wall},
               {"Ground", ParkourColliderType::Ground},
               {"Trigger", ParkourColliderType::Trigger},
               {"Decorations", ParkourColliderType::Decorations},
               {"Weather", ParkourColliderType::Weather},
               {"Other", ParkourColliderType::Other}});
    // The names follow the enumerators letter for letter, lower case included. Lua is case
    // sensitive, so "Left" would not find this entry.
    lua::Enum(m, "DampingWallType",
              {{"left", DampingWallType::left}, {"right", DampingWallType::right}});
    lua::Enum(m, "ParkourGameEffectTriggerType",
              {{"ActiveTarget", ParkourGameEffectTriggerType::ActiveTarget},
               {"SwitchTarget", ParkourGameEffectTriggerType::SwitchTarget},
               {"HideTarget", ParkourGameEffectTriggerType::HideTarget}});
    // A new enumerator does not reach scripts until a pair is added here, because the list is
    // written out by hand.
    lua::Enum(m, "BarrageShotColliderType",
              {{"TERRAIN", BarrageShotColliderType::TERRAIN},
               {"ACTOR", BarrageShotColliderType::ACTOR},
               {"UNIT", BarrageShotColliderType::UNIT},
               {"HURT", BarrageShotColliderType::HURT},
               {"PROP", BarrageShotColliderType::PROP}});
    // No members are named in these calls. The camera types, for example, list theirs in their own
    // Describe templates, so a field is exposed or withdrawn there and not here.
    lua::BindType<ParkourGameActorAgent>(m);
    lua::BindType<ParkourGameBarrierAlpha>(m);
    lua::BindType<ParkourGameHide>(m);
    lua::BindType<ParkourGameColliderController>(m);
    lua::BindType<ParkourGameColliderTag>(m);
    lua::BindType<ParkourGameTrigger>(m);
    lua::BindType<ParkourGameDampingWall>(m);
    lua::BindType<ParkourGameBirthRule>(m);
    lua::BindType<ParkourGameMonsterGenerate>(m);
    lua::BindType<ParkourGameEffectTrigger>(m);
    lua::BindType<ParkourGameFreezeRotate>(m);
    lua::BindType<ParkourGameLockY>(m);
    lua::BindType<ParkourGameLookAtCamera>(m);
    lua::BindType<ParkourGameGimosCube>(m);
    lua::BindType<VirtualCameraBody>(m);
    lua::BindType<VirtualCameraAim>(m);
    lua::BindType<ParkourGameCameraFollow>(m);
    lua::BindType<ParkourGameFogController>(m);
    lua::BindType<ParkourGameSunEffect>(m);
    lua::BindType<BarrageShotBullet>(m);
    lua::BindType<BarrageShotCircleEject>(m);
    lua::BindType<BarrageShotFlurryBoost>(m);
    lua::BindType<BarrageShotFly>(m);
    lua::BindType<BarrageShotFlyToTarget>(m);
    lua::BindType<BarrageShotFollowBullet>(m);
    lua::BindType<BarrageShotParabolaStone>(m);
    lua::BindType<BarrageShotTargetFollow>(m);
    lua::BindType<BarrageShotColliderController>(m);
    lua::BindType<BarrageShotExpMagnet>(m);
    lua::BindType<BarrageShotExp>(m);
}

}  // namespace corva
