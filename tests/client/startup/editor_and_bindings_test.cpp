// The tutorial editor's own Lua host, and the script bindings of the start-up classes.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "client/startup/first_scene.h"
#include "client/startup/game_main.h"
#include "client/startup/lua_client_for_editor.h"
#include "client/startup/script_bindings.h"
#include "engine/scene/game_object.h"
#include "lua/binder.h"
#include "startup_fixture.h"

namespace corva {
namespace {

using ::testing::ElementsAre;
using testing::StartupTest;

std::string FixtureDir(const std::string& rel) {
    return std::string(CORVA_FIXTURES) + "/startup/" + rel;
}

class EditorClientTest : public StartupTest {
  protected:
    // Reads the global list in which the fixture scripts note their calls. If it is missing or not
    // a list of strings the result is empty, and the matchers report that as a mismatch.
    std::vector<std::string> Calls(LuaClientForEditor* c) {
        return c->vm()->GetGlobal<std::vector<std::string>>("calls").value_or(
            std::vector<std::string>{});
    }
};

TEST_F(EditorClientTest, RunsTheEditorEntryDrivesItsHooksAndClearsOnSceneLoadAndDestroy) {
    // The platform and the script folder are set before AddComponent, because started() is checked
    // right after it with no frame in between.
    engine::Application::platform = engine::RuntimePlatform::LinuxEditor;
    LuaConst::SetLuaResDir(FixtureDir("editor"));
    auto* client = engine::GameObject::Create("Editor")->AddComponent<LuaClientForEditor>();
    ASSERT_TRUE(client->started());
    // The editor host keeps its VM to itself: the state the game's own client would publish stays
    // unset.
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
    EXPECT_THAT(Calls(client), ElementsAre("tolua", "editor main module", "Main"));
    // Three frames of 0.05 s make 0.15 s. Updates come once a frame and are counted exactly; fixed
    // steps depend on accumulated time, so they get a lower bound.
    Frames(3, 0.05f);
    EXPECT_EQ(client->vm()->GetGlobal<int>("updates").value_or(0), 3);
    EXPECT_GE(client->vm()->GetGlobal<int>("fixed").value_or(0), 2);
    client->CallLuaFunc("Editor_Take", nlohmann::json{{"x", 1}});
    // This call leaves no trace in the checks on the list, but the exception count at the end must
    // still be 0.
    client->CallLuaFunc("Nobody.Here", 5);
    // The event is raised by hand, without loading a scene. The host must answer with Clear and
    // the scene's build index as its latest call.
    SceneEvents::RaiseSceneLoaded(engine::SceneManager::GetActiveScene(), LoadSceneMode::Single);
    auto calls = Calls(client);
    EXPECT_THAT(calls, ::testing::Contains("took {\"x\":1}"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LateUpdate"), 0) << "no late step";
    EXPECT_EQ(calls.back(),
              "Clear " + std::to_string(engine::SceneManager::GetActiveScene()->buildIndex()));
    // Destruction clears once more, without arguments, then closes the VM.
    const std::string clearLog = (root / "clears.txt").string();
    // The calls list is gone once the VM closes, so the script gets a file path for noting the
    // Clear made during destruction.
    client->vm()->SetGlobal("clearLog", clearLog);
    engine::DestroyImmediate(client->gameObject());
    std::ifstream in(clearLog);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Clear nil\n");
    // A listener left behind would let a later scene load call into the destroyed host.
    EXPECT_EQ(SceneEvents::ListenerCount(), 0u);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0u);
}

TEST_F(EditorClientTest, WithoutClearDestructionLogsOneExceptionAndStillCloses) {
    engine::Application::platform = engine::RuntimePlatform::LinuxEditor;
    LuaConst::SetLuaResDir(FixtureDir("editor-noclear"));
    auto* client = engine::GameObject::Create("Editor")->AddComponent<LuaClientForEditor>();
    ASSERT_TRUE(client->started());
    engine::DestroyImmediate(client->gameObject());
    // Exactly one: the missing function is logged once, and the destruction goes on from there.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
    EXPECT_TRUE(log.Contains("no function TroopManager.Clear"));
}

// The platform is left as the fixture sets it, unlike in the two tests above, and the client then
// refuses to start although its scripts are there.
TEST_F(EditorClientTest, APlayerBuildSwitchesItOff) {
    LuaConst::SetLuaResDir(FixtureDir("editor"));
    auto* client = engine::GameObject::Create("Editor")->AddComponent<LuaClientForEditor>();
    EXPECT_FALSE(client->started());
    EXPECT_TRUE(log.Contains("LuaClientForEditor runs in the editor only"));
}

class BindingsTest : public StartupTest {};

// A script works on the start-up classes through the bindings, and the checks then read the C++
// objects themselves, which shows that both sides share the same instances.
TEST_F(BindingsTest, StartUpClassesAndManagersAreReachableFromTheScripts) {
    GameMain* main = startup::FirstScene::Build();
    Frames(1);
    lua::State vm;
    lua::Module m(vm);
    startup::BindClientClasses(m);
    std::ifstream in(FixtureDir("bindings/startup.lua"));
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = vm.DoString(code.str(), "bindings");
    // A script error stops the test here with its text, before the values the script should have
    // set are compared.
    ASSERT_TRUE(r.ok()) << r.Text();
    EXPECT_EQ(main->ipAddress, "10.0.0.1");
    EXPECT_EQ(main->portAddress, 4000);
    EXPECT_TRUE(main->CloseTutorial());
    EXPECT_FLOAT_EQ(main->DeviceScreenH(), 20);
    EXPECT_TRUE(startup::GameManager::resourceCheck);
    EXPECT_FLOAT_EQ(ControllerManager::GetInstance()->modelFixDistance, 0.75f);
    EXPECT_EQ(SkillManager::GetInstance()->timeUpdateMode, SkillUpdateMode::Manual);
    EXPECT_TRUE(AudioManager::GetInstance()->pauseUpdate);
    EXPECT_FLOAT_EQ(DecompressedUI::GetInstance().barValue(), 0.5f);
    // Taken before the tick, this shows that the script's action was registered; the tick then
    // runs it, and ticks counts how often.
    const size_t before = SchedulerService::UpdateActions.size();
    SchedulerService::OnUpdate();
    EXPECT_EQ(vm.GetGlobal<int>("ticks").value_or(0), 1) << "added once, from both call forms";
    EXPECT_GE(before, 1u);
    // The flag is static and would carry over into the next test in this process.
    startup::GameManager::resourceCheck = false;
    // The scheduler's list is static while vm is local to this test, so the script's action is
    // removed while its VM still lives.
    SchedulerService::Clear();
}

}  // namespace
}  // namespace corva
