// The runner's and the barrage shooter's components as the scripts reach them: every bound
// member called once from a fixture script in a real VM, then frames stepped on a real
// course (ground, character controller, contact step).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/minigames/runner_agent.h"
#include "client/minigames/runner_camera.h"
#include "client/minigames/runner_shooter_types.h"
#include "client/scripting/engine_bindings.h"
#include "client/ui/ui_types.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

// Checks the runner and shooter bindings in two stages: a fixture script makes its calls on a
// small scene, then frames are stepped and the script's Check function runs. Results are left in
// the Lua table R, and the C++ side reads them back as text and compares them with a table of
// expected strings. Types have to be registered before the bindings and the scene, and the globals
// set before the script runs.
class RunnerShooterBindingsTest : public testing::EngineTest {};

TEST_F(RunnerShooterBindingsTest, EveryBoundMemberFromAScript) {
    engine::RegisterPhysicsTypes();
    engine::RegisterNavTypes();
    RegisterRunnerShooterTypes();
    lua::State state;
    lua::Module m(state);
    BindEngine(m);
    BindRunnerShooter(m);

    auto* ground = engine::GameObject::Create("Ground");
    ground->AddComponent<engine::PlaneCollider>();
    ground->SetLayer(20);
    auto* hero = engine::GameObject::Create("Hero");
    hero->transform()->SetPosition({0, 1, 0});
    hero->AddComponent<engine::CharacterController>();
    hero->AddComponent<ParkourGameActorAgent>();
    auto* model = engine::GameObject::Create("Model");
    model->transform()->SetParent(hero->transform(), false);
    auto* gate = engine::GameObject::Create("Gate");
    // The gate stands half a unit ahead of the hero at the same height, for the contact step to
    // report it as a trigger; the "trigger" row below expects its name.
    gate->transform()->SetPosition({0, 1, 0.5f});
    gate->AddComponent<engine::BoxCollider>()->isTrigger = true;
    auto* rig = engine::GameObject::Create("Rig");
    rig->AddComponent<ParkourGameCameraFollow>();
    auto* camera = engine::GameObject::Create("Main")->AddComponent<engine::Camera>();
    state.SetGlobal("hero", hero);
    state.SetGlobal("model", model->transform());
    state.SetGlobal("rig", rig);
    state.SetGlobal("camera", camera);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/minigames/runner_shooter.lua");
    std::stringstream code;
    code << in.rdbuf();
    // The leading @ is Lua's mark for a chunk that comes from a file, so error messages show the
    // name as a file name with a line.
    const lua::Result r = state.DoString(code.str(), "@runner_shooter.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    // The frame length equals the fixed step, so physics contacts get their turn while these
    // frames run. Check() comes afterwards because it depends on what happened in them.
    Frames(8, engine::Time::fixedDeltaTime);
    ASSERT_TRUE(state.DoString("Check()", "check").ok());

    // Pastes the key behind "R." and lets Lua's tostring turn booleans and numbers into text, so
    // one string table can hold them all. A field the script never set reads as "nil" and so fails
    // its row.
    auto value = [&](const char* key) {
        auto v = state.DoString(std::string("RESULT = tostring(R.") + key + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    // Slashes separate several results joined in one field. Long decimals are floats widened to
    // Lua's doubles: 0.1f prints as 0.10000000149012, not as 0.1.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"blocked", "false"},
        {"agentBits", "true/true"},
        {"index", "1"},
        {"hide", "true"},
        {"course", "7/door/true/2/3"},
        {"bulletWork", "0"},
        {"flurry", "2/0/0/true"},
        {"flyTime", "0"},
        {"toTarget", "1"},
        {"stoneWork", "0"},
        {"stoneBits", "true"},
        {"bodyBits", "true/true/0/0.10000000149012"},
        {"dest", "2/true"},
        {"agentState", "true/false/0/0/false/false/240/12/-1"},
        {"magnet", "5/1"},
        {"arrived", "orb"},
        {"controller", "45/0.30000001192093"},
        {"moved", "true"},
        {"ends", "true"},
        {"hitName", "Ground"},
        {"hitBits", "true/true/true/true/true"},
        {"trigger", "Gate"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.key), c.value) << c.key;
    // Kept out of the table because no exact number is fixed for it.
    EXPECT_NE(value("hits"), "0");
}

}  // namespace
}  // namespace corva
