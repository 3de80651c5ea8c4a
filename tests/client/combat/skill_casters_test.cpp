// The concrete actions: bullets on their flight times and curves, hits when units die
// mid-flight, effect placement on a transform or at a position, and effect lifetimes.

#include <gtest/gtest.h>

#include <cmath>

#include "client/combat/skill_casters.h"
#include "combat_fixture.h"

namespace corva {
namespace {

using testing::CombatTest;
using testing::kBullet;
using testing::kFx;
using testing::kHit;

class BulletTest : public CombatTest {
  protected:
    // A bullet caster on a timeline of its own, triggering in the next step.
    BulletCaster* Fire(engine::Transform* from, engine::Transform* to, float speed,
                       std::optional<Effect> hit = std::nullopt) {
        Bullet b;
        b.bulletPath = kBullet;
        b.speed = speed;
        auto c = std::make_unique<BulletCaster>(b, from, to, engine::Vector3{}, Recorder(), hit);
        BulletCaster* raw = c.get();
        auto tl = std::make_unique<SkillTimeLine>();
        tl->Add(std::move(c));
        timeline = std::move(tl);
        return raw;
    }
    // Steps the timeline by hand until it is done; the number of steps taken.
    int Fly(int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            ++step;
            timeline->Check(0.05f);
            if (timeline->casters.empty()) return i;
        }
        return -1;
    }
    std::unique_ptr<SkillTimeLine> timeline;
};

TEST_F(BulletTest, FlightTimesAndLandingSteps) {
    struct Case {
        float distance;
        float speed;
        float flight;
    };
    const Case cases[] = {
        {30, 10, 3},  // moves while its flown time is below 3 s
        {50, 1, 10},  // capped: the velocity comes from the capped time
        {0, 10, 0},   // same point: lands in its first step
        {0, 0, 0},    // no speed and no distance: lands, and no NaN on the way
        {20, 0, 10},  // no speed: the longest flight
    };
    for (const Case& c : cases) {
        engine::Transform* from = Unit("from", {});
        engine::Transform* to = Unit("to", {c.distance, 0, 0});
        BulletCaster* bc = Fire(from, to, c.speed);
        hits.clear();
        step = 0;
        ++step;
        timeline->Check(0.05f);
        ASSERT_EQ(timeline->casters.empty(), c.flight == 0);
        float maxX = 0;
        int landing = 1;
        for (float cur = 0; cur < c.flight; cur += 0.05f) ++landing;
        if (c.flight > 0) {
            auto* unit = static_cast<BulletUnit*>(bc->units[0].get());
            EXPECT_FLOAT_EQ(unit->totalTime, c.flight) << c.distance << "/" << c.speed;
            // The timeline drops its caster in the step its bullet lands.
            while (!timeline->casters.empty() && !bc->units.empty()) {
                maxX = std::max(maxX, bc->units[0]->goTrans->position().x);
                ASSERT_FALSE(std::isnan(maxX));
                ++step;
                timeline->Check(0.05f);
            }
            EXPECT_GE(maxX, c.distance - 1e-3f) << "covers the whole distance";
        }
        ASSERT_EQ(hits.size(), 1u) << c.distance << "/" << c.speed;
        EXPECT_EQ(hits[0].step, landing) << c.distance << "/" << c.speed;
        EXPECT_EQ(hits[0].target, "to");
    }
}

TEST_F(BulletTest, UnitsThatDieMidTimelineGiveNoBulletOrADeadHit) {
    // The caster gone before the trigger: no bullet, no hit.
    engine::Transform* from = Unit("from", {});
    engine::Transform* to = Unit("to", {10, 0, 0});
    Effect hit;
    hit.effectPath = kHit;
    hit.duration = 1;
    Fire(from, to, 10, hit);
    engine::DestroyImmediate(from->gameObject());
    EXPECT_EQ(Fly(), 1);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(Shown("bullet"), 0);
    // The target gone in flight: the callback hears of the dead target, no hit effect shows.
    from = Unit("from", {});
    to = Unit("to", {10, 0, 0});
    Fire(from, to, 10, hit);
    step = 0;
    timeline->Check(0.05f);
    EXPECT_EQ(Shown("bullet"), 1);
    engine::DestroyImmediate(to->gameObject());
    Fly();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, "<dead>");
    EXPECT_EQ(Shown("hit"), 0);
    EXPECT_EQ(Shown("bullet"), 0) << "the bullet went back to the pool";
    // The bullet object destroyed in flight: finished without a hit.
    hits.clear();
    to = Unit("to", {10, 0, 0});
    BulletCaster* bc = Fire(from, to, 10, hit);
    timeline->Check(0.05f);
    engine::DestroyImmediate(bc->units[0]->go.get());
    Fly();
    EXPECT_TRUE(hits.empty());
}

