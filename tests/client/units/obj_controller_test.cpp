// The base unit controller: the in-troop speed rules, the free step, the delayed stop of the
// move animation on the real timer wheel, speed hooks, colours, rotation timing, despawn and
// the random attack and idle set-up.

#include <gmock/gmock.h>

#include <stdexcept>

#include "anim_fixture.h"
#include "client/core/sched.h"
#include "client/core/singleton.h"
#include "client/units/animator_hash_id.h"
#include "client/units/obj_controller.h"
#include "client/units/random_sequence.h"
#include "engine/core/time.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Counts the hooks the base calls.
struct Unit : ObjController {
    // The counter goes up before the throw, so a call that fails is still counted.
    void OnMoveSpeedChanged() override {
        ++speedHooks;
        if (throwOnSpeed) throw std::runtime_error("bad rig");
    }
    void OnAnimationChanged() override { ++animHooks; }
    void OnColorChanged() override { ++colorHooks; }
    // Records the target and leaves the transform unturned, so tests read lastRotation, and angles
    // are still measured from the starting pose.
    void SetRotation(Quaternion q, bool immediately) override { lastRotation = q; }
    // The prefix test is case-sensitive: "attack_1" counts as an attack clip, "Attack1_N" does
    // not.
    bool IsAttackAnim(std::string_view n) const override { return n.starts_with("attack"); }
    bool IsIdleAnim(std::string_view n) const override { return n.starts_with("idle"); }
    int speedHooks = 0, animHooks = 0, colorHooks = 0;
    bool throwOnSpeed = false;
    Quaternion lastRotation;
};

// GoogleTest builds a new fixture object for each test, so the unit and its hook counters start
// from their defaults.
class ObjControllerTest : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        // Idle comes first and is the state the animator starts in. Cast carries the tag "static",
        // which makes IsInStatic true while it plays.
        auto* ctl = Controller(
            {{"Idle", 1, ""}, {"Cast", 1, "static"}},
            {{"move", P::Bool}, {"stand", P::Bool}, {"hit", P::Trigger}, {"dead", P::Bool}});
        go = engine::GameObject::Create("unit");
        unit._go = go;
        unit._transform = go->transform();
        unit._animator = AnimatorOn(go, ctl);
        // A zero-length update lets the animator enter its first state without any time passing.
        unit._animator->Update(0);
    }
    void TearDown() override {
        // Singletons go before the base fixture is torn down, so what they hold is not carried
        // into the next test.
        AllSingleton::DisposeAll();
        AnimTest::TearDown();
    }
    // One frame of dt: the timer wheel in real time, the step in game time.
    void Tick(float dt) {
        // Both clocks get the same dt, because the wheel and the step read different ones. The
        // unit itself does not advance here: a test that wants a step calls UpdateMove after Tick.
        engine::Time::deltaTime = dt;
        engine::Time::unscaledDeltaTime = dt;
        Sched::Instance()->_Update();
    }
    Vector3 Pos() const { return go->transform()->position(); }

    engine::GameObject* go = nullptr;
    Unit unit;
};

