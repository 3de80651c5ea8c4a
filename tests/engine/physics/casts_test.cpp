// Sphere casts, overlap queries and ray casts on capsules and ground planes: a table of hits
// with distances and normals (start overlaps at distance 0), the degenerate casts, layers
// and triggers; ray-plane and ray-sphere distances against an independent library.

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtx/intersect.hpp>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::RaycastHit;
using engine::Vector3;
namespace Physics = engine::Physics;

class CastsTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterPhysicsTypes();
    }
    engine::GameObject* Ball(const char* name, Vector3 at, float r) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::SphereCollider>()->radius = r;
        return go;
    }
    engine::GameObject* Box(const char* name, Vector3 at, Vector3 size, Vector3 euler = {}) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->transform()->SetEulerAngles(euler);
        go->AddComponent<engine::BoxCollider>()->size = size;
        return go;
    }
};

struct CastCase {
    const char* what;
    Vector3 origin;
    float radius;
    Vector3 direction;
    float distance;
    Vector3 normal;
};

// One collider of each kind, the sphere swept at it from several places.
TEST_F(CastsTest, SphereCastTable) {
    Ball("Ball", {0, 0, 10}, 1);
    Box("Box", {10, 0, 0}, {2, 2, 2});
    auto* capsule = engine::GameObject::Create("Capsule");
    capsule->transform()->SetPosition({-10, 0, 0});
    capsule->AddComponent<engine::CapsuleCollider>();  // radius 0.5, height 2, along y
    auto* ground = engine::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -20, 0});
    ground->AddComponent<engine::PlaneCollider>();
    const CastCase cases[] = {
        {"Ball", {0, 0, 0}, 0.5f, {0, 0, 1}, 8.5f, {0, 0, -1}},
        {"Ball", {0, 0, 0}, 0.0f, {0, 0, 1}, 9.0f, {0, 0, -1}},  // a ray
        {"Box", {0, 0, 0}, 0.5f, {1, 0, 0}, 8.5f, {-1, 0, 0}},
        // Past the box's top edge by 0.3: the rounded edge, not the face.
        {"Box", {0, 1.3f, 0}, 0.5f, {1, 0, 0}, 9.0f - 0.4f, {-0.8f, 0.6f, 0}},
        {"Capsule", {0, 0, 0}, 0.5f, {-1, 0, 0}, 9.0f, {1, 0, 0}},
        // Above the capsule's top cap.
        {"Capsule", {-10, 5, 0}, 0.5f, {0, -1, 0}, 3.5f, {0, 1, 0}},
        {"Ground", {0, 0, 30}, 1.0f, {0, -1, 0}, 19.0f, {0, 1, 0}},
        // Slanted onto the plane: 19 units of height at 45 degrees.
        {"Ground",
         {0, 0, 30},
         1.0f,
         Vector3{1, -1, 0}.normalized(),
         19.0f * 1.41421356f,
         {0, 1, 0}},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " from " + engine::ToString(c.origin));
        RaycastHit hit;
        ASSERT_TRUE(Physics::SphereCast(c.origin, c.radius, c.direction, hit));
        EXPECT_EQ(hit.collider->gameObject()->name(), c.what);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 2e-3f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 2e-3f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 2e-3f);
        // The contact lies on the collider, one radius from the sphere's centre.
        const Vector3 centre = c.origin + c.direction.normalized() * hit.distance;
        EXPECT_NEAR(Vector3::Distance(centre, hit.point), c.radius, 2e-3f);
    }
}

// A wide sphere swept a short way finds mostly what it already overlaps: those come first,
// at distance 0, in the order they became enabled, then the swept hits nearest first.
TEST_F(CastsTest, OverlapsAtStartAreHitsAtDistanceZero) {
    Ball("Far", {0, -5, 0}, 0.5f);        // reached by the sweep
    Box("Inside", {0, 0, 0}, {1, 1, 1});  // the origin lies inside it
    Ball("Near", {3, 0, 0}, 0.5f);        // touched by the radius at the start
    Ball("Out", {20, 0, 0}, 0.5f);        // never touched
    auto hits = Physics::SphereCastAll({0, 0, 0}, 4, {0, -1, 0}, 1);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.collider->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Inside", "Near", "Far"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Vector3(0, 0, 0));     // the origin itself, inside the box
    EXPECT_EQ(hits[1].point, Vector3(2.5f, 0, 0));  // the ball's point nearest the origin
    EXPECT_EQ(hits[1].normal, Vector3(0, 1, 0));    // against the direction
    EXPECT_NEAR(hits[2].distance, 0.5f, 1e-4f);
}

