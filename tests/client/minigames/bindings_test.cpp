// Every bound mini-game member called once from a fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/combat/skill_manager.h"
#include "client/minigames/minigames_types.h"
#include "client/minigames/vorn_war_thread_pool.h"
#include "client/scripting/engine_bindings.h"
#include "client/scripting/game_helper.h"
#include "client/ui/ui_types.h"
#include "client/units/units_types.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "support/bundle_fixture.h"

namespace corva::testing {
namespace {

// Runs one Lua fixture script against the engine, unit, combat and mini-game bindings, and passes
// if the script ends without an error and leaves its closing text in a global. Types are
// registered first, then the VM is created and a single module receives the bindings, then the
// globals for the script are set. Teardown drops the VM before it stops the pool's workers and
// before the base fixture cleans up.
class MinigamesBindingsTest : public BundleTest {
  protected:
    MinigamesBindingsTest() : BundleTest("minigames/content.json") {}
    void TearDown() override {
        lua.reset();
        if (VornWarThreadPool::IsCreated()) VornWarThreadPool::GetInstance()->StopAllThread();
        BundleTest::TearDown();
    }
    std::unique_ptr<lua::State> lua;
};

TEST_F(MinigamesBindingsTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    ui::RegisterUiTypes();
    RegisterUnitsTypes();
    RegisterCombatTypes();
    RegisterMinigamesTypes();
    lua = std::make_unique<lua::State>();
    lua::Module m(*lua);
    BindEngine(m);
    GameHelper::Bind(m);
    BindUnitsTypes(m);
    BindCombat(m);
    BindMinigames(m);
    lua->SetGlobal("levelPath", std::string("Assets/Levels/VornWar/Level1.asset"));
    lua->SetGlobal("ui", engine::GameObject::CreateUI("ui"));
    lua->SetGlobal("hexUi", engine::GameObject::CreateUI("hexUi"));
    std::ifstream in(std::string(CORVA_FIXTURES) + "/minigames/bindings.lua");
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = lua->DoString(code.str(), "bindings.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    // A script that returns early raises no error, so r.ok() alone would miss it. A missing global
    // becomes an empty string here and fails the comparison.
    EXPECT_EQ(lua->GetGlobal<std::string>("done").value_or(""), "all members called");
}

}  // namespace
}  // namespace corva::testing
