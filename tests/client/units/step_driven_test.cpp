// Step-driven playback: the animator advances only by the steps given, the state lengths and
// retiming rules, and the particle effect's step order and handlers.

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "client/core/random_helper.h"
#include "client/units/animator_hash_id.h"
#include "client/units/step_driven.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

// Builds a walker whose animator sits on a child object and moves time forward by calling OnUpdate
// with chosen steps. Plain Play waits for the next step, while Play with a duration, CrossFade and
// the triggers take effect within the call. Playback speed comes from a state's length divided by
// the wanted duration, with lengths taken from the configured array first and the clips second.
// The particle controller follows the same pattern: it passes its speed on, simulates the step,
// then runs its handlers.
class StepDrivenTest : public AnimTest {
  protected:
    // Each call builds a new walker and repoints the animator member to it, so later checks see
    // the latest one. The lengths are assigned after the component exists, and the tests still
    // find them without calling InitStateTime, so the length map is not built at creation.
    StepDrivenAnimatorController* Driven(std::vector<StateLengthItem> lengths = {}) {
        auto* ctl = Controller({{"Idle", 1, ""}, {"Attack", 1, ""}, {"Move", 2, ""}});
        auto* root = engine::GameObject::Create("walker");
        auto* model = engine::GameObject::Create("model");
        model->transform()->SetParent(root->transform());
        model->SetActive(false);  // found among inactive children too
        animator = AnimatorOn(model, ctl);
        // Starts on a different mode from the one expected later, so the check shows that the
        // component changes it.
        animator->cullingMode = engine::AnimatorCullingMode::CullCompletely;
        auto* c = root->AddComponent<StepDrivenAnimatorController>();
        c->stateLengthArray = std::move(lengths);
        model->SetActive(true);
        return c;
    }
    // Normalised time is a fraction of the state's length: 0.25 s into the one-second Idle reads
    // 0.25.
    float Time() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }
    engine::Animator* animator = nullptr;
};

TEST_F(StepDrivenTest, CreationDisablesTheAnimatorSoFramesDoNotAdvanceIt) {
    StepDrivenAnimatorController* c = Driven();
    EXPECT_EQ(c->animator.get(), animator);
    EXPECT_FALSE(animator->enabled());
    EXPECT_EQ(animator->cullingMode, engine::AnimatorCullingMode::AlwaysAnimate);
    // 100 frames of 0.05 s are 5 s, five lengths of Idle, so an enabled animator would have moved
    // visibly.
    Frames(100, 0.05f);
    EXPECT_FLOAT_EQ(Time(), 0);
    c->OnUpdate(0.25f);
    EXPECT_FLOAT_EQ(Time(), 0.25f);
    c->Play("Attack");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"))
        << "Play alone shows at the next step";
    // A step of zero adds no time but still evaluates the animator, which is enough to apply the
    // waiting Play.
    c->OnUpdate(0);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    EXPECT_FLOAT_EQ(animator->speed, 1);
}

