// Soldier manoeuvres: the queue hand-over, the curved leg's bulge, the queue quirks made
// sound, the jump tween, and the base clean-up on destruction.

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "client/core/sched.h"
#include "client/core/singleton.h"
#include "client/units/soldier_controller.h"
#include "engine/core/time.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"

namespace corva::testing {
namespace {

using engine::Vector3;

// Drives one soldier by hand. The fixture builds a game object with a sprite child and a four-flag
// animator and binds the controller to it; Step then sets the global frame time and runs a single
// shape step. Tests queue legs, step through them, and read back the position, the animator flags
// and the returned bool. The curve and the skill-stop delegate are statics shared by all soldiers,
// so whatever a test puts there has to be taken out again.
class SoldierTest : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        SoldierController::sCurve.reset();
        go = engine::GameObject::Create("soldier");
        auto* sprite = engine::GameObject::Create("sprite");
        sprite->transform()->SetParent(go->transform());
        sprite->AddComponent<engine::SpriteRenderer>();
        AnimatorOn(sprite, Controller({{"Default", 1, ""}}, {{"move", P::Bool},
                                                             {"march", P::Bool},
                                                             {"charge", P::Bool},
                                                             {"stand", P::Bool}}));
        // Bound only once the sprite and its animator are in place, since Flag dereferences
        // soldier._animator without a check.
        soldier.SetGameObject(go);
        // With delayStop on, a stop is left pending on a timer, as the destruction test uses. Off,
        // the flags can be read right after the step that ends a move.
        soldier.delayStop = false;
        node = engine::GameObject::Create("rotationNode")->transform();
    }
    void TearDown() override {
        // The soldier is a fixture member and is destroyed only after TearDown, so the static
        // curve, running tweens and singletons are dropped while it still exists.
        SoldierController::sCurve.reset();
        engine::tween::Tweens::Get().Clear();
        AllSingleton::DisposeAll();
        AnimTest::TearDown();
    }
    bool Step(float dt = 0.1f) {
        engine::Time::deltaTime = dt;
        return soldier.UpdateShapeMove(node);
    }
    bool Flag(const char* n) { return soldier._animator->GetBool(n); }
    engine::GameObject* go = nullptr;
    engine::Transform* node = nullptr;
    SoldierController soldier;
};

TEST_F(SoldierTest, AStraightMoveReportsWhileWalkingAndOnArrivalThenStops) {
    // At speed 5 a step of 0.1 s covers 0.5, so two steps cover the leg of 1. The expected list
    // has one more true, for the arrival, before the false.
    soldier.PushTargetPosition({1, 5, 0}, 0, "march", 5);
    std::vector<bool> results;
    for (int i = 0; i < 4; ++i) results.push_back(Step(0.1f));
    EXPECT_THAT(results, ::testing::ElementsAre(true, true, true, false));
    EXPECT_NEAR(go->transform()->position().x, 1, 1e-5f);
    EXPECT_FLOAT_EQ(go->transform()->position().y, 0) << "walked at offY";
    EXPECT_FALSE(Flag("march"));
    EXPECT_FLOAT_EQ(soldier.moveSpeed(), 5);
}

TEST_F(SoldierTest, TheSameAnimationStaysSetAcrossTheHandOver) {
    // A step covers 0.3, so the legs of 0.3, 0.6 and 0.3 take one, two and one steps and each
    // hand-over falls on a step boundary.
    soldier.PushTargetPosition({0.3f, 0, 0}, 0, "march", 3);
    soldier.PushTargetPosition({0.3f, 0, 0.6f}, 0, "march", 3);
    soldier.PushTargetPosition({0.3f, 0, 0.9f}, 0, "charge", 3);
    bool seenOff = false;
    int steps = 0;
    // Step runs before the counter is tested, so the loop normally ends on its false; the cap of
    // 50 only stops a move that never finishes.
    while (Step(0.1f) && steps++ < 50) {
        // The last arrival clears the flag and still reports once; no move is current then.
        if (soldier.curentTarget && !Flag("march") && !Flag("charge")) seenOff = true;
    }
    EXPECT_FALSE(seenOff) << "march held from the first leg to the second";
    EXPECT_FALSE(Flag("march"));
    EXPECT_FALSE(Flag("charge"));
    EXPECT_NEAR(go->transform()->position().z, 0.9f, 1e-5f);
}

