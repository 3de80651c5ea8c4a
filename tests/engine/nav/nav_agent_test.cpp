// Navigation agents walking a small mesh through the frame loop: a floor with a hole in the
// middle and an island beside it. The route goes round the hole, the agent speeds up and
// brakes within its limits, comes to rest at its stopping distance, turns at its angular
// speed, stands still while stopped, walks a partial route toward an island it cannot reach,
// and refuses what it cannot do (off, off the mesh).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

void AddQuads(NavMeshBuildSource& s, int x0, int x1, int z0, int z1, bool (*skip)(int, int)) {
    for (int x = x0; x < x1; ++x)
        for (int z = z0; z < z1; ++z) {
            if (skip && skip(x, z)) continue;
            const int base = static_cast<int>(s.vertices.size());
            s.vertices.push_back({float(x), 0, float(z)});
            s.vertices.push_back({float(x + 1), 0, float(z)});
            s.vertices.push_back({float(x + 1), 0, float(z + 1)});
            s.vertices.push_back({float(x), 0, float(z + 1)});
            for (int i : {0, 2, 1, 0, 3, 2}) s.triangles.push_back(base + i);
        }
}

bool InHole(Vector3 p) {
    return p.x > 8 && p.x < 12 && p.z > 4 && p.z < 16;
}

float Length(const std::vector<Vector3>& corners) {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += Vector3::Distance(corners[i - 1], corners[i]);
    return d;
}

class NavAgentTest : public corva::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        NavMeshBuildSource s;
        // A 20 x 20 floor with a 4 x 12 hole; a 3 x 3 island off to the side.
        AddQuads(s, 0, 20, 0, 20,
                 [](int x, int z) { return x >= 8 && x < 12 && z >= 4 && z < 16; });
        AddQuads(s, 30, 33, 9, 12, nullptr);
        NavMeshData* data = NavMeshData::Build(s);
        ASSERT_NE(data, nullptr);
        NavMesh::AddNavMeshData(data);
        go = GameObject::Create("walker");
        go->transform()->SetPosition({4, 0, 10});
        agent = go->AddComponent<NavMeshAgent>();
    }
    // Frames of dt until the agent stands still with its path done, or `limit` frames.
    int WalkToRest(float dt, int limit, const std::function<void()>& eachFrame = {}) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1, dt);
            if (eachFrame) eachFrame();
            if (!agent->pathPending() && agent->velocity().magnitude() == 0) return i;
        }
        return -1;
    }
    GameObject* go = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavAgentTest, WalksRoundTheHoleWithinItsSpeedAndAccelerationAndArrives) {
    const Vector3 goal{16, 0, 10};
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_TRUE(agent->pathPending());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->destination(), goal);

    NavMeshPath planned;
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, goal, NavMesh::AllAreas, planned));
    const float total = Length(planned.corners);
    ASSERT_GT(total, 12.5f) << "round the hole, longer than the straight 12";

    const float dt = 0.05f;
    Frames(1, dt);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    // From rest: one frame of acceleration, and the rest of the route still ahead.
    EXPECT_NEAR(agent->velocity().magnitude(), agent->acceleration * dt, 1e-3f);
    EXPECT_NEAR(agent->remainingDistance(), total - agent->acceleration * dt * dt, 0.05f);

    float lastSpeed = agent->velocity().magnitude(), walked = lastSpeed * dt;
    Vector3 last = go->transform()->position();
    const int frames = WalkToRest(dt, 400, [&] {
        const Vector3 p = go->transform()->position();
        EXPECT_FALSE(InHole(p)) << p.x << ", " << p.z;
        const float v = agent->velocity().magnitude();
        EXPECT_LE(v, agent->speed + 1e-3f);
        // Within the acceleration, but for the frame that lands on the end and the one after.
        if (agent->remainingDistance() > 1e-3f && v > 0) {
            EXPECT_LE(std::fabs(v - lastSpeed), agent->acceleration * dt + 1e-3f)
                << "at " << walked;
        } else {
            EXPECT_LE(v, agent->acceleration * dt * 1.2f) << "landing slowly";
        }
        EXPECT_NEAR(Vector3::Distance(p, last), v * dt, 1e-3f);
        lastSpeed = v;
        walked += Vector3::Distance(p, last);
        last = p;
    });
    ASSERT_GT(frames, 0) << "never came to rest";
    const Vector3 end = go->transform()->position();
    EXPECT_NEAR(end.x, 16, 0.05f);
    EXPECT_NEAR(end.z, 10, 0.05f);
    EXPECT_NEAR(walked, total, 0.05f) << "along the planned corners";
    EXPECT_NEAR(agent->remainingDistance(), 0, 1e-3f);
    EXPECT_TRUE(agent->hasPath()) << "the path stays until another is asked for";
    // At top speed for most of the way: about total / speed plus the speeding up and braking.
    const float ideal = total / agent->speed + agent->speed / agent->acceleration;
    EXPECT_NEAR(frames * dt, ideal, 0.3f);
}

