// Every bound unit member called once from a fixture script in a real VM.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "anim_fixture.h"
#include "client/core/corva_main.h"
#include "client/core/singleton.h"
#include "client/scripting/engine_bindings.h"
#include "client/units/animation_events.h"
#include "client/units/baked_animation.h"
#include "client/units/controller_manager.h"
#include "client/units/model_role_controllers.h"
#include "client/units/random_sequence.h"
#include "client/units/step_driven.h"
#include "client/units/units_types.h"
#include "engine/anim/anim_types.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/state.h"

namespace corva::testing {
namespace {

// Runs one Lua fixture script against a scene built in C++ and checks that the script reached its
// end. The test registers the types, builds a role, a model, a soldier and an effect object, then
// binds the modules into a fresh VM and publishes the objects as globals. A script error surfaces
// through the returned result, while an early finish shows up in the script's closing global.
// Teardown releases the VM before it clears the static registries and the scene.
class UnitBindingsTest : public AnimTest {
  protected:
    void TearDown() override {
        // The VM goes first, while the objects and registries its values may refer to still exist.
        // The base teardown comes last for the same reason.
        lua.reset();
        RandomSequenceManager::Clear();
        AnimationEventMgr::Clear();
        ControllerManager::ResetInstance();
        AllSingleton::DisposeAll();
        AnimTest::TearDown();
    }
    std::unique_ptr<lua::State> lua;
};

TEST_F(UnitBindingsTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    engine::RegisterAnimTypes();
    RegisterUnitsTypes();
    // A role unit: sprite with an animator, a shadow, a sequence and a random behaviour.
    auto* ctl = Controller({{"Default", 1, ""}, {"Attack", 1, ""}}, {{"move", P::Bool},
                                                                     {"stand", P::Bool},
                                                                     {"orientation", P::Float},
                                                                     {"attackSequence", P::Int},
                                                                     {"hit", P::Trigger}});
    auto seq = std::make_shared<RandomSequenceStateBehaviour>();
    // The same name as the Int parameter in the controller above; renaming one means renaming
    // both.
    seq->m_parameterName = "attackSequence";
    // Index 1 is "Attack", by its place in the list passed to Controller. Putting another state
    // before it would hang the behaviours on the wrong one.
    ctl->states[1].behaviours.push_back(seq);
    ctl->states[1].behaviours.push_back(std::make_shared<RandomStateBehaviour>());
    ctl->states[1].behaviours.push_back(std::make_shared<StateEventDispatcher>());
    auto* role = engine::GameObject::Create("role");
    auto* sprite = engine::GameObject::Create("sprite");
    sprite->transform()->SetParent(role->transform());
    sprite->AddComponent<engine::SpriteRenderer>();
    AnimatorOn(sprite, ctl);
    auto* shadow = engine::GameObject::Create("shadow");
    shadow->transform()->SetParent(role->transform());
    shadow->AddComponent<engine::MeshRenderer>();
    // A model: an animator and its authored speeds.
    auto* model = engine::GameObject::Create("model");
    AnimatorOn(model, ctl);
    auto* speeds = model->AddComponent<ModelBaseMoveSpeed>();
    speeds->value = 1;
    // A soldier: a sprite with the animator, and its troop's heading node.
    auto* soldier = engine::GameObject::Create("soldier");
    auto* soldierSprite = engine::GameObject::Create("sprite");
    soldierSprite->transform()->SetParent(soldier->transform());
    soldierSprite->AddComponent<engine::SpriteRenderer>();
    // The third animator on the one controller, after those of the role's sprite and the model, so
    // a change to its states or parameters reaches all three.
    AnimatorOn(soldierSprite, ctl);
    auto* heading = engine::GameObject::Create("heading");
    // Decorations and effects.
    auto* fx = engine::GameObject::Create("fx");
    fx->AddComponent<engine::ParticleSystem>();
    auto* fxAnim = fx->AddComponent<engine::Animation>();
    fxAnim->AddClip(Clip("wave", 1));
    fx->AddComponent<engine::MeshRenderer>();

    lua = std::make_unique<lua::State>();
    lua::Module m(*lua);
    BindEngine(m);
    BindUnitsTypes(m);
    // The script finds its objects by these global names, so they form a contract with the fixture
    // file. "sprite" is the role's child, not the soldier's child of the same name.
    lua->SetGlobal("role", role);
    lua->SetGlobal("sprite", sprite);
    lua->SetGlobal("model", model);
    lua->SetGlobal("fx", fx);
    lua->SetGlobal("soldierGo", soldier);
    lua->SetGlobal("heading", heading);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/units/bindings.lua");
    std::stringstream code;
    code << in.rdbuf();
    // If the file cannot be opened, the text is empty and an empty chunk runs without error. The
    // check on "done" is what catches that case.
    const lua::Result r = lua->DoString(code.str(), "bindings.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    // A global that was never set becomes an empty string, which fails the comparison instead of
    // reading an empty optional.
    EXPECT_EQ(lua->GetGlobal<std::string>("done").value_or(""), "all members called");
}

}  // namespace
}  // namespace corva::testing
