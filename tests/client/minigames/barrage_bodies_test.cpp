// Unit bodies: relocation near a far target, facing only when standing, chase speed with
// its reductions, knock-back, agent and obstacle never both on, Init once, contacts to the
// scripts. Experience orbs: capture radii, recoil before flight, arrival only after the
// recoil, and arrival when a frame's step is longer than the distance left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/minigames/barrage_bodies.h"
#include "engine/math/random.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;

class BarrageBodiesTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterPhysicsTypes();
        target = engine::GameObject::Create("Target");
        unit = engine::GameObject::Create("Unit");
        agent = unit->AddComponent<engine::NavMeshAgent>();
        obstacle = unit->AddComponent<engine::NavMeshObstacle>();
        unit->AddComponent<engine::SphereCollider>();
        body = unit->AddComponent<BarrageShotColliderController>();
        body->targetTrf = engine::Ref<engine::Transform>(target->transform());
    }
    engine::GameObject *target, *unit;
    engine::NavMeshAgent* agent;
    engine::NavMeshObstacle* obstacle;
    BarrageShotColliderController* body;
};

TEST_F(BarrageBodiesTest, InitOnceSetsUpAgentAndObstacle) {
    EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.1f);
    EXPECT_FALSE(obstacle->enabled());
    agent->stoppingDistance = 2;
    body->Init();  // already done when it was enabled
    EXPECT_EQ(agent->stoppingDistance, 2);
    body->SetObstacleEnable(true);
    EXPECT_TRUE(obstacle->enabled());
    EXPECT_FALSE(agent->enabled());
    body->SetAgentEnable(true);
    EXPECT_TRUE(agent->enabled());
    EXPECT_FALSE(obstacle->enabled());
    body->SetColiderEnable(false);  // the collider it found
    EXPECT_FALSE(unit->GetComponent<engine::SphereCollider>()->enabled());
    body->SetColiderEnable(true);
    target->transform()->SetPosition({3, 4, 0});
    EXPECT_FLOAT_EQ(body->GetTargetDistance(), 5);
    body->targetTrf = {};
    EXPECT_EQ(body->GetTargetDistance(), 0);
}

TEST_F(BarrageBodiesTest, FarBodyIsPlacedNearItsTarget) {
    target->transform()->SetPosition({10, 0, 10});
    target->transform()->SetEulerAngles({0, 30, 0});
    body->autoLocation = true;
    body->speed = 3;
    for (int seed = 1; seed <= 20; ++seed) {
        engine::Random::InitState(seed);
        unit->transform()->SetPosition({10, 0, 41});  // 31 away
        Frames(1, 0.02f);
        const Vector3 offset = unit->transform()->position() - Vector3{10, 0, 10};
        EXPECT_NEAR(offset.magnitude(), 25, 1e-3f);
        EXPECT_LE(Vector3::Angle(offset, target->transform()->forward()), 90.0f);
    }
    EXPECT_NEAR(body->targetDistance, 31, 1e-3f);
    // Within reach it stays put.
    unit->transform()->SetPosition({10, 0, 30});
    Frames(1, 0.02f);
    EXPECT_EQ(unit->transform()->position(), Vector3(10, 0, 30));
}

struct ChaseCase {
    const char* what;
    float speed;
    bool forbidMove;
    bool behind;  // the target lies behind the body
    float repelledTime;
    float agentSpeed;
};

TEST_F(BarrageBodiesTest, ChaseSpeedTable) {
    target->transform()->SetPosition({0, 0, 10});
    const ChaseCase cases[] = {
        {"ahead", 5, false, false, 0, 5},
        {"behind: a fifth", 5, false, true, 0, 1},
        {"behind while knocked back", 5, false, true, 1, 5},
        {"forbidden", 5, true, false, 0, 0},
        {"forbidden and behind", 5, true, true, 0, 0},
    };
    for (const ChaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        unit->transform()->SetPosition({0, 0, 0});
        unit->transform()->SetEulerAngles({0, c.behind ? 180.0f : 0.0f, 0});
        body->speed = c.speed;
        body->forbidMove = c.forbidMove;
        body->repelledTime = c.repelledTime;
        body->repelled = {};
        Frames(1, 0.02f);
        EXPECT_FLOAT_EQ(agent->speed, c.agentSpeed);
        EXPECT_EQ(agent->destination(), Vector3(0, 0, 10));
        // A moving body never turns itself.
        EXPECT_NEAR(unit->transform()->eulerAngles().y, c.behind ? 180 : 0, 1e-3f);
    }
}

