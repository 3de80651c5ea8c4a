// Formation-shape configs from a bundle: the records as stored, bad fields failing the load
// by name, and a troop taking a config's soldier slots as a battle group.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "client/units/obj_controller.h"
#include "client/units/troop_controller.h"
#include "client/units/troop_shape_config.h"
#include "client/units/units_state.h"
#include "client/units/units_types.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector3;

// Turns a JSON fixture into an in-memory asset bundle and loads formation configs from it by name.
// A config can then be applied to a troop under a group key, which replaces that group's battle
// slots, and MoveToBattleShape sends the soldiers to them. The fixture keeps one troop at a time,
// made by the Troop helper. Unit state is shared between controllers, so it is reset on both sides
// of a test.
class TroopShapeTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetUnitsState();
        // Done before any load, because the bundle entries below name their type by the string
        // "TroopShapeConfig".
        RegisterUnitsTypes();
        std::ifstream in(std::string(CORVA_FIXTURES) + "/units/troop_shapes.json");
        std::stringstream ss;
        ss << in.rdbuf();
        engine::BundleWriter w("config/troop");
        const nlohmann::json configs = nlohmann::json::parse(ss.str());
        // Each top-level key of the JSON becomes an asset path and its value that asset's fields,
        // so a new case needs only a new key.
        for (auto& [path, fields] : configs.items()) w.Add(path, "TroopShapeConfig", fields);
        bundle = engine::AssetBundle::LoadFromMemory(w.Build());
        ASSERT_NE(bundle, nullptr);
    }
    void TearDown() override {
        // The troop goes first, while the units state and the engine objects it refers to are
        // still there.
        troop.reset();
        ResetUnitsState();
        EngineTest::TearDown();
    }
    // Gives null when a field cannot be read, so callers check the result before using it.
    TroopShapeConfig* Load(const char* name) { return bundle->LoadAsset<TroopShapeConfig>(name); }
    // A troop of one hero and `soldiers` soldiers, all standing behind the pivot.
    std::vector<std::shared_ptr<ObjController>> Troop(int soldiers) {
        auto* go = engine::GameObject::Create("troop");
        auto* pivot = engine::GameObject::Create("positionNode");
        pivot->transform()->SetParent(go->transform(), false);
        engine::GameObject::Create("rotationNode")
            ->transform()
            ->SetParent(pivot->transform(), false);
        // Replaces the troop of an earlier call; units returned by that call stay alive through
        // their shared pointers.
        troop = std::make_unique<TroopController>();
        troop->SetGameObject(go);
        std::vector<std::shared_ptr<ObjController>> units;
        // Runs from 0 to soldiers inclusive: unit 0 is the hero, of kind 0, and the others are
        // soldiers of kind 1. Troop(3) therefore returns four units, at x = 0 to 3 and z = -5.
        for (int i = 0; i <= soldiers; ++i) {
            auto u = std::make_shared<ObjController>();
            u->_go = engine::GameObject::Create("unit");
            // The object and transform are assigned directly, as these plain units have no sprite
            // or animator to bind.
            u->_transform = u->_go->transform();
            troop->AddSoldier(u, {static_cast<float>(i), 0, -5}, i == 0 ? 0 : 1, 0, 0);
            units.push_back(u);
        }
        return units;
    }
    engine::AssetBundle* bundle = nullptr;
    std::unique_ptr<TroopController> troop;
};

