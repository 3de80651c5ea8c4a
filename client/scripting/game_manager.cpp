/*
 * Gives C++ callers and Lua scripts one object through which actions join or leave the per-frame
 * work. It keeps no list itself: an add or remove call goes straight to the SchedulerService
 * function for the same phase. Calls from Lua take one step more, where the Lua function is
 * wrapped in an Action before the same method runs.
 */
#include "client/scripting/game_manager.h"

#include "client/core/scheduler_service.h"
#include "lua/binder.h"

namespace corva {

GameManager* GameManager::GetInstance() {
    // The unique_ptr keeps ownership, so callers must not delete the pointer. The test takes no
    // lock, which is why the main-thread rule matters here.
    if (!instance) instance = std::make_unique<GameManager>();
    return instance.get();
}

void GameManager::AddUpdateDelegate(const Action& action) {
    SchedulerService::AddUpdate(action);
}
void GameManager::RemoveUpdateDelegate(const Action& action) {
    SchedulerService::RemoveUpdate(action);
}
void GameManager::AddLateUpdateDelegate(const Action& action) {
    SchedulerService::AddLateUpdate(action);
}
void GameManager::RemoveLateUpdateDelegate(const Action& action) {
    SchedulerService::RemoveLateUpdate(action);
}
void GameManager::AddFixedUpdateDelegate(const Action& action) {
    SchedulerService::AddFixedUpdate(action);
}
void GameManager::RemoveFixedUpdateDelegate(const Action& action) {
    SchedulerService::RemoveFixedUpdate(action);
}

namespace {

// A Lua function as an action; actions made from one Lua function compare equal, so a
// script removes with the function it added.
Action FromLua(const lua::Function<void()>& f) {
    // Adds and removes both pass through this check, so an empty function throws before the
    // scheduler is called.
    if (!f) throw lua::Error("a function is expected");
    return Action(f);
}

}  // namespace

// Each call from Lua wraps its function afresh, so a remove works by Action equality, not by
// object identity.
void GameManager::Bind(lua::Module& m) {
    using F = const lua::Function<void()>&;
    lua::Class<GameManager>(m, "GameManager")
        .Static("GetInstance", &GameManager::GetInstance)
        .Method("AddUpdateDelegate", [](GameManager& g, F f) { g.AddUpdateDelegate(FromLua(f)); })
        .Method("RemoveUpdateDelegate",
                [](GameManager& g, F f) { g.RemoveUpdateDelegate(FromLua(f)); })
        .Method("AddLateUpdateDelegate",
                [](GameManager& g, F f) { g.AddLateUpdateDelegate(FromLua(f)); })
        .Method("RemoveLateUpdateDelegate",
                [](GameManager& g, F f) { g.RemoveLateUpdateDelegate(FromLua(f)); })
        .Method("AddFixedUpdateDelegate",
                [](GameManager& g, F f) { g.AddFixedUpdateDelegate(FromLua(f)); })
        .Method("RemoveFixedUpdateDelegate",
                [](GameManager& g, F f) { g.RemoveFixedUpdateDelegate(FromLua(f)); });
}

}  // namespace corva
