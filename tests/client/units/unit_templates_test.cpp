// Unit components as templates in bundles store them: their fields read from the template,
// references to the template's own objects, copies made by Instantiate that point at the
// copy's objects, and the "type" fields stored under names that do not clash with the
// component's own "type".

#include <gtest/gtest.h>

#include "client/units/animation_events.h"
#include "client/units/baked_animation.h"
#include "client/units/model_role_controllers.h"
#include "client/units/soldier_controller.h"
#include "client/units/step_driven.h"
#include "client/units/units_types.h"
#include "engine/anim/anim_types.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/log.h"
#include "engine/render/render_types.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using nlohmann::json;
using namespace nlohmann::literals;

// Builds templates from JSON, packs each into an in-memory bundle and loads it back as a
// GameObject, so the checks cover the whole path from stored field to component member. Load gives
// each template a fresh bundle name from a counter, and a test may load several. The tests then
// read the components directly, on the template and in places on a copy made by Instantiate, and
// use a captured log to see which fields were refused.
class UnitTemplatesTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterAnimTypes();
        RegisterUnitsTypes();
    }
    // Returns null when the bundle or the asset in it cannot be loaded, so callers assert on the
    // result before using it.
    GameObject* Load(const json& root) {
        // A bundle name loads once; each template gets its own bundle.
        engine::BundleWriter w("units" + std::to_string(bundles_++));
        w.Add("T", "GameObject", {{"root", root}});
        engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Build());
        return b ? b->LoadAsset<GameObject>("T") : nullptr;
    }
    // gtest builds a new fixture object for each test, so the count restarts at 0 every time.
    int bundles_ = 0;
    // The child at i must exist, as the result is dereferenced at once.
    static GameObject* Child(GameObject* go, int i) {
        return go->transform()->GetChild(i)->gameObject();
    }
};

// The root's components refer to nodes that come later, under "children", so their references can
// only be resolved once the tree is built. The animator reference names its component type, while
// modeRenderer gives only the node and still has to reach the MeshRenderer there. The text is
// parsed during static initialisation, before any test runs.
const json kRole = R"({
  "name": "Role",
  "components": [
    {"type": "RoleControl", "keepTime": 0.25, "modeRenderer": {"$node": "Body"},
     "hooks": [{"Name": "Head", "Trf": {"$node": "Body/Head"}}, {"Name": "Root", "Trf": {"$node": ""}}]},
    {"type": "StepDrivenAnimatorController", "animator": {"$node": "Body", "type": "Animator"},
     "stateLengthArray": [{"Name": "Walk", "Length": 0.5}]},
    {"type": "ModelBaseMoveSpeed", "moveType": 2, "value": 1.5, "runValue": 3},
    {"type": "RandomAnimation", "animationType": 1},
    {"type": "BoneAnimController", "AnimName": "Run", "ModelColor": [1, 0, 0, 1],
     "AnimInfos": [{"animName": "Run", "animIndex": 2, "animFrameLength": 12, "animTimeLength": 0.4}]}
  ],
  "children": [
    {"name": "Body",
     "components": [{"type": "MeshRenderer"}, {"type": "Animator", "speed": 2, "cullingMode": 1}],
     "children": [{"name": "Head"}]}
  ]
})"_json;

TEST_F(UnitTemplatesTest, StoredFieldsAndReferencesReadFromTheTemplateAndFollowCopies) {
    engine::LogCapture log;
    GameObject* t = Load(kRole);
    ASSERT_NE(t, nullptr);
    // Fields that were skipped would be logged, so this covers the stored fields that are not
    // compared one by one below.
    EXPECT_FALSE(log.Contains("not read"));

    // The same checks run on the template and on its copy. Expected objects are looked up under go
    // each time, so a copy whose reference still pointed into the template would fail.
    for (GameObject* go : {t, GameObject::Instantiate(t)}) {
        SCOPED_TRACE(go == t ? "template" : "copy");
        GameObject* body = Child(go, 0);
        GameObject* head = Child(body, 0);

        auto* role = go->GetComponent<RoleControl>();
        ASSERT_NE(role, nullptr);
        EXPECT_FLOAT_EQ(role->keepTime, 0.25f);
        EXPECT_EQ(role->modeRenderer.get(), body->GetComponent<engine::MeshRenderer>());
        // Hooks are found by their stored Name and give the transform of the node they refer to,
        // which may be a child or the top object itself.
        EXPECT_EQ(role->GetHookTrf("Head"), head->transform());
        EXPECT_EQ(role->GetHookTrf("Root"), go->transform());

        auto* step = go->GetComponent<StepDrivenAnimatorController>();
        ASSERT_NE(step, nullptr);
        auto* animator = body->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(step->animator.get(), animator);
        ASSERT_EQ(step->stateLengthArray.size(), 1u);
        EXPECT_EQ(step->stateLengthArray[0].Name, "Walk");
        EXPECT_FLOAT_EQ(animator->speed, 2);
        // Enums are stored as numbers: 1 becomes CullUpdateTransforms here, and moveType 2 becomes
        // Blend below.
        EXPECT_EQ(animator->cullingMode, engine::AnimatorCullingMode::CullUpdateTransforms);

        auto* speeds = go->GetComponent<ModelBaseMoveSpeed>();
        ASSERT_NE(speeds, nullptr);
        // The stored "moveType" fills the member called type; the JSON "type" only selects the
        // component.
        EXPECT_EQ(speeds->type, ModelBaseMoveType::Blend);
        EXPECT_FLOAT_EQ(speeds->value, 1.5f);
        EXPECT_FLOAT_EQ(speeds->runValue, 3);
        EXPECT_EQ(go->GetComponent<RandomAnimation>()->type, AnimationType::Animator);

        auto* baked = go->GetComponent<BoneAnimController>();
        ASSERT_NE(baked, nullptr);
        EXPECT_EQ(baked->AnimName, "Run");
        EXPECT_EQ(baked->ModelColor, engine::Color::red());
        // The entry is looked up by its animName, not by its place in AnimInfos or by animIndex,
        // which is 2 although the list has one entry.
        const TextureAnimInfo* info = baked->GetAnimInfoByName("Run");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->animIndex, 2);
        EXPECT_EQ(info->animFrameLength, 12);
    }
}

