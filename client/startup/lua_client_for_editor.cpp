/*
 * Follows the component's life cycle: Awake loads the scripts, runs their Main and collects the
 * global hook functions, the frame callbacks call those hooks and then the native managers, and
 * OnDestroy gives everything back. The flag started_ joins these phases: it turns true as Awake's
 * last step, and until then Update and FixedUpdate do nothing. The function handles refer to
 * values inside vm_, so they are emptied before the VM is closed.
 */
#include "client/startup/lua_client_for_editor.h"

#include "client/combat/skill_manager.h"
#include "client/core/main_thread_action_queue.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/lua_env_extention.h"
#include "client/units/controller_manager.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace corva {

LuaClientForEditor::LuaClientForEditor() : vm_(std::make_unique<lua::State>()) {}

LuaClientForEditor::~LuaClientForEditor() = default;

void LuaClientForEditor::Awake() {
    if (!engine::Application::isEditor()) {
        // An authoring tool: a player build has no tutorial editor to run.
        engine::Log::Warning("LuaClientForEditor runs in the editor only; switched off");
        vm_->Close();
        SetEnabled(false);
        return;
    }
    LuaEnvExtention::InitBuildin(vm_.get(), &LuaClient::_LoadLuaFile);
    try {
        StartMain();
    } catch (const std::exception& e) {
        // As for the client's own VM: no hooks, no listener, the VM stays for inspection.
        engine::Log::Exception(e.what(), dynamic_cast<const lua::Error*>(&e)
                                             ? dynamic_cast<const lua::Error*>(&e)->traceback()
                                             : std::string());
        return;
    }
    // Registered only after Main has returned, so a scene-loaded event raised while Main runs is
    // not delivered here.
    sceneListener_ = SceneEvents::AddSceneLoaded(
        [this](engine::Scene* scene, LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
    // The hooks are read after Main, so Main may still define or replace them. A missing one
    // becomes an empty handle, which Update and FixedUpdate test before calling.
    luaUpdate = vm_->GetGlobal<lua::Function<void(float, float)>>("Update").value_or(
        lua::Function<void(float, float)>{});
    luaLateUpdate =
        vm_->GetGlobal<lua::Function<void()>>("LateUpdate").value_or(lua::Function<void()>{});
    luaFixedUpdate = vm_->GetGlobal<lua::Function<void(float)>>("FixedUpdate")
                         .value_or(lua::Function<void(float)>{});
    started_ = true;
}

void LuaClientForEditor::StartMain() {
    LuaEnvExtention::DoFile(vm_.get(), "tolua");
    ControllerManager::GetInstance()->InitValues();
    LuaEnvExtention::DoFile(vm_.get(), kEditorMain);
    CallMain();
}

void LuaClientForEditor::CallMain() {
    auto main = vm_->GetGlobal<lua::Function<void()>>("Main").value_or(lua::Function<void()>{});
    // Looked up before Main runs: the function has to exist once the entry module is loaded, and a
    // replacement made by Main is not picked up.
    levelLoaded =
        vm_->Lookup<lua::Function<void(int)>>(kLevelLoaded).value_or(lua::Function<void(int)>{});
    levelCleared =
        vm_->Lookup<lua::Function<void()>>(kLevelLoaded).value_or(lua::Function<void()>{});
    if (!main) throw lua::Error("the editor scripts define no function Main");
    main();
}

void LuaClientForEditor::Update() {
    if (!started_) return;
    vm_->Tick();
    if (luaUpdate) {
        GuardLuaHook("luaUpdate err : ",
                     [&] { luaUpdate(engine::Time::deltaTime, engine::Time::unscaledDeltaTime); });
    }
    ControllerManager::GetInstance()->Update();
    MainThreadActionQueue::Process();
}

void LuaClientForEditor::FixedUpdate() {
    if (!started_) return;
    if (luaFixedUpdate) {
        GuardLuaHook("luaFixedUpdate err : ",
                     [&] { luaFixedUpdate(engine::Time::fixedDeltaTime); });
    }
    SkillManager::GetInstance()->FixedUpdate();
}

void LuaClientForEditor::OnSceneLoaded(engine::Scene* scene, LoadSceneMode) {
    if (levelLoaded) levelLoaded(scene ? scene->buildIndex() : -1);
    vm_->Tick();
}

void LuaClientForEditor::CallLuaFunc(const std::string& funcName, const nlohmann::json& param) {
    auto fn = vm_->Lookup<lua::Function<void(std::string)>>(funcName);
    // The first test covers a failed lookup, the second an empty handle. The function gets one
    // string, so {"id":7} arrives as JSON text that the script has to decode.
    if (fn && *fn) (*fn)(param.dump());
}

void LuaClientForEditor::CallLuaFunc(const std::string& funcName, int param) {
    auto fn = vm_->Lookup<lua::Function<void(int)>>(funcName);
    if (fn && *fn) (*fn)(param);
}

void LuaClientForEditor::OnDestroy() {
    __DestroyXX();
    __DestroyLua();
}

void LuaClientForEditor::__DestroyXX() {
    try {
        // Removed before anything here can throw, because the callback captures this and must not
        // outlive the component.
        if (sceneListener_) {
            SceneEvents::RemoveSceneLoaded(sceneListener_);
            sceneListener_ = 0;
        }
        // The throw ends in the catch below. Handles still filled at that point are emptied by
        // __DestroyLua, which OnDestroy calls next.
        if (!levelCleared)
            throw lua::Error(std::string("no function ") + kLevelLoaded + " to clear the level");
        levelCleared();
        levelLoaded = {};
        levelCleared = {};
        luaUpdate = {};
        luaLateUpdate = {};
        luaFixedUpdate = {};
    } catch (const std::exception& e) {
        engine::Log::Exception(e.what());
    }
}

void LuaClientForEditor::__DestroyLua() {
    try {
        levelLoaded = {};
        levelCleared = {};
        luaUpdate = {};
        luaLateUpdate = {};
        luaFixedUpdate = {};
        vm_->Close();
    } catch (const std::exception& e) {
        engine::Log::Exception(e.what());
    }
    // Outside the try, so the frame callbacks stop even when closing the VM threw.
    started_ = false;
}

}  // namespace corva
