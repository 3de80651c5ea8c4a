// The runner's character on a real character controller: facing without ground, turn rates,
// the jump arc, contacts and hits to the scripts; the scenery handed over for fading (its
// look-ups cached) and its fade; the effect trigger; the small transform components.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/minigames/runner_agent.h"
#include "client/minigames/runner_camera.h"
#include "client/ui/ui_changers.h"
#include "client/units/physics_relays.h"
#include "engine/assets/asset.h"
#include "engine/imgui/gui.h"
#include "engine/physics/physics_types.h"
#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;

// Drives the runner's character in stepped frames on a character controller over a plane, and
// reads the outcome from transforms, the controller and the agent's fields. The fixture leaves the
// agent without its model, so a test that needs movement or facing must call SetModelTransform
// first. Position is read from the hero, facing from the child model. The later tests add their
// own objects and use the same frame stepping for scenery fading, the effect trigger and the small
// transform components.
class RunnerTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterPhysicsTypes();
        ground = engine::GameObject::Create("Ground");
        ground->AddComponent<engine::PlaneCollider>();
        // The agent looks for ground on this layer. The facing test moves the plane to layer 0,
        // which takes the ground away for the agent while the collider stays.
        ground->SetLayer(20);
        hero = engine::GameObject::Create("Hero");
        hero->transform()->SetPosition({0, 1, 0});
        cc = hero->AddComponent<engine::CharacterController>();
        model = engine::GameObject::Create("Model");
        model->transform()->SetParent(hero->transform(), false);
        agent = hero->AddComponent<ParkourGameActorAgent>();
        agent->controller = engine::Ref<engine::CharacterController>(cc);
    }
    // World yaw in degrees. The hero itself is not turned in these tests, so this is the model's
    // own turn.
    float Yaw() const { return model->transform()->eulerAngles().y; }

    engine::GameObject *ground, *hero, *model;
    engine::CharacterController* cc;
    ParkourGameActorAgent* agent;
};

TEST_F(RunnerTest, NothingMovesUntilTheModelIsSet) {
    agent->SetExpectSpeed({0, 0, 3});
    Frames(3, 0.1f);
    EXPECT_EQ(hero->transform()->position(), Vector3(0, 1, 0));
    agent->SetModelTransform(model->transform());
    Frames(3, 0.1f);
    // The speed set before the model existed is kept and used now: 3 units a second over three
    // frames of 0.1 s gives 0.9. The three earlier frames add nothing, or z would be near 1.8.
    EXPECT_NEAR(hero->transform()->position().z, 0.9f, 1e-3f);
    EXPECT_NEAR(agent->speed.z, 3, 1e-4f);
}

TEST_F(RunnerTest, WithoutGroundTheFacingFollowsTheFlattenedForward) {
    ground->SetLayer(0);  // not the course's ground layer
    agent->SetModelTransform(model->transform());
    agent->SetExpectForward({1, 0.7f, 1});
    Frames(1, 0.1f);
    // Without its height, {1, 0.7, 1} points along {1, 0, 1}, which is a yaw of 45. Pitch and roll
    // of 0 show that the 0.7 does not tilt the model.
    EXPECT_NEAR(Yaw(), 45, 1e-3f);
    EXPECT_NEAR(model->transform()->eulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(model->transform()->eulerAngles().z, 0, 1e-3f);
}

// The limit is in degrees a second and is multiplied by multi. At 30 frames a second, 90 allows 3
// degrees a frame and a multi of 2 makes it 6. A limit of 0 means no limit, so the first frame
// already reaches 90.
struct TurnCase {
    const char* what;
    float maxAngleSpeed, multi;
    std::vector<float> yaws;  // after each frame of 1/30 s
};

TEST_F(RunnerTest, TurnRateTable) {
    const TurnCase cases[] = {
        {"no limit snaps", 0, 1, {90, 90}},
        {"90 per second", 90, 1, {3, 6, 9}},
        {"doubled", 90, 2, {6, 12}},
    };
    agent->SetModelTransform(model->transform());
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one agent and model, so the turn reached by the previous case has to be
        // undone or the yaws would start from there.
        model->transform()->SetEulerAngles({0, 0, 0});
        agent->SetExpectForward({1, 0, 0});
        agent->SetMaxAngleSpeed(c.maxAngleSpeed);
        agent->SetMaxAngleSpeedMulti(c.multi);
        for (float y : c.yaws) {
            Frames(1, 1 / 30.0f);
            EXPECT_NEAR(Yaw(), y, 2e-3f);
        }
    }
    // The offsets turn the target facing.
    agent->SetMaxAngleSpeed(0);
    // The expected forward is still {1, 0, 0}, a yaw of 90. Both offsets add to it: 90 - 30 + 10 =
    // 70, reached in one frame because the limit is 0 again.
    agent->SetMaxOffsetAngle(-30);
    agent->collisonOffsetAngle = 10;
    Frames(1, 1 / 30.0f);
    EXPECT_NEAR(Yaw(), 70, 2e-3f);
}