TEST_F(SoldierTest, ACurvedLegBulgesSidewaysByTheCurveAndItsReverseTheSameWay) {
    // The curve is 0 at both ends and peaks at 0.5 halfway, so a leg starts and ends on its
    // straight line and is furthest from it in the middle.
    SoldierController::sCurve =
        engine::AnimationCurve{{0, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
    soldier.moveSpeed();                                // default 1
    soldier.PushTargetPosition({4, 0, 0}, 1, "", 100);  // fast: reaches the chased point
    // Half the leg's time: p = 0.5, so the chased point is start + L/2 + S/2.
    Step(1.0f / 1.5f);
    const Vector3 leg{4, 0, 0};
    const Vector3 side = engine::Quaternion::Euler(0, -90, 0) * leg;
    // In numbers: half the leg is (2, 0, 0), half the turned leg is (0, 0, 2), so the soldier
    // should stand at (2, 0, 2).
    const Vector3 expected = leg * 0.5f + side * 0.5f;
    EXPECT_NEAR(soldier.curveMovePencent, 0.5f, 1e-5f);
    EXPECT_NEAR(go->transform()->position().x, expected.x, 1e-4f);
    EXPECT_NEAR(go->transform()->position().z, expected.z, 1e-4f);
    EXPECT_NEAR(expected.z, 2, 1e-5f) << "-90 about y turns +x to +z";

    // The reverse leg: L.x <= 0 uses -L, so the bulge is on the same side.
    SoldierController back;
    auto* g2 = engine::GameObject::Create("back");
    back.SetGameObject(g2);
    // The leg is measured from startPosition, so it is set along with the object's position;
    // together they make L = (-4, 0, 0).
    back.startPosition = {4, 0, 0};
    g2->transform()->SetPosition({4, 0, 0});
    back.PushTargetPosition({0, 0, 0}, 1, "", 100);
    // Set directly because Step drives the fixture's soldier, not this one.
    engine::Time::deltaTime = 1.0f / 1.5f;
    back.UpdateShapeMove(node);
    // -L is (4, 0, 0), which turns to (0, 0, 4), and half of it is +2. Turning L itself would give
    // -2 and mirror the bulge.
    EXPECT_NEAR(g2->transform()->position().z, 2, 1e-4f);
    EXPECT_NEAR(g2->transform()->position().x, 2, 1e-4f);
}

TEST_F(SoldierTest, ClearingOrPoppingDuringAMoveEndsCleanly) {
    soldier.PushTargetPosition({5, 0, 0}, 0, "march", 1);
    soldier.PushTargetPosition({5, 0, 5}, 0, "", 1);
    soldier.PushTargetPosition({0, 0, 5}, 0, "", 1);
    EXPECT_TRUE(Step());
    soldier.PopTargetPosition();  // drops (5, 0, 5), not the current move
    // The leg being walked stays in the queue at index 0, so three pushes less one pop leave it
    // and (0, 0, 5).
    ASSERT_EQ(soldier.moveTargets->size(), 2u);
    EXPECT_EQ(soldier.moveTargets->at(1).position, (Vector3{0, 0, 5}));
    soldier.ClearMoveTargets();
    EXPECT_FALSE(soldier.curentTarget.has_value());
    EXPECT_FALSE(Flag("march"));
    EXPECT_TRUE(soldier.moving) << "still walking to where it was going";
    EXPECT_FALSE(Step()) << "no manoeuvre: the troop turns it to the heading";
}

TEST_F(SoldierTest, ASecondJumpKillsTheFirstAndDestructionRunsTheBaseCleanUp) {
    soldier.offY = 0.25f;
    soldier.InstantMoveTo({1, 9, 0});
    // A short update leaves the first jump under way, so the second has a live tween to replace.
    engine::tween::Tweens::Update(0.1f, 0.1f);
    soldier.InstantMoveTo({0, 9, 3});
    for (int i = 0; i < 5; ++i) engine::tween::Tweens::Update(0.1f, 0.1f);
    // Exact equality: the requested height 9 gives way to offY, and a first tween still running
    // could pull x towards 1.
    EXPECT_EQ(go->transform()->position(), (Vector3{0, 0.25f, 3}));
    EXPECT_FALSE(soldier.moveTweener);

    std::vector<std::string> stopped;
    ObjController::stopSkill =
        Delegate<void(const std::string&)>([&](const std::string& id) { stopped.push_back(id); });
    soldier.bindSkillId = "volley";
    soldier.MoveTo({3, 0, 0}, false);
    // Switched on so that SetMoveState(false) leaves a stop waiting. With the jump below,
    // OnDestroy then finds both a timer and a tween to end.
    soldier.delayStop = true;
    soldier.SetMoveState(false);
    soldier.InstantMoveTo({2, 0, 2});
    soldier.OnDestroy();
    EXPECT_FALSE(soldier.moveTweener);
    EXPECT_EQ(soldier.stopMoveTimer, 0) << "the pending stop is cancelled";
    EXPECT_THAT(stopped, ::testing::ElementsAre("volley"));
    // The delegate is static and captures the local vector by reference, so it must be gone before
    // this test returns.
    ObjController::stopSkill = nullptr;
}

TEST_F(SoldierTest, CurvesComeFromAContainerAndSortingFromOnStart) {
    auto* holder = engine::GameObject::Create("curve");
    // A single key makes the curve constant, so sampling it at 0.3 gives 1 and tells this curve
    // from an unset one.
    holder->AddComponent<CurveContainer>()->curve = engine::AnimationCurve{{0, 1, 0, 0}};
    SoldierController::SetCurve(holder);
    ASSERT_TRUE(SoldierController::sCurve.has_value());
    EXPECT_FLOAT_EQ(SoldierController::sCurve->Evaluate(0.3f), 1);
    SoldierController::SetCurve(engine::GameObject::Create("plain"));
    EXPECT_FLOAT_EQ(SoldierController::sCurve->Evaluate(0.3f), 1) << "unchanged";
    soldier.OnStart(12);
    EXPECT_EQ(soldier._roleSprite->sortingOrder(), 12);
}

}  // namespace
}  // namespace corva::testing