TEST_F(TroopShapeTest, AConfigReadsItsRecordsAndBadFieldsFailItsLoadByName) {
    TroopShapeConfig* c = Load("TroopShapeConfig");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 7);
    ASSERT_EQ(c->heros.size(), 1u);
    EXPECT_EQ(c->heros[0].localPos, engine::Vector2(0, -2));
    ASSERT_EQ(c->soldiers.size(), 4u);
    const TroopSoldier& plain = c->soldiers[0];
    EXPECT_EQ(plain.visibleCount, 0);
    EXPECT_EQ(plain.random.randomType, TroopRoleRandomType::None);
    EXPECT_EQ(plain.res.type, TroopRoleResType::FromType);
    EXPECT_EQ(c->soldiers[1].random.randomType, TroopRoleRandomType::Rect);
    EXPECT_EQ(c->soldiers[1].random.randomVertical, engine::Vector2(0, 0.5f));
    EXPECT_EQ(c->soldiers[2].res.type, TroopRoleResType::FromRes);
    EXPECT_EQ(c->soldiers[2].res.resPath, "Assets/Art/Units/Archer.prefab");
    EXPECT_FLOAT_EQ(c->soldiers[3].random.randomCircle, 0.3f);

    // The log text is a path to the fault: the list, the zero-based index in it, then the field.
    // "[1]" is the second soldier.
    const std::pair<const char*, const char*> bad[] = {
        {"BadCount", "'soldiers': [1]: 'visibleCount'"},
        {"BadPos", "'soldiers': [0]: 'localPos'"},
    };
    for (auto [name, why] : bad) {
        EXPECT_EQ(Load(name), nullptr) << name;
        EXPECT_TRUE(log.Contains(why)) << why;
    }

    // Copy with none given falls back to no jitter and the unit's own model.
    TroopRoleRandom r;
    // Starts from a filled copy, so that the null copy afterwards has something to reset.
    r.Copy(&c->soldiers[1].random);
    EXPECT_EQ(r.randomHorizontal, engine::Vector2(-0.2f, 0.2f));
    r.Copy(nullptr);
    EXPECT_EQ(r.randomType, TroopRoleRandomType::None);
    TroopRoleRes res;
    res.Copy(&c->soldiers[2].res);
    EXPECT_EQ(res.resPath, "Assets/Art/Units/Archer.prefab");
    res.Copy(nullptr);
    EXPECT_EQ(res.type, TroopRoleResType::FromType);
}

// Slots by the troop's soldier count: with 3 soldiers the slot that wants 4 is left out; the
// group then takes its soldiers as any battle shape does.
TEST_F(TroopShapeTest, ATroopTakesTheSlotsItsSoldierCountShows) {
    TroopShapeConfig* c = Load("TroopShapeConfig");
    ASSERT_NE(c, nullptr);
    auto units = Troop(3);
    // Gives group 2 a slot beforehand, to tell replacing the group's slots from adding to them.
    troop->AddBattleLocalPos(2, 0, {9, 0, 9});
    troop->ApplyShapeConfig(c, 2);
    ASSERT_EQ(troop->battleLocalPosList.size(), 1u);
    const std::vector<Vector3> want{{-1, 0, 1}, {1, 0, 1}, {0, 0, 2}};
    EXPECT_EQ(troop->battleLocalPosList[0].second, want) << "the group's old slot is replaced";

    // Immediate placement, so the positions can be read at once without running frames.
    troop->MoveToBattleShape(2, true);
    std::vector<Vector3> placed;
    for (size_t i = 1; i < units.size(); ++i) {
        // Keys count from 1 but the unit stores a zero-based group, so key 2 becomes 1.
        EXPECT_EQ(units[i]->battlePosMask, 1);
        placed.push_back(units[i]->_transform->position());
    }
    // Which soldier takes which slot is the troop's choice, so the slots are compared as a set,
    // with a small tolerance for the transform arithmetic.
    for (const Vector3& slot : want) {
        bool found = false;
        for (const Vector3& p : placed) found = found || (p - slot).magnitude() < 1e-4f;
        EXPECT_TRUE(found) << slot.x << ", " << slot.z;
    }
    EXPECT_EQ(units[0]->_transform->position(), Vector3(0, 0, -5)) << "the hero stays";

    auto fewer = Troop(1);
    troop->ApplyShapeConfig(c, 1);
    // With one soldier, two of the slots that showed for three are left out as well.
    EXPECT_EQ(troop->battleLocalPosList[0].second, std::vector<Vector3>({{-1, 0, 1}}));

    troop->ApplyShapeConfig(nullptr, 1);
    // Neither a null config nor a key below 1 may touch the stored groups: both are logged and the
    // count stays at one.
    troop->ApplyShapeConfig(c, 0);
    EXPECT_TRUE(log.Contains("ApplyShapeConfig: no shape config"));
    EXPECT_TRUE(log.Contains("battle group key 0 is below 1"));
    EXPECT_EQ(troop->battleLocalPosList.size(), 1u);
}

}  // namespace
}  // namespace corva::testing
