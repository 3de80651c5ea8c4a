// The troops, move agents, clip and animator helpers, the skinned mesh collider and the
// navigation mesh registry as the scripts reach them: every bound member called once from a
// fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "anim_fixture.h"
#include "client/scripting/engine_bindings.h"
#include "client/units/physics_relays.h"
#include "client/units/troop_controller.h"
#include "client/units/troop_shape_config.h"
#include "client/units/units_types.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/legacy_animation.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics_types.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/state.h"

namespace corva::testing {
namespace {

// Sets up a scene in C++, hands its objects to a Lua VM as globals, runs one fixture script and
// then compares the fields of the script's global table R with expected strings. The native types
// are registered before the modules are bound, and the globals are set before the script runs,
// because the script picks its inputs up from them. The last checks go back to C++ and look at the
// troop that the script left in the controller registry.
class TroopBindingsTest : public AnimTest {};

// Parents without keeping the world pose, so the child sits at its parent's origin, and returns
// the child so that calls can be nested.
engine::GameObject* Child(engine::GameObject* parent, const char* name) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

TEST_F(TroopBindingsTest, EveryBoundMemberFromAScript) {
    engine::RegisterRenderTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterAnimTypes();
    RegisterUnitsTypes();
    lua::State state;
    lua::Module m(state);
    BindEngine(m);
    BindUnitsTypes(m);

    auto* troopGo = engine::GameObject::Create("troop");
    auto* pivot = Child(troopGo, "positionNode");
    Child(pivot, "rotationNode");
    // calcNode hangs below lastRotationNode, not directly below the pivot, so it turns with that
    // node.
    Child(Child(pivot, "lastRotationNode"), "calcNode");
    state.SetGlobal("troopGo", troopGo);

    engine::NavMeshBuildSource s;
    // A flat 20 by 20 square at height 0, cut along the diagonal from vertex 0 to vertex 2. Both
    // triangles are wound so that the cross product of their edges points up.
    s.vertices = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    s.triangles = {0, 2, 1, 0, 3, 2};
    state.SetGlobal("floor", engine::NavMeshData::Build(s));

    auto* clips = engine::GameObject::Create("clips")->AddComponent<engine::Animation>();
    // The expected names, "open,close", follow the order in which the clips are added here.
    clips->AddClip(Clip("open", 1), "open");
    clips->AddClip(Clip("close", 0.5f), "close");
    state.SetGlobal("clips", clips);
    // Two different lengths, so that the lookup by name (0.75, Run) and the one by index (1.5,
    // Idle) cannot pass by returning the same state.
    state.SetGlobal("animator", AnimatorOn(engine::GameObject::Create("unit"),
                                           Controller({{"Idle", 1.5f, ""}, {"Run", 0.75f, ""}})));

    // The object's name ends up in the expected mesh name, SkinnedMeshCollider_Hydra, so the two
    // must change together.
    auto* skinned = engine::GameObject::Create("Hydra");
    skinned->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->AddComponent<engine::MeshCollider>();
    skinned->AddComponent<SkinnedMeshCollider>();
    state.SetGlobal("skinned", skinned);

    state.SetGlobal("modelGo", engine::GameObject::Create("model"));
    auto* lineGo = engine::GameObject::Create("line");
    lineGo->AddComponent<engine::LineRenderer>();
    state.SetGlobal("lineGo", lineGo);
    auto* startGo = engine::GameObject::Create("start");
    startGo->AddComponent<engine::SpriteRenderer>();
    state.SetGlobal("startGo", startGo);
    auto* targetGo = engine::GameObject::Create("target");
    targetGo->AddComponent<engine::SpriteRenderer>();
    state.SetGlobal("targetGo", targetGo);

    // Most fields get values of their own, such as id 4, hero offset -3, count 5 and radius 0.5,
    // so that a binding which reads the wrong member shows in the joined "shape" string.
    auto* shape = engine::NewAsset<TroopShapeConfig>();
    shape->id = 4;
    shape->heros.resize(1);
    shape->heros[0].localPos = {0, -3};
    shape->soldiers.resize(2);
    shape->soldiers[0].localPos = {0, 1};
    shape->soldiers[1].localPos = {2, 1};
    // This slot asks for 5 soldiers. The expected shapeDebug text holds just the other slot, whose
    // (0, 1) on the plane becomes (0.0, 0.0, 1.0).
    shape->soldiers[1].visibleCount = 5;
    shape->soldiers[1].random.randomType = TroopRoleRandomType::Circle;
    shape->soldiers[1].random.randomCircle = 0.5f;
    shape->soldiers[1].random.randomHorizontal = {-1, 1};
    shape->soldiers[1].random.randomVertical = {0, 2};
    shape->soldiers[1].res = {TroopRoleResType::FromRes, "Assets/Art/Units/Archer.prefab"};
    state.SetGlobal("shape", shape);

    // If the script cannot be opened, the chunk is empty and still runs without error; the failure
    // then appears in value(), where R is nil.
    std::ifstream in(std::string(CORVA_FIXTURES) + "/units/troops.lua");
    std::stringstream code;
    code << in.rdbuf();
    // The leading @ makes Lua report the chunk by file name in error messages.
    const lua::Result r = state.DoString(code.str(), "@troops.lua");
    ASSERT_TRUE(r.ok()) << r.Text();

    // Reads one field of R through tostring, so numbers, booleans and strings compare alike and a
    // missing field reads "nil". If the chunk fails, RESULT keeps the previous key's text, which
    // is why the run itself is checked too.
    auto value = [&](const char* key) {
        auto v = state.DoString(std::string("RESULT = tostring(R.") + key + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"added", "true"},
        {"nodes", "true"},
        {"speeds", "3;2;4;"},
        {"troopId", "t7"},
        {"debug", "\n 1-(0.0, 0.0, -1.0)"},
        {"shapeDebug", "\n 2-(0.0, 0.0, 1.0)"},
        {"shape", "4:1:-3:5:true:0.5:true:Assets/Art/Units/Archer.prefab:2:-1:2"},
        {"trigger", "true"},
        {"moved", "true"},
        {"corners", "0"},
        {"linePoints", "2"},
        {"line", "true"},
        {"walking", "true"},
        {"stops", "false;false;"},
        {"beside", "true"},
        {"status", "0"},
        {"beside2", "2"},
        {"empty", "2"},
        {"hasMember", "true"},
        {"state", "close"},
        {"names", "open,close"},
        {"lengthByName", "0.75"},
        {"lengthByIndex", "1.5"},
        {"skinnedMesh", "SkinnedMeshCollider_Hydra"},
    };
    // EXPECT rather than ASSERT, so one run lists the wrong keys together, each labelled with its
    // name.
    for (const Case& c : cases) EXPECT_EQ(value(c.key), c.value) << c.key;
    // Only one true among the states is required; the rest of the list is left open.
    EXPECT_NE(value("states").find("true;"), std::string::npos);

    // The troop the script registered is ticked by the registry like any controller.
    auto troop =
        std::dynamic_pointer_cast<TroopController>(ControllerManager::GetInstance()->Find("troop"));
    // The cast gives null both when nothing is registered under that name and when it is another
    // kind of controller, so this has to stop the test before the pointer is used.
    ASSERT_NE(troop, nullptr);
    EXPECT_EQ(troop->troopId, "t7");
    // The list holds one entry per kind of unit, not one per unit.
    EXPECT_EQ(troop->soldiers.size(), 2u) << "heroes and one soldier kind";
    EXPECT_EQ(TroopController::sortingOrder, 3);
}

}  // namespace
}  // namespace corva::testing
