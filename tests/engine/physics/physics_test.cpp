// Ray casts against sphere and box colliders: nearest hit, distance limit, layers, triggers,
// rotated and scaled boxes, disabled colliders; one world per scene.

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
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

// Two scenes side by side each see only their own colliders; the plain queries see every
// loaded scene; an object that changes scene takes its collider along; unloading a scene
// takes its world away.
TEST_F(PhysicsTest, WorldPerScene) {
    auto* mainScene = engine::SceneManager::GetActiveScene();
    auto* near = engine::GameObject::Create("Near");
    near->transform()->SetPosition({0, 0, 5});
    near->AddComponent<engine::SphereCollider>();
    auto* game = engine::SceneManager::CreateScene("MiniGame", -1, true);
    engine::SceneManager::SetActiveScene(game);
    auto* far = engine::GameObject::Create("Far");
    far->transform()->SetPosition({0, 0, 10});
    far->AddComponent<engine::SphereCollider>();
    ASSERT_EQ(far->scene(), game);

    const engine::Ray ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(engine::PhysicsWorld::Of(*game).Raycast(ray, hit));
    EXPECT_EQ(hit.transform(), far->transform());
    ASSERT_TRUE(engine::PhysicsWorld::Of(*mainScene).Raycast(ray, hit));
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_EQ(engine::Physics::RaycastAll(ray).size(), 2u);

    // Under a parent of the main scene, the far ball moves to its world.
    far->transform()->SetParent(near->transform(), true);
    EXPECT_EQ(engine::PhysicsWorld::Of(*mainScene).RaycastAll(ray).size(), 2u);
    EXPECT_TRUE(engine::PhysicsWorld::Of(*game).RaycastAll(ray).empty());
    far->transform()->SetParent(nullptr, true);
    engine::DontDestroyOnLoad(far);
    EXPECT_EQ(engine::Physics::RaycastAll(ray).size(), 2u);

    auto* left = engine::GameObject::Create("Left");
    left->transform()->SetPosition({0, 0, 2});
    left->AddComponent<engine::BoxCollider>();
    ASSERT_EQ(left->scene(), game);
    EXPECT_EQ(engine::Physics::RaycastAll(ray).size(), 3u);
    engine::SceneManager::UnloadScene(game);
    ASSERT_TRUE(Raycast(ray, hit));
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_EQ(engine::Physics::RaycastAll(ray).size(), 2u);
}

}  // namespace
}  // namespace corva