// A value of the wrong kind costs only its own field: the template still loads, the member keeps
// its default and the log names the stored field. Here text stands in for an enum number and an
// array for a plain number, in two different components.
TEST_F(UnitTemplatesTest, ABadFieldIsReportedByNameAndTheOthersAreStillRead) {
    engine::LogCapture log;
    GameObject* t = Load(R"({"name": "M", "components": [
        {"type": "ModelBaseMoveSpeed", "moveType": "fast", "value": 2},
        {"type": "AutoDestroyer", "lifeTime": [1]}]})"_json);
    ASSERT_NE(t, nullptr);
    auto* speeds = t->GetComponent<ModelBaseMoveSpeed>();
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->type, ModelBaseMoveType::Base);
    // Shows that reading went on within the same component after moveType was refused.
    EXPECT_FLOAT_EQ(speeds->value, 2);
    EXPECT_FLOAT_EQ(t->GetComponent<AutoDestroyer>()->lifeTime, 0);
    EXPECT_TRUE(log.Contains("'moveType'"));
    EXPECT_TRUE(log.Contains("'lifeTime'"));
}

// Keys may be stored in any order and may have two or four numbers. The good curve lists times 1,
// 0 and 0.5, and evaluates as if they had been sorted.
TEST_F(UnitTemplatesTest, TheSoldiersCurveIsReadFromItsKeysAndABadKeyKeepsTheCurve) {
    engine::LogCapture log;
    GameObject* t = Load(R"({"name": "Curve", "components": [
        {"type": "CurveContainer", "xSpeed": 2,
         "curve": [[1, 0], [0, 0], [0.5, 0.5, 0, 0]]}]})"_json);
    ASSERT_NE(t, nullptr);
    auto* c = t->GetComponent<CurveContainer>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->xSpeed, 2);
    ASSERT_EQ(c->curve.length(), 3);
    EXPECT_FLOAT_EQ(c->curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(c->curve.Evaluate(0.25f), 0.25f);  // smoothstep halfway up: 0.5 * 0.5
    // SetCurve takes the curve from the object's CurveContainer and keeps it in the static sCurve.
    // Passing a copy also tests that Instantiate carries the keys over.
    SoldierController::SetCurve(GameObject::Instantiate(t));
    ASSERT_TRUE(SoldierController::sCurve.has_value());
    EXPECT_FLOAT_EQ(SoldierController::sCurve->Evaluate(0.5f), 0.5f) << "the copy keeps the keys";

    // The cases are a string in place of the list, a key with one number, a key with text as its
    // value, a key with three numbers, and a key written as an object.
    for (const char* bad :
         {R"("flat")", R"([[0]])", R"([[0, "x"]])", R"([[0, 1, 2]])", R"([{"time": 0}])"}) {
        SCOPED_TRACE(bad);
        // Each case loads from its own bundle, units1 to units5, since the good curve used units0.
        GameObject* b = Load(json{{"name", "Bad"},
                                  {"components", json::array({{{"type", "CurveContainer"},
                                                               {"xSpeed", 3},
                                                               {"curve", json::parse(bad)}}})}});
        ASSERT_NE(b, nullptr);
        auto* bc = b->GetComponent<CurveContainer>();
        // A single bad key rejects the whole list, so the curve stays empty as it was, while
        // xSpeed beside it is still read.
        EXPECT_EQ(bc->curve.length(), 0);
        EXPECT_FLOAT_EQ(bc->xSpeed, 3);
        EXPECT_TRUE(log.Contains("'curve'"));
    }
}

}  // namespace
}  // namespace corva::testing
