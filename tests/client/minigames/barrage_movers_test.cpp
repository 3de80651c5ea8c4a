// The barrage shooter's movers after N frames: positions and the frames in which each end
// event goes out (and keeps going out); the guards for zero-length shots, empty curves and
// reversed ranges; the flurry's orbit around its leader.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/minigames/barrage_movers.h"
#include "engine/math/random.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;

// The movers are checked through two things: where the transform stands after a number of frames,
// and the list of frames in which an event went out. A run of consecutive numbers shows an event
// that keeps being reported.
class BarrageMoversTest : public testing::EngineTest {
  protected:
    // The frames (1-based) in which the event went out, with the id it carried.
    struct Events {
        std::vector<int> frames;
        std::string id;
    };
    // The returned callback keeps a reference to the given record, so the record must stay in
    // scope for as long as the mover is stepped. Only the id of the latest event is kept.
    MoverEvent Record(Events& e) {
        return [this, &e](const std::string& id) {
            e.frames.push_back(frame);
            e.id = id;
        };
    }
    void Step(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            // Counted up before the frame runs, so an event raised in the first step is recorded
            // as 1. Calling Frames directly would leave the numbers behind.
            ++frame;
            Frames(1, dt);
        }
    }
    // Both ends are included: From(12, 14) gives 12, 13 and 14.
    static std::vector<int> From(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) v.push_back(i);
        return v;
    }
    engine::GameObject* Object(const char* name, Vector3 at = {}) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go;
    }
    int frame = 0;
};

TEST_F(BarrageMoversTest, BulletRunsItsDistanceAndReportsEveryFrameAfter) {
    auto* go = Object("Shot");
    auto* b = go->AddComponent<BarrageShotBullet>();
    b->id = "b1";
    // The curve is read over the share of the way covered, not over seconds: the key at 0.5 is met
    // after 1.5 s of a 3 s flight.
    b->moveCurve = engine::AnimationCurve{{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 0, 0, 0}};
    Events destroyed, arrived;
    b->onAutoDestroyEvent = Record(destroyed);
    b->onArriveTargetEvent = Record(arrived);
    Step(6, 0.25f);  // 1.5 s: halfway, at the top of the height curve
    EXPECT_NEAR(go->transform()->position().z, 15, 1e-4f);
    EXPECT_NEAR(go->transform()->position().y, 2, 1e-4f);
    Step(8, 0.25f);
    EXPECT_EQ(destroyed.frames, From(12, 14));  // 3 s of frame time, then every frame
    EXPECT_EQ(destroyed.id, "b1");
    // A shot that merely runs out its distance ends through the destroy event. Arrival is for
    // shots with a target position.
    EXPECT_TRUE(arrived.frames.empty());
    // Compared exactly, because the distance is capped at 30 and not left at whatever the last
    // step added up to.
    EXPECT_EQ(go->transform()->position().z, 30);  // never past its distance
    EXPECT_EQ(b->moveDistance, 30);
}

TEST_F(BarrageMoversTest, BulletAimedEastTiltsItsVisual) {
    auto* go = Object("Shot");
    auto* visual = Object("Visual");
    visual->transform()->SetParent(go->transform());
    auto* b = go->AddComponent<BarrageShotBullet>();
    b->isTargetPosition = true;
    b->isCanRotate = true;
    b->rotateTarget = engine::Ref<engine::Transform>(visual->transform());
    b->startPos = {1, 0, 1};
    b->targetPosition = {11, 0, 1};
    b->speed = 20;
    Events arrived;
    b->onArriveTargetEvent = Record(arrived);
    Step(1, 0.25f);
    EXPECT_NEAR(b->forwardAngle, 90, 1e-3f);
    const Vector3 e = visual->transform()->localEulerAngles();
    EXPECT_NEAR(e.x, 60, 1e-3f);
    // Euler angles are read back between 0 and 360, so a turn of -90 shows as 270.
    EXPECT_NEAR(e.y, 270, 1e-3f);   // -90
    EXPECT_NEAR(e.z, 2.5f, 1e-3f);  // spun by rotateSpeed over the frame
    Step(1, 0.25f);
    // The way from x 1 to x 11 is 10 units, which takes 0.5 s at speed 20, so two frames of 0.25
    // s.
    EXPECT_EQ(arrived.frames, std::vector<int>{2});
    EXPECT_NEAR(go->transform()->position().x, 11, 1e-4f);
}