TEST_F(NavAgentTest, StoppingDistanceSpeedAndTurnTable) {
    struct Case {
        const char* what;
        float speed, acceleration, stoppingDistance;
        Vector3 goal;
        float restDistance;  // left to the goal at rest
    };
    const Case cases[] = {
        {"stops two short", 2, 8, 2, {4, 0, 2}, 2},
        {"no acceleration limit", 3, 0, 0.5f, {4, 0, 2}, 0.5f},
        {"already within the stopping distance", 2, 8, 5, {4, 0, 7}, 3},
        {"no speed: never moves", 0, 8, 0, {4, 0, 2}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        go->transform()->SetPosition({4, 0, 10});
        agent->speed = c.speed;
        agent->acceleration = c.acceleration;
        agent->stoppingDistance = c.stoppingDistance;
        ASSERT_TRUE(agent->SetDestination(c.goal));
        WalkToRest(0.02f, 500);
        const Vector3 p = go->transform()->position();
        EXPECT_NEAR(Vector3::Distance({p.x, 0, p.z}, c.goal), c.restDistance, 0.02f);
        EXPECT_EQ(agent->velocity(), Vector3::zero());
        if (c.acceleration == 0 && c.speed > 0) {
            // At full speed from the first frame.
            go->transform()->SetPosition({4, 0, 10});
            agent->SetDestination({4, 0, 18});
            Frames(1, 0.1f);
            EXPECT_NEAR(agent->velocity().magnitude(), c.speed, 1e-3f);
        }
    }

    // Turning toward +X from facing +Z at 90 degrees a second: 9 degrees in a tenth.
    go->transform()->SetPosition({4, 0, 10});
    go->transform()->SetEulerAngles({0, 0, 0});
    agent->speed = 1;
    agent->acceleration = 8;
    agent->stoppingDistance = 0;
    agent->angularSpeed = 90;
    agent->SetDestination({7, 0, 10});
    Frames(1, 0.1f);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 9, 0.05f);
    Frames(20, 0.1f);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90, 0.05f);
}

TEST_F(NavAgentTest, StoppedAgentKeepsItsPathAndGoesOnWhenLetGo) {
    agent->SetDestination({4, 0, 18});
    Frames(10, 0.05f);
    const Vector3 at = go->transform()->position();
    ASSERT_GT(at.z, 10.1f);
    agent->SetIsStopped(true);
    Frames(5, 0.05f);
    EXPECT_EQ(go->transform()->position(), at);
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_TRUE(agent->isStopped());
    agent->SetIsStopped(false);
    WalkToRest(0.05f, 200);
    EXPECT_NEAR(go->transform()->position().z, 18, 0.05f);
    // The same destination again while its path stands: nothing to plan.
    EXPECT_TRUE(agent->SetDestination({4, 0, 18}));
    EXPECT_FALSE(agent->pathPending());
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0);
}

TEST_F(NavAgentTest, PartialInvalidOffAndWarp) {
    // The island is on the mesh but cannot be reached: the agent goes as near as it can.
    agent->SetDestination({31.5f, 0, 10.5f});
    Frames(1, 0.05f);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
    WalkToRest(0.05f, 400);
    EXPECT_NEAR(go->transform()->position().x, 19.5f, 0.3f) << "the floor's far rim";

    // Far off every mesh: no path, and the agent stays where it is.
    const Vector3 here = go->transform()->position();
    agent->SetDestination({60, 0, 60});
    Frames(3, 0.05f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
    EXPECT_EQ(go->transform()->position(), here);

    // Warp: onto the mesh near the point, or nothing at all.
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->Warp({5, 3, 5}));
    EXPECT_NEAR(go->transform()->position().x, 5, 0.01f);
    EXPECT_NEAR(go->transform()->position().y, 0, 0.25f);
    EXPECT_FALSE(agent->Warp({60, 0, 60}));
    EXPECT_NEAR(go->transform()->position().x, 5, 0.01f);
    go->transform()->SetPosition({60, 0, 60});
    EXPECT_FALSE(agent->isOnNavMesh());

    // Off: refused, and an agent switched off mid-way stands.
    go->transform()->SetPosition({4, 0, 2});
    agent->SetDestination({4, 0, 18});
    Frames(5, 0.05f);
    agent->SetEnabled(false);
    const Vector3 stood = go->transform()->position();
    EXPECT_FALSE(agent->SetDestination({16, 0, 2}));
    Frames(5, 0.05f);
    EXPECT_EQ(go->transform()->position(), stood);
    EXPECT_EQ(agent->velocity(), Vector3::zero());
}

}  // namespace
}  // namespace engine
