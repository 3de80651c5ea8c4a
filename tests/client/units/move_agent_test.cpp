// Navigation move agents on a Recast-built floor with a hole and an island: the drawn route
// and the corner walk against the mesh's own corner path, the stop rules and the callback,
// immediate and beside placement, path statuses, groups, the trigger box through the real
// contact step, and destruction; and the earlier agent the engine's navigation agent steers.

#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "client/units/move_agent_controller.h"
#include "client/units/old_move_agent_controller.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::NavMeshBuildSource;
using engine::Vector3;

// Unit quads on y = 0 over [x0, x1) x [z0, z1), skipping the cells `skip` says.
template <class Skip>
void AddQuads(NavMeshBuildSource& s, int x0, int x1, int z0, int z1, Skip skip) {
    // Each cell gets four vertices of its own, so the indices are offset by the count already
    // stored; a second call on the same source simply continues after the first.
    for (int x = x0; x < x1; ++x)
        for (int z = z0; z < z1; ++z) {
            if (skip(x, z)) continue;
            const int base = static_cast<int>(s.vertices.size());
            s.vertices.push_back({float(x), 0, float(z)});
            s.vertices.push_back({float(x + 1), 0, float(z)});
            s.vertices.push_back({float(x + 1), 0, float(z + 1)});
            s.vertices.push_back({float(x), 0, float(z + 1)});
            // This winding makes the triangles face up: for the corners 0, 2, 1 the cross product
            // of the edges points along +y. A walkable floor depends on it.
            for (int i : {0, 2, 1, 0, 3, 2}) s.triangles.push_back(base + i);
            // Areas are counted per triangle, hence two entries for one quad.
            s.areas.push_back(0);
            s.areas.push_back(0);
        }
}

// Leaves height out, since the surface of a built mesh need not lie exactly at the y of its
// source.
float Flat(Vector3 a, Vector3 b) {
    return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

// Sets up a mesh, an agent with its route drawing, and a record of the stop callback, where true
// means arrived. The agent moves a holder transform of its own and the model hangs beneath it, so
// positions are read from GetTransform and not from the model. The start lies below the middle of
// the hole, which makes a straight walk to the far side impossible.
class MoveAgentTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        NavMeshBuildSource s;
        // A 20 x 20 floor with a 4 x 12 hole; a 3 x 3 island off to the side.
        AddQuads(s, 0, 20, 0, 20,
                 [](int x, int z) { return x >= 8 && x < 12 && z >= 4 && z < 16; });
        // Ten units of nothing separate the island from the floor, so a point on it is on the mesh
        // but cannot be reached.
        AddQuads(s, 30, 33, 9, 12, [](int, int) { return false; });
        auto* data = engine::NavMeshData::Build(s);
        ASSERT_NE(data, nullptr);
        engine::NavMesh::AddNavMeshData(data);

        agent = std::make_unique<MoveAgentController>();
        agent->SetWalkMask(engine::NavMesh::AllAreas);
        agent->SetMoveSpeed(4);
        model = engine::GameObject::Create("model");
        agent->SetGameObject(model, 1, nullptr);
        auto* line = engine::GameObject::Create("line");
        lineRenderer = line->AddComponent<engine::LineRenderer>();
        auto* a = engine::GameObject::Create("start");
        auto* b = engine::GameObject::Create("target");
        agent->SetMovePath(lineRenderer, a->AddComponent<engine::SpriteRenderer>(),
                           b->AddComponent<engine::SpriteRenderer>());
        agent->RegMoveEvent([this](bool arrive) { stops.push_back(arrive); });
        agent->GetTransform()->SetPosition({10, 0, 2});
    }
    void TearDown() override {
        // The agent goes first, while the scene objects it refers to still exist. After the group
        // test the pointer is already empty and this does nothing.
        agent.reset();
        EngineTest::TearDown();
    }
    // Steps until the agent stops (or a bound); returns the positions it stood at.
    std::vector<Vector3> Walk(float dt = 0.05f) {
        engine::Time::deltaTime = dt;
        std::vector<Vector3> at;
        // The bound keeps an agent that fails to stop from hanging the test. At speed 4 the
        // default step is 0.2 units, so 2000 steps allow 400 units, far more than a route on this
        // floor needs.
        for (int i = 0; i < 2000 && agent->isMoving; ++i) {
            agent->Update();
            at.push_back(agent->GetTransform()->position());
        }
        return at;
    }

    std::unique_ptr<MoveAgentController> agent;
    engine::GameObject* model = nullptr;
    engine::LineRenderer* lineRenderer = nullptr;
    std::vector<bool> stops;
};