TEST_F(BarrageMoversTest, ZeroLengthShotArrivesWithoutNaN) {
    auto* go = Object("Shot");
    auto* b = go->AddComponent<BarrageShotBullet>();
    b->isTargetPosition = true;
    // Start and target coincide, so the share of the way covered would be zero divided by zero.
    // The shot has to count as complete at once, which also puts its height on the curve's last
    // key.
    b->startPos = b->targetPosition = {3, 0, 3};
    b->moveCurve = engine::AnimationCurve{{0, 0, 0, 0}, {1, 4, 0, 0}};
    Events arrived;
    b->onArriveTargetEvent = Record(arrived);
    Step(2, 0.1f);
    EXPECT_EQ(arrived.frames, From(1, 2));
    const Vector3 p = go->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(p.y, 4);  // the curve's end
}

TEST_F(BarrageMoversTest, CircleEjectBouncesItsCountThenReports) {
    // A fixed seed makes the random bounces the same on every run.
    engine::Random::InitState(7);
    auto* centre = Object("Centre", {5, 0, 5});
    auto* go = Object("Orbiter");
    auto* c = go->AddComponent<BarrageShotCircleEject>();
    c->followTrf = engine::Ref<engine::Transform>(centre->transform());
    Events done;
    c->onJumpFinishEvent = Record(done);
    int lastCount = 0, bouncesSeen = 0;
    // The limit of 400 frames keeps a mover that never finishes from hanging the test; the
    // assertion after the loop then fails instead.
    for (int i = 0; i < 400 && done.frames.empty(); ++i) {
        Step(1, 0.05f);  // one unit a frame
        // The allowed distance is the radius of 10, plus one frame's step of 1 that may carry it
        // over the edge before it bounces, plus a rounding margin.
        EXPECT_LE(Vector3::Distance(go->transform()->position(), centre->transform()->position()),
                  10 + 1 + 1e-3f);
        // Counts the frames in which the bounce count changed. Ending with 8 here as well as in
        // useJumpCount shows that no frame counted two bounces.
        if (c->useJumpCount != lastCount) ++bouncesSeen, lastCount = c->useJumpCount;
    }
    ASSERT_FALSE(done.frames.empty());
    EXPECT_EQ(c->useJumpCount, 8);
    EXPECT_EQ(bouncesSeen, 8);
    const Vector3 at = go->transform()->position();
    Step(2, 0.05f);  // it stays and keeps reporting
    // The loop stopped at the first report, and two more frames add two.
    EXPECT_EQ(done.frames.size(), 3u);
    EXPECT_EQ(go->transform()->position(), at);
    // The scripts may grant more bounces.
    c->useJumpCount = 7;
    Step(1, 0.05f);
    // With 7 of 8 bounces used it is in flight again, so this frame adds no report.
    EXPECT_EQ(done.frames.size(), 3u);
    // Without a centre it reports at once.
    auto* lone = Object("Lone")->AddComponent<BarrageShotCircleEject>();
    Events alone;
    lone->onJumpFinishEvent = Record(alone);
    Step(1, 0.05f);
    EXPECT_EQ(alone.frames.size(), 1u);
}

TEST_F(BarrageMoversTest, FlyToTargetKeepsGroundSpeedAndCurveHeight) {
    auto* go = Object("Flier");
    auto* f = go->AddComponent<BarrageShotFlyToTarget>();
    f->startPos = {0, 0, 0};
    f->targetPos = {40, 0, 0};
    f->highCure = engine::AnimationCurve{{0, 0, 0, 0}, {0.5f, 6, 0, 0}, {1, 0, 0, 0}};
    Events done;
    f->onFlyFinishEvent = Record(done);
    Step(4, 0.25f);
    // One second covers 20 of the 40 units, so the flight takes 2 s. Halfway along, the height is
    // the curve's middle key, 6.
    EXPECT_NEAR(go->transform()->position().x, 20, 1e-3f);
    EXPECT_NEAR(go->transform()->position().y, 6, 1e-4f);
    EXPECT_TRUE(done.frames.empty());
    Step(5, 0.25f);
    EXPECT_EQ(done.frames, From(8, 9));  // from the frame in which 2 s are reached
    EXPECT_NEAR(go->transform()->position().x, 40, 1e-3f);
    EXPECT_NEAR(go->transform()->position().y, 0, 1e-4f);
}