// Each case starts at the origin with the target 10 away and takes one step of 0.1 s. The plain
// speed is 1, so 0.1 is a normal step, 0.2 a doubled one and 0.02 a fifth of it. The new rule
// compares the troop's distance with the unit's own 10: at 9 the unit lags and doubles, at 11 it
// is ahead and waits. The old rule looks at the slot's local z instead.
TEST_F(ObjControllerTest, TheInTroopStepFollowsItsSpeedRules) {
    struct Case {
        const char* what;
        bool troopMoving;
        bool newCode;
        float troopDistance;
        float localZ;
        float step;
    };
    const Case cases[] = {
        {"troop at rest: catch-up speed", false, true, 0, 0, 0.2f},
        {"far behind the troop: doubled", true, true, 9, 0, 0.2f},
        {"ahead of the troop: waits", true, true, 11, 0, 0},
        {"in step", true, true, 10, 0, 0.1f},
        {"old rule, behind the slot", true, false, 0, 0.5f, 0.2f},
        {"old rule, ahead of the slot", true, false, 0, -0.5f, 0.02f},
        {"old rule, on the slot", true, false, 0, 0, 0.1f},
    };
    // The troop stays at the origin, so a slot at local z 0.5 lies in front of the unit and one at
    // -0.5 lies behind it.
    auto* hold = engine::GameObject::Create("troop")->transform();
    for (const Case& c : cases) {
        // The unit is shared by all cases, so its position is reset before MoveTo measures the way
        // to the target.
        go->transform()->SetPosition({});
        unit.newMoveCode = c.newCode;
        unit.localPosition = {0, 0, c.localZ};
        unit.MoveTo({10, 0, 0}, false, 0);
        engine::Time::deltaTime = 0.1f;
        unit.UpdateMove(c.troopMoving, c.troopDistance, hold);
        EXPECT_NEAR(Pos().x, c.step, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(Pos().z, 0) << c.what;
    }
}

// The four frames begin at 0, 0.25, 0.5 and 0.75 s. The first two are below the 0.5 s delay and
// stand; the third is exactly at it and already walks. The troop is at rest, so catch-up speed
// applies and a frame covers 0.25 * 2 = 0.5.
TEST_F(ObjControllerTest, ADelayedUnitStandsWhileTheTimeBeforeTheFrameIsBelowTheDelay) {
    unit.MoveTo({10, 0, 0}, false, 0.5f);
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        engine::Time::deltaTime = 0.25f;
        // With the troop at rest the step works without a troop transform.
        unit.UpdateMove(false, 0, nullptr);
        xs.push_back(Pos().x);
    }
    EXPECT_THAT(xs, ::testing::ElementsAre(0, 0, 0.5f, 1.0f));
}

TEST_F(ObjControllerTest, ATargetWithinReachOrOnlyAboveChangesNothingOrStopsAtTheNextStep) {
    // A target 0.005 away counts as reached: no move starts and no rotation is requested.
    unit.MoveTo({0.005f, 0, 0}, true, 0);
    EXPECT_FALSE(unit.moving);
    EXPECT_TRUE(unit.lastRotation == Quaternion::identity());
    // Without the delay the arrival below clears "move" in the same call, so it can be checked
    // without ticking the wheel.
    unit.delayStop = false;
    // Starting and arriving measure differently. The height of 2 is enough to start the move,
    // while the arrival check ignores height and ends it at the first step.
    unit.MoveTo({0, 2, 0}, false, 0);
    EXPECT_TRUE(unit.moving);
    EXPECT_TRUE(unit._animator->GetBool("move"));
    Tick(0.1f);
    unit.UpdateMove();
    EXPECT_FALSE(unit.moving) << "horizontal distance 0: arrived";
    EXPECT_FALSE(unit._animator->GetBool("move"));
}

TEST_F(ObjControllerTest, OnlyTheFirstQueuedPathPointIsWalkedTo) {
    unit.delayStop = false;
    unit.MoveTo({1, 0, 0}, true, 0);
    unit.PushPathPoint({1, 0, 3});
    unit.PushPathPoint({9, 0, 9});
    // The distance runs from the latest queued point to the current target, here sqrt(64 + 81),
    // about 12.04, even though that point is not the next one walked to.
    EXPECT_FLOAT_EQ(unit.midTargetDistance, Vector3::Distance({9, 0, 9}, {1, 0, 0}));
    // The walk is 1 along x and then 3 along z, about 40 steps at the plain 0.1 a step. The limit
    // of 100 leaves room and keeps a unit that never arrives from hanging the test.
    for (int i = 0; i < 100 && unit.moving; ++i) {
        Tick(0.1f);
        unit.UpdateMove();
    }
    EXPECT_NEAR(Pos().x, 1, 1e-4f);
    EXPECT_NEAR(Pos().z, 3, 1e-4f);
    EXPECT_FALSE(unit.moving);
    // The last turn faces along the second leg, from (1,0,0) to (1,0,3).
    EXPECT_TRUE(unit.lastRotation == Quaternion::LookRotation({0, 0, 3}));
}