TEST_F(MoveAgentTest, AMoveDrawsTheRouteAndWalksTheMeshsCorners) {
    EXPECT_EQ(model->transform()->parent(), agent->GetTransform()) << "the model rides the holder";
    const Vector3 from = agent->GetTransform()->position();
    const Vector3 to{10, 0, 18};  // the hole lies between
    ASSERT_TRUE(agent->MoveTo(to, false));
    EXPECT_TRUE(agent->isMoving);
    engine::NavMeshHit s, t;
    // The expected path is computed from points snapped to the mesh, as the agent's own route is,
    // so that the corners can be compared closely.
    ASSERT_TRUE(engine::NavMesh::SamplePosition(from, s, 5, -1));
    ASSERT_TRUE(engine::NavMesh::SamplePosition(to, t, 5, -1));
    engine::NavMeshPath path;
    ASSERT_TRUE(engine::NavMesh::CalculatePath(s.position, t.position, -1, path));
    ASSERT_GE(path.corners.size(), 4u) << "round the hole";

    // The line: the holder, then every corner after the first, lifted 0.15.
    const std::vector<Vector3>& drawn = lineRenderer->positions();
    ASSERT_EQ(drawn.size(), path.corners.size());
    // The first drawn point is the holder's actual position and not the snapped start, which is
    // why it is checked apart from the loop below.
    EXPECT_EQ(drawn[0], from + Vector3(0, 0.15f, 0));
    for (size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i].x, path.corners[i].x, 1e-5f);
        EXPECT_NEAR(drawn[i].y, path.corners[i].y + 0.15f, 1e-5f);
        EXPECT_NEAR(drawn[i].z, path.corners[i].z, 1e-5f);
    }
    EXPECT_TRUE(agent->startPoint->gameObject()->activeSelf());
    EXPECT_EQ(agent->targetPoint->transform()->position(), drawn.back());

    const std::vector<Vector3> at = Walk();
    // Each intermediate corner is stood on; the walk ends 2 short of the last.
    for (size_t i = 1; i + 1 < path.corners.size(); ++i) {
        float nearest = 1e9f;
        for (const Vector3& p : at)
            nearest = std::min(nearest, Vector3::Distance(p, path.corners[i]));
        // A step covers 0.2 units, so an agent that merely passed a corner could be up to 0.1 away
        // at its nearest sample. The tight limit shows that the walk lands on the corner before
        // turning, and so does not cut across the hole's edge.
        EXPECT_LE(nearest, 0.011f) << "corner " << i;
    }
    const float left = Vector3::Distance(at.back(), path.corners.back());
    EXPECT_LE(left, MoveAgentController::besideDistance + 1e-4f);
    // The agent stops on the first step that finds it within the distance, so it can overshoot by
    // less than one step of 0.2; 0.25 leaves a little room.
    EXPECT_GT(left, MoveAgentController::besideDistance - 0.25f);
    EXPECT_THAT(stops, ::testing::ElementsAre(true));
    EXPECT_FALSE(agent->startPoint->gameObject()->activeSelf());
    EXPECT_FALSE(agent->targetPoint->gameObject()->activeSelf());
    EXPECT_EQ(lineRenderer->positionCount(), 0);
    // An arrival clears the route as well as hiding the markers, unlike a stop on the way.
    EXPECT_TRUE(agent->movePath.empty());
}

TEST_F(MoveAgentTest, TheStopAndPlacementRules) {
    // Off the mesh: refused, nothing changes.
    EXPECT_FALSE(agent->MoveTo({60, 0, 60}, false));
    EXPECT_FALSE(agent->isMoving);
    EXPECT_TRUE(stops.empty());
    EXPECT_EQ(lineRenderer->positionCount(), 0);

    // 1.5 away: within 2 of its only corner, it stops at the first step, arrived.
    ASSERT_TRUE(agent->MoveTo({11.5f, 0, 2}, false));
    const Vector3 before = agent->GetTransform()->position();
    engine::Time::deltaTime = 0.05f;
    // MoveTo accepts the short move; the distance is tested in Update, before a step is taken,
    // which is why the position stays exactly the same.
    agent->Update();
    EXPECT_FALSE(agent->isMoving);
    EXPECT_EQ(agent->GetTransform()->position(), before);
    EXPECT_THAT(stops, ::testing::ElementsAre(true));

    // Immediately: the holder jumps to the mesh point, reported as not arrived.
    ASSERT_TRUE(agent->MoveTo({3, 2, 3}, true));
    EXPECT_LT(Flat(agent->GetTransform()->position(), {3, 0, 3}), 0.01f);
    EXPECT_THAT(stops, ::testing::ElementsAre(true, false));

    // A stop on the way: not arrived, the route stays until the next move.
    ASSERT_TRUE(agent->MoveTo({3, 0, 15}, false));
    // StopMove reports at once, without waiting for an Update.
    agent->StopMove();
    EXPECT_FALSE(agent->isMoving);
    EXPECT_THAT(stops, ::testing::ElementsAre(true, false, false));
}

