// The character controller: landing and grounding, walls, steps within and above stepOffset,
// slopes within and above slopeLimit, the hit callback per contact, a disabled controller,
// and triggers set off by a controller in the contact step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::CharacterController;
using engine::CollisionFlags;
using engine::Vector3;

class HitLog : public engine::Component,
               public engine::ControllerHitReceiver,
               public engine::ContactReceiver {
  public:
    std::string_view TypeName() const override { return "HitLog"; }
    std::vector<std::string> hits;
    std::vector<Vector3> normals;
    std::vector<std::string> triggers;
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override {
        EXPECT_EQ(hit.controller->gameObject(), gameObject());
        hits.push_back(hit.gameObject()->name());
        normals.push_back(hit.normal);
    }
    void OnTriggerEnter(engine::Collider& o) override {
        triggers.push_back("Enter:" + o.gameObject()->name());
    }
    void OnTriggerExit(engine::Collider& o) override {
        triggers.push_back("Exit:" + o.gameObject()->name());
    }
};

class CharacterControllerTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterPhysicsTypes();
        auto* ground = engine::GameObject::Create("Ground");
        ground->AddComponent<engine::PlaneCollider>();
        hero = engine::GameObject::Create("Hero");
        hero->transform()->SetPosition({0, 1, 0});  // capsule foot on the ground
        cc = hero->AddComponent<CharacterController>();
        hits = hero->AddComponent<HitLog>();
    }
    engine::GameObject* Box(const char* name, Vector3 at, Vector3 size, Vector3 euler = {}) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->transform()->SetEulerAngles(euler);
        go->AddComponent<engine::BoxCollider>()->size = size;
        return go;
    }
    // Walks forward (+z) with a little gravity for n moves.
    void Walk(int n, float stepZ = 0.1f) {
        for (int i = 0; i < n; ++i) cc->Move({0, -0.05f, stepZ});
    }
    Vector3 pos() const { return hero->transform()->position(); }

    engine::GameObject* hero;
    CharacterController* cc;
    HitLog* hits;
};

TEST_F(CharacterControllerTest, LandsAndStaysGrounded) {
    hero->transform()->SetPosition({0, 4, 0});
    EXPECT_EQ(cc->Move({0, -1, 0}), 0);  // still in the air
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_TRUE(hits->hits.empty());
    EXPECT_EQ(cc->Move({0, -5, 0}), static_cast<int>(CollisionFlags::Below));
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 1, 1e-3f);
    EXPECT_EQ(hits->hits, std::vector<std::string>{"Ground"});
    EXPECT_NEAR(hits->normals[0].y, 1, 1e-5f);
    // Pressing down again keeps it grounded in place; moving sideways only is not pressing.
    cc->Move({0, -0.1f, 0});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 1, 1e-3f);
    cc->Move({0.5f, 0, 0});
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_NEAR(pos().x, 0.5f, 1e-4f);
}

TEST_F(CharacterControllerTest, WallStopsAndSlides) {
    Box("Wall", {0, 1, 3}, {10, 2, 1});  // near face at z = 2.5
    for (int i = 0; i < 40; ++i) cc->Move({0.05f, -0.05f, 0.2f});
    EXPECT_NEAR(pos().z, 2.0f, 2e-2f);  // one radius short of the face
    EXPECT_GT(pos().x, 1.9f);           // slid along it
    EXPECT_TRUE(cc->collisionFlags() & static_cast<int>(CollisionFlags::Sides));
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NE(std::find(hits->hits.begin(), hits->hits.end(), "Wall"), hits->hits.end());
}

struct ClimbCase {
    const char* what;
    float height;  // a step's height (boxes) or a ramp's angle in degrees
    bool ramp;
    bool climbs;
};

TEST_F(CharacterControllerTest, StepsAndSlopes) {
    const ClimbCase cases[] = {
        {"step within stepOffset", 0.25f, false, true},
        {"step above stepOffset", 0.6f, false, false},
        {"walkable ramp", 30, true, true},
        {"steep ramp", 60, true, false},
    };
    for (const ClimbCase& c : cases) {
        SCOPED_TRACE(c.what);
        hero->transform()->SetPosition({0, 1, 0});
        engine::GameObject* obstacle;
        if (c.ramp)  // a long thin slab tilted up toward +z, its low end buried at z = 2
            obstacle = Box(
                "Obstacle",
                {0, 5 * std::sin(c.height * 0.0174533f), 2 + 5 * std::cos(c.height * 0.0174533f)},
                {4, 0.2f, 10}, {-c.height, 0, 0});
        else
            obstacle = Box("Obstacle", {0, c.height / 2, 6}, {4, c.height, 6});  // from z = 3
        Walk(40);
        if (c.climbs) {
            // On the step's top, or up the ramp by the rise of its slope.
            const float rise =
                c.ramp ? (pos().z - 1.7f) * std::tan(c.height * 0.0174533f) : c.height;
            EXPECT_NEAR(pos().y, 1 + rise, 0.08f);
            EXPECT_GT(pos().z, 3.5f);
        } else {
            EXPECT_LT(pos().y, 1.1f);
            EXPECT_LT(pos().z, 3.0f);
        }
        engine::DestroyImmediate(obstacle);
    }
}

TEST_F(CharacterControllerTest, DisabledControllerDoesNotMove) {
    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({1, 0, 0}), 0);
    EXPECT_EQ(pos(), Vector3(0, 1, 0));
    EXPECT_TRUE(log.Contains("CharacterController.Move called on inactive controller"));
    cc->SetEnabled(true);
    EXPECT_EQ(cc->Move({NAN, 0, 0}), 0);
    EXPECT_EQ(pos(), Vector3(0, 1, 0));
    cc->Move({1, 0, 0});
    EXPECT_NEAR(pos().x, 1, 1e-4f);
}

TEST_F(CharacterControllerTest, WalksThroughTriggersWithEnterAndExit) {
    auto* gate = Box("Gate", {0, 1, 2}, {4, 2, 0.5f});
    gate->GetComponent<engine::BoxCollider>()->isTrigger = true;
    for (int i = 0; i < 30; ++i) {
        cc->Move({0, 0, 0.2f});
        Frames(1, engine::Time::fixedDeltaTime);
    }
    EXPECT_EQ(hits->triggers, (std::vector<std::string>{"Enter:Gate", "Exit:Gate"}));
    EXPECT_GT(pos().z, 5);  // a trigger does not block
}

}  // namespace
}  // namespace corva
