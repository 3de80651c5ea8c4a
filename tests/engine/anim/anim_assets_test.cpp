// Controllers and clips packed into a bundle by the content packer and loaded back.

#include <gmock/gmock.h>

#include <filesystem>

#include "engine/anim/anim_assets.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/content_packer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using nlohmann::json;

// Behaviour with one field of its own, so the test can tell that a value written in the
// controller's JSON reached the C++ object and that it can be found again by type.
class Tagged : public StateMachineBehaviourOf<Tagged> {
  public:
    std::string label;
};

class AnimAssetsTest : public corva::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Drops bundles left loaded by an earlier test. A bundle name can be loaded once at a
        // time, so a leftover "units" would make Pack return null.
        AssetBundleTesting::Reset();
        RegisterAnimTypes();
        // The reader is keyed by the "type" string of a behaviour entry and gets that entry's
        // JSON. A missing label becomes an empty string instead of throwing.
        StateMachineBehaviourTypes::Register("Tagged", [](const json& f) {
            auto t = std::make_shared<Tagged>();
            t->label = f.value("label", std::string());
            return t;
        });
        // The running test's name is part of the directory name, so tests of this fixture run in
        // parallel processes do not delete each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("corva_anim_assets_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        AssetBundleTesting::Reset();
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }
    // Packs one bundle in which only the controller's fields vary, then loads it. A packing error
    // is recorded without stopping the test and the load is still tried, so callers check the
    // pointer for null.
    AssetBundle* Pack(json controllerFields) {
        // The clip's events are written latest first, so the loader has to sort them. An override
        // is a pair, the controller's own clip first and its replacement second; their lengths, 1
        // and 4, show later which one plays.
        json desc = {{"bundles",
                      {{{"name", "units"},
                        {"assets",
                         {{{"path", "Assets/Art/U/idle.anim"},
                           {"type", "AnimationClip"},
                           {"fields",
                            {{"length", 2},
                             {"loop", true},
                             {"events",
                              {{{"time", 1.5}, {"functionName", "B"}},
                               {{"time", 0.5},
                                {"functionName", "A"},
                                {"intParameter", 3},
                                {"stringParameter", "s"}}}}}}},
                          {{"path", "Assets/Art/U/attack.anim"},
                           {"type", "AnimationClip"},
                           {"fields", {{"length", 1}}}},
                          {{"path", "Assets/Art/U/Attack1_N.anim"},
                           {"type", "AnimationClip"},
                           {"fields", {{"length", 4}}}},
                          {{"path", "Assets/Art/U/u.controller"},
                           {"type", "AnimatorController"},
                           {"fields", controllerFields}},
                          {{"path", "Assets/Art/U/hero.overrideController"},
                           {"type", "AnimatorOverrideController"},
                           {"fields",
                            {{"controller", {{"$ref", "Assets/Art/U/u.controller"}}},
                             {"overrides",
                              {{{{"$ref", "Assets/Art/U/attack.anim"}},
                                {{"$ref", "Assets/Art/U/Attack1_N.anim"}}}}}}}},
                          {{"path", "Assets/Art/U/Unit.prefab"},
                           {"type", "GameObject"},
                           {"root",
                            {{"name", "Unit"},
                             {"components",
                              {{{"type", "Animator"},
                                {"speed", 2},
                                {"controller",
                                 {{"$ref", "Assets/Art/U/hero.overrideController"}}}}}}}}}}}}}}};
        PackResult r = PackContent(desc, dir.string(), dir.string());
        EXPECT_TRUE(r.ok) << r.error;
        return AssetBundle::LoadFromFile((dir / "units").string());
    }
    // Two states: the trigger leads from any state to Attack, and Attack returns to Idle at its
    // exit time. The defaults of move and speed differ from false and 0, so reading them back
    // proves they came from the asset.
    static json Graph() {
        return {{"parameters",
                 {{{"name", "move"}, {"type", "Bool"}, {"default", true}},
                  {{"name", "speed"}, {"type", "Float"}, {"default", 1.5}},
                  {{"name", "hit"}, {"type", "Trigger"}}}},
                {"states",
                 {{{"name", "Idle"},
                   {"tag", "static"},
                   {"motion", {{"$ref", "Assets/Art/U/idle.anim"}}},
                   {"behaviours", {{{"type", "Tagged"}, {"label", "calm"}}}}},
                  {{"name", "Attack"},
                   {"speed", 2},
                   {"motion", {{"$ref", "Assets/Art/U/attack.anim"}}}}}},
                {"transitions",
                 {{{"from", "Any"},
                   {"to", "Attack"},
                   {"conditions", {{{"mode", "If"}, {"parameter", "hit"}}}}},
                  {{"from", "Attack"}, {"to", "Idle"}, {"exitTime", 1}, {"duration", 0.25}}}},
                {"defaultState", "Idle"}};
    }
    std::filesystem::path dir;
};

