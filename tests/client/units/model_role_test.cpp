// Model and role units: facing index, mirror and residual of the sprite, playback speed
// from the authored move speeds, rotation gating, tints, hooks and the hit flash.

#include <gmock/gmock.h>

#include <cmath>

#include "anim_fixture.h"
#include "client/core/singleton.h"
#include "client/units/animator_hash_id.h"
#include "client/units/model_role_controllers.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Builds the smallest hierarchy the role controller is tested on: a root, a sprite child carrying
// the renderer and the animator, and a shadow child. SetGameObject comes last in SetUp so that the
// children and their components are already there when the controller is bound to the root.
class RoleTest : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        root = engine::GameObject::Create("role");
        sprite = engine::GameObject::Create("sprite");
        sprite->transform()->SetParent(root->transform());
        spriteRenderer = sprite->AddComponent<engine::SpriteRenderer>();
        auto* ctl =
            Controller({{"Default", 1, ""}}, {{"orientation", P::Float}, {"move", P::Bool}});
        animator = AnimatorOn(sprite, ctl);
        shadow = engine::GameObject::Create("shadow");
        shadow->transform()->SetParent(root->transform());
        shadow->AddComponent<engine::MeshRenderer>();
        role.SetGameObject(root);
    }
    void TearDown() override {
        // Singletons are shared by the whole process, so what one test leaves in them would reach
        // the next. They are disposed of before the base fixture is torn down.
        AllSingleton::DisposeAll();
        AnimTest::TearDown();
    }
    engine::GameObject *root = nullptr, *sprite = nullptr, *shadow = nullptr;
    engine::SpriteRenderer* spriteRenderer = nullptr;
    engine::Animator* animator = nullptr;
    RoleController role;
};

TEST_F(RoleTest, HeadingsGiveFacingIndexMirrorAndResidual) {
    struct Case {
        float yaw;
        int index;
        bool flip;
        float residual;
    };
    // The index is the absolute yaw in 45-degree sectors, halves rounding up, and the residual is
    // what remains after taking that sector off on the same side. Yaw 30 gives sector 1 and 30 -
    // 45 = -15; yaw -157.5 gives sector 4 and -157.5 + 180 = 22.5. Positive yaws are mirrored,
    // except that 0 and 180 are not.
    const Case cases[] = {
        {0, 0, false, 0}, {22.5f, 1, true, -22.5f}, {30, 1, true, -15},         {-30, 1, false, 15},
        {90, 2, true, 0}, {180, 4, false, 0},       {-157.5f, 4, false, 22.5f},
    };
    for (const Case& c : cases) {
        // A rotation equal to the current one is ignored, as the next test shows, so without this
        // detour the yaw 0 case would ask for the rotation the root already has and check nothing.
        root->transform()->SetRotation(Quaternion::Euler(0, 77, 0));  // somewhere else first
        role.SetRotation(Quaternion::Euler(0, c.yaw, 0), true);
        EXPECT_FLOAT_EQ(animator->GetFloat("orientation"), static_cast<float>(c.index)) << c.yaw;
        EXPECT_EQ(spriteRenderer->flipX, c.flip) << c.yaw;
        // Local Euler (45, r - yaw, 0), read back in [0, 360): the sprite's world yaw is r.
        const Vector3 world = sprite->transform()->eulerAngles();
        // Folds the angle into the signed range the table uses: 337.5 reads as -22.5.
        float yaw = world.y > 180 ? world.y - 360 : world.y;
        EXPECT_NEAR(yaw, c.residual, 1e-3f) << c.yaw;
        EXPECT_NEAR(sprite->transform()->localEulerAngles().x, 45, 1e-3f) << c.yaw;
        const Vector3 s = sprite->transform()->position(), h = shadow->transform()->position();
        // The shadow sits 0.05 farther along world z than the sprite and at the same x, whichever
        // way the role faces.
        EXPECT_NEAR(h.z - s.z, 0.05f, 1e-5f) << c.yaw;
        EXPECT_NEAR(h.x, s.x, 1e-5f) << c.yaw;
    }
}

