/*
 * Puts the mini-games' classes into two tables: the engine's component types and the classes a
 * script module offers. RegisterMinigamesTypes fills the first and BindMinigames the second. Both
 * name their classes by hand, so a new component that scripts must reach needs a line in each. The
 * two thread classes and the level data are bound through a Bind function of their own, the
 * remaining classes through BindType.
 */
#include "client/minigames/minigames_types.h"

#include "client/minigames/hex_maze.h"
#include "client/minigames/touch_controls.h"
#include "client/minigames/tower_battle.h"
#include "client/minigames/vorn_war_authoring.h"
#include "client/minigames/vorn_war_records.h"
#include "client/minigames/vorn_war_thread_pool.h"
#include "client/minigames/vorn_war_troop_group.h"
#include "engine/assets/component_types.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

// HideSceneAllGameobject is registered here but has no line in BindMinigames; the other components
// in this list appear in both.
void RegisterMinigamesTypes() {
    using engine::ComponentTypes;
    // An asset class and not a component, so it has its own registration call instead of going
    // through ComponentTypes.
    RegisterVornWarLevelClass();
    ComponentTypes::Register<VornWarTroopGroup>();
    ComponentTypes::Register<VornWarBuildEd>();
    ComponentTypes::Register<VornWarControlLine>();
    ComponentTypes::Register<VornWarTroopRow>();
    ComponentTypes::Register<VornWarGrid>();
    ComponentTypes::Register<VornWarPen>();
    ComponentTypes::Register<VornWarCollision>();
    ComponentTypes::Register<TDHPBar>();
    ComponentTypes::Register<TDProgressBar>();
    ComponentTypes::Register<TDMoveToEndPoint>();
    ComponentTypes::Register<TowerDelay>();
    ComponentTypes::Register<Modules::GamePlay::TowerBattle::HideSceneAllGameobject>();
    ComponentTypes::Register<HexMazeCreator>();
    ComponentTypes::Register<MazeHexImage>();
    ComponentTypes::Register<RockerController>();
    ComponentTypes::Register<KeyBoardControler>();
    ComponentTypes::Register<HandShankControl>();
}

void VornWarThreadBody::Bind(lua::Module& m) {
    using W = VornWarThreadBody;
    // Steps are queued natively: a script function must never run on a worker.
    lua::Class<W>(m, "VornWarThreadBody")
        .Property("isStart", &W::isStart)
        .Property("isStop", &W::isStop)
        .Method("Start", &W::Start)
        .Method("Stop", &W::Stop);
}

void VornWarThreadPool::Bind(lua::Module& m) {
    using P = VornWarThreadPool;
    // GetInstance is the one static entry: scripts fetch the pool through it and call the other
    // methods on the object they get back.
    lua::Class<P>(m, "VornWarThreadPool")
        .Static("GetInstance", &P::GetInstance)
        .Method("InitThreadCount", &P::InitThreadCount)
        .Method("StartAllThread", &P::StartAllThread)
        .Method("IsInit", &P::IsInit)
        .Method("GetOneTaskThread", &P::GetOneTaskThread)
        .Method("StopAllThread", &P::StopAllThread)
        .Method("Clear", &P::Clear);
}

// Dropping a line here takes the class away from the scripts while native code goes on compiling,
// so the loss shows up when a script runs.
void BindMinigames(lua::Module& m) {
    // Level records.
    lua::Enum(m, "BuildTypeEnum",
              {{"BUILD01", BuildTypeEnum::BUILD01},
               {"BUILD02", BuildTypeEnum::BUILD02},
               {"BUILD03", BuildTypeEnum::BUILD03},
               {"BUILD04", BuildTypeEnum::BUILD04}});
    lua::BindType<BuildInfo>(m);
    lua::BindType<VornWarBlockInfo>(m);
    lua::BindType<VornWarBuildMarchLinePoint>(m);
    lua::BindType<VornWarPassAttackBuild>(m);
    lua::BindType<VornWarBuildMarchLine>(m);
    lua::BindType<VornWarTrfInfo>(m);
    lua::BindType<VornWarLevelInfo>(m);
    // Bound by its own function, unlike the records above, so a change to what scripts see of it
    // belongs in that Bind.
    VornWarLevelData::Bind(m);
    // Pack battle.
    VornWarThreadBody::Bind(m);
    VornWarThreadPool::Bind(m);
    lua::BindType<VornWarTroopGroup>(m);
    lua::BindType<VornWarBuildEd>(m);
    lua::BindType<VornWarControlLine>(m);
    lua::BindType<VornWarTroopRow>(m);
    lua::BindType<VornWarGrid>(m);
    lua::BindType<VornWarPen>(m);
    lua::BindType<VornWarCollision>(m);
    // Tower battle and hex maze.
    lua::BindType<TDHPBar>(m);
    lua::BindType<TDProgressBar>(m);
    lua::BindType<TDMoveToEndPoint>(m);
    lua::BindType<TowerDelay>(m);
    lua::BindType<HexMazeCreator>(m);
    lua::BindType<MazeHexImage>(m);
    // Controls.
    lua::BindType<RockerController>(m);
    lua::BindType<KeyBoardControler>(m);
    lua::BindType<HandShankControl>(m);
}

}  // namespace corva
