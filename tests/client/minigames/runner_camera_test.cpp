// The runner's follow camera: the lateral lead and its return (also at a low frame rate),
// preset blends at chosen times and a switch during a blend, the yaw of the look target,
// the ground snap, "StoneAlpha" scenery; the fog override; the sun glare.

#include <gtest/gtest.h>

#include <cmath>

#include "client/minigames/runner_camera.h"
#include "client/ui/ui_changers.h"
#include "engine/assets/asset.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;

class RunnerCameraTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterPhysicsTypes();
        hero = engine::GameObject::Create("Hero");
        look = engine::GameObject::Create("LookTarget");
        auto* camGo = engine::GameObject::Create("Main");
        camera = camGo->AddComponent<engine::Camera>();
        rig = engine::GameObject::Create("Rig");
        rig->transform()->SetPosition({0, 4, -8});
        body = rig->AddComponent<VirtualCameraBody>();
        body->followOffset = {0, 4, -8};
        follow = rig->AddComponent<ParkourGameCameraFollow>();
        follow->target = engine::Ref<engine::Transform>(hero->transform());
        follow->curCamera = engine::Ref<engine::Camera>(camera);
        follow->lookTarget = engine::Ref<engine::Transform>(look->transform());
    }
    float Lateral() const {
        return look->transform()->position().x - hero->transform()->position().x;
    }

    engine::GameObject *hero, *look, *rig;
    engine::Camera* camera;
    VirtualCameraBody* body;
    ParkourGameCameraFollow* follow;
};

TEST_F(RunnerCameraTest, StartNeedsTargetAndCamera) {
    follow->target = {};
    follow->StartFollow();
    EXPECT_FALSE(follow->isStart);
    follow->target = engine::Ref<engine::Transform>(hero->transform());
    hero->transform()->SetPosition({1, 0, 2});
    follow->StartFollow();
    EXPECT_TRUE(follow->isStart);
    EXPECT_EQ(look->transform()->position(), Vector3(1, 0, 2));
    auto* vcam = rig->GetComponent<VirtualCamera>();
    ASSERT_NE(vcam, nullptr);
    EXPECT_EQ(vcam->Follow.get(), look->transform());
    EXPECT_EQ(vcam->LookAt.get(), look->transform());
    EXPECT_EQ(follow->followOffset, Vector3(0, 4, -8));
    EXPECT_EQ(follow->transposer.get(), body);
    // The rig keeps the camera at the look target plus the follow offset.
    Frames(1, 0.1f);
    EXPECT_EQ(rig->transform()->position(), Vector3(1, 4, -6));
}

TEST_F(RunnerCameraTest, LateralLeadStaysWithinItsAllowance) {
    follow->StartFollow();
    follow->xOffset = 0.5f;
    follow->maxXOffset = 2;  // a lead of 1 to the right
    // The character steps right: the look target keeps its place, to the character's left.
    hero->transform()->SetPosition({0.3f, 0, 1});
    Frames(1, 0.05f);
    EXPECT_NEAR(Lateral(), -0.3f, 1e-4f);
    EXPECT_NEAR(look->transform()->position().z, 1, 1e-4f);  // no forward distance kept
    // Stepping left, the target lags up to the lead on the right and no further.
    for (float x : {0.0f, -0.3f, -0.6f, -0.9f, -1.2f, -1.5f}) {
        hero->transform()->SetPosition({x, 0, 1});
        Frames(1, 0.05f);
        EXPECT_LE(Lateral(), 1 + 1e-4f);
    }
    EXPECT_NEAR(Lateral(), 1, 1e-4f);
}

TEST_F(RunnerCameraTest, WithoutLeadTheTargetReturnsAndSnaps) {
    follow->StartFollow();
    look->transform()->SetPosition({1.5f, 0, 0});
    const float expected[] = {1.3f, 1.1f, 0.9f, 0.7f, 0.5f, 0.3f, 0.1f, 0.0f, 0.0f};
    for (float e : expected) {
        Frames(1, 0.05f);  // 4 units a second
        EXPECT_NEAR(Lateral(), e, 1e-4f);
    }
    // At 15 frames a second a step is longer than the way back: it lands on the line
    // instead of swinging to the other side and back for ever.
    look->transform()->SetPosition({0.15f, 0, 0});
    for (int i = 0; i < 4; ++i) {
        Frames(1, 1 / 15.0f);
        EXPECT_NEAR(Lateral(), 0, 1e-5f);
    }
}

