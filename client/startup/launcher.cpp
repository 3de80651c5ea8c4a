#include "client/startup/launcher.h"

#include "client/content/obb_folder.h"
#include "client/content/packages/update_manager.h"
#include "client/platform/sdk_interface.h"
#include "client/scripting/vexa_wrap.h"
#include "client/startup/game_manager.h"
#include "lua/describe.h"

namespace corva {

void Launcher::Awake() {
    VexaWrap::Instance();
    // At the quit event the router ends start-up's work: the hot-update downloader stops,
    // then every network link is closed.
    VexaWrap::quitSteps.finishHotUpdate = [] { UpdateManager::GetInstance().OnFinish(); };
    VexaWrap::quitSteps.destroyGameManager = [] {
        startup::GameManager::GetInstance()->OnDestroy();
    };
    // The native SDK bridge says where the expansion file lies, for every reader.
    ObbFolder::SetSource([] { return SDKInterface::GetInstance()->GetObbPath(); });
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