TEST_F(AnimAssetsTest, AControllerItsClipsAndAnOverrideLoadFromABundle) {
    AssetBundle* b = Pack(Graph());
    ASSERT_NE(b, nullptr);
    auto* clip = b->LoadAsset<AnimationClip>("Assets/Art/U/idle.anim");
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->events.size(), 2u);
    EXPECT_EQ(clip->events[0].functionName, "A") << "sorted by time";
    EXPECT_EQ(clip->events[0].intParameter, 3);
    EXPECT_EQ(clip->events[0].stringParameter, "s");

    auto* ctl = b->LoadAsset<AnimatorController>("Assets/Art/U/u.controller");
    ASSERT_NE(ctl, nullptr);
    ASSERT_EQ(ctl->states.size(), 2u);
    // The same pointer, not an equal clip: the "$ref" resolves to the object that LoadAsset
    // already returned.
    EXPECT_EQ(ctl->states[0].motion.get(), clip);
    EXPECT_EQ(ctl->states[0].tag, "static");
    EXPECT_FLOAT_EQ(ctl->states[1].speed, 2);
    ASSERT_EQ(ctl->states[0].behaviours.size(), 1u);
    EXPECT_EQ(dynamic_cast<const Tagged*>(ctl->states[0].behaviours[0].get())->label, "calm");
    ASSERT_EQ(ctl->transitions.size(), 2u);
    // "Any" is no state's name, so it maps to a constant instead of an index into states.
    EXPECT_EQ(ctl->transitions[0].source, AnimatorStateTransition::kAnyState);
    // The JSON has no flag for this; giving "exitTime" is enough to turn it on.
    EXPECT_TRUE(ctl->transitions[1].hasExitTime);

    // A template's animator plays the override from the bundle; the copy keeps it.
    auto* tpl = b->LoadAsset<GameObject>("Assets/Art/U/Unit.prefab");
    ASSERT_NE(tpl, nullptr);
    GameObject* unit = GameObject::Instantiate(tpl);
    auto* a = unit->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(dynamic_cast<AnimatorOverrideController*>(a->runtimeAnimatorController()), nullptr);
    EXPECT_FLOAT_EQ(a->speed, 2);
    // Parameters and their defaults come from the base controller, reached through the override
    // controller that the prefab refers to.
    EXPECT_TRUE(a->GetBool("move"));
    EXPECT_FLOAT_EQ(a->GetFloat("speed"), 1.5f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsTag("static"));
    a->SetTrigger("hit");
    // A zero step still evaluates transitions. The one from Any has no duration, so Attack is
    // already the current state when this call returns.
    a->Update(0);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 4) << "the override's clip";
    // Attack is playing and the behaviour sits on Idle, so the lookup covers the controller's
    // states and not just the current one.
    EXPECT_EQ(a->GetBehaviours<Tagged>().size(), 1u);
}

// Each controller breaks one rule: an unregistered behaviour type, an unknown parameter type, a
// default state that does not exist, a state without a name, and a transition to a missing state.
TEST_F(AnimAssetsTest, BadControllersFailTheirLoadWithAnErrorAndTheBundleStaysUsable) {
    for (json bad :
         {json{{"states", {{{"name", "A"}, {"behaviours", {{{"type", "Nope"}}}}}}}},
          json{{"parameters", {{{"name", "p"}, {"type", "Vector"}}}}},
          json{{"states", {{{"name", "A"}}}}, {"defaultState", "B"}},
          json{{"states", {{{"tag", "x"}}}}},
          json{{"states", {{{"name", "A"}}}}, {"transitions", {{{"from", "A"}, {"to", "Z"}}}}}}) {
        // Every round packs a bundle named "units" into the same directory, so the previous one
        // must be unloaded and its files removed first.
        AssetBundleTesting::Reset();
        std::filesystem::remove_all(dir);
        AssetBundle* b = Pack(bad);
        // The bundle itself packs and loads; the fault shows up when the controller is asked for.
        ASSERT_NE(b, nullptr) << bad.dump();
        // Cleared after packing, so an entry found below can only come from loading the
        // controller.
        log.Clear();
        EXPECT_EQ(b->LoadAsset<AnimatorController>("Assets/Art/U/u.controller"), nullptr)
            << bad.dump();
        EXPECT_FALSE(log.entries().empty()) << bad.dump();
        EXPECT_NE(b->LoadAsset<AnimationClip>("Assets/Art/U/idle.anim"), nullptr);
    }
}

}  // namespace
}  // namespace engine