TEST_F(CastsTest, DegenerateCastsAreDefined) {
    Ball("Touching", {1, 0, 0}, 0.5f);
    Ball("Ahead", {0, 0, 5}, 0.5f);
    auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> n;
        for (const auto& h : hits) n.push_back(h.collider->gameObject()->name());
        return n;
    };
    using Names = std::vector<std::string>;
    // No direction, or no distance: only what the sphere touches where it stands.
    EXPECT_EQ(names(Physics::SphereCastAll({0, 0, 0}, 0.6f, {0, 0, 0}, 10)), Names{"Touching"});
    EXPECT_EQ(names(Physics::SphereCastAll({0, 0, 0}, 0.6f, {0, 0, 1}, 0)), Names{"Touching"});
    // A zero radius is a ray.
    EXPECT_EQ(names(Physics::SphereCastAll({0, 0, 0}, 0, {0, 0, 1}, 10)), Names{"Ahead"});
    // Directions are normalised.
    auto far = Physics::SphereCastAll({0, 0, 0}, 0, {0, 0, 7}, 10);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_NEAR(far[0].distance, 4.5f, 1e-4f);
    // Negative or NaN radius or distance find nothing.
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, -1, {0, 0, 1}, 10).empty());
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, NAN, {0, 0, 1}, 10).empty());
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, 1, {0, 0, 1}, NAN).empty());
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
    // Short of the target.
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, 0.4f, {0, 0, 1}, 4).empty());
    // The reusing form fills the caller's list and clears what was there.
    std::vector<RaycastHit> buffer(5);
    EXPECT_EQ(Physics::SphereCastNonAlloc({0, 0, 0}, 0.6f, {0, 0, 1}, buffer, 10), 2);
    EXPECT_EQ(names(buffer), (Names{"Touching", "Ahead"}));
}

TEST_F(CastsTest, LayersTriggersAndOverlaps) {
    auto* ground = Box("Ground", {0, -1, 0}, {10, 1, 10});
    ground->SetLayer(20);
    auto* zone = Ball("Zone", {0, 0, 0}, 1);
    zone->GetComponent<engine::SphereCollider>()->isTrigger = true;
    auto* hidden = Ball("Hidden", {0, 0, 0}, 1);
    hidden->SetLayer(2);  // left out of the default mask
    RaycastHit hit;
    // Layer 20 only: the ground, under the other two.
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 5, 0}, Vector3{0, -1, 0}, hit, 300, 1 << 20));
    EXPECT_EQ(hit.collider->gameObject(), ground);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);
    auto all = Physics::SphereCastAll({0, 5, 0}, 0.1f, {0, -1, 0}, 10);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject(), zone);
    EXPECT_EQ(Physics::SphereCastAll({0, 5, 0}, 0.1f, {0, -1, 0}, 10, ~0, false).size(), 2u);
    EXPECT_EQ(Physics::SphereCastAll({0, 5, 0}, 0.1f, {0, -1, 0}, 10, Physics::DefaultRaycastLayers,
                                     false)
                  .size(),
              1u);
    // Overlap queries take every layer by default.
    EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 0.1f).size(), 2u);
    EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 0.1f, ~0, false).size(), 1u);
    EXPECT_TRUE(Physics::CheckSphere({0, -0.4f, 0}, 0.2f, 1 << 20));
    EXPECT_FALSE(Physics::CheckSphere({0, 3, 0}, 0.2f, 1 << 20));
    zone->SetActive(false);
    EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 0}, 0.1f).size(), 1u);
}