TEST_F(MoveAgentTest, MoveBesidePlacesTheAgentShortOfTheTargetFacingIt) {
    // The agent is put 2 back from the target towards the second point: 10 - 2 = 8 on z, looking
    // along +z, which is yaw 0.
    ASSERT_TRUE(agent->MoveBeside({5, 0, 10}, {5, 0, 2}));
    const Vector3 p = agent->GetTransform()->position();
    EXPECT_NEAR(Flat(p, {5, 0, 10}), 2, 0.02f);
    EXPECT_NEAR(p.z, 8, 0.02f) << "on the way it came";
    EXPECT_NEAR(agent->GetTransform()->eulerAngles().y, 0, 0.5f);
    // `from` 1 away: placed on from's mesh point.
    ASSERT_TRUE(agent->MoveBeside({5, 0, 10}, {5, 0, 9}));
    EXPECT_NEAR(agent->GetTransform()->position().z, 9, 0.02f);
    // A target off the mesh is refused even though the second point is a good one.
    EXPECT_FALSE(agent->MoveBeside({60, 0, 60}, {5, 0, 9}));
    EXPECT_TRUE(stops.empty()) << "nothing walks, nobody is told";
}

TEST_F(MoveAgentTest, PathStatusesAndGroups) {
    EXPECT_EQ(agent->GetTargetPathStatus({3, 0, 17}), MoveAgentController::Complete);
    // The island can be sampled, but the path ends at the edge of the floor, hence partial; a
    // point with no mesh near it is invalid.
    EXPECT_EQ(agent->GetTargetPathStatus({31.5f, 0, 10.5f}), MoveAgentController::Partial);
    EXPECT_EQ(agent->GetTargetPathStatus({60, 0, 60}), MoveAgentController::Invalid);

    MoveAgentGroupController group;
    // A group without members has nobody to ask and answers invalid even for a reachable point.
    EXPECT_EQ(group.GetTargetPathStatus({3, 0, 17}), MoveAgentController::Invalid);
    // This agent has no model, route renderers or callback: the holder exists from construction,
    // and that is enough to place and walk it.
    auto second = std::make_shared<MoveAgentController>();
    second->SetWalkMask(-1);
    second->GetTransform()->SetPosition({2, 0, 2});
    // Ownership passes to the shared pointer, as the group holds its members that way. The
    // fixture's agent is empty from here on and must not be used again in this test.
    std::shared_ptr<MoveAgentController> first(agent.release());
    group.AddMember(first);
    group.AddMember(second);
    EXPECT_TRUE(group.HasMember());
    EXPECT_EQ(group.GetTargetPathStatus({31.5f, 0, 10.5f}), MoveAgentController::Partial);
    group.MoveTo({3, 0, 17}, false);
    EXPECT_TRUE(first->isMoving);
    EXPECT_TRUE(second->isMoving);
    engine::Time::deltaTime = 0.05f;
    const Vector3 a = second->GetTransform()->position();
    group.Update();
    EXPECT_GT(Vector3::Distance(a, second->GetTransform()->position()), 0.0f);
    // One member is removed by name and the other by Clear, so both ways of emptying the group are
    // covered.
    group.RemoveMember(first);
    group.Clear();
    EXPECT_FALSE(group.HasMember());
}

TEST_F(MoveAgentTest, TheTriggerBoxReportsMaskedLayersThroughTheContactStep) {
    std::vector<std::string> seen;
    agent->RegTriggerEvent(
        1 << 8, [&](engine::GameObject* o) { seen.push_back("enter " + o->name()); },
        [&](engine::GameObject* o) { seen.push_back("stay " + o->name()); },
        [&](engine::GameObject* o) { seen.push_back("exit " + o->name()); });
    agent->EnableTrigger();
    ASSERT_NE(agent->collider, nullptr);
    EXPECT_TRUE(agent->collider->isTrigger);
    // The body is there to take part in contacts; with gravity on, the physics steps would pull
    // the holder down.
    EXPECT_FALSE(
        agent->GetTransform()->gameObject()->GetComponent<engine::Rigidbody>()->useGravity);

    auto* friendObj = engine::GameObject::Create("friend");
    friendObj->AddComponent<engine::BoxCollider>();
    friendObj->transform()->SetPosition({10, 0, 2});
    auto* foe = engine::GameObject::Create("foe");
    foe->SetLayer(8);
    foe->AddComponent<engine::BoxCollider>();
    foe->transform()->SetPosition({10.2f, 0, 2});
    // The first step reports the new overlap and the second its continuation. Moving the foe away
    // before the third turns it into an exit.
    engine::Physics::Simulate();
    engine::Physics::Simulate();
    foe->transform()->SetPosition({50, 0, 50});
    engine::Physics::Simulate();
    EXPECT_THAT(seen, ::testing::ElementsAre("enter foe", "stay foe", "exit foe"));

    // A collision key is not a trigger event.
    agent->collisionListener->callback("CollisionEnter", foe);
    EXPECT_EQ(seen.size(), 3u);

    agent->DisableTrigger();
    // The foe is brought back while the box is off. Turning the box on again has to report the
    // overlap as a fresh enter, not as a stay.
    foe->transform()->SetPosition({10, 0, 2});
    engine::Physics::Simulate();
    EXPECT_EQ(seen.size(), 3u) << "a disabled box reports nothing";
    agent->EnableTrigger();
    engine::Physics::Simulate();
    EXPECT_EQ(seen.back(), "enter foe");
}