TEST_F(RunnerTest, JumpArcRisesDecaysAndAddsTheRemainderOnce) {
    agent->SetModelTransform(model->transform());
    Frames(1, 0.1f);  // a first move presses it onto the ground
    // The expected arc starts from the ground. An airborne start would have a fall speed already,
    // and the numbers below would not apply.
    ASSERT_TRUE(cc->isGrounded());
    agent->UpSpeed = 5;
    std::vector<float> vy;
    for (int i = 0; i < 9; ++i) {
        Frames(1, 0.1f);
        vy.push_back(agent->speed.y);
    }
    // 5, then less by 0.98 each airborne frame while UpSpeed stays positive; the frame after
    // it turns negative (-0.88) adds it once to the fall, which then grows by 0.98 a frame.
    const float expected[] = {5, 4.02f, 3.04f, 2.06f, 1.08f, 0.1f, -0.88f, -2.74f, -3.72f};
    // The step from -0.88 to -2.74 is where the remainder comes in: -0.88 - 0.98 - 0.88. The next
    // frame takes off 0.98 alone, giving -3.72.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(vy[i], expected[i], 1e-3f) << i;
    // The remainder is cleared once it has been added; if it stayed, it would speed up the fall
    // again in later frames.
    EXPECT_EQ(agent->UpSpeed, 0);
    // The nine speeds sum to 7.96, so at 0.1 s a frame the hero is about 0.8 above its start and
    // still in the air.
    EXPECT_GT(hero->transform()->position().y, 1.5f);
}

TEST_F(RunnerTest, ContactsAndHitsReachTheScripts) {
    agent->SetModelTransform(model->transform());
    std::vector<std::string> got;
    agent->onColliderEnter = [&](const engine::ControllerColliderHit& h) {
        got.push_back("hit:" + h.gameObject()->name());
    };
    agent->onCollisionEnter = [&](const engine::Collision& c) { got.push_back("enter"); };
    agent->onCollisionExit = [&](const engine::Collision& c) { got.push_back("exit"); };
    agent->onTriggerEnter = [&](engine::Collider* c) {
        got.push_back("trigger:" + c->gameObject()->name());
    };
    Frames(1, 0.1f);
    // Comparing the whole list also shows that standing on the ground raises no collision or
    // trigger callback.
    EXPECT_EQ(got, std::vector<std::string>{"hit:Ground"});
    auto* wall = engine::GameObject::Create("Wall");
    auto* wallBox = wall->AddComponent<engine::BoxCollider>();
    // Contacts are sent by hand so their number is exact. isBlock counts them, even from the same
    // wall: two enters make 2, one exit leaves 1 and the agent is still blocked, and the second
    // exit frees it. A plain flag would have been cleared by the first exit.
    engine::Physics::DispatchContact(engine::ContactEvent::CollisionEnter, *cc, *wallBox);
    engine::Physics::DispatchContact(engine::ContactEvent::CollisionEnter, *cc, *wallBox);
    engine::Physics::DispatchContact(engine::ContactEvent::CollisionExit, *cc, *wallBox);
    EXPECT_TRUE(agent->getIsBlock());
    EXPECT_EQ(agent->isBlock, 1);
    engine::Physics::DispatchContact(engine::ContactEvent::CollisionExit, *cc, *wallBox);
    EXPECT_FALSE(agent->getIsBlock());
    // A trigger the character runs through, from the real contact step.
    auto* gate = engine::GameObject::Create("Gate");
    gate->transform()->SetPosition({0, 1, 1});
    auto* gateBox = gate->AddComponent<engine::BoxCollider>();
    gateBox->isTrigger = true;
    got.clear();
    Frames(2, engine::Time::fixedDeltaTime);
    // Searched for instead of compared as a whole list, since ground hits may be recorded in the
    // same frames.
    EXPECT_NE(std::find(got.begin(), got.end(), "trigger:Gate"), got.end());
    agent->DisableController();
    EXPECT_FALSE(cc->enabled());
    agent->EnableController();
    EXPECT_TRUE(cc->enabled());
}