// Stopping with delayStop set starts a 0.3 s timer instead of clearing "move", so a quick restart
// does not break the animation. A stopMoveTimer of 0 means that no stop is pending, whether it was
// cancelled or has fired.
TEST_F(ObjControllerTest, ARestartWithinTheIntervalKeepsMoveAndAStopClearsItAfterwards) {
    unit.MoveTo({10, 0, 0}, false, 0);
    unit.SetMoveState(false);
    EXPECT_NE(unit.stopMoveTimer, 0);
    Tick(0.1f);
    EXPECT_TRUE(unit._animator->GetBool("move"));
    unit.SetMoveState(true);
    EXPECT_EQ(unit.stopMoveTimer, 0) << "the pending stop is cancelled";
    // One second is well past the interval, so a stop that had survived the restart would show up
    // here.
    for (int i = 0; i < 10; ++i) Tick(0.1f);
    EXPECT_TRUE(unit._animator->GetBool("move")) << "never left the move animation";

    unit.SetMoveState(false);
    // 0.2 s is still inside the interval. The next three ticks reach 0.5 s, which keeps the check
    // clear of rounding at exactly 0.3 s.
    for (int i = 0; i < 2; ++i) Tick(0.1f);
    EXPECT_TRUE(unit._animator->GetBool("move"));
    for (int i = 0; i < 3; ++i) Tick(0.1f);
    EXPECT_FALSE(unit._animator->GetBool("move")) << "cleared after 0.3 s";
    EXPECT_EQ(unit.stopMoveTimer, 0);

    unit.delayStop = false;
    unit.SetMoveState(true);
    unit.SetMoveState(false);
    EXPECT_FALSE(unit._animator->GetBool("move")) << "no delay: at once";
}

// The speed set and the speed used are separate: moveSpeed() returns the set value raised to at
// least minMoveSpeed. The "stand" flag follows the set speed and turns on at 0.
TEST_F(ObjControllerTest, MoveSpeedHooksStandFlagAndFloor) {
    unit.SetMoveSpeed(2);
    unit.SetMoveSpeed(2);
    EXPECT_EQ(unit.speedHooks, 1) << "the same speed twice calls no hook";
    EXPECT_FALSE(unit._animator->GetBool(AnimatorHashID::stand));
    unit.SetMoveSpeed(0);
    EXPECT_TRUE(unit._animator->GetBool(AnimatorHashID::stand));
    EXPECT_FLOAT_EQ(unit.moveSpeed(), 0);
    unit.MoveTo({5, 0, 0}, false, 0);
    Tick(0.1f);
    unit.UpdateMove();
    EXPECT_FLOAT_EQ(Pos().x, 0) << "speed 0 and floor 0: no advance";
    unit.minMoveSpeed = 1.5f;
    EXPECT_FLOAT_EQ(unit.moveSpeed(), 1.5f);
    // 0.005 lies under the floor of 1.5, so the effective speed does not change.
    unit.SetMoveSpeed(0.005f);
    EXPECT_FLOAT_EQ(unit.moveSpeed(), 1.5f);

    // A failing hook is logged; the speed stays changed.
    unit.throwOnSpeed = true;
    unit.SetMoveSpeed(3);
    EXPECT_TRUE(log.Contains("set move speed error bad rig"));
    // 3 is above the floor of 1.5, so this reads the newly set speed and not the floor.
    EXPECT_FLOAT_EQ(unit.moveSpeed(), 3);
}

