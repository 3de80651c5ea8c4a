#pragma once
// An engine test with empty core state, a data folder of its own and a binder that gives
// the fixture scripts Record(text) (appended to `events`) and RegisterDuringMain() (adds an
// update action that records "during Main").

#include <filesystem>
#include <string>
#include <vector>

#include "client/content/path_utils.h"
#include "client/core/corva_main.h"
#include "client/core/debug.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/scene_events.h"
#include "client/core/scheduler_service.h"
#include "client/scripting/log_util.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/vexa_wrap.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "lua/binder.h"
#include "support/engine_fixture.h"

namespace corva::testing {

class ScriptingTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        GameClient::Set(nullptr);
        engine::Input::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dataDir = std::filesystem::temp_directory_path() / ("corva_scripting_" + name);
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::Application::persistentDataPath = dataDir.string();
        LuaConst::Reset();
        PathUtils::Reset();
        LogUtil::Reset();
        ClientLuaProfiler::Reset();
        Core::Corva::Debug::_ResetState();
        VexaWrap::quitSteps = {};
        LuaClient::luaAB.Reset();
        LuaClient::binder = [this](lua::Module& m) {
            events.push_back("binder");
            m.Func("Record", [this](const std::string& s) { events.push_back(s); });
            m.Func("RegisterDuringMain", [this] {
                SchedulerService::AddUpdate(Action([this] { events.push_back("during Main"); }));
            });
            if (extraBinder) extraBinder(m);
        };
    }
    void TearDown() override {
        AllSingleton::DisposeAll();
        LuaClient::binder = nullptr;
        LuaClient::luaAB.Reset();
        SchedulerService::Clear();
        MainThreadActionQueue::Clear();
        engine::tween::Tweens::Get().Clear();
        LuaConst::Reset();
        LogUtil::Reset();
        ClientLuaProfiler::Reset();
        Core::Corva::Debug::_ResetState();
        VexaWrap::quitSteps = {};
        PathUtils::Reset();
        engine::Input::Reset();
        engine::AssetBundleTesting::Reset();
        EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    static std::string Fixture(const std::string& rel) {
        return std::string(CORVA_FIXTURES) + "/scripting/" + rel;
    }
    // Points the script folder at a fixture set.
    static void UseScripts(const std::string& set) { LuaConst::SetLuaResDir(Fixture(set)); }
    // Creates the main VM over a fixture set (the hub first, so frames run the lists).
    lua::State* StartLua(const std::string& set) {
        CorvaMain::Instance();
        UseScripts(set);
        LuaClient::Instance();
        return LuaClient::GetMainState();
    }
    // Runs Lua code in the main VM and fails the test on a Lua error.
    void Run(const std::string& code) {
        lua::State* vm = LuaClient::GetMainState();
        ASSERT_NE(vm, nullptr);
        const lua::Result r = vm->DoString(code, "test");
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    template <class T>
    T Global(const std::string& name) {
        lua::State* vm = LuaClient::GetMainState();
        if (!vm) return T{};
        return vm->GetGlobal<T>(name).value_or(T{});
    }

    std::filesystem::path dataDir;
    std::vector<std::string> events;
    std::function<void(lua::Module&)> extraBinder;
};

}  // namespace corva::testing