// A barrier object with two fading parts (one inactive) and a hide marker beside it.
TEST_F(RunnerTest, BarriersInReachGetTheirReferencesAndFade) {
    auto* camGo = engine::GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 5, -10});
    auto* follow = camGo->AddComponent<ParkourGameCameraFollow>();
    // StartFollow is not called, so the camera keeps its place at z -10 and the distances behind
    // the alpha values below stay fixed.
    agent->cameraFollow = engine::Ref<ParkourGameCameraFollow>(follow);
    agent->SetModelTransform(model->transform());

    auto* rock = engine::GameObject::Create("Rock");
    rock->transform()->SetPosition({0, 0, -3});
    rock->AddComponent<engine::BoxCollider>();
    std::vector<ParkourGameBarrierAlpha*> parts;
    std::vector<engine::MeshRenderer*> renderers;
    std::vector<ui::MaterialChanger*> changers;
    auto* fade = engine::NewAsset<engine::Material>("Fade");
    for (int i = 0; i < 2; ++i) {
        auto* part = engine::GameObject::Create(i ? "Hidden" : "Part");
        part->transform()->SetParent(rock->transform(), false);
        renderers.push_back(part->AddComponent<engine::MeshRenderer>());
        auto* changer = part->AddComponent<ui::MaterialChanger>();
        changers.push_back(changer);
        // Index 0 is the standard material and index 1 the fading one. An index of -1, checked at
        // the end, means that no material was chosen yet.
        changer->values = {engine::Ref<engine::Material>(engine::NewAsset<engine::Material>("Std")),
                           engine::Ref<engine::Material>(fade)};
        parts.push_back(part->AddComponent<ParkourGameBarrierAlpha>());
        // Switched off after its components are in place. It must still receive its references, so
        // the search under the rock has to include inactive children.
        if (i) part->SetActive(false);
    }
    auto* bush = engine::GameObject::Create("Bush");
    bush->transform()->SetPosition({3, 0, 0});
    bush->AddComponent<engine::SphereCollider>();
    bush->AddComponent<ParkourGameHide>();
    // Same components as the bush but 40 units away instead of 3, so it shows that hiding depends
    // on distance.
    auto* far = engine::GameObject::Create("Far");
    far->transform()->SetPosition({40, 0, 0});
    far->AddComponent<engine::SphereCollider>();
    far->AddComponent<ParkourGameHide>();

    // The second frame gives the parts time to use references that they may have received only
    // after their own update in the first.
    Frames(2, 0.1f);
    for (auto* p : parts) {
        EXPECT_EQ(p->targetTrf.get(), hero->transform());
        EXPECT_EQ(p->lookTrf.get(), camGo->transform());
    }
    EXPECT_FALSE(bush->activeSelf());
    EXPECT_TRUE(far->activeSelf());
    // Seven tenths of the way from the camera to the character on the ground plane: that
    // alpha on the fading material, in the renderer's own material.
    EXPECT_EQ(changers[0]->index, 1);
    // The camera is at z -10, the rock at -3 and the hero at 0, so the alpha is 7 / 10.
    EXPECT_NEAR(renderers[0]->material()->GetColor("_BaseColor").a, 0.7f, 1e-3f);
    // Behind the character: alpha 1, still on the fading material.
    rock->transform()->SetPosition({0, 0, 5});
    // The same ratio would now be 15 / 10, so the result has to be held at 1.
    Frames(1, 0.1f);
    EXPECT_NEAR(renderers[0]->material()->GetColor("_BaseColor").a, 1, 1e-4f);
    EXPECT_EQ(changers[0]->index, 1);
    EXPECT_EQ(changers[1]->index, -1);  // the inactive part never ran
}

TEST_F(RunnerTest, EffectTriggerActivatesOnTheCharactersTagAndTimesOut) {
    auto* zone = engine::GameObject::Create("Zone");
    auto* target = engine::GameObject::Create("Target");
    auto* other = engine::GameObject::Create("Switch");
    auto* trigger = zone->AddComponent<ParkourGameEffectTrigger>();
    trigger->targetEffect = engine::Ref<engine::GameObject>(target);
    trigger->switchEffect = engine::Ref<engine::GameObject>(other);
    // Zero means no time limit, not an immediate end; the fifty frames further down depend on
    // this.
    trigger->timeLife = 0;
    Frames(1, 0.1f);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    auto* stranger = engine::GameObject::Create("Stranger");
    auto* strangerBox = stranger->AddComponent<engine::BoxCollider>();
    // Type 1 is not the character's tag. The runner below keeps the default type of NodeTag, and
    // that one is accepted.
    stranger->AddComponent<NodeTag>()->type = 1;
    // Called directly, so the outcome does not depend on a physics step or on where the boxes
    // stand.
    trigger->OnTriggerEnter(*strangerBox);
    EXPECT_FALSE(trigger->isActive);
    auto* runner = engine::GameObject::Create("Runner");
    auto* runnerBox = runner->AddComponent<engine::BoxCollider>();
    runner->AddComponent<NodeTag>();
    trigger->OnTriggerEnter(*runnerBox);
    EXPECT_TRUE(trigger->isActive);
    EXPECT_TRUE(target->activeSelf());
    Frames(50, 0.1f);  // no life time: it stays on
    EXPECT_TRUE(target->activeSelf());
    EXPECT_TRUE(zone->activeSelf());
    trigger->timeLife = 0.5f;
    // Five frames of 0.1 s cover the whole life time of 0.5 s. The zone's own object goes inactive
    // together with the target.
    Frames(5, 0.1f);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_FALSE(zone->activeSelf());
}