// Ray against a ground plane and against a sphere, against the same questions put to GLM.
TEST_F(CastsTest, RayPlaneAndRaySphereAgreeWithGlm) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto* plane = engine::GameObject::Create("Plane");
    plane->transform()->SetPosition({0.5f, -2.0f, 1.0f});
    plane->transform()->SetEulerAngles({20, 0, 10});
    plane->SetLayer(1);  // out of the sweeps below, which ask for layer 0
    auto* planeCollider = plane->AddComponent<engine::PlaneCollider>();
    const float inf = std::numeric_limits<float>::infinity();
    auto* ball = Ball("Ball", {3, 1, 4}, 1.5f);
    auto* ballCollider = ball->GetComponent<engine::SphereCollider>();
    const Vector3 n = plane->transform()->up();
    int planeHits = 0, sphereHits = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vector3 o{u(rng) * 8, u(rng) * 8 + 3, u(rng) * 8};
        // Half the rays head roughly at the ball, so both answers get exercised.
        const Vector3 jitter{u(rng), u(rng), u(rng)};
        const Vector3 d = (i % 2 ? Vector3{3, 1, 4} - o + jitter * 2.0f : jitter).normalized();
        if (d.sqrMagnitude() == 0) continue;
        const glm::vec3 go(o.x, o.y, o.z), gd(d.x, d.y, d.z);
        RaycastHit hit;
        // The plane: only rays from above, heading down through it.
        float t = 0;
        const bool above = Vector3::Dot(o - plane->transform()->position(), n) > 0;
        const bool glmPlane = glm::intersectRayPlane(go, gd, glm::vec3(0.5f, -2.0f, 1.0f),
                                                     glm::vec3(n.x, n.y, n.z), t);
        if (above) {
            const bool ours = planeCollider->Raycast(engine::Ray(o, d), inf, hit);
            EXPECT_EQ(ours, glmPlane && t >= 0) << i;
            if (ours && glmPlane) {
                EXPECT_NEAR(hit.distance, t, 1e-3f * std::max(1.0f, t)) << i;
                ++planeHits;
            }
        }
        // The sphere, from outside it.
        if (Vector3::Distance(o, {3, 1, 4}) > 1.5f) {
            glm::vec3 point, normal;
            const bool glmSphere =
                glm::intersectRaySphere(go, gd, glm::vec3(3, 1, 4), 1.5f, point, normal);
            const bool ours = ballCollider->Raycast(engine::Ray(o, d), 1000, hit);
            EXPECT_EQ(ours, glmSphere) << i;
            if (ours && glmSphere) {
                EXPECT_NEAR(hit.point.x, point.x, 1e-3f) << i;
                EXPECT_NEAR(hit.point.y, point.y, 1e-3f) << i;
                EXPECT_NEAR(hit.point.z, point.z, 1e-3f) << i;
                EXPECT_NEAR(hit.normal.x, normal.x, 1e-3f) << i;
                ++sphereHits;
            }
            // A swept sphere of radius r meets the ball where a ray meets a ball of 1.5 + r.
            RaycastHit swept;
            const bool sweep = Physics::SphereCast(o, 0.5f, d, swept, 1000, 1);
            const bool glmBig =
                glm::intersectRaySphere(go, gd, glm::vec3(3, 1, 4), 2.0f, point, normal);
            if (Vector3::Distance(o, {3, 1, 4}) > 2.0f) {
                EXPECT_EQ(sweep && swept.collider == ballCollider, glmBig) << i;
                if (sweep && glmBig && swept.collider == ballCollider) {
                    EXPECT_NEAR(swept.distance, glm::distance(go, point), 1e-3f) << i;
                }
            }
        }
    }
    EXPECT_GT(planeHits, 100);
    EXPECT_GT(sphereHits, 300);
}

TEST_F(CastsTest, CapsuleAndPlaneRaysFromInside) {
    auto* capsule = engine::GameObject::Create("Capsule");
    auto* cc = capsule->AddComponent<engine::CapsuleCollider>();
    cc->direction = 2;  // along z
    cc->height = 4;
    RaycastHit hit;
    ASSERT_TRUE(cc->Raycast(engine::Ray({0, 0, -5}, {0, 0, 1}), 100, hit));
    EXPECT_NEAR(hit.distance, 3, 1e-4f);
    ASSERT_TRUE(cc->Raycast(engine::Ray({0, 3, 1.5f}, {0, -1, 0}), 100, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);  // the side of the cylinder
    ASSERT_TRUE(cc->Raycast(engine::Ray({0, 0, 1}, {0, -1, 0}), 100, hit));
    EXPECT_EQ(hit.distance, 0);
    auto* ground = engine::GameObject::Create("Ground");
    auto* plane = ground->AddComponent<engine::PlaneCollider>();
    ASSERT_TRUE(plane->Raycast(engine::Ray({0, -3, 0}, {1, 0, 0}), 100, hit));  // below: solid
    EXPECT_EQ(hit.distance, 0);
    EXPECT_FALSE(plane->Raycast(engine::Ray({0, 3, 0}, {0, 1, 0}), 100, hit));
}

}  // namespace
}  // namespace corva
