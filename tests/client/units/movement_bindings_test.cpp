// The physics relays, node tags, road networks and the navigation members of GameHelper as
// the scripts reach them: every bound member called once from a fixture script in a real VM,
// with contacts from the real fixed step.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/scripting/engine_bindings.h"
#include "client/units/physics_relays.h"
#include "client/units/units_types.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

class MovementBindingsTest : public testing::EngineTest {};

// One 20 x 20 square of two upward-facing triangles; the areas are left unset, unlike in a source
// that lists them per triangle.
engine::NavMeshData* Floor() {
    engine::NavMeshBuildSource s;
    s.vertices = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    s.triangles = {0, 2, 1, 0, 3, 2};
    return engine::NavMeshData::Build(s);
}

TEST_F(MovementBindingsTest, EveryBoundMemberFromAScript) {
    // The engine and unit types are registered before components are added and before the bindings
    // are made for the script state.
    engine::RegisterPhysicsTypes();
    RegisterUnitsTypes();
    engine::NavMesh::AddNavMeshData(Floor());
    lua::State state;
    lua::Module m(state);
    BindEngine(m);
    BindUnitsTypes(m);

    // Mover, Zone and Wall are all left at the origin, so the mover overlaps a trigger and a solid
    // collider from the first physics step.
    auto* mover = engine::GameObject::Create("Mover");
    mover->AddComponent<engine::BoxCollider>();
    mover->AddComponent<engine::Rigidbody>();
    mover->AddComponent<CollisionListener>();
    mover->AddComponent<PhysicEventConnector>();
    auto* zone = engine::GameObject::Create("Zone");
    zone->AddComponent<engine::SphereCollider>()->isTrigger = true;
    engine::GameObject::Create("Wall")->AddComponent<engine::BoxCollider>();
    auto* tagged = engine::GameObject::Create("Tagged");
    auto* tag = tagged->AddComponent<NodeTag>();
    tag->id = "gate";
    tag->type = 2;
    state.SetGlobal("mover", mover);
    state.SetGlobal("tagged", tagged);
    // A missing file gives an empty script, which runs without an error here; the test would then
    // fail at Check, which the script is meant to define.
    std::ifstream in(std::string(CORVA_FIXTURES) + "/units/movement.lua");
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = state.DoString(code.str(), "@movement.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    // Three frames of one fixed step each give the script its contacts: one enter and two stays,
    // for the trigger and for the collision, make the 6 counted under handlers. Changing the
    // number of frames changes that result.
    Frames(3, engine::Time::fixedDeltaTime);
    ASSERT_TRUE(state.DoString("Check()", "check").ok());

    // Reads one field of the script's table R as text, so numbers, booleans and strings can share
    // one table of expectations. A field the script did not set reads as nil and fails the
    // comparison.
    auto value = [&](const char* key) {
        auto v = state.DoString(std::string("RESULT = tostring(R.") + key + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"listener", "Soldier/m1"},
        {"afterKeys", "TriggerEnter:Zone;"},
        {"inactive", "true"},
        {"connectorSelf", "true"},
        {"otherCollider", "Zone"},
        {"collisionWith", "Wall/Wall"},
        {"contacts", "1"},
        {"contactPoint", "true"},
        {"handlers", "6"},  // trigger and collision: Enter, Stay, Stay
        {"body", "false/false"},
        {"meshCollider", "true"},
        {"tag", "gate!/3"},
        {"route", "3/20/2"},
        {"reverse", "0"},
        {"pos", "1/10"},
        {"beyond", "true"},
        {"step", "1/-1/1/10/10"},
        {"near", "1"},
        {"getPath", "3"},
        {"point", "0/3/true/1"},
        {"pair", "-1/1/0/0"},
        {"copyKeys", "3"},
        {"offline", "3"},
        {"bad", "true"},
        {"p2p", "2"},
        {"racast", "2"},
        {"calc", "2"},
        {"sample", "true/3"},
        {"edge", "true/true"},
        {"raycast", "true/true"},
        {"astar", "2"},
        {"jps", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.key), c.value) << c.key;
    // Seen from the native side: the script's write changed the component itself, from 2 to 3, and
    // not a copy. The mover, too, was switched off by the script, since nothing here does it.
    EXPECT_EQ(tag->type, 3);
    EXPECT_FALSE(mover->activeSelf());
}

// The character controller as the scripts drive it: a move onto the ground from a script.
TEST_F(MovementBindingsTest, CharacterControllerFromAScript) {
    engine::RegisterPhysicsTypes();
    lua::State state;
    lua::Module m(state);
    BindEngine(m);
    engine::GameObject::Create("Ground")->AddComponent<engine::PlaneCollider>();
    auto* hero = engine::GameObject::Create("Hero");
    // Starts above the plane, so being grounded afterwards has to come from the scripted move.
    hero->transform()->SetPosition({0, 1.2f, 0});
    hero->AddComponent<engine::CharacterController>();
    state.SetGlobal("hero", hero);
    // Sets the frame time before the script runs. The velocity is the distance moved over that
    // time, 1 / 0.25 = 4, so another step length would need another expected value.
    Frames(1, 0.25f);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/units/character.lua");
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = state.DoString(code.str(), "@character.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    auto value = [&](const char* key) {
        auto v = state.DoString(std::string("RESULT = tostring(R.") + key + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    EXPECT_EQ(value("flags"), "4");  // below: it landed
    EXPECT_EQ(value("grounded"), "true");
    EXPECT_EQ(value("sameFlags"), "true");
    EXPECT_EQ(value("velocity"), "4");  // one unit over the quarter-second frame
    EXPECT_EQ(value("x"), "1");
    EXPECT_EQ(value("capsule"), "0.25");
    EXPECT_EQ(value("plane"), "true");
}

}  // namespace
}  // namespace corva
