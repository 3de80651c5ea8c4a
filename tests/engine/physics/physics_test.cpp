// Ray casts against sphere and box colliders: nearest hit, distance limit, layers, triggers,
// rotated and scaled boxes, disabled colliders.

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::RaycastHit;
using engine::Vector3;
using engine::Physics::Raycast;

class PhysicsTest : public testing::EngineTest {};

TEST_F(PhysicsTest, NearestHitAcrossShapes) {
    auto* box = engine::GameObject::Create("Box");
    box->transform()->SetPosition({0, 0, 5});
    box->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
    auto* ball = engine::GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 0, 20});
    ball->AddComponent<engine::SphereCollider>()->radius = 1;
    RaycastHit hit;
    ASSERT_TRUE(Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.transform(), box->transform());
    EXPECT_FLOAT_EQ(hit.distance, 4);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
    EXPECT_FALSE(Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), hit, 3.9f));
    EXPECT_EQ(engine::Physics::RaycastAll(engine::Ray({0, 0, 0}, {0, 0, 1})).size(), 2u);
    box->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.transform(), ball->transform());
    ball->GetComponent<engine::SphereCollider>()->isTrigger = true;
    EXPECT_FALSE(Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), hit, 100, ~0, false));
    EXPECT_FALSE(Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 0}, hit));  // no direction
}

TEST_F(PhysicsTest, RotatedScaledBoxAndInsideStart) {
    auto* box = engine::GameObject::Create("Box");
    box->transform()->SetPosition({10, 0, 0});
    box->transform()->SetLocalScale({4, 1, 1});
    box->transform()->SetEulerAngles({0, 90, 0});  // its long axis now along z
    box->AddComponent<engine::BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Raycast(engine::Ray({0, 0, 0}, {1, 0, 0}), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    ASSERT_TRUE(Raycast(engine::Ray({10, 0, -10}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 8, 1e-4f);
    ASSERT_TRUE(Raycast(engine::Ray({10, 0, 0}, {0, 0, 1}), hit));  // from inside
    EXPECT_EQ(hit.distance, 0);
}

}  // namespace
}  // namespace corva