TEST_F(BarrageMoversTest, FollowBulletWhoseTargetVanishesSelfDestructs) {
    auto* target = Object("Target", {0, 0, 50});
    auto* go = Object("Homing");
    auto* f = go->AddComponent<BarrageShotFollowBullet>();
    f->targetTrf = engine::Ref<engine::Transform>(target->transform());
    Events destroyed, arrived;
    f->onAutoDestroyEvent = Record(destroyed);
    f->onArriveTargetEvent = Record(arrived);
    Step(2, 0.25f);
    EXPECT_NEAR(go->transform()->position().z, 5, 1e-3f);
    // The bullet holds a reference that turns empty when the object is destroyed, so from the next
    // frame on it has nothing to follow. It must report its own destruction, not an arrival.
    engine::DestroyImmediate(target);
    Step(2, 0.25f);
    EXPECT_EQ(destroyed.frames, From(3, 4));
    EXPECT_TRUE(arrived.frames.empty());
}

TEST_F(BarrageMoversTest, FollowBulletTurnsAtMostItsDegreesPerFrameAndArrives) {
    auto* target = Object("Target", {10, 0, 0});  // square to its heading
    auto* go = Object("Homing");
    auto* f = go->AddComponent<BarrageShotFollowBullet>();
    f->targetTrf = engine::Ref<engine::Transform>(target->transform());
    f->rotateSpeed = 30;
    f->speed = 2;
    Events arrived;
    f->onArriveTargetEvent = Record(arrived);
    Step(1, 0.1f);
    // The target is 90 degrees off, and one frame of 0.1 s turns the full 30 degrees; scaling by
    // the frame time would give 3.
    EXPECT_NEAR(go->transform()->eulerAngles().y, 30, 0.5f);  // not scaled by the frame time
    Step(200, 0.1f);
    ASSERT_FALSE(arrived.frames.empty());
    // Each frame moves 0.2 units, four times this tolerance, so the bullet must not step past its
    // target at the end.
    EXPECT_LE(Vector3::Distance(go->transform()->position(), {10, 0, 0}), 0.05f);
}

TEST_F(BarrageMoversTest, StoneLandsAtItsThrowDistanceAndStays) {
    auto* go = Object("Stone");
    // The throw follows the object's own heading, so its 10 units run along x from 1 to 11 while z
    // stays at 2.
    go->transform()->SetEulerAngles({0, 90, 0});  // thrown east
    auto* s = go->AddComponent<BarrageShotParabolaStone>();
    s->startPos = {1, 0, 2};
    // Both ends of each range are equal, which takes the chance out of the throw: one second of
    // flight, a middle key at 0.5 s and height 3, and a distance of 10.
    s->endOffsetTime = {1, 1};
    s->midOffsetTime = {0.5f, 0.5f};
    s->midOffsetY = {3, 3};
    s->moveDistanceRange = {10, 10};
    s->startOffsetY = 0.5f;
    s->endOffsetY = 0;
    Events arrived;
    s->onArriveTargetEvent = Record(arrived);
    Step(2, 0.25f);
    EXPECT_NEAR(go->transform()->position().x, 6, 1e-3f);
    EXPECT_NEAR(go->transform()->position().y, 3, 1e-3f);  // the middle key
    Step(4, 0.25f);
    // Four frames of 0.25 s make the full second; the stone then stays and reports in frames 5 and
    // 6 too.
    EXPECT_EQ(arrived.frames, From(4, 6));
    const Vector3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 11, 1e-3f);
    EXPECT_NEAR(p.y, 0, 1e-3f);
    EXPECT_NEAR(p.z, 2, 1e-3f);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90, 0.5f);  // still heading east
    // Reversed ranges draw within them, from either end.
    bool low = false, high = false;
    for (int i = 0; i < 200; ++i) {
        const float v = barrage::RandomIn({5, 1});
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5);
        low |= v < 2;
        high |= v > 4;
    }
    // Both ends must turn up among the 200 draws, so a version that merely clamps a reversed range
    // to one end fails.
    EXPECT_TRUE(low && high);
}