TEST_F(BulletTest, TheCurveLiftsTheFlightAndTheBulletsSoundStartsAtTheCaster) {
    AudioManager::GetInstance()->Init();
    engine::Transform* caster = Unit("caster", {0, 0, 0});
    engine::Transform* t = Unit("t", {0, 0, 10});
    engine::Transform* one[] = {t};
    // Skill 6: speed 10 over 10 (1 s), height 2 at half-way, a sound with no delay.
    ASSERT_TRUE(skills->CastSkillGroup(6, caster, nullptr, one, {}, 0, Recorder(), nullptr, true));
    float top = 0;
    for (int i = 0; i < 30 && hits.empty(); ++i) {
        Step(1);
        if (engine::GameObject* b = engine::GameObject::Find("bullet"))
            top = std::max(top, b->transform()->position().y);
        if (i == 0) {
            Frames(2);
            EXPECT_EQ(AudioManager::GetInstance()->ClipRunningCount("Assets/Art/Audio/C.ogg"), 1);
        }
    }
    EXPECT_NEAR(top, 2.0f, 0.1f);
    ASSERT_EQ(hits.size(), 1u);
    // The hit effect shows on the target and goes back to the pool after its 0.3 s.
    EXPECT_EQ(Shown("hit"), 1);
    Frames(20, 0.05f);
    EXPECT_EQ(Shown("hit"), 0);
}