TEST_F(ObjControllerTest, AnimationChangesAreNotNotifiedInAStaticState) {
    unit.PlayAnimation("dead");
    // "dead" is already true, so the second call changes nothing and calls no hook.
    unit.PlayAnimation("dead");
    EXPECT_EQ(unit.animHooks, 1);
    unit._animator->Play("Cast");
    // Play takes effect at the next update; without it IsInStatic would still see Idle.
    unit._animator->Update(0);
    EXPECT_TRUE(unit.IsInStatic());
    // The static state holds back only the hook: the parameter itself is still cleared.
    unit.StopAnimation("dead");
    EXPECT_FALSE(unit._animator->GetBool("dead"));
    EXPECT_EQ(unit.animHooks, 1);
    unit.SetAnimationTrigger("hit");
    EXPECT_TRUE(unit._animator->GetBool("hit"));
    unit.SetSpeed(0.5f);
    EXPECT_FLOAT_EQ(unit._animator->speed, 0.5f);

    Unit bare;  // no animator: every animator operation does nothing
    bare.PlayAnimation("move");
    bare.SetAnimationTrigger("hit");
    bare.SetSpeed(2);
    EXPECT_FALSE(bare.IsInStatic());
    EXPECT_EQ(bare.animHooks, 0);
}

// The starting colour is white. A difference of 0.0005 in alpha is within the tolerance and counts
// as no change; alpha 0.5 and then red at the same alpha are two real changes.
TEST_F(ObjControllerTest, ColourAndAlphaNotifyOnlyOnChange) {
    unit.SetColor(engine::Color::white());
    EXPECT_EQ(unit.colorHooks, 0);
    unit.SetAlpha(1 - 0.0005f);
    EXPECT_EQ(unit.colorHooks, 0);
    unit.SetAlpha(0.5f);
    unit.SetColor({1, 0, 0, 0.5f});
    EXPECT_EQ(unit.colorHooks, 2);
}

// The duration is the angle divided by the speed: 90 degrees at 360 per second gives 0.25 s.
TEST_F(ObjControllerTest, AStartedRotationWithTheSameTargetKeepsItsTiming) {
    const Quaternion q = Quaternion::Euler(0, 90, 0);
    unit.StartRotate(q, 360);
    EXPECT_NEAR(unit.rotateParam.totalTime, 0.25f, 1e-5f);
    // Stands for a turn already under way. Restarting it at speed 90 would give 1 s and a
    // rotateTime of 0, but the unchanged target keeps both values.
    unit.rotateParam.rotateTime = 0.1f;
    unit.StartRotate(q, 90);
    EXPECT_FLOAT_EQ(unit.rotateParam.rotateTime, 0.1f);
    EXPECT_NEAR(unit.rotateParam.totalTime, 0.25f, 1e-5f);
    unit.StartRotate(Quaternion::Euler(0, 180, 0), 90);
    // A new target is timed afresh from the unturned transform: 180 / 90 = 2 s.
    EXPECT_NEAR(unit.rotateParam.totalTime, 2, 1e-4f);
}

TEST_F(ObjControllerTest, DespawnStopsTheBoundSkillOnceAndClearsTheAnimator) {
    std::vector<std::string> stopped;
    ObjController::stopSkill =
        Delegate<void(const std::string&)>([&](const std::string& id) { stopped.push_back(id); });
    unit.MoveTo({10, 0, 0}, false, 0);
    // Leaves a delayed stop pending, so the despawn has a timer to cancel as well as parameters to
    // clear.
    unit.SetMoveState(false);
    unit.PlayAnimation("dead");
    unit.SetAnimationTrigger("hit");
    unit.rotateParam.rotating = true;
    unit.OnDeSpawn();
    EXPECT_TRUE(stopped.empty()) << "no bound skill: no call";
    EXPECT_EQ(unit.stopMoveTimer, 0);
    EXPECT_FALSE(unit.rotateParam.rotating);
    EXPECT_FALSE(unit._animator->GetBool("dead"));
    // The despawn clears "move" at once and does not wait for the 0.3 s.
    EXPECT_FALSE(unit._animator->GetBool("move"));
    EXPECT_FALSE(unit._animator->GetBool("hit"));
    for (int i = 0; i < 5; ++i) Tick(0.1f);  // the cancelled stop never fires
    unit.bindSkillId = "s1";
    // The first of the two calls uses up the bound skill, so the second finds none and "s1" is
    // reported once.
    unit.OnDestroy();
    unit.OnDeSpawn();
    EXPECT_THAT(stopped, ::testing::ElementsAre("s1"));
    // The delegate is static and captures the local vector by reference, so it must be dropped
    // before the test returns.
    ObjController::stopSkill = nullptr;

    // Values left over from an earlier life, which OnSpawn must put back to their defaults when
    // the unit is used again.
    unit.offY = 2;
    unit._animator->speed = 3;
    unit.baseAnimMoveSpeed = 4;
    unit.OnSpawn();
    EXPECT_FLOAT_EQ(unit.offY, 0);
    EXPECT_FLOAT_EQ(unit._animator->speed, 1);
    EXPECT_FLOAT_EQ(unit.baseAnimMoveSpeed, 0);
}