TEST_F(RunnerCameraTest, PresetBlendsAndASwitchDuringTheBlend) {
    follow->StartFollow();
    follow->followOffset2 = {0, 8, -4};
    follow->trackedOffset2 = {0, 2, 0};
    follow->lookTargetEurle2 = 30;
    follow->SwitchCameraOffset();
    EXPECT_EQ(follow->GetCameraFollowOffsetIndex(), 1);
    auto* aim = follow->composer.get();
    ASSERT_NE(aim, nullptr);
    Frames(1, 0.25f);
    EXPECT_NEAR(body->followOffset.y, 5, 1e-4f);
    EXPECT_NEAR(body->followOffset.z, -7, 1e-4f);
    EXPECT_NEAR(aim->trackedObjectOffset.y, 0.5f, 1e-4f);
    EXPECT_NEAR(look->transform()->eulerAngles().y, 7.5f, 1e-2f);
    Frames(1, 0.25f);
    EXPECT_NEAR(body->followOffset.y, 6, 1e-4f);
    // Back before the blend ends: from the full second preset, over a whole transition.
    follow->SwitchCameraOffset();
    Frames(1, 0.25f);
    EXPECT_NEAR(body->followOffset.y, 7, 1e-4f);
    EXPECT_NEAR(body->followOffset.z, -5, 1e-4f);
    Frames(3, 0.25f);
    EXPECT_NEAR(body->followOffset.y, 4, 1e-4f);
    EXPECT_EQ(follow->curCameraTransition, 0);
    // Afterwards the yaw offset of preset 0 (none) brings the look target back at its rate.
    follow->SetAngleOffsetDir(5);
    EXPECT_EQ(follow->angleOffsetDir, 5);
}

TEST_F(RunnerCameraTest, LookTargetSitsOnTheGround) {
    auto* ground = engine::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, 2, 0});
    ground->AddComponent<engine::PlaneCollider>();
    ground->SetLayer(20);
    follow->StartFollow();
    hero->transform()->SetPosition({0, 5, 3});
    Frames(1, 0.1f);
    EXPECT_EQ(look->transform()->position(), Vector3(0, 2, 3));
}

TEST_F(RunnerCameraTest, StonesFadeInTheSecondPresetAndComeBack) {
    follow->StartFollow();
    hero->transform()->SetPosition({0, 0, 4});
    auto* stone = engine::GameObject::Create("Stone");
    stone->transform()->SetPosition({0, 2, -4});
    stone->SetTag("StoneAlpha");
    stone->SetLayer(20);
    stone->AddComponent<engine::BoxCollider>();
    stone->AddComponent<engine::MeshRenderer>();
    auto* changer = stone->AddComponent<ui::MaterialChanger>();
    changer->values = {engine::Ref<engine::Material>(engine::NewAsset<engine::Material>("Std")),
                       engine::Ref<engine::Material>(engine::NewAsset<engine::Material>("Fade"))};
    auto* plain = engine::GameObject::Create("Plain");  // not tagged
    plain->transform()->SetPosition({0, 2, -5});
    plain->SetLayer(20);
    plain->AddComponent<engine::BoxCollider>();
    Frames(2, 0.1f);
    EXPECT_TRUE(follow->stones().empty());
    follow->SwitchCameraOffset();
    Frames(2, 0.1f);
    EXPECT_EQ(follow->stones().size(), 1u);
    EXPECT_EQ(changer->index, 1);
    follow->SwitchCameraOffset();
    Frames(1, 0.1f);
    EXPECT_TRUE(follow->stones().empty());
    EXPECT_EQ(changer->index, 0);
}