TEST_F(RoleTest, TheRotationItHasAlreadyChangesNothing) {
    role.SetRotation(Quaternion::Euler(0, 30, 0), true);
    // Marker values that a real turn to yaw 30 would overwrite: the index would become 1, the
    // sprite would be mirrored and the shadow would go back beside it. Finding them unchanged
    // afterwards proves that _SetRotation returned early.
    animator->SetFloat("orientation", 7);
    spriteRenderer->flipX = false;
    shadow->transform()->SetPosition({9, 9, 9});
    role._SetRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_FLOAT_EQ(animator->GetFloat("orientation"), 7);
    EXPECT_FALSE(spriteRenderer->flipX);
    EXPECT_EQ(shadow->transform()->position(), (Vector3{9, 9, 9}));
}

TEST_F(RoleTest, ScaleFlipMirrorsByScaleAndRestoresTheSameSize) {
    role.scaleFlip = true;
    // The x and y sizes differ from each other and from 1, so a flip that wrote -1 or 1 instead of
    // negating the present x would be caught.
    sprite->transform()->SetLocalScale({2, 3, 1});
    // Starts out mirrored by the renderer as well, since the two ways of mirroring would cancel
    // out; in scale mode the controller has to clear flipX.
    spriteRenderer->flipX = true;
    role.SetFilpX(true);
    EXPECT_EQ(sprite->transform()->localScale(), (Vector3{-2, 3, 1}));
    EXPECT_FALSE(spriteRenderer->flipX);
    role.SetFilpX(false);
    EXPECT_EQ(sprite->transform()->localScale(), (Vector3{2, 3, 1}));
}

TEST_F(RoleTest, ARoleTurnsOnlyAfterItsMoveDelayAndWalksInItsOwnUpdate) {
    role.delayMove = 0.5f;
    role.SetRotation(Quaternion::Euler(0, 90, 0), false);
    ASSERT_TRUE(role.rotateParam.rotating);
    // With steps of 0.25 s the four updates fall at 0, 0.25, 0.5 and 0.75 s in effect: the delay
    // is used up at the third, which still shows the source yaw, and the fourth has 0.25 s of
    // turning, or 0.25 * 360 = 90 degrees.
    engine::Time::deltaTime = 0.25f;
    std::vector<float> yaws;
    for (int i = 0; i < 4; ++i) {
        role.Update();
        yaws.push_back(root->transform()->eulerAngles().y);
    }
    EXPECT_NEAR(yaws[0], 0, 1e-3f);
    EXPECT_NEAR(yaws[1], 0, 1e-3f);
    EXPECT_NEAR(yaws[2], 0, 1e-3f) << "the turn starts at 0.5 s, from the source";
    EXPECT_NEAR(yaws[3], 90, 1e-3f) << "0.25 s is the whole 90-degree turn at 360/s";
    EXPECT_FALSE(role.rotateParam.rotating);

    role.delayStop = false;
    role.MoveTo({1, 0, 0}, false, 0);
    // Three steps make 1.5 s in total, which has to be enough to cover one unit at the
    // controller's own default speed, as this test sets none.
    engine::Time::deltaTime = 0.5f;
    role.Update();
    role.Update();
    role.Update();
    EXPECT_NEAR(root->transform()->position().x, 1, 1e-5f);
    EXPECT_FALSE(role.moving);
    // The move flag reaches the animator through this call, so it is made by hand once the walk
    // has ended.
    role.UpdateAnimation();
    EXPECT_FALSE(animator->GetBool("move"));
}

