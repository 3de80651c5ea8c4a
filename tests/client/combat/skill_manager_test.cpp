// Skill display timelines and the cast interface: which actions a cast builds, at which step
// each target's hit is reported, the live limit, ids, loops and turns, stops, pauses, and
// callbacks that cast, stop or fail inside a step.

#include <gmock/gmock.h>

#include <stdexcept>

#include "client/combat/skill_casters.h"
#include "client/core/scheduler_service.h"
#include "client/units/obj_controller.h"
#include "client/units/step_driven.h"
#include "combat_fixture.h"
#include "engine/anim/legacy_animation.h"

namespace corva {
namespace {

using testing::CombatTest;
using Hits = std::vector<CombatTest::Hit>;

TEST_F(CombatTest, InitHooksTheFixedStepWhichAdvancesOnlyInGameTimeMode) {
    const size_t before = SchedulerService::FixedUpdateActions.size();
    skills->Init();
    EXPECT_EQ(SchedulerService::FixedUpdateActions.size(), before + 1);
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    ASSERT_TRUE(skills->CastSkillHitGroup(3, one, {}, 0, Recorder()));
    Frames(2, 0.05f);
    EXPECT_EQ(hits.size(), 1u) << "the fixed step ran the timeline";
    skills->SetSkillUpdateMode(SkillUpdateMode::Manual);
    Frames(60, 0.05f);
    EXPECT_EQ(hits.size(), 1u) << "in manual mode only the scripts step";
    // A whole turn in one step: the timeline resets, and triggers in the step after.
    skills->ManualUpdate(2.0f);
    skills->ManualUpdate(0.05f);
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(CombatTest, ACastBuildsItsActionsInOrderAndReportsEachHitAtItsStep) {
    engine::Transform* caster = Unit("caster", {0, 0, 0});
    engine::Transform* t1 = Unit("t1", {0, 0, 10});
    engine::Transform* t2 = Unit("t2", {0, 0, -20});
    engine::Transform* targets[] = {t1, t2};
    int destroyed = 0;
    int countAtDestroy = -1;
    std::optional<std::string> id =
        skills->CastSkillGroup(1, caster, nullptr, targets, {}, 0, Recorder(), Action([&] {
                                   ++destroyed;
                                   countAtDestroy = skills->SkillCount(1);
                               }),
                               true);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "1");
    // The third entry has neither bullet nor hit effect: reported during the call.
    EXPECT_EQ(hits, (Hits{{0, "t1"}, {0, "t2"}}));
    SkillTimeLine* tl = skills->FindTimeLine(*id);
    ASSERT_NE(tl, nullptr);
    // Animation, casting effect, then per target: bullet, hit effect.
    ASSERT_EQ(tl->casters.size(), 6u);
    EXPECT_NE(dynamic_cast<AnimationCaster*>(tl->casters[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<EffectCaster*>(tl->casters[1].get()), nullptr);
    for (int i : {2, 4}) EXPECT_NE(dynamic_cast<BulletCaster*>(tl->casters[i].get()), nullptr);
    for (int i : {3, 5}) EXPECT_NE(dynamic_cast<EffectCaster*>(tl->casters[i].get()), nullptr);
    EXPECT_EQ(skills->SkillCount(1), 1);

    // The step each bullet lands in: the first that begins with its flight time used up.
    auto landing = [](float flight) {
        int s = 1;
        for (float cur = 0; cur < flight; cur += 0.05f) ++s;
        return s;
    };
    const int land1 = landing(1.0f), land2 = landing(2.0f);
    Step(1);
    EXPECT_EQ(Shown("fx"), 1) << "a delay of 0 triggers in the first step";
    Step(2);
    // Hit effects with a 0.12 s delay land in the third step, target by target.
    EXPECT_EQ(hits, (Hits{{0, "t1"}, {0, "t2"}, {3, "t1"}, {3, "t2"}}));
    Step(land2 - 3);
    EXPECT_EQ(hits,
              (Hits{{0, "t1"}, {0, "t2"}, {3, "t1"}, {3, "t2"}, {land1, "t1"}, {land2, "t2"}}));
    // The casting effect lives until the timeline stops (duration -1).
    Step(20);
    EXPECT_EQ(Shown("fx"), 1);
    EXPECT_EQ(destroyed, 0);
    skills->StopSkill(*id);
    Step(1);
    EXPECT_EQ(Shown("fx"), 0) << "the stop released every unit";
    EXPECT_EQ(destroyed, 0);
    Step(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(countAtDestroy, 0) << "the count drops before the destroy callback";
    EXPECT_EQ(skills->FindTimeLine(*id), nullptr);
}

TEST_F(CombatTest, EmptyCastListsPreCastsAndHitGroups) {
    engine::Transform* caster = Unit("caster", {});
    engine::Transform* t1 = Unit("t1", {0, 0, 1});
    engine::Transform* targets[] = {t1, nullptr};
    // No cast entries: one report per target, during the call, null entries included.
    ASSERT_TRUE(
        skills->CastSkillGroup(2, caster, nullptr, targets, {}, 0, Recorder(), nullptr, true));
    EXPECT_EQ(hits, (Hits{{0, "t1"}, {0, "<dead>"}}));
    hits.clear();
    // A pre-cast shows no hits and reports nothing, though the configuration has hits.
    ASSERT_TRUE(skills->PreCastSkillGroup(1, caster, nullptr, targets));
    Step(80);
    EXPECT_TRUE(hits.empty());
    // Hit effects alone: the argument's delay, for each target.
    engine::Transform* one[] = {t1};
    ASSERT_TRUE(skills->CastSkillHitGroup(1, one, {}, 0.1f, Recorder()));
    Step(2);
    EXPECT_EQ(hits, (Hits{{82, "t1"}, {82, "t1"}})) << "two hit effects, each on its first run "
                                                       "with the argument's delay alone";
    // A missing or wrongly typed configuration: nothing.
    EXPECT_FALSE(
        skills->CastSkillGroup(99, caster, nullptr, one, {}, 0, Recorder(), nullptr, true));
    EXPECT_FALSE(skills->CastSkill(7, caster, nullptr, t1, {}, 0, Recorder()));
    EXPECT_TRUE(log.Contains("is a EffectDisplayConfig, not a SkillDisplayConfig"));
    EXPECT_EQ(skills->GetEffectHangingPoint(10), 3);
    EXPECT_EQ(skills->GetEffectHangingPoint(99), 0);
}

TEST_F(CombatTest, TheLiveLimitReportsAtOnceAndIdsGrowOverEveryCastKind) {
    engine::Transform* caster = Unit("caster", {});
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    skills->SetSkillLimit(2);
    int destroyed = 0;
    auto done = Action([&] { ++destroyed; });
    EXPECT_EQ(skills->CastSkillGroup(2, caster, nullptr, one, {}, 0, nullptr, done, true), "1");
    EXPECT_EQ(skills->CastSkillGroup(2, caster, nullptr, one, {}, 0, nullptr, done, true), "2");
    hits.clear();
    EXPECT_EQ(skills->CastSkillGroup(2, caster, nullptr, one, {}, 0, Recorder(), done, true), "");
    EXPECT_EQ(hits, (Hits{{0, "t"}}));
    EXPECT_EQ(skills->timeLineCount(), 2u);
    // Hit groups and effects are never counted.
    EXPECT_EQ(skills->CastSkillHitGroup(2, one), "3");
    EXPECT_EQ(skills->CastEffect(10, t, {}, 0, nullptr), "4");
    EXPECT_EQ(skills->CastEffectByPos(10, {1, 2, 3}, {}, 0), "5");
    EXPECT_EQ(skills->SkillCount(2), 2);
    // Skill 2's casting effect lasts 0.2 s: the shows end, and a new cast shows again.
    Step(10);
    EXPECT_EQ(destroyed, 2) << "the refused cast never calls back";
    EXPECT_EQ(skills->SkillCount(2), 0);
    EXPECT_EQ(skills->CastSkillGroup(2, caster, nullptr, one, {}, 0, nullptr, done, true), "6");
}

TEST_F(CombatTest, TurnBasedTimelinesRepeatUntilStoppedAndLoopsAfterEachRun) {
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    // nextTurnTime 2, isLoop false: a hit every turn, a turn being the steps the countdown
    // takes to reach 0 in single precision.
    int turn = 0;
    for (float left = 2; left > 0; left -= 0.05f) ++turn;
    std::optional<std::string> turns = skills->CastSkillHitGroup(3, one, {}, 0, Recorder());
    Step(3 * turn);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].step, 1);
    EXPECT_EQ(hits[1].step - hits[0].step, turn);
    EXPECT_EQ(hits[2].step - hits[1].step, turn);
    skills->StopSkill(*turns);
    Step(2);
    EXPECT_EQ(skills->FindTimeLine(*turns), nullptr);
    hits.clear();
    step = 0;
    // A loop starts again right after all of its actions are done: a 0.1 s delay lands in
    // the second step, the effect's 0.1 s of life ends in the next, and the reset waits its
    // own delay again.
    engine::Transform* caster = Unit("caster", {});
    std::optional<std::string> loop =
        skills->CastSkillGroup(5, caster, nullptr, one, {}, 0, Recorder(), nullptr, true);
    Step(12);
    EXPECT_EQ(hits, (Hits{{2, "t"}, {5, "t"}, {8, "t"}, {11, "t"}}));
    skills->StopSkill(*loop);
    Step(2);
    EXPECT_EQ(skills->timeLineCount(), 0u);
}

TEST_F(CombatTest, AStoppedHitIsNeverReportedAndStopsInsideAStepWaitForTheNext) {
    engine::Transform* caster = Unit("caster", {});
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    // Skill 4: two hit effects 0.5 s late.
    std::optional<std::string> id =
        skills->CastSkillGroup(4, caster, nullptr, one, {}, 0, Recorder(), nullptr, true);
    Step(2);
    skills->StopSkill(*id);
    skills->StopSkill(*id);
    skills->StopSkill("");
    skills->StopSkill("77");
    skills->StopSkill("not a number");
    Step(20);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(skills->FindTimeLine(*id), nullptr);

    // A callback that stops its own timeline: the other hit of the same step still lands.
    int reported = 0;
    id = skills->CastSkillGroup(4, caster, nullptr, one, {}, 0,
                                OnDamageCall([&](engine::Transform*) {
                                    ++reported;
                                    skills->StopSkill(*id);
                                }),
                                nullptr, true);
    Step(20);
    EXPECT_EQ(reported, 2) << "both hits of the step were reported";
}

TEST_F(CombatTest, CallbacksMayCastStopAndStepWithoutBreakingTheStep) {
    engine::Transform* caster = Unit("caster", {});
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    std::optional<std::string> other =
        skills->CastSkillGroup(4, caster, nullptr, one, {}, 0, Recorder(), nullptr, true);
    std::vector<std::string> cast;
    auto chain = OnDamageCall([&](engine::Transform*) {
        // Cast, stop another, and try a nested step: the new timeline waits for the next
        // step, and the nested step does nothing.
        if (auto id = skills->CastSkillHitGroup(3, one, {}, 0, Recorder())) cast.push_back(*id);
        skills->StopSkill(*other);
        skills->UpdateTimeLines(0.05f);
        throw std::runtime_error("script error");
    });
    skills->CastSkillHitGroup(3, one, {}, 0, chain);
    Step(1);
    ASSERT_EQ(cast.size(), 1u);
    EXPECT_TRUE(log.Contains("SkillManager: hit callback failed: script error"));
    EXPECT_TRUE(hits.empty()) << "the timeline cast in the step was not stepped in it";
    Step(1);
    EXPECT_EQ(hits, (Hits{{2, "t"}}));
    Step(20);
    EXPECT_EQ(hits.size(), 1u) << "the stopped timeline reported nothing";
}

TEST_F(CombatTest, PauseHoldsEveryTimelineAndResumesOnlyWhatPlayed) {
    engine::Transform* caster = Unit("caster", {});
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    ASSERT_TRUE(skills->CastSkillGroup(1, caster, nullptr, one, {}, 0, Recorder(), nullptr, true));
    Step(1);
    auto* fx = caster->GetChild(0)->gameObject()->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(fx, nullptr);
    fx->Play();
    // A system that was not playing stays stopped after the resume.
    auto* idle = engine::GameObject::Create("idle")->AddComponent<engine::ParticleSystem>();
    idle->transform()->SetParent(caster->GetChild(0), false);
    skills->Pause(true);
    skills->Pause(true);
    EXPECT_TRUE(fx->isPaused());
    const size_t before = hits.size();
    Step(40);
    EXPECT_EQ(hits.size(), before) << "no step runs while paused";
    skills->SwitchPause();
    EXPECT_FALSE(skills->isPause);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_FALSE(idle->isPlaying());
    Step(3);
    EXPECT_GT(hits.size(), before);
}

TEST_F(CombatTest, ManualStepsDriveTheUnitsParticles) {
    engine::Transform* t = Unit("t", {});
    skills->SetSkillUpdateMode(SkillUpdateMode::Manual);
    ASSERT_TRUE(skills->CastEffect(10, t, {}, 0, nullptr));
    skills->ManualUpdate(0.05f);
    engine::GameObject* fx = t->GetChild(0)->gameObject();
    auto* ctl = fx->GetComponent<StepDrivenParticleSystemController>();
    ASSERT_NE(ctl, nullptr);
    EXPECT_TRUE(ctl->enabled());
    skills->SetSkillUpdateMode(SkillUpdateMode::GameTime);
    EXPECT_FALSE(ctl->enabled()) << "back to game time: the particles run by themselves";
}

TEST_F(CombatTest, ADespawnedUnitStopsItsBoundSkill) {
    skills->Init();
    engine::Transform* caster = Unit("caster", {});
    engine::Transform* t = Unit("t", {});
    engine::Transform* one[] = {t};
    std::optional<std::string> id =
        skills->CastSkillGroup(4, caster, nullptr, one, {}, 0, Recorder(), nullptr, true);
    ObjController unit;
    unit.bindSkillId = *id;
    unit.OnDeSpawn();
    EXPECT_TRUE(unit.bindSkillId.empty());
    ASSERT_NE(skills->FindTimeLine(*id), nullptr);
    EXPECT_TRUE(skills->FindTimeLine(*id)->isStop);
    Step(20);
    EXPECT_TRUE(hits.empty());
    SkillManager::ResetInstance();
    EXPECT_FALSE(ObjController::stopSkill);
}

}  // namespace
}  // namespace corva
