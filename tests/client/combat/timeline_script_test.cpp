// Cut-scene timelines from the scripts' side: every bound member called once from a fixture
// script, and a script of the real Lua client playing the tutorial cut-scene from its bundle
// and receiving its cues in order.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "client/audio/audio_manager.h"
#include "client/combat/cue_tracks.h"
#include "client/combat/skill_manager.h"
#include "client/content/resource_helper.h"
#include "client/content/resource_node.h"
#include "client/core/corva_main.h"
#include "client/core/lua_const.h"
#include "client/scripting/engine_bindings.h"
#include "client/scripting/game_helper.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/vexa_wrap.h"
#include "client/units/units_types.h"
#include "combat_fixture.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "lua/binder.h"
#include "lua/state.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

const std::string kTutorial = "Assets/Art/Timeline/Tutorial.prefab";

// Sets up what the bound code looks for by name or tag, and gives both tests one binding function.
// The first test owns its Lua state, while the second uses the one LuaClient creates.
class TimelineScriptTest : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        RegisterUnitsTypes();
        RegisterAudioTypes();
        RegisterCombatTypes();
        engine::GameObject* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        cam->transform()->SetPosition({0, 20, -20});
        engine::GameObject* ui = engine::GameObject::Create("UI");
        // Both canvases hang under UI, which is what makes the path "UI/Canvas" resolve in the
        // test below. WorldSpaceCanvas stays a root object.
        for (const char* name : {"Canvas", "CanvasForward"}) {
            engine::GameObject* c = engine::GameObject::CreateUI(name);
            c->transform()->SetParent(ui->transform(), false);
            c->AddComponent<engine::Canvas>();
        }
        engine::GameObject::CreateUI("WorldSpaceCanvas")->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        // The state goes before the engine teardown, because its globals still refer to scene
        // objects. The binder is static and would otherwise carry over into later tests.
        lua.reset();
        LuaClient::binder = nullptr;
        CombatTest::TearDown();
    }
    // Static, so that its address can be handed to LuaClient as a plain function as well as called
    // directly on a test's own module.
    static void BindAll(lua::Module& m) {
        BindEngine(m);
        ResourceNode::Bind(m);
        ResourceHelper::Bind(m);
        GameHelper::Bind(m);
        BindUnitsTypes(m);
        BindAudio(m);
        BindCombat(m);
    }
    std::unique_ptr<lua::State> lua;
};

// The script reports success by setting the global "done" at its end. A missing script file would
// read as empty code and run without an error, so the check on r alone would pass; the check on
// "done" catches that case.
TEST_F(TimelineScriptTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    AudioManager::Instance()->Init();
    engine::GameObject* scene = helper->LoadGameObject(kTutorial, nullptr);
    ASSERT_NE(scene, nullptr);
    lua = std::make_unique<lua::State>();
    lua::Module m(*lua);
    BindAll(m);
    auto* canvas = engine::GameObject::Find("UI/Canvas");
    auto ui = [&](const char* name) {
        engine::GameObject* go = engine::GameObject::CreateUI(name);
        go->transform()->SetParent(canvas->transform(), false);
        return go->transform();
    };
    // The script takes its inputs from globals, so they must all be set before DoString runs it.
    lua->SetGlobal("scene", scene);
    lua->SetGlobal("src", ui("src"));
    lua->SetGlobal("dst", ui("dst"));
    lua->SetGlobal("coinPath", std::string("Assets/Art/UI/Fly/coin.prefab"));
    std::ifstream in(std::string(CORVA_FIXTURES) + "/combat/timeline_bindings.lua");
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = lua->DoString(code.str(), "timeline_bindings.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    EXPECT_EQ(lua->GetGlobal<std::string>("done").value_or(""), "all members called");
}

TEST_F(TimelineScriptTest, AScriptPlaysTheTutorialFromItsBundleAndHearsItsCuesInOrder) {
    // The binder and the script folder have to be set before the notification below, which creates
    // the VM and starts the scripts.
    LuaClient::binder = &BindAll;
    VexaWrap::Instance();
    AudioManager::Instance()->Init();
    LuaConst::SetLuaResDir(std::string(CORVA_FIXTURES) + "/combat/cutscene");
    // The cast gives the null the pointer type that the event's subscriber expects, since a bare
    // nullptr would be passed on as another type.
    CorvaMain::Instance()->Notify("Logic_InitLuaEngine",
                                  static_cast<engine::AssetBundle*>(nullptr));
    lua::State* vm = LuaClient::GetMainState();
    ASSERT_NE(vm, nullptr);
    // Two seconds of frames: the hold at 0.7 s waits for the script's resume half a second
    // after the cue.
    Frames(100, 0.02f);
    // A missing global becomes an empty list, so the comparison below fails with a readable
    // message.
    const auto cues =
        vm->GetGlobal<std::vector<std::string>>("cues").value_or(std::vector<std::string>{});
    EXPECT_THAT(
        cues, ElementsAre("cue 1 hello", "invoke boom", "cue 2 hold hold", "resume", "invoke end"));
    // The sound track played once through the 2D source, at the script's volume.
    EXPECT_EQ(AudioManager::Instance()->audio2D()->oneShotsPlayed(), 1);
    // These two lines show that the hold and the resume both went through the track manager.
    // Without the resume the director would stay held and "invoke end" would never arrive.
    EXPECT_TRUE(log.Contains("PauseTimeLine"));
    EXPECT_TRUE(log.Contains("ResumeTimeline"));
}

}  // namespace
}  // namespace corva::testing