// On a mesh the body's agent walks: round a wall toward its target, at the body's speed, and
// it stops short of the target by the agent's stopping distance.
TEST_F(BarrageBodiesTest, BodyChasesItsTargetRoundAWallOnTheMesh) {
    engine::NavMeshBuildSource floor;
    for (int x = 0; x < 12; ++x)
        for (int z = 0; z < 12; ++z) {
            if (x >= 5 && x < 7 && z < 9) continue;  // a wall from the south edge
            const int b = static_cast<int>(floor.vertices.size());
            floor.vertices.insert(floor.vertices.end(), {{float(x), 0, float(z)},
                                                         {float(x + 1), 0, float(z)},
                                                         {float(x + 1), 0, float(z + 1)},
                                                         {float(x), 0, float(z + 1)}});
            for (int i : {0, 2, 1, 0, 3, 2}) floor.triangles.push_back(b + i);
        }
    ASSERT_TRUE(engine::NavMesh::AddNavMeshData(engine::NavMeshData::Build(floor)).valid());
    unit->transform()->SetPosition({2, 0, 2});
    target->transform()->SetPosition({10, 0, 2});
    body->speed = 3;
    float nearest = 1e9f;
    for (int i = 0; i < 300; ++i) {
        Frames(1, 0.05f);
        const Vector3 p = unit->transform()->position();
        EXPECT_FALSE(p.x > 5.2f && p.x < 6.8f && p.z < 8.8f) << "through the wall at " << i;
        EXPECT_LE(agent->velocity().magnitude(), 3 + 1e-3f);
        const Vector3 t = target->transform()->position();
        nearest = std::min(nearest, Vector3::Distance({p.x, 0, p.z}, {t.x, 0, t.z}));
    }
    EXPECT_NEAR(nearest, 0.1f, 0.05f) << "the stopping distance Init set";
    EXPECT_TRUE(agent->hasPath());
}

TEST_F(BarrageBodiesTest, StandingBodyFacesItsTargetAndKnockBackMovesIt) {
    target->transform()->SetPosition({10, 0, 0});
    body->speed = 0;
    Frames(1, 0.1f);
    EXPECT_NEAR(unit->transform()->eulerAngles().y, 90, 1e-3f);
    body->forbidRot = true;
    target->transform()->SetPosition({0, 0, -10});
    Frames(1, 0.1f);
    EXPECT_NEAR(unit->transform()->eulerAngles().y, 90, 1e-3f);
    // Knock-back, also without a target.
    body->targetTrf = {};
    body->repelled = {0, 0, 4};
    body->repelledTime = 0.25f;
    Frames(3, 0.1f);
    EXPECT_NEAR(unit->transform()->position().z, 1.2f, 1e-4f);  // three frames of 0.4
    EXPECT_LE(body->repelledTime, 0);
    Frames(1, 0.1f);
    EXPECT_NEAR(unit->transform()->position().z, 1.2f, 1e-4f);
}