TEST_F(RoleTest, TintsTheSpriteAndReplaysDefaultOnAnimationChanges) {
    role.SetColor({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(spriteRenderer->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    // Names are matched with their direction suffix: the same attack name passes with _N and fails
    // without it. Idle clips of a role are the Stand ones, so a lower-case idle is refused even
    // with the suffix.
    EXPECT_TRUE(role.IsAttackAnim("Attack1_N"));
    EXPECT_FALSE(role.IsAttackAnim("Attack1"));
    EXPECT_TRUE(role.IsIdleAnim("Stand2_N"));
    EXPECT_FALSE(role.IsIdleAnim("idle_N"));
    // The reference follows the object's lifetime, whereas the raw root pointer could not be
    // tested after the destroy. The controller drops its own reference at once; the object itself
    // is checked after a frame has run.
    engine::Ref<engine::GameObject> kept(root);
    role.Destroy();
    EXPECT_FALSE(role._go);
    Frames(1);
    EXPECT_FALSE(kept) << "the scene object is destroyed";
}

class ModelTest : public AnimTest {
  protected:
    // Puts the animator and the authored speeds on a child, scaled through its parent, and binds
    // the controller last: SetGameObject validates the speeds, so they must be filled in by then.
    // Calling it again rebinds the same controller to a new object. The name model is part of the
    // log texts the tests look for.
    void Make(ModelBaseMoveType type, float walk, float run, float sw, float scale = 1) {
        go = engine::GameObject::Create("model");
        go->transform()->SetLocalScale({scale, scale, scale});
        auto* body = engine::GameObject::Create("body");
        body->transform()->SetParent(go->transform(), false);
        auto* ctl =
            Controller({{"Idle", 1, ""}, {"Cast", 1, "static"}}, {{"moveBlendParam", P::Float},
                                                                  {"moveBlend", P::Bool},
                                                                  {"move", P::Bool},
                                                                  {"stand", P::Bool}});
        animator = AnimatorOn(body, ctl);
        auto* s = body->AddComponent<ModelBaseMoveSpeed>();
        s->type = type;
        s->value = walk;
        s->runValue = run;
        s->switchValue = sw;
        model.SetGameObject(go);
    }
    // The goal is 100 units off and no Update follows, so the controller still counts as moving
    // when the playback speed is worked out.
    void Walk(float speed) {
        model.SetMoveSpeed(speed);
        model.MoveTo({100, 0, 0}, false, 0);
        model.CalcAnimatorSpeed();
    }
    void TearDown() override {
        AllSingleton::DisposeAll();
        AnimTest::TearDown();
    }
    engine::GameObject* go = nullptr;
    engine::Animator* animator = nullptr;
    ModelController model;
};

TEST_F(ModelTest, PlaybackSpeedFollowsTheMoveSpeedByType) {
    struct Case {
        const char* what;
        ModelBaseMoveType type;
        float walk, run, sw, scale, v;
        float speed, blend;
    };
    using T = ModelBaseMoveType;
    // The rate is the move speed over the authored speed times the size of the scale: 3 / (2 * 2)
    // = 0.75, with the sign of the scale dropped. Switch divides by walk up to and including the
    // threshold and by run above it. Blend places the speed between walk and run, (4 - 1) / (2 -
    // 1) = 3, and divides by whichever end it has passed; in between the rate stays 1.
    const Case cases[] = {
        {"switch exactly at the threshold: walk clip", T::Switch, 1, 2, 1.5f, 1, 1.5f, 1.5f, 0},
        {"switch above: run clip", T::Switch, 1, 2, 1.5f, 1, 3, 1.5f, 1},
        {"blend above run: unclamped", T::Blend, 1, 2, 0, 1, 4, 2, 3},
        {"blend between", T::Blend, 1, 2, 0, 1, 1.5f, 1, 0.5f},
        {"blend below walk", T::Blend, 1, 2, 0, 1, 0.5f, 0.5f, -0.5f},
        {"base", T::Base, 2, 0, 0, 1, 3, 1.5f, 0},
        {"scale 2 halves the rate", T::Base, 2, 0, 0, 2, 3, 0.75f, 0},
        {"a mirrored model plays forward", T::Base, 2, 0, 0, -2, 3, 0.75f, 0},
    };
    for (const Case& c : cases) {
        Make(c.type, c.walk, c.run, c.sw, c.scale);
        Walk(c.v);
        EXPECT_FLOAT_EQ(animator->speed, c.speed) << c.what;
        EXPECT_FLOAT_EQ(animator->GetFloat(AnimatorHashID::moveBlendParam), c.blend) << c.what;
        EXPECT_EQ(animator->GetBool(AnimatorHashID::moveBlend), c.type != T::Base) << c.what;
    }
    model.SetMoveState(false);
    model.CalcAnimatorSpeed();
    EXPECT_FLOAT_EQ(animator->speed, 1) << "not moving";
}

TEST_F(ModelTest, ZeroOrEqualAuthoredSpeedsAreLoggedAndPlayAtNormalRate) {
    Make(ModelBaseMoveType::Base, 0, 0, 0);
    EXPECT_TRUE(log.Contains("ModelBaseMoveSpeed Param Error wtih [model]"));
    Walk(3);
    EXPECT_FLOAT_EQ(animator->speed, 1);
    // Cleared before the next Make, or the message of the previous one would satisfy the following
    // check.
    log.Clear();
    Make(ModelBaseMoveType::Blend, 2, 2, 0);
    EXPECT_TRUE(log.Contains("ModelBaseMoveSpeed Param Error wtih [model]"));
    // Equal walk and run speeds would make the blend divide by 2 - 2 = 0. The parameter has to
    // stay finite and the rate falls back to speed over walk, 3 / 2.
    Walk(3);
    EXPECT_TRUE(std::isfinite(animator->GetFloat(AnimatorHashID::moveBlendParam)));
    EXPECT_FLOAT_EQ(animator->speed, 1.5f) << "played as a single walk clip";
    log.Clear();
    Make(ModelBaseMoveType::Switch, 1, 0, 1);
    EXPECT_TRUE(log.Contains("ModelBaseMoveSpeed Param Error wtih [model]"));
    // Speed 3 is above the threshold of 1 and so selects the run clip, whose authored speed is 0;
    // the rate becomes 1 instead of a division by zero.
    Walk(3);
    EXPECT_FLOAT_EQ(animator->speed, 1);
}

TEST_F(ModelTest, AStaticStatePausesTheTurnWhichResumesWhereItStopped) {
    Make(ModelBaseMoveType::Base, 1, 0, 0);
    model.SetRotation(Quaternion::Euler(0, 90, 0), false);
    engine::Time::deltaTime = 0.1f;
    model.UpdateRotate();  // t = 0: at the source
    model.UpdateRotate();  // t = 0.1 of 0.25
    const float before = go->transform()->eulerAngles().y;
    EXPECT_NEAR(before, 36, 1.5f);
    animator->Play("Cast");
    // A zero-length update lets the newly played state become current without advancing time.
    animator->Update(0);
    // UpdateRotate keeps returning true while held, because the turn is pending and not finished.
    // The clock stays at 0.2, the time the next step will use, so the turn goes on from 0.2 / 0.25
    // * 90 = 72 degrees and does not jump by the time spent in the state.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(model.UpdateRotate());
    EXPECT_NEAR(go->transform()->eulerAngles().y, before, 1e-4f);
    EXPECT_FLOAT_EQ(model.rotateParam.rotateTime, 0.2f);
    animator->Play("Idle");
    animator->Update(0);
    model.UpdateRotate();
    EXPECT_NEAR(go->transform()->eulerAngles().y, 72, 1.5f);
    model.UpdateRotate();
    EXPECT_FALSE(model.UpdateRotate());
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90, 1e-3f);

    // With this off, an immediate turn sets the object to the identity rotation: neither the
    // requested 45 degrees nor the 90 left from the turn above.
    model.isChangeForward = false;
    model.SetRotation(Quaternion::Euler(0, 45, 0), true);
    EXPECT_TRUE(go->transform()->rotation() == Quaternion::identity());
}

TEST_F(ModelTest, TintsEveryMaterialInstanceAndNotifiesTheScripts) {
    Make(ModelBaseMoveType::Base, 1, 0, 0);
    auto* shared = engine::NewAsset<engine::Material>("Unit/Lit", "body");
    auto* skin =
        go->transform()->GetChild(0)->gameObject()->AddComponent<engine::SkinnedMeshRenderer>();
    // The same asset fills both slots, so the loop below shows that the tint reaches each slot's
    // own instance and not just the first.
    skin->SetSharedMaterials({shared, shared});
    model.SetColor({1, 0, 0, 1});
    for (engine::Material* m : skin->materials())
        EXPECT_EQ(m->GetColor("_MainColor"), (engine::Color{1, 0, 0, 1}));
    EXPECT_FALSE(shared->HasProperty("_MainColor")) << "the shared material is untouched";

    std::vector<std::string> events;
    model.onAnimationEvent = Delegate<void(const std::string&, int)>(
        [&](const std::string& s, int n) { events.push_back("[" + s + "]" + std::to_string(n)); });
    model.PlayAnimation("move");
    EXPECT_THAT(events, ::testing::ElementsAre("[]1"));
    // Despawning drops the handler, which matters here because the lambda refers to a local vector
    // while the controller lives on in the fixture.
    model.OnDeSpawn();
    EXPECT_FALSE(model.onAnimationEvent);
    EXPECT_TRUE(model.IsAttackAnim("attack_2"));
    EXPECT_TRUE(model.IsIdleAnim("idle"));
    EXPECT_FALSE(model.IsIdleAnim("Stand_N"));
}

TEST_F(ModelTest, AModelWithoutAnimatorIsUsableAndSaysSo) {
    go = engine::GameObject::Create("bare");
    model.SetGameObject(go);
    EXPECT_TRUE(log.Contains("ModelController: no animator under bare"));
    // Both calls run with no animator to write to; the movement state still has to change.
    model.MoveTo({1, 0, 0}, true, 0);
    model.CalcAnimatorSpeed();
    EXPECT_TRUE(model.moving);
}

class RoleControlTest : public AnimTest {};

TEST_F(RoleControlTest, HooksByNameAndAFlashThatAlwaysLastsItsTime) {
    auto* go = engine::GameObject::Create("hero");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(engine::NewAsset<engine::Material>("Hit", "m"));
    auto* hand = engine::GameObject::Create("hand")->transform();
    auto* rc = go->AddComponent<RoleControl>();
    // The duplicate carries a null transform, so getting the hand back proves that the first entry
    // wins. An unknown name gives null.
    rc->hooks = {HookItem("hand", hand), HookItem("head", nullptr), HookItem("hand", nullptr)};
    EXPECT_EQ(rc->GetHookTrf("hand"), hand);
    EXPECT_TRUE(log.Contains("RoleControl: duplicate hook \"hand\""));
    EXPECT_EQ(rc->GetHookTrf("tail"), nullptr);

    rc->HitFlash();  // no renderer yet: nothing
    EXPECT_FALSE(rc->flashing());
    rc->modeRenderer = r;
    rc->keepTime = 0.1f;
    rc->HitFlash();
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_FresnelON"), 1);
    // 0.09 s pass before the second flash and 0.09 s after it. That is 0.18 s since the first,
    // well past keepTime, but still within it for the second, so the effect must be on.
    Frames(3, 0.03f);
    rc->HitFlash();  // a second flash inside keepTime restarts the time
    Frames(3, 0.03f);
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_FresnelON"), 1) << "not cut short by the first";
    EXPECT_TRUE(rc->flashing());
    rc->StopHitFlash();
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_FresnelON"), 0);
    EXPECT_FALSE(rc->flashing());
    rc->HitFlash();
    // 0.24 s is beyond keepTime, so this flash ends by itself, without StopHitFlash.
    Frames(8, 0.03f);
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_FresnelON"), 0);
    EXPECT_FALSE(rc->flashing());
}

}  // namespace
}  // namespace corva::testing
