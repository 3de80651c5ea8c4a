// The main VM's life: loader, start protocol and its failures, per-frame hooks, scene
// loads and the teardown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "client/scripting/lua_env_extention.h"
#include "client/scripting/lua_helper.h"
#include "engine/assets/bundle_writer.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

// Drives the scripting VM from start to teardown and watches it through recorded events, the
// engine log and the scheduler's action lists. A start runs the binder, the tolua module, the Main
// module and the Main function, and only then adds the frame and scene hooks. If a step fails, the
// VM stays usable without hooks, and the error is kept until RethrowStartFailure hands it out
// once. Disposing all singletons unhooks, says goodbye to the scripts and closes the VM. The
// loader tests call the file and bundle loaders directly, with module names as input.
class LuaClientTest : public ScriptingTest {};

// Keeps the entries that start with the prefix, in order. "Update" therefore does not pick up
// "LateUpdate" or "FixedUpdate".
std::vector<std::string> Only(const std::vector<std::string>& v, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& s : v) {
        if (s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
}

TEST_F(LuaClientTest, StartsInOrderBinderFirstAndHooksAfterWhatMainRegistered) {
    // Added before the VM exists, so it must run first in the frame. The client's own hook must
    // come after whatever Main registered, which is why the order of the first three events is
    // checked.
    SchedulerService::AddUpdate(Action([this] { events.push_back("before VM"); }));
    ASSERT_NE(StartLua("start"), nullptr);
    EXPECT_THAT(events, ElementsAre("binder", "tolua", "Main module", "Main"));
    EXPECT_TRUE(log.Contains("Start Main"));
    EXPECT_TRUE(log.Contains("Start Main End"));
    EXPECT_TRUE(LuaClient::Instance()->started());

    events.clear();
    Frames(1);
    // An ASSERT, because the lines below index the vector and must not run when it is too short.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "before VM");
    EXPECT_EQ(events[1], "during Main");
    EXPECT_EQ(events[2].rfind("Update", 0), 0u);
}

TEST_F(LuaClientTest, BuiltinModulesArePreloadedAndStandardPathsAreEmpty) {
    StartLua("start");
    // With both search paths empty, require cannot find modules on disk by the standard route, so
    // json has to come from its preload entry.
    Run(R"(
        local names = {"lpeg", "ffi", "crypt", "hash", "sqlite", "pb", "serial", "json"}
        for _, n in ipairs(names) do
          assert(type(package.preload[n]) == "function", n)
        end
        assert(package.path == "" and package.cpath == "")
        assert(require("json").encode({1}) == "[1]")
    )");
}

TEST_F(LuaClientTest, PerFrameHooksGetFrameTimesAndEveryListCallsItsHook) {
    StartLua("start");
    engine::Time::timeScale = 0.5f;
    events.clear();
    // At half speed a frame of 0.02 s counts as 0.010 scaled and 0.020 unscaled, the two numbers
    // passed to Update.
    Frames(2, 0.02f);
    EXPECT_THAT(Only(events, "Update"), ElementsAre("Update 0.010 0.020", "Update 0.010 0.020"));
    EXPECT_THAT(Only(events, "LateUpdate"), ElementsAre("LateUpdate 0", "LateUpdate 0"));

    engine::Time::timeScale = 1.0f;
    events.clear();
    // Five frames at full speed add 0.1 s of game time against a fixed step of 0.05 s, so at least
    // one fixed step must fall among them.
    Frames(5, 0.02f);
    EXPECT_EQ(Only(events, "Update").size(), 5u);
    const auto fixed = Only(events, "FixedUpdate");
    ASSERT_FALSE(fixed.empty());
    EXPECT_EQ(fixed[0], "FixedUpdate 0.050");
}

// The flag is a Lua global that makes one hook raise, the prefix is how the client's log line
// begins, and the message is the script's own error text.
struct HookFailure {
    const char* flag;
    const char* prefix;
    const char* message;
};

class LuaClientHookFailure : public LuaClientTest,
                             public ::testing::WithParamInterface<HookFailure> {};

TEST_P(LuaClientHookFailure, IsLoggedOncePerCallWithStackAndTheLoopGoesOn) {
    const HookFailure& p = GetParam();
    StartLua("start");
    // Set only after a clean start, so that the failure belongs to the frame hooks and not to the
    // start protocol.
    Run(std::string(p.flag) + " = true");
    events.clear();
    log.Clear();
    Frames(6, 0.02f);
    std::vector<std::string> lines;
    for (const auto& m : log.Messages(engine::LogType::Error)) {
        // Filtering by prefix keeps unrelated errors out of the count.
        if (m.rfind(p.prefix, 0) == 0) lines.push_back(m);
    }
    // Six frames of 0.02 s make 0.12 s, which holds two fixed steps of 0.05 s; the other hooks run
    // once per frame.
    const size_t calls = std::string(p.flag) == "failFixed" ? 2 : 6;
    ASSERT_EQ(lines.size(), calls);
    EXPECT_NE(lines[0].find(p.message), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\nstack traceback:"), std::string::npos) << lines[0];
    // Every frame still ran every hook.
    EXPECT_EQ(Only(events, "Update").size(), 6u);
    EXPECT_EQ(Only(events, "LateUpdate").size(), 6u);
    EXPECT_EQ(Only(events, "FixedUpdate").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, LuaClientHookFailure,
    ::testing::Values(HookFailure{"failUpdate", "luaUpdate err : ", "update failed"},
                      HookFailure{"failLate", "luaLateUpdate err : ", "late failed"},
                      HookFailure{"failFixed", "luaFixedUpdate err : ", "fixed failed"}));

TEST_F(LuaClientTest, MissingHooksAreSkippedAndLateLevelHandlerIsNeverLookedUp) {
    StartLua("start_update_only");
    events.clear();
    Frames(3, 0.02f);
    // The exact list shows that nothing was called in place of the hooks these scripts lack.
    EXPECT_THAT(events, ElementsAre("Update", "Update", "Update"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);

    // OnLevelWasLoaded came into being after the one look-up: only housekeeping runs.
    engine::Scene scene("Level", 3);
    events.clear();
    SceneEvents::RaiseSceneLoaded(&scene, LoadSceneMode::Single);
    EXPECT_TRUE(events.empty());
}

TEST_F(LuaClientTest, SceneLoadCallsTheLevelHandlerWithTheBuildIndexThenHousekeeping) {
    lua::State* vm = StartLua("start");
    // A reference dropped since the last tick is released by the scene-load step.
    Run("held = function() end");
    {
        // The handle dies at the end of this block. Its Lua reference is not released at once but
        // waits in the pending list, as the check after the block shows.
        auto held = vm->GetGlobal<lua::Function<void()>>("held");
        ASSERT_TRUE(held.has_value());
    }
    EXPECT_FALSE(vm->vm().shared->pending.empty());
    engine::Scene scene("Level", 4);
    events.clear();
    // No frame is stepped here, so an empty pending list afterwards must be the work of the scene
    // load itself. An additive load calls the handler just as a single one does.
    SceneEvents::RaiseSceneLoaded(&scene, LoadSceneMode::Additive);
    EXPECT_THAT(events, ElementsAre("level 4"));
    EXPECT_TRUE(vm->vm().shared->pending.empty());
}

// Names a script folder, a piece of the expected error text, and whether the start got far enough
// for tolua to record itself.
struct StartFailure {
    const char* set;
    const char* message;
    bool toluaRan;
};

class LuaClientStartFailure : public LuaClientTest,
                              public ::testing::WithParamInterface<StartFailure> {};

TEST_P(LuaClientStartFailure, LeavesTheVmReachableWithoutHooks) {
    const StartFailure& p = GetParam();
    lua::State* vm = StartLua(p.set);
    // Even a failed start returns a VM; the failure is told separately.
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(log.Contains("Start Main"));
    EXPECT_FALSE(log.Contains("Start Main End"));
    EXPECT_FALSE(LuaClient::Instance()->started());
    // The binder takes the first event, so tolua can only be second. The size test comes first to
    // keep the index in range.
    EXPECT_EQ(events.size() > 1 && events[1] == "tolua", p.toluaRan);

    try {
        LuaClient::Instance()->RethrowStartFailure();
        // Reached only if nothing was thrown; it marks the test as failed but lets the later
        // checks run.
        ADD_FAILURE() << "no start failure";
    } catch (const lua::Error& e) {
        EXPECT_NE(std::string(e.what()).find(p.message), std::string::npos) << e.what();
    }
    // Told once only.
    EXPECT_NO_THROW(LuaClient::Instance()->RethrowStartFailure());

    // No hook anywhere, but calls into Lua still find the VM.
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 0u);
    EXPECT_EQ(SchedulerService::LateUpdateActions.size(), 0u);
    EXPECT_EQ(SchedulerService::FixedUpdateActions.size(), 0u);
    EXPECT_EQ(SceneEvents::ListenerCount(), 0u);
    // Goes through the normal helper to show that the half-started VM still answers: Probe adds 2
    // and 3 and gives 5.
    auto r = LuaHelper::InvokeLuaFunction<double>("Probe", 2, 3);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 5);

    // Nothing said goodbye at quit, and the VM is gone with the instance.
    AllSingleton::DisposeAll();
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
}

// The first three folders fail after tolua has run, the last one inside it, which is why only that
// one expects no tolua event.
INSTANTIATE_TEST_SUITE_P(
    Start, LuaClientStartFailure,
    ::testing::Values(StartFailure{"start_no_main_file", "Main", true},
                      StartFailure{"start_main_raises", "Main failed", true},
                      StartFailure{"start_no_main_function", "no function Main", true},
                      StartFailure{"start_tolua_raises", "tolua failed", false}));

TEST_F(LuaClientTest, BytecodeInTheScriptFolderIsRefusedNotRun) {
    const auto dir = dataDir / "Android" / "Lua";
    std::filesystem::create_directories(dir);
    // A valid tolua module lets the start get as far as Main, so the refusal can be pinned on that
    // file.
    std::ofstream(dir / "tolua.lua") << "Record('tolua')";
    // The length is given because the literal contains a zero byte, where a plain C string would
    // end; 8 also takes in the terminating zero. Binary mode prevents any translation of the
    // newline byte.
    std::ofstream(dir / "Main.lua", std::ios::binary) << std::string("\x1bLJ\x02\x0a\x00\x01", 8);
    CorvaMain::Instance();
    // The first call creates the instance and with it runs the start; later calls return the same
    // one.
    LuaClient::Instance();
    ASSERT_FALSE(LuaClient::Instance()->started());
    try {
        LuaClient::Instance()->RethrowStartFailure();
        ADD_FAILURE() << "bytecode ran";
    } catch (const lua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Main"), std::string::npos) << e.what();
    }
}

TEST_F(LuaClientTest, TeardownUnhooksClearsTweensSaysGoodbyeAndCloses) {
    StartLua("start");
    // Due in ten seconds and no frame is stepped, so it can only disappear because teardown clears
    // it.
    engine::tween::Tweens::Get().DelayedCall(10.0f, [] {});
    ASSERT_EQ(engine::tween::Tweens::Get().ActiveCount(), 1);
    // Held across the close on purpose, to check that calling and destroying a stale handle does
    // no harm.
    auto kept = LuaClient::GetMainState()->GetGlobal<lua::Function<void()>>("Main");
    ASSERT_TRUE(kept.has_value());
    events.clear();

    AllSingleton::DisposeAll();
    EXPECT_THAT(events, ElementsAre("quit []"));
    EXPECT_EQ(engine::tween::Tweens::Get().ActiveCount(), 0);
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
    EXPECT_FALSE(LuaClient::IsCreated());
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 0u);
    EXPECT_EQ(SchedulerService::FixedUpdateActions.size(), 0u);
    EXPECT_EQ(SchedulerService::LateUpdateActions.size(), 0u);
    EXPECT_EQ(SceneEvents::ListenerCount(), 0u);
    // A function kept past the close is inert.
    EXPECT_NO_THROW((*kept)());
    // With no VM left there is nothing to interrupt, and the request reports false.
    EXPECT_FALSE(LuaClient::RequestBreak());
}

TEST_F(LuaClientTest, FailingGoodbyeReachesTheDisposeAllAndTheVmStillCloses) {
    StartLua("start");
    Run("failQuit = true");
    // The goodbye error does not leave this call: it is logged as one exception, and the VM is
    // closed all the same.
    AllSingleton::DisposeAll();
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
    EXPECT_TRUE(log.Contains("quit failed"));
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
}

TEST_F(LuaClientTest, WithoutBinderTheStartStillRuns) {
    LuaClient::binder = nullptr;
    const auto dir = dataDir / "Android" / "Lua";
    std::filesystem::create_directories(dir);
    // The order is kept in a plain Lua global, which needs nothing bound from C++.
    std::ofstream(dir / "tolua.lua") << "order = {'tolua'}";
    std::ofstream(dir / "Main.lua") << "table.insert(order, 'Main module')\n"
                                       "function Main() table.insert(order, 'Main') end";
    CorvaMain::Instance();
    LuaClient::Instance();
    EXPECT_TRUE(LuaClient::Instance()->started());
    Run("assert(table.concat(order, ',') == 'tolua,Main module,Main')");
    EXPECT_EQ(LuaConst::luaResDir(), dataDir.string() + "/Android/Lua");
}

// ---- loader ----

TEST_F(LuaClientTest, LoaderReadsTheModuleFileUnchangedAndResolvesInsideTheFolderOnly) {
    UseScripts("start");
    std::ifstream in(Fixture("start/sub/mod.lua"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(LuaClient::_LoadLuaFile("sub.mod"), expected);
    EXPECT_EQ(LuaClient::_LoadLuaFile("sub/mod"), expected);
    EXPECT_EQ(LuaClient::LuaFilePath("sub.mod"), Fixture("start") + "/sub/mod.lua");
    // Names are refused by their form: "sub/../tolua" would end up inside the folder and still
    // fails. A well-formed name without a file gives the same empty result.
    for (const char* bad : {"", "..", "../start/tolua", "sub/../tolua", "/etc/passwd", "sub\\mod",
                            "sub..mod", ".tolua", "missing"}) {
        EXPECT_EQ(LuaClient::_LoadLuaFile(bad), std::nullopt) << bad;
    }
}

TEST_F(LuaClientTest, DoFileStripsOneTrailingLuaAndPassesTheNameAsAValue) {
    EXPECT_EQ(LuaEnvExtention::ModuleName("x.lua"), "x");
    EXPECT_EQ(LuaEnvExtention::ModuleName("ui.luaHelper"), "ui.luaHelper");
    EXPECT_EQ(LuaEnvExtention::ModuleName("a.lua.lua"), "a.lua");
    // Stripping the suffix here would leave an empty module name, so the name stays whole.
    EXPECT_EQ(LuaEnvExtention::ModuleName(".lua"), ".lua");
    EXPECT_EQ(LuaEnvExtention::DoFile(nullptr, "x"), std::nullopt);

    lua::State* vm = StartLua("start");
    auto mod = LuaEnvExtention::DoFile(vm, "sub.mod.lua");
    ASSERT_TRUE(mod.has_value());
    // Non-ASCII text must come through the loader and the VM byte for byte.
    EXPECT_EQ(mod->As<lua::Table>()->Get<std::string>("text"), "größe");
    // The dotted and the slashed name are two modules of one file: it runs twice.
    LuaEnvExtention::DoFile(vm, "sub/mod");
    EXPECT_EQ(Global<double>("loads"), 2);
    // A name with quotes stays a name.
    try {
        // If the name were pasted into a require call as source text, its quote would end the
        // string and Record would run. As a value it is just a module that cannot be found.
        LuaEnvExtention::DoFile(vm, "x'); Record('injected'); --");
        ADD_FAILURE() << "required";
    } catch (const lua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::count(events.begin(), events.end(), "injected"), 0);
}

TEST_F(LuaClientTest, LuaResDirIsComputedLoggedAndRecomputedWhenCleared) {
    log.Clear();
    EXPECT_EQ(LuaConst::luaResDir(), dataDir.string() + "/Android/Lua");
    EXPECT_EQ(log.Messages(engine::LogType::Log),
              std::vector<std::string>{"Lua dir : Lua Android"});
    // The second read comes from the stored value, so the log still has one line.
    EXPECT_EQ(LuaConst::luaResDir(), dataDir.string() + "/Android/Lua");
    EXPECT_EQ(log.Count(engine::LogType::Log), 1u);
    // An empty value counts as not set, so the next read computes the folder and logs again.
    LuaConst::SetLuaResDir("");
    EXPECT_EQ(LuaConst::luaResDir(), dataDir.string() + "/Android/Lua");
    EXPECT_EQ(log.Count(engine::LogType::Log), 2u);
}

TEST_F(LuaClientTest, WebLoaderNamesAssetsAndReportsMissingOnes) {
    // With no bundle loaded the loader returns nothing and logs where the bundle was expected.
    EXPECT_EQ(LuaClient::_LoadLuaFromAB("UI.Main"), std::nullopt);
    EXPECT_TRUE(log.Contains("luaAB should load first!!! maybe in "));
    EXPECT_TRUE(log.Contains("/WebGL/lua.corva3d"));

    const std::string text = "return 1";
    engine::BundleWriter w("lua");
    // Module names are lower-cased, dots become slashes, and a fixed prefix and suffix are added:
    // "UI.Main" becomes this asset name.
    w.Add("assets/luaab/ui/main.lua.bytes", "TextAsset", nullptr,
          std::vector<uint8_t>(text.begin(), text.end()));
    const std::vector<uint8_t> bytes = w.Build();
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(bundle, nullptr);
    LuaClient::luaAB = bundle;
    EXPECT_EQ(LuaClient::_LoadLuaFromAB("UI.Main"), "return 1");
    EXPECT_EQ(LuaClient::_LoadLuaFromAB("Other"), std::nullopt);
    EXPECT_TRUE(log.Contains("Load Lua Error: assets/luaab/other.lua.bytes"));

    // The bundle goes at teardown.
    StartLua("start");
    AllSingleton::DisposeAll();
    EXPECT_FALSE(LuaClient::luaAB);
    // The lookup by name shows that the bundle itself was unloaded, beyond the client's pointer
    // being cleared.
    EXPECT_EQ(engine::AssetBundle::FindLoaded("lua"), nullptr);
}

TEST_F(LuaClientTest, LuaConstMembersAreBoundForTheScripts) {
    extraBinder = [](lua::Module& m) { LuaConst::Bind(m); };
    lua::State* vm = StartLua("start");
    const std::string resDir = dataDir.string() + "/Android/Lua";
    // Cleared so that the folder is worked out afresh instead of being left over from the start.
    LuaConst::SetLuaResDir("");
    vm->SetGlobal("expectedResDir", resDir);
    const std::string oldData = engine::Application::dataPath;
    // This is engine-wide state, saved above and put back below so that later tests see the real
    // path.
    engine::Application::dataPath = (dataDir / "game_Data").string();
    vm->SetGlobal("expectedDataDir", engine::Application::dataPath);
    std::ifstream in(Fixture("bindings/lua_const.lua"));
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Run(code);
    EXPECT_EQ(LuaConst::luaDir(), "ld");
    EXPECT_EQ(LuaConst::toluaDir(), "td");
    EXPECT_EQ(LuaConst::zbsDir, "zd");
    EXPECT_FALSE(LuaConst::openLuaSocket);
    EXPECT_FALSE(LuaConst::openLuaDebugger);
    EXPECT_TRUE(LuaConst::useReleaseResource && LuaConst::useReleaseLua &&
                LuaConst::useReleaseConfig);
    EXPECT_EQ(LuaConst::osDir, "iOS");
    engine::Application::dataPath = oldData;
    // Drops the values the script assigned. The data path is restored first because luaDir is
    // derived from it again.
    LuaConst::Reset();
    EXPECT_EQ(LuaConst::luaDir(), oldData + "/Lua");
}

}  // namespace
}  // namespace corva::testing
