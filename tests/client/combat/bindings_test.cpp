// Every bound combat and audio member called once from a fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/audio/audio_manager.h"
#include "client/combat/skill_manager.h"
#include "client/scripting/engine_bindings.h"
#include "client/units/units_types.h"
#include "combat_fixture.h"
#include "engine/render/renderer.h"
#include "engine/ui/text.h"
#include "lua/binder.h"
#include "lua/state.h"

namespace corva::testing {
namespace {

// Runs one Lua script against the engine, unit, audio and combat bindings. The test registers the
// component types, builds the objects the script works on, binds the modules into a fresh VM and
// hands the objects over as globals. The script reports back through the global "done".
class CombatBindingsTest : public CombatTest {
  protected:
    void TearDown() override {
        // The VM goes first, while the objects and singletons its globals refer to still exist.
        lua.reset();
        CombatTest::TearDown();
    }
    std::unique_ptr<lua::State> lua;
};

TEST_F(CombatBindingsTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    RegisterUnitsTypes();
    RegisterAudioTypes();
    RegisterCombatTypes();
    engine::GameObject* caster = engine::GameObject::Create("caster");
    engine::GameObject* target = engine::GameObject::Create("target");
    target->transform()->SetPosition({0, 0, 5});
    engine::GameObject* fx = engine::GameObject::Create("fx");
    fx->AddComponent<engine::MeshRenderer>();
    fx->AddComponent<engine::TrailRenderer>();

    lua = std::make_unique<lua::State>();
    lua::Module m(*lua);
    BindEngine(m);
    BindUnitsTypes(m);
    BindAudio(m);
    BindCombat(m);
    // The names are part of the contract with bindings.lua, so they must change together.
    lua->SetGlobal("caster", caster);
    lua->SetGlobal("target", target);
    lua->SetGlobal("fx", fx);
    lua->SetGlobal("label",
                   engine::GameObject::CreateUI("label")->AddComponent<engine::MeshText>());
    lua->SetGlobal("clipPath", std::string("Assets/Art/Audio/A.ogg"));
    std::ifstream in(std::string(CORVA_FIXTURES) + "/combat/bindings.lua");
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = lua->DoString(code.str(), "bindings.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    // An error-free run is not enough: an unreadable fixture gives an empty script that also
    // succeeds. "done" then stays unset, and value_or turns that into a failed comparison.
    EXPECT_EQ(lua->GetGlobal<std::string>("done").value_or(""), "all members called");
}

}  // namespace
}  // namespace corva::testing
