/*
 * Builds the main Lua VM, starts the scripts in it and tears both down. The constructor makes the
 * VM and publishes its shared part for RequestBreak; OnCreate then adds modules and loader, runs
 * the binder and StartMain, and hooks the frame lists only when that succeeded. A start error is
 * kept in startFailure_ instead of leaving OnCreate. OnDispose unhooks, lets the scripts say
 * goodbye while the VM is open, and ends in CloseVm, which the destructor also calls. Two mutexes,
 * never held together, let another thread ask for a break while the main thread closes the VM.
 */
#include "client/scripting/lua_client.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "client/core/lua_const.h"
#include "client/core/scheduler_service.h"
#include "client/scripting/lua_env_extention.h"
#include "client/scripting/lua_helper.h"
#include "engine/assets/text_asset.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"
#include "lua/searcher.h"

namespace corva {

namespace {

// Runs inside the interrupted Lua code. It removes itself before raising, so one request gives one
// error and the code that handles the error is not broken again by the same request.
void BreakHook(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    luaL_error(L, "Lua call interrupted: it ran longer than the watchdog allows");
}

void ApplyJit(lua_State* L, bool on) {
    if (L) luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (on ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
}

}  // namespace

LuaClient::LuaClient() {
    lua::State::Options options;
    // InitBuildin registers them, in OnCreate.
    options.builtinModules = false;
    vm_ = std::make_unique<lua::State>(std::move(options));
    // sJitEnabled is static, so a VM made while a watchdog runs starts with the JIT off.
    ApplyJit(vm_->L(), sJitEnabled);
    std::lock_guard lock(sBreakLock);
    sBreakTarget = vm_->vm().shared;
}

LuaClient::~LuaClient() {
    CloseVm();
}

lua::State* LuaClient::GetMainState() {
    if (!IsCreated()) return nullptr;
    LuaClient* c = Instance();
    return c->vm_ && !c->vm_->closed() ? c->vm_.get() : nullptr;
}

std::optional<std::string> LuaClient::LuaFilePath(std::string_view name) {
    std::optional<std::string> rel = lua::ModulePath(name);
    if (!rel) return std::nullopt;
    return LuaConst::luaResDir() + "/" + *rel;
}

std::optional<std::string> LuaClient::_LoadLuaFile(std::string_view name) {
    std::optional<std::string> path = LuaFilePath(name);
    if (!path) return std::nullopt;
    std::error_code ec;
    // The overload with ec reports a failed lookup as false instead of throwing, so a missing file
    // ends as nothing, while a file that is there but cannot be opened or read is a lua::Error.
    if (!std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw lua::Error("cannot read " + *path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw lua::Error("cannot read " + *path);
    return bytes;
}

std::optional<std::string> LuaClient::_LoadLuaFromAB(std::string_view name) {
    engine::AssetBundle* ab = luaAB.get();
    if (!ab) {
        engine::Log::Error("luaAB should load first!!! maybe in " +
                           engine::Application::streamingAssetsPath + "/WebGL/lua.corva3d");
        return std::nullopt;
    }
    // Dots become folders and letters turn lower case: "UI.MainPanel" is looked up as
    // "assets/luaab/ui/mainpanel.lua.bytes".
    std::string asset = "assets/luaab/";
    for (char c : name) {
        asset += c == '.' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    asset += ".lua.bytes";
    auto* text = ab->LoadAsset<engine::TextAsset>(asset);
    if (!text) {
        engine::Log::Error("Load Lua Error: " + asset);
        return std::nullopt;
    }
    std::string bytes = text->text();
    engine::DestroyAsset(text);
    return bytes;
}

void LuaClient::OnCreate() {
    const bool web = engine::Application::platform == engine::RuntimePlatform::WebGLPlayer;
    // The bundle is used only when both conditions hold; a web run without useReleaseLua, or
    // another platform with it, reads files.
    LuaLoader loader = LuaConst::useReleaseLua && web ? LuaLoader(&LuaClient::_LoadLuaFromAB)
                                                      : LuaLoader(&LuaClient::_LoadLuaFile);
    LuaEnvExtention::InitBuildin(vm_.get(), std::move(loader));
    try {
        if (binder) {
            lua::Module module(*vm_);
            binder(module);
        }
        engine::Log::Info("Start Main");
        StartMain();
        engine::Log::Info("Start Main End");
    } catch (...) {
        // The VM stays reachable for calls into Lua, without any hook; the creator gets the
        // failure through RethrowStartFailure.
        startFailure_ = std::current_exception();
        return;
    }
    sceneListener_ = SceneEvents::AddSceneLoaded(
        [this](engine::Scene* scene, LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
    // Looked up once, after StartMain, since running the scripts is what defines these globals. A
    // missing one leaves an empty handle, which the hook methods test before calling.
    luaUpdate = vm_->GetGlobal<lua::Function<void(float, float)>>("Update").value_or(
        lua::Function<void(float, float)>{});
    luaLateUpdate =
        vm_->GetGlobal<lua::Function<void()>>("LateUpdate").value_or(lua::Function<void()>{});
    luaFixedUpdate = vm_->GetGlobal<lua::Function<void(float)>>("FixedUpdate")
                         .value_or(lua::Function<void(float)>{});
    SchedulerService::AddUpdate(Action::Bind<&LuaClient::Update>(this));
    SchedulerService::AddFixedUpdate(Action::Bind<&LuaClient::FixedUpdate>(this));
    SchedulerService::AddLateUpdate(Action::Bind<&LuaClient::LateUpdate>(this));
    started_ = true;
}

void LuaClient::RethrowStartFailure() {
    if (!startFailure_) return;
    std::exception_ptr e = std::move(startFailure_);
    // Cleared before the throw, so a second call finds nothing and returns.
    startFailure_ = nullptr;
    std::rethrow_exception(e);
}

void LuaClient::StartMain() {
    LuaEnvExtention::DoFile(vm_.get(), "tolua");
    LuaEnvExtention::DoFile(vm_.get(), "Main");
    // Read after the module "Main" has run and before the function Main is called, so a definition
    // made inside that function is not picked up.
    levelLoaded = vm_->GetGlobal<lua::Function<void(int)>>("OnLevelWasLoaded")
                      .value_or(lua::Function<void(int)>{});
    CallMain();
}

void LuaClient::CallMain() {
    auto main = vm_->GetGlobal<lua::Function<void()>>("Main").value_or(lua::Function<void()>{});
    if (!main) throw lua::Error("the scripts define no function Main");
    main();
}

void LuaClient::Update() {
    if (vm_) vm_->Tick();
    if (!luaUpdate) return;
    GuardLuaHook("luaUpdate err : ",
                 [&] { luaUpdate(engine::Time::deltaTime, engine::Time::unscaledDeltaTime); });
}

void LuaClient::LateUpdate() {
    if (!luaLateUpdate) return;
    GuardLuaHook("luaLateUpdate err : ", [&] { luaLateUpdate(); });
}

void LuaClient::FixedUpdate() {
    if (!luaFixedUpdate) return;
    GuardLuaHook("luaFixedUpdate err : ", [&] { luaFixedUpdate(engine::Time::fixedDeltaTime); });
}

void LuaClient::OnSceneLoaded(engine::Scene* scene, LoadSceneMode) {
    if (levelLoaded) levelLoaded(scene ? scene->buildIndex() : -1);
    if (vm_ && !vm_->closed()) vm_->Tick();
}

void LuaClient::OnDispose() {
    if (!started_) {
        // The scripts never started: no hooks to take off and no goodbye to say.
        CloseVm();
        return;
    }
    // Taken off the lists before anything else, so no frame hook can run on a VM that is being
    // torn down. Each action is bound anew from the same method and object that OnCreate used.
    SchedulerService::RemoveUpdate(Action::Bind<&LuaClient::Update>(this));
    SchedulerService::RemoveFixedUpdate(Action::Bind<&LuaClient::FixedUpdate>(this));
    SchedulerService::RemoveLateUpdate(Action::Bind<&LuaClient::LateUpdate>(this));
    try {
        engine::tween::TweenManager& tweens = engine::tween::Tweens::Get();
        tweens.KillAll(false);
        tweens.Clear();
        SceneEvents::RemoveSceneLoaded(sceneListener_);
        sceneListener_ = 0;
        levelLoaded = {};
        luaUpdate = {};
        luaLateUpdate = {};
        luaFixedUpdate = {};
    } catch (const std::exception& e) {
        engine::Log::Exception(e.what());
    }
    // Only when no quit event came first. Not guarded: a failing goodbye reaches the
    // dispose-all, which logs it; the VM closes in any case.
    auto closeVm = [this] {
        try {
            CloseVm();
        } catch (const std::exception& e) {
            engine::Log::Exception(e.what());
        }
    };
    try {
        SayGoodbye();
    } catch (...) {
        closeVm();
        throw;
    }
    closeVm();
    if (engine::AssetBundle* ab = luaAB.get()) {
        luaAB.Reset();
        ab->Unload(true);
    }
}

void LuaClient::SayGoodbye() {
    if (!started_ || goodbyeSaid_ || !vm_ || vm_->closed()) return;
    // Set before the call, so a goodbye that fails is not tried again, and after one at the quit
    // event the call from OnDispose does nothing.
    goodbyeSaid_ = true;
    LuaHelper::CallLuaFunction("LuaGame.OnApplicationQuit", std::string());
}

// A second call returns at once, because vm_ is null by then. The order matters: the break target
// is withdrawn before the hook is cleared, or a new request could set it again, and the function
// handles are dropped while the VM they belong to is still open.
void LuaClient::CloseVm() {
    if (!vm_) return;
    {
        std::lock_guard lock(sBreakLock);
        sBreakTarget.reset();
    }
    if (sceneListener_) {
        SceneEvents::RemoveSceneLoaded(sceneListener_);
        sceneListener_ = 0;
    }
    levelLoaded = {};
    luaUpdate = {};
    luaLateUpdate = {};
    luaFixedUpdate = {};
    // No break can be asked for from here on; one still pending must not fire in the
    // finalisers that closing runs.
    if (!vm_->closed()) {
        std::lock_guard lock(vm_->vm().shared->mutex);
        lua_sethook(vm_->L(), nullptr, 0, 0);
    }
    vm_->Close();
    vm_.reset();
}

bool LuaClient::RequestBreak() {
    std::shared_ptr<lua::detail::Shared> shared;
    {
        std::lock_guard lock(sBreakLock);
        shared = sBreakTarget.lock();
    }
    if (!shared) return false;
    // The shared_ptr keeps this mutex alive even if the main thread frees the VM meanwhile;
    // testing L under the mutex then tells an open VM from a closed one.
    std::lock_guard lock(shared->mutex);
    if (!shared->L) return false;
    // lua_sethook only sets the hook fields; this is how an interrupt reaches running code.
    lua_sethook(shared->L, BreakHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
    return true;
}

void LuaClient::SetJitEnabled(bool on) {
    sJitEnabled = on;
    if (lua::State* vm = GetMainState()) ApplyJit(vm->L(), on);
}

}  // namespace corva