TEST_F(CombatTest, EffectPlacementOnATransformAndAtAPosition) {
    engine::Transform* host = Unit("host", {1, 0, 0});
    host->SetRotation(engine::Quaternion::Euler({0, 90, 0}));
    engine::Transform* target = Unit("target", {1, 0, 10});
    struct Case {
        bool bind;
        bool look;
        float scale;
    };
    const Case cases[] = {{true, false, 0}, {false, true, 3}};
    for (const Case& c : cases) {
        Effect e;
        e.effectPath = kFx;
        e.position = {0, 0, 1};
        e.isBindPos = c.bind;
        e.isLookTarget = c.look;
        e.scale = c.scale;
        engine::GameObject* got = nullptr;
        skills->PlayEffect(e, host, engine::Vector3{0, 1, 0}, target,
                           [&](engine::GameObject* go) { got = go; });
        ASSERT_NE(got, nullptr);
        engine::Transform* t = got->transform();
        // The offsets turn with the host: forward is +X after 90 degrees about Y.
        EXPECT_NEAR(t->position().x, 2, 1e-5f);
        EXPECT_NEAR(t->position().y, 1, 1e-5f);
        EXPECT_EQ(t->parent() == host, c.bind);
        EXPECT_TRUE(got->activeSelf());
        const float s = c.scale > 0 ? c.scale : 1;
        EXPECT_EQ(t->localScale(), (engine::Vector3{s, s, s}));
        if (c.look) {
            EXPECT_GT(t->forward().z, 0.9f);
        }
        // A bound effect follows its host afterwards; a free one stays.
        host->SetPosition({5, 0, 0});
        EXPECT_NEAR(t->position().x, c.bind ? 6 : 2, 1e-4f);
        host->SetPosition({1, 0, 0});
    }
    // At a position: no rotation applied, and the scale left as it was when not given.
    Effect e;
    e.effectPath = kHit;
    e.position = {0, 0, 1};
    engine::GameObject* got = nullptr;
    skills->PlayEffect(e, engine::Vector3{3, 0, 0}, engine::Vector3{0, 2, 0},
                       [&](engine::GameObject* go) { got = go; });
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->transform()->position(), (engine::Vector3{3, 2, 1}));
    EXPECT_EQ(got->transform()->parent(), nullptr);
    // A missing template: the callback hears of nothing to show; a gone transform: no call.
    e.effectPath = "Assets/Art/Effect/none.prefab";
    bool called = false;
    skills->PlayEffect(e, engine::Vector3{}, {}, [&](engine::GameObject* go) {
        called = true;
        EXPECT_EQ(go, nullptr);
    });
    EXPECT_TRUE(called);
    called = false;
    skills->PlayEffect(e, nullptr, {}, nullptr, [&](engine::GameObject*) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(CombatTest, EffectLifetimesAndTheHitBeforeTheEffectShows) {
    engine::Transform* t = Unit("t", {});
    struct Case {
        float duration;
        int doneAfter;  // steps; 0: still running after 100
    };
    const Case cases[] = {{-1, 0}, {-2, 1}, {0.1f, 2}, {0.2f, 5}};
    for (const Case& c : cases) {
        Effect e;
        e.effectPath = kFx;
        e.duration = c.duration;
        bool shownAtHit = true;
        auto caster = std::make_unique<EffectCaster>(
            e, t, engine::Vector3{}, engine::Vector3{}, t,
            OnDamageCall([&](engine::Transform*) { shownAtHit = Shown("fx") > 0; }));
        SkillTimeLine tl;
        tl.Add(std::move(caster));
        int steps = 0;
        while (!tl.casters.empty() && steps < 100) {
            ++steps;
            tl.Check(0.05f);
        }
        EXPECT_FALSE(shownAtHit) << "the hit comes before the effect object is placed";
        EXPECT_EQ(c.doneAfter == 0 ? 100 : c.doneAfter, steps) << "duration " << c.duration;
        if (c.doneAfter == 0) {
            tl.Stop();
            tl.Check(0.05f);
        }
        EXPECT_EQ(Shown("fx"), 0);
    }
    // The transform of a bound action died before its trigger: the hit still fires, nothing
    // shows at the world origin in its place.
    engine::Transform* gone = Unit("gone", {});
    Effect e;
    e.effectPath = kFx;
    e.duration = 1;
    SkillTimeLine tl;
    tl.Add(std::make_unique<EffectCaster>(e, gone, engine::Vector3{}, engine::Vector3{}, gone,
                                          Recorder()));
    engine::DestroyImmediate(gone->gameObject());
    tl.Check(0.05f);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(Shown("fx"), 0);
    EXPECT_TRUE(tl.casters.empty()) << "done at once, without a unit";
}

TEST_F(CombatTest, EffectCastsAtPositionsAndTheirSounds) {
    AudioManager::GetInstance()->Init();
    engine::Vector3 at[] = {{10, 0, 0}, {20, 0, 0}};
    ASSERT_TRUE(skills->CastEffectGroupByPos(10, at, {}, 0));
    Step(1);
    EXPECT_EQ(Shown("fx"), 2);
    engine::GameObject* fx = engine::GameObject::Find("fx");
    ASSERT_NE(fx, nullptr);
    // Effect 10 sits 1 above its point, at scale 2.
    EXPECT_EQ(fx->transform()->position().y, 1);
    EXPECT_EQ(fx->transform()->localScale(), (engine::Vector3{2, 2, 2}));
    // Its sound comes 0.1 s later at the effect's point.
    Frames(8, 0.02f);
    EXPECT_EQ(AudioManager::GetInstance()->ClipRunningCount("Assets/Art/Audio/C.ogg"), 2);
    Step(5);
    EXPECT_EQ(Shown("fx"), 0);
    EXPECT_EQ(skills->timeLineCount(), 0u);
}

}  // namespace
}  // namespace corva