TEST_F(MoveAgentTest, ADestroyedAgentStepsNothing) {
    ASSERT_TRUE(agent->MoveTo({3, 0, 17}, false));
    // Destroyed in the middle of a walk: the moving flag and the holder are gone at once, and the
    // later Update and MoveTo have to cope without a transform.
    agent->Destroy();
    EXPECT_FALSE(agent->isMoving);
    EXPECT_EQ(agent->GetTransform(), nullptr);
    engine::Time::deltaTime = 0.05f;
    agent->Update();
    Frames(1);
    EXPECT_FALSE(agent->MoveTo({3, 0, 17}, false));
}

// The earlier agent lets the engine's navigation agent steer: the whole corner path is drawn
// at once, the walk goes round the hole through the frame loop, and the stop is reported.
class OldMoveAgentTest : public MoveAgentTest {
  protected:
    void SetUp() override {
        MoveAgentTest::SetUp();
        old = std::make_unique<OldMoveAgentController>();
        old->SetMoveSpeed(4);
        oldModel = engine::GameObject::Create("old model");
        old->SetGameObject(oldModel, 1, nullptr);
        old->RegMoveEvent([this](bool arrive) { oldStops.push_back(arrive); });
        // Stands on the same spot as the base fixture's agent, which stays idle in these tests.
        old->GetTransform()->SetPosition({10, 0, 2});
    }
    void TearDown() override {
        old.reset();
        MoveAgentTest::TearDown();
    }
    std::unique_ptr<OldMoveAgentController> old;
    engine::GameObject* oldModel = nullptr;
    std::vector<bool> oldStops;
};

TEST_F(OldMoveAgentTest, TheEngineAgentWalksTheRouteAndTheStopIsReported) {
    // The floor ends at z = 20, so the goal is 40 away from it. The speed is set on the engine
    // agent by then, though no move has begun.
    EXPECT_FALSE(old->MoveTo({10, 0, 60}, false)) << "farther than 20 from the mesh";
    EXPECT_EQ(old->agent()->speed, 4);
    EXPECT_EQ(old->agent()->stoppingDistance, OldMoveAgentController::kStoppingDistance);
    const Vector3 to{10, 0, 18};
    ASSERT_TRUE(old->MoveTo(to, false));
    EXPECT_TRUE(old->isMoving);
    engine::NavMeshPath path;
    ASSERT_TRUE(engine::NavMesh::CalculatePath({10, 0, 2}, to, engine::NavMesh::AllAreas, path));
    EXPECT_EQ(old->line->positionCount(), static_cast<int>(path.corners.size()));
    for (int i = 0; i < 400 && old->isMoving; ++i) {
        // The frame lets the engine's agent move, and the Update after it notices the arrival and
        // reports it. Without the frame the position would not change. 400 frames of 0.05 s are 20
        // s, ample for a route of under 20 units at speed 4.
        Frames(1, 0.05f);
        old->Update();
        const Vector3 p = old->GetTransform()->position();
        // The comparisons are strict because a route may run along the very edge of the hole.
        ASSERT_FALSE(p.x > 8 && p.x < 12 && p.z > 4 && p.z < 16) << "in the hole, frame " << i;
    }
    EXPECT_FALSE(old->isMoving);
    EXPECT_THAT(oldStops, ::testing::ElementsAre(true));
    // This agent goes right up to the target, where the newer one halts 2 units short.
    EXPECT_LT(Flat(old->GetTransform()->position(), to), 0.1f);
    EXPECT_EQ(old->line->positionCount(), static_cast<int>(path.corners.size())) << "kept";

    // An immediate move is reported as not arrived, in line with the newer agent.
    ASSERT_TRUE(old->MoveTo({3, 0, 3}, true));
    EXPECT_LT(Flat(old->GetTransform()->position(), {3, 0, 3}), 0.1f) << "warped at once";
    EXPECT_THAT(oldStops, ::testing::ElementsAre(true, false));
    old->Destroy();
    EXPECT_EQ(old->GetTransform(), nullptr);
}

}  // namespace
}  // namespace corva::testing