// The count takes clips whose original name matches and that have an override. Two attack clips
// give the half-open range [1, 3), so the draws are 1 or 2.
TEST_F(ObjControllerTest, RandomAttackAndIdleCountTheOverriddenClipsOfAnOverrideController) {
    auto* base =
        Controller({{"attack_1", 1, ""}, {"attack_2", 1, ""}, {"idle_1", 1, ""}, {"run", 1, ""}},
                   {{"attackRandom", P::Int}, {"idleRandom", P::Int}});
    for (const char* p : {"attackRandom", "idleRandom", "other"}) {
        auto b = std::make_shared<RandomStateBehaviour>();
        b->m_parameterName = p;
        base->states[0].behaviours.push_back(b);
    }
    auto* over = engine::NewAsset<engine::AnimatorOverrideController>("hero");
    over->runtimeAnimatorController = base;
    auto clips = base->animationClips();
    over->SetOverride(clips[0], Clip("Attack1_N", 1));
    over->SetOverride(clips[1], Clip("Attack2_N", 1));
    over->SetOverride(clips[3], Clip("Run_N", 1));
    Unit hero;
    hero._animator = AnimatorOn(engine::GameObject::Create("hero"), over);
    hero.StartRandomAttack();
    hero.StartRandomIdle(3);
    auto bs = hero._animator->GetBehaviours<RandomStateBehaviour>();
    EXPECT_EQ(bs[0]->m_minValue, 1);
    EXPECT_EQ(bs[0]->m_maxValue, 3);
    EXPECT_FLOAT_EQ(bs[0]->m_intervalTime, 0);
    EXPECT_EQ(bs[1]->m_maxValue, 1) << "idle_1 has no override: [1, 1)";
    EXPECT_FLOAT_EQ(bs[1]->m_intervalTime, 3);
    // 3 is the default upper bound, still in place because no call names "other".
    EXPECT_EQ(bs[2]->m_maxValue, 3) << "other parameters are left alone";

    Unit plain;  // a plain controller: behaviours untouched
    plain._animator = AnimatorOn(engine::GameObject::Create("plain"), base);
    plain.StartRandomAttack();
    EXPECT_EQ(plain._animator->GetBehaviours<RandomStateBehaviour>()[0]->m_maxValue, 3);
}

// A member may be in the group twice. Adding a, b, a and removing a once takes out the first a and
// leaves b, a in that order.
TEST(GroupControllerTest, MembersInOrderAddedRemovedByFirstOccurrence) {
    GroupController<ObjController> g;
    auto a = std::make_shared<ObjController>();
    auto b = std::make_shared<ObjController>();
    EXPECT_FALSE(g.HasMember());
    g.AddMember(a);
    g.AddMember(b);
    g.AddMember(a);
    g.RemoveMember(a);
    ASSERT_EQ(g.members.size(), 2u);
    EXPECT_EQ(g.members[0], b);
    g.Clear();
    EXPECT_FALSE(g.HasMember());
}

}  // namespace
}  // namespace corva::testing