TEST_F(RunnerTest, FreezeLockAndLookAt) {
    auto* go = engine::GameObject::Create("Frozen");
    go->transform()->SetEulerAngles({10, 20, 0});
    auto* freeze = go->AddComponent<ParkourGameFreezeRotate>();
    freeze->freezeX = freeze->freezeY = true;
    // The angles to hold are taken in this frame, so it must run before the object is turned.
    // Afterwards x and y return to 10 and 20, while z is not frozen and keeps its 30.
    Frames(1, 0.1f);
    go->transform()->SetEulerAngles({40, 80, 30});
    Frames(1, 0.1f);
    Vector3 e = go->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3f);
    EXPECT_NEAR(e.y, 20, 1e-3f);
    EXPECT_NEAR(e.z, 30, 1e-3f);
    // Smoothed, across the wrap: from 350 toward 10 the short way.
    freeze->isSmooth = true;
    freeze->smoothTime = 5;  // half the way per frame of 0.1 s
    freeze->freezeX = false;
    go->transform()->SetEulerAngles({0, 350, 0});
    Frames(1, 0.1f);
    // Sets the start of the blend by hand, so it is exactly 350 whatever the frame before left
    // there.
    freeze->lastEurle = {0, 350, 0};
    go->transform()->SetEulerAngles({0, 10, 0});
    Frames(1, 0.1f);
    e = go->transform()->eulerAngles();
    // The short way from 350 to 10 is 20 degrees, and half of it ends at 360, which is 0.
    // Averaging the plain numbers would give 180.
    EXPECT_NEAR(e.y, 0, 1e-2f);

    auto* locked = engine::GameObject::Create("Locked");
    locked->transform()->SetPosition({2, 3, 4});
    auto* lock = locked->AddComponent<ParkourGameLockY>();
    Frames(1, 0.1f);
    locked->transform()->SetPosition({9, 9, 9});
    Frames(1, 0.1f);
    // Both x and y go back to the values of the first frame and z stays free. pos holds the
    // corrected position, not the one that was set from outside.
    EXPECT_EQ(locked->transform()->position(), Vector3(2, 3, 9));
    EXPECT_EQ(lock->pos, Vector3(2, 3, 9));

    auto* looker = engine::GameObject::Create("Looker");
    auto* look = looker->AddComponent<ParkourGameLookAtCamera>();
    Frames(1, 0.1f);  // no target: it waits
    auto* cam = engine::GameObject::Create("Cam");
    cam->transform()->SetPosition({-5, 0, 0});
    look->lookAt = engine::Ref<engine::Transform>(cam->transform());
    Frames(1, 0.1f);
    // The target lies along negative x, a yaw of -90, which is read back as 270.
    EXPECT_NEAR(looker->transform()->eulerAngles().y, 270, 1e-3f);
}

TEST_F(RunnerTest, GizmoCubeLabelsTheDampingWidth) {
    auto* cube = engine::GameObject::Create("Cube");
    cube->transform()->SetPosition({6, 0, 0});
    cube->transform()->SetLocalScale({3.5f, 1, 1});
    auto* wall = cube->AddComponent<ParkourGameDampingWall>();
    auto* gizmo = cube->AddComponent<ParkourGameGimosCube>();
    // The frame has to run before the look-up, since it draws the label and also fills info with
    // the wall on the same object, which the test never assigns.
    Frames(1, 0.1f);
    EXPECT_EQ(gizmo->oldX, 4);
    EXPECT_EQ(gizmo->info.get(), wall);
    // The label is found by its full text, so wording and number format are both checked. The 3.5
    // is the cube's local x scale.
    const engine::Gui::Control* label = engine::Gui::Find("当前阻尼范围宽度: 3.5");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, (engine::Rect{10, 210, 200, 20}));
}

}  // namespace
}  // namespace corva