TEST_F(StepDrivenTest, PlayForADurationSetsTheSpeedFromTheStateLength) {
    struct Case {
        float inTime;
        float speed;
    };
    // Speed is length over duration: Attack lasts 1 s, so 2 s gives 0.5 and 0.25 s gives 4. A
    // negative duration keeps the normal speed of 1, and zero gives 0.001 instead of dividing by
    // zero.
    for (Case k : {Case{0, 0.001f}, Case{-1, 1}, Case{2, 0.5f}, Case{0.25f, 4}}) {
        StepDrivenAnimatorController* c = Driven();
        c->OnUpdate(0);
        c->Play("Attack", k.inTime);
        EXPECT_FLOAT_EQ(animator->speed, k.speed) << k.inTime;
        EXPECT_TRUE(animator->IsInTransition(0)) << "the cross-fade started at once";
    }
    StepDrivenAnimatorController* c = Driven();
    c->OnUpdate(0);
    c->Play("Attack", 2);
    // Twenty steps of 0.1 s at speed 0.5 play 1 s of the clip, which is its full length; the
    // tolerance absorbs the float sum.
    for (int i = 0; i < 20; ++i) c->OnUpdate(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    EXPECT_NEAR(Time(), 1, 1e-4f) << "steps summing to 2 s reach the end";
}

TEST_F(StepDrivenTest, ConfiguredLengthsWinOverClipsAndTheLaterDuplicateWins) {
    // Move has a two-second clip that the configured 4 must override. Cast has no clip, so its
    // length can only come from the array.
    StepDrivenAnimatorController* c = Driven({{"Move", 4}, {"Cast", 3}, {"Cast", 6}});
    EXPECT_FLOAT_EQ(c->GetStateLength("Move"), 4);
    EXPECT_FLOAT_EQ(c->GetStateLength("Cast"), 6);
    EXPECT_FLOAT_EQ(c->GetStateLength("Attack"), 1) << "from the clip of that name";
    EXPECT_FLOAT_EQ(c->GetStateLength("Nothing"), 0);
    // An unknown state has length 0, and 0 / 2 gives speed 0.
    c->Play("Nothing", 2);
    EXPECT_FLOAT_EQ(animator->speed, 0);
    c->stateLengthArray = {{"Attack", 8}};
    EXPECT_FLOAT_EQ(c->GetStateLength("Attack"), 1) << "the map is rebuilt only on request";
    c->InitStateTime();
    EXPECT_FLOAT_EQ(c->GetStateLength("Attack"), 8);
}

TEST_F(StepDrivenTest, RetimingAppliesOnlyToTheStatePlayingNow) {
    StepDrivenAnimatorController* c = Driven();
    c->OnUpdate(0);
    // An arbitrary speed, so that a call which must change nothing can be told from one that
    // resets it to 1.
    animator->speed = 3;
    c->SetCurStateSpeed("Attack", 2);
    EXPECT_FLOAT_EQ(animator->speed, 3);
    // The name with its layer prefix also matches the playing state: 1 s over 4 s gives 0.25.
    c->SetCurStateSpeed("Base Layer.Idle", 4);
    EXPECT_FLOAT_EQ(animator->speed, 0.25f);
    // Zero is treated here as a duration of 0.001 s, so the speed is 1 / 0.001 = 1000, unlike in
    // Play.
    c->SetCurStateSpeed("Idle", 0);
    EXPECT_FLOAT_EQ(animator->speed, 1000);
}

TEST_F(StepDrivenTest, CrossFadeAndTriggersApplyAtOnce) {
    StepDrivenAnimatorController* c = Driven();
    c->CrossFade(engine::StringToHash("Move"), 0);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Move"));
    c->CrossFade("Attack", 0);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    // Each cross-fade evaluates the animator once, and building the walker adds no evaluation of
    // its own.
    EXPECT_EQ(animator->updateCount(), 2);
    // Neither the name nor the hash 5 belongs to a declared parameter, yet each call still forces
    // its one evaluation, taking the count from 2 to 4.
    c->SetTrigger("none");
    c->SetTrigger(5);
    EXPECT_EQ(animator->updateCount(), 4);
}

TEST_F(StepDrivenTest, AComponentWithoutAnimatorDoesNothing) {
    auto* c = engine::GameObject::Create("empty")->AddComponent<StepDrivenAnimatorController>();
    c->stateLengthArray = {{"A", 2}};
    c->OnUpdate(1);
    c->Play("A");
    c->Play("A", 1);
    c->SetCurStateSpeed("A", 1);
    c->CrossFade("A", 0);
    c->SetTrigger("t");
    // The length map does not depend on an animator: configured names resolve and others give 0.
    EXPECT_FLOAT_EQ(c->GetStateLength("A"), 2);
    EXPECT_FLOAT_EQ(c->GetStateLength("B"), 0);
}

TEST_F(StepDrivenTest, ParticlesGetTheSpeedBeforeTheStepAndHandlersRunOnceAfterIt) {
    auto* root = engine::GameObject::Create("fx");
    auto* main = root->AddComponent<engine::ParticleSystem>();
    auto* child = engine::GameObject::Create("spark");
    child->transform()->SetParent(root->transform());
    auto* spark = child->AddComponent<engine::ParticleSystem>();
    // A system with its own fixed seed; InitRandomSeed below must leave it alone and reseed only
    // the automatic one.
    spark->useAutoRandomSeed = false;
    spark->randomSeed = 99;
    // Inactive while the controller is added, so the count of two shows that inactive children are
    // collected as well.
    child->SetActive(false);
    auto* c = root->AddComponent<StepDrivenParticleSystemController>();
    child->SetActive(true);
    ASSERT_EQ(c->particleSystems.size(), 2u);
    EXPECT_EQ(c->mainParticle, main);

    std::vector<std::string> order;
    // Records how many simulate calls had been made when the handler ran, so "after 1" proves that
    // the step came first.
    Delegate<void(float)> h([&](float dt) {
        order.push_back("handler " + std::to_string(dt).substr(0, 4) + " after " +
                        std::to_string(main->simulateCalls().size()));
    });
    c->RegUpdateEvent(h);
    // Registering the same delegate twice must not run it twice.
    c->RegUpdateEvent(h);
    c->speed = 2;
    c->OnUpdate(0.5f);
    EXPECT_THAT(order, ElementsAre("handler 0.50 after 1"));
    ASSERT_EQ(main->simulateCalls().size(), 1u);
    auto call = main->simulateCalls()[0];
    EXPECT_FLOAT_EQ(call.simulationSpeed, 2);
    // The single call on the main system carries its children, which is how spark advances by 0.5
    // s at speed 2, that is by 1.
    EXPECT_TRUE(call.withChildren);
    EXPECT_FALSE(call.restart);
    EXPECT_FALSE(call.fixedTimeStep);
    EXPECT_FLOAT_EQ(spark->main.simulationSpeed, 2);
    EXPECT_FLOAT_EQ(spark->time(), 1);

    RandomHelper::SetSeed(3);
    c->InitRandomSeed();
    EXPECT_FALSE(main->useAutoRandomSeed);
    EXPECT_EQ(spark->randomSeed, 99u) << "a fixed seed stays";
    // The running system is stopped once for its new seed and then played again.
    EXPECT_EQ(main->stopCount(), 1);
    EXPECT_TRUE(main->isPlaying());
    // Rewinds the generator, so its first number can be compared with the seed the main system
    // received.
    RandomHelper::SetSeed(3);
    EXPECT_EQ(main->randomSeed, static_cast<uint32_t>(RandomHelper::Next()));

    auto* bare =
        engine::GameObject::Create("none")->AddComponent<StepDrivenParticleSystemController>();
    int ran = 0;
    bare->RegUpdateEvent(Delegate<void(float)>([&](float) { ++ran; }));
    bare->OnUpdate(0.1f);
    EXPECT_EQ(ran, 1);
}

TEST(AnimatorHashIDTest, HashesTheContractNames) {
    // Parameters are looked up by hash, so each constant must come from the exact, case-sensitive
    // name.
    EXPECT_EQ(AnimatorHashID::move, engine::StringToHash("move"));
    EXPECT_EQ(AnimatorHashID::stand, engine::StringToHash("stand"));
    EXPECT_EQ(AnimatorHashID::orientation, engine::StringToHash("orientation"));
    EXPECT_EQ(AnimatorHashID::moveType, engine::StringToHash("moveType"));
    EXPECT_EQ(AnimatorHashID::moveBlendParam, engine::StringToHash("moveBlendParam"));
    EXPECT_EQ(AnimatorHashID::moveBlend, engine::StringToHash("moveBlend"));
}

}  // namespace
}  // namespace corva::testing
