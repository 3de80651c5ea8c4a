#include "client/startup/launcher.h"

#include "client/scripting/vexa_wrap.h"
#include "client/startup/game_manager.h"
#include "lua/describe.h"

namespace corva {

void Launcher::Awake() {
    VexaWrap::Instance();
    // At the quit event the router ends start-up's work: every network link is closed.
    VexaWrap::quitSteps.destroyGameManager = [] {
        startup::GameManager::GetInstance()->OnDestroy();
    };
}

void Launcher::Start() {
    if (!s_EnableLuaMonitor) return;
    _luaMonitor = std::make_unique<LuaWatchdog>();
    _luaMonitor->Start();
}

void Launcher::Update() {
    if (_luaMonitor) _luaMonitor->FrameBegin();
}

void Launcher::LateUpdate() {
    if (_luaMonitor) _luaMonitor->FrameEnd();
}

void Launcher::OnDestroy() {
    if (_luaMonitor) _luaMonitor->Stop();
    _luaMonitor.reset();
}

void Launcher::Bind(lua::Module& m) {
    lua::BindType<Launcher>(m);
}

}  // namespace corva