TEST_F(BarrageMoversTest, FlurryPeaksAtItsHeightCirclesItsLeaderAndFallsOnDemand) {
    auto* leader = Object("Leader");
    auto* go = Object("Flurry", {2, 0, 0});
    auto* f = go->AddComponent<BarrageShotFlurryBoost>();
    f->followTrf = engine::Ref<engine::Transform>(leader->transform());
    f->maxHigh = 1;  // below 1.5: the peak is exactly this
    // At 180 degrees a second, a frame of 0.25 s moves it 45 degrees round the leader. Its own
    // spin is switched off.
    f->comRotateSpeed = 180;
    f->selfRotateSpeed = 0;
    Events down;
    f->onDownFinishEvent = Record(down);
    Step(1, 0.25f);
    // One radius (half the start offset) around the leader, 45 degrees on.
    Vector3 p = go->transform()->position();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 1, 1e-4f);
    EXPECT_NEAR(p.x, std::sqrt(0.5f), 1e-4f);
    Step(1, 0.25f);
    p = go->transform()->position();
    EXPECT_NEAR(p.x, 0, 1e-4f);  // 90 degrees on: the orbit goes on
    // From the positive x side the orbit runs toward negative z, which is clockwise seen from
    // above.
    EXPECT_NEAR(p.z, -1, 1e-4f);
    EXPECT_EQ(f->stage, 0);
    Step(1, 0.25f);  // the rise's last key reached
    p = go->transform()->position();
    // The stage is 0 during the rise, 1 once the peak is reached, and 2 after StartDown. The fall
    // waits for that call and doesn't begin by itself.
    EXPECT_EQ(f->stage, 1);
    EXPECT_EQ(f->flyHigh, 1);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    f->StartDown();
    Step(1, 0.1f);
    EXPECT_EQ(f->stage, 2);
    EXPECT_TRUE(down.frames.empty());
    Step(2, 0.1f);
    // The fall begins after frame 3 and ends in the third frame after it, with a single report.
    EXPECT_EQ(down.frames, std::vector<int>{6});
    f->StartDown();  // a second call restarts the fall
    Step(1, 0.1f);
    EXPECT_EQ(down.frames.size(), 1u);
    // The restarted fall begins from the peak again, so the height reads 1 and frame 7 adds no
    // second report.
    EXPECT_NEAR(go->transform()->position().y, 1, 1e-4f);
}

TEST_F(BarrageMoversTest, FlyAlongItsCurveAndFollowAtAnOffset) {
    auto* go = Object("Fly");
    auto* f = go->AddComponent<BarrageShotFly>();
    f->startPos = {0, 1, 0};
    // Tangents of 10 at both keys make the curve a straight line of 10 units a second, so 0.5 s
    // gives 5 units and the last key is reached in frame 4.
    f->moveCure = engine::AnimationCurve{{0, 0, 10, 10}, {1, 10, 10, 10}};
    Events done;
    f->onFlyFinishEvent = Record(done);
    Step(2, 0.25f);
    EXPECT_NEAR(go->transform()->position().z, 5, 1e-3f);
    Step(2, 0.25f);
    EXPECT_EQ(done.frames, std::vector<int>{4});
    // A curve without keys ends the flight at once.
    auto* empty = Object("Empty")->AddComponent<BarrageShotFly>();
    Events now;
    empty->onFlyFinishEvent = Record(now);
    Step(1, 0.25f);
    EXPECT_EQ(now.frames.size(), 1u);

    auto* target = Object("Target", {1, 0, 0});
    auto* follower = Object("Follower", {1, 2, 3});
    auto* tf = follower->AddComponent<BarrageShotTargetFollow>();
    tf->target = engine::Ref<engine::Transform>(target->transform());
    // The target was set after the component was added, so the follower takes its offset in this
    // step: (1, 2, 3) minus (1, 0, 0) is (0, 2, 3). Moving the target to (5, 5, 5) then puts it at
    // (5, 7, 8).
    Step(1, 0.1f);
    target->transform()->SetPosition({5, 5, 5});
    Step(1, 0.1f);
    EXPECT_EQ(follower->transform()->position(), Vector3(5, 7, 8));
}

}  // namespace
}  // namespace corva