TEST_F(RunnerCameraTest, FogOverrideLastsWhileTheControllerExists) {
    engine::RenderSettings::fog = false;
    engine::RenderSettings::fogDensity = 0.3f;
    engine::RenderSettings::fogEndDistance = 120;
    auto* go = engine::GameObject::Create("Fog");
    auto* fog = go->AddComponent<ParkourGameFogController>();
    fog->endDistance = 50;
    Frames(1, 0.1f);
    EXPECT_TRUE(engine::RenderSettings::fog);
    EXPECT_EQ(engine::RenderSettings::fogMode, engine::FogMode::Linear);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance, 50);
    engine::RenderSettings::fogEndDistance = 7;  // someone else writes: applied again
    Frames(1, 0.1f);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance, 50);
    engine::DestroyImmediate(go);
    EXPECT_FALSE(engine::RenderSettings::fog);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity, 0.3f);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance, 120);
}

class SunTest : public RunnerCameraTest {
  protected:
    void Place(Vector3 sunAt) {
        auto* sunGo = engine::GameObject::Create("Sun");
        sunGo->transform()->SetPosition(sunAt);
        auto* glare = engine::GameObject::Create("Glare");
        auto* child = engine::GameObject::Create("Flare");
        child->transform()->SetParent(glare->transform(), false);
        flare = child->AddComponent<engine::MeshRenderer>();
        flare->SetSharedMaterial(engine::NewAsset<engine::Material>("Glare"));
        sun = engine::GameObject::Create("SunEffect")->AddComponent<ParkourGameSunEffect>();
        sun->sunTrf = engine::Ref<engine::Transform>(sunGo->transform());
        sun->mainCamera = engine::Ref<engine::Camera>(camera);
        sun->effectParticle = engine::Ref<engine::Transform>(glare->transform());
        sun->intensityMin = 0.2f;
        sun->intensityMax = 1;
    }
    float Intensity() { return flare->material()->GetFloat("_Intensity"); }
    ParkourGameSunEffect* sun;
    engine::MeshRenderer* flare;
};

TEST_F(SunTest, CentredSunHeadsForTheMaximum) {
    Place({0, 0, 100});
    Frames(1, 0.25f);  // takes the direction only
    EXPECT_EQ(sun->sunOffset, Vector3(0, 0, 100));
    Frames(1, 0.25f);
    EXPECT_NEAR(Intensity(), 0.25f, 1e-4f);  // a quarter of the way from 0 toward 1
    Frames(1, 0.25f);
    EXPECT_NEAR(Intensity(), 0.4375f, 1e-4f);
    // The glare heads for the sun's direction at the near plane.
    EXPECT_NEAR(sun->effectParticle->position().z, camera->nearClipPlane * 0.4375f, 1e-4f);
}

TEST_F(SunTest, SunAtTheViewEdgeOrBehindGivesTheMinimum) {
    // Viewport x 1.25, near the edge of where it still counts as seen: the goal is
    // 0.2 + (1 - 0.75 / 0.8) * 0.8 = 0.25, reached by a quarter from 0 in a frame of 0.25 s.
    const float halfWidth = std::tan(camera->fieldOfView * 0.5f * 0.0174533f) * camera->aspect();
    Place({0.75f * 2 * halfWidth * 100, 0, 100});
    Frames(2, 0.25f);
    EXPECT_NEAR(Intensity(), 0.0625f, 2e-3f);
    EXPECT_NEAR(sun->lastIntensity, 0.0625f, 2e-3f);
    // Turned away from the sun: the minimum at once, the last value kept.
    camera->transform()->SetEulerAngles({0, 180, 0});
    Frames(1, 0.25f);
    EXPECT_EQ(Intensity(), 0.2f);
    EXPECT_NEAR(sun->lastIntensity, 0.0625f, 2e-3f);
}

TEST_F(SunTest, SunSquareToTheViewLeavesTheGlareInPlace) {
    Place({100, 0, 0});
    Frames(3, 0.25f);
    const Vector3 p = sun->effectParticle->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(Intensity(), 0.2f);
}

}  // namespace
}  // namespace corva