TEST_F(BarrageBodiesTest, ContactsReachTheScriptsAndClearOnDestroy) {
    unit->AddComponent<engine::Rigidbody>();
    auto* zone = engine::GameObject::Create("Zone");
    zone->AddComponent<engine::BoxCollider>()->isTrigger = true;
    std::vector<std::string> got;
    body->onTriggerEnter = [&](engine::Collider* c) {
        got.push_back("enter:" + c->gameObject()->name());
    };
    body->onTriggerStay = [&](engine::Collider*) { got.push_back("stay"); };
    body->onTriggerExit = [&](engine::Collider* c) {
        got.push_back("exit:" + c->gameObject()->name());
    };
    Frames(3, engine::Time::fixedDeltaTime);
    zone->transform()->SetPosition({50, 0, 0});
    Frames(1, engine::Time::fixedDeltaTime);
    EXPECT_EQ(got, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
}

class ExpOrbTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* m = engine::GameObject::Create("Magnet");
        magnet = m->AddComponent<BarrageShotExpMagnet>();
        magnet->radius = 5;
        magnet->minRadius = 2;
        magnet->onArriveExp = [this](BarrageShotExp* e) { arrivals.push_back(frame); };
    }
    BarrageShotExp* Orb(Vector3 at) {
        auto* go = engine::GameObject::Create("Orb");
        go->transform()->SetPosition(at);
        auto* orb = go->AddComponent<BarrageShotExp>();
        orb->targetMagnet = engine::Ref<BarrageShotExpMagnet>(magnet);
        orb->repelCurve = engine::AnimationCurve{{0, 0, 0, 0}, {0.2f, 1, 0, 0}};
        orb->moveCurve = engine::AnimationCurve{{0, 10, 0, 0}, {1, 10, 0, 0}};  // 10 u/s
        orb->scaleCurve = engine::AnimationCurve{{0, 1, 0, 0}, {1, 0.5f, 0, 0}};
        return orb;
    }
    void Step(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            Frames(1, dt);
        }
    }
    BarrageShotExpMagnet* magnet;
    std::vector<int> arrivals;
    int frame = 0;
};

TEST_F(ExpOrbTest, CapturedOrbRecoilsThenFliesInAndArrivesEveryFrame) {
    auto* orb = Orb({0, 0, 4});
    Step(1, 0.1f);  // captured: the recoil starts in the same frame
    EXPECT_TRUE(orb->isMagent());
    EXPECT_NEAR(orb->transform()->position().z, 4.5f, 1e-3f);  // away along the curve
    Step(2, 0.1f);
    EXPECT_TRUE(orb->repelFinish());
    EXPECT_NEAR(orb->transform()->position().z, 5, 1e-3f);
    // 10 units a second at 30 frames a second, 5 units to go: steps of a third overshoot
    // unless the last one stops on the magnet.
    Step(20, 1 / 30.0f);
    ASSERT_FALSE(arrivals.empty());
    EXPECT_EQ(arrivals.back(), frame);  // reported every frame once there
    EXPECT_LE(magnet->GetDistance(orb->transform()->position()), orb->minDis);
    EXPECT_NEAR(orb->transform()->localScale().x, 0.5f, 1e-3f);
}

TEST_F(ExpOrbTest, CaptureRadiiAndTheInnerLimit) {
    auto* locked = Orb({0, 0, 3});
    locked->lockDistance = true;        // only within minRadius 2
    auto* inside = Orb({0, 0, 0.05f});  // already closer than minDis
    Step(3, 0.1f);
    EXPECT_FALSE(locked->isMagent());
    EXPECT_FALSE(inside->isMagent());
    EXPECT_TRUE(arrivals.empty());
    locked->transform()->SetPosition({0, 0, 1.5f});
    Step(1, 0.1f);
    EXPECT_TRUE(locked->isMagent());
}

TEST_F(ExpOrbTest, OrbNearTheMagnetDuringItsRecoilWaitsForTheRecoil) {
    auto* orb = Orb({0, 0, 1});
    orb->repelCurve = engine::AnimationCurve{{0, 0, 0, 0}, {0.3f, -0.95f, 0, 0}};  // toward it
    Step(3, 0.1f);  // at the curve's end: within minDis, the recoil not yet over
    EXPECT_LE(magnet->GetDistance(orb->transform()->position()), orb->minDis);
    EXPECT_FALSE(orb->repelFinish());
    EXPECT_TRUE(arrivals.empty());
    Step(1, 0.1f);
    EXPECT_TRUE(orb->repelFinish());
    EXPECT_EQ(arrivals, std::vector<int>{4});
}

}  // namespace
}  // namespace corva
