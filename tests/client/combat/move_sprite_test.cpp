// Flying sprites: the throw offsets, a copy's flight in fixed steps, the ground point under a
// HUD target against a closed-form ray-plane computation, and the emitter's bursts, groups
// and release over bundle loads.

#include <gmock/gmock.h>

#include <cmath>

#include "client/combat/move_sprite.h"
#include "client/core/scheduler_service.h"
#include "combat_fixture.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace corva::testing {
namespace {

using V = engine::Vector3;
const std::string kCoin = "Assets/Art/UI/Fly/coin.prefab";

engine::AnimationCurve Linear() {
    return engine::AnimationCurve{{0, 0, 1, 1}, {1, 1, 1, 1}};
}

class MoveSpriteTest : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        engine::GameObject* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<engine::Camera>();
        cam->transform()->SetPosition({0, 20, -20});
        cam->transform()->SetRotation(engine::Quaternion::Euler(45, 0, 0));
        engine::GameObject* ui = engine::GameObject::Create("UI");
        for (const char* name : {"Canvas", "CanvasForward"}) {
            engine::GameObject* c = engine::GameObject::CreateUI(name);
            c->transform()->SetParent(ui->transform(), false);
            c->AddComponent<engine::Canvas>();
        }
        engine::GameObject* world = engine::GameObject::CreateUI("WorldSpaceCanvas");
        world->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
    }
    engine::Transform* UIElement(const char* name, V at) {
        engine::GameObject* go = engine::GameObject::CreateUI(name);
        go->transform()->SetParent(engine::GameObject::Find("UI/Canvas")->transform(), false);
        go->transform()->SetPosition(at);
        return go->transform();
    }
    // Frames until the emitter has no group left (or is gone); false when that never comes.
    bool RunUntilEmpty(int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            MoveSpriteEmitter* e = MoveSpriteEmitter::instance();
            if (!e || e->spriteGroup.empty()) return true;
            Frames(1, 0.05f);
        }
        return false;
    }
    engine::Camera* camera = nullptr;
};

TEST_F(MoveSpriteTest, ThrowOffsetsStayInTheirShapes) {
    engine::Random::InitState(7);
    for (int i = 0; i < 10000; ++i) {
        const V ring = MoveSpriteEmitter::ThrowOffset(0, 50, 100);
        ASSERT_FALSE(std::abs(ring.x) < 50 && std::abs(ring.y) < 50) << ring.x << "," << ring.y;
        ASSERT_LE(std::abs(ring.x), 100);
        ASSERT_LE(std::abs(ring.y), 100);
        const V rect = MoveSpriteEmitter::ThrowOffset(1, 50, 100);
        ASSERT_LE(std::abs(rect.x), 50);
        ASSERT_LE(std::abs(rect.y), 100);
    }
    // Reversed ranges are drawn between the two ends, never outside.
    const V r = MoveSpriteEmitter::ThrowOffset(1, -5, -5);
    EXPECT_LE(std::abs(r.x), 5);
}

TEST_F(MoveSpriteTest, ACopyFliesAlongItsCurveInFixedSteps) {
    struct Case {
        int steps;
        float x;
        bool moving;
    };
    // A 1 s flight of 100 units: 20 steps of 0.05 s.
    const Case cases[] = {{1, 5, true}, {10, 50, true}, {19, 95, true}, {20, 100, false}};
    for (const Case& c : cases) {
        engine::GameObject* go = engine::GameObject::Create("copy");
        MoveSpriteUI s(go);
        s.MoveTo(nullptr, {100, 0, 0}, Linear(), 1.0f, false);
        for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(s.FixedUpdate());
        EXPECT_NEAR(go->transform()->localPosition().x, c.x, 1e-3) << c.steps;
        EXPECT_EQ(s.moving, c.moving) << c.steps;
    }
}

TEST_F(MoveSpriteTest, ArrivalDestroysAndTheNextStepDropsTheCopy) {
    engine::GameObject* go = engine::GameObject::Create("copy");
    MoveSpriteUI s(go);
    s.MoveTo(nullptr, {1, 0, 0}, Linear(), 0.1f, true);
    EXPECT_TRUE(s.FixedUpdate());
    EXPECT_TRUE(s.FixedUpdate());  // arrives, destroyed
    EXPECT_FALSE(s.FixedUpdate());
    // A final leg to where the copy already is has arrived too.
    engine::GameObject* there = engine::GameObject::Create("there");
    MoveSpriteUI t(there);
    t.MoveTo(nullptr, {0.01f, 0, 0}, Linear(), 1, true);
    EXPECT_FALSE(t.FixedUpdate());
    // A short throw is skipped and the copy keeps its state.
    engine::GameObject* idle = engine::GameObject::Create("idle");
    MoveSpriteUI u(idle);
    u.MoveTo(nullptr, {0.01f, 0, 0}, Linear(), 1, false);
    EXPECT_FALSE(u.moving);
    EXPECT_TRUE(u.FixedUpdate());
    // Destroyed from outside: dropped at the next step.
    engine::DestroyImmediate(idle);
    EXPECT_FALSE(u.FixedUpdate());
}

// The ground point through the camera's own projection, worked out by hand: the pixel's
// direction in camera space from the vertical field of view and the aspect, turned by the
// camera's rotation, and the line from the camera's position to y = 0.
V ClosedFormGround(const engine::Camera& cam, engine::Vector2 screen) {
    const float w = static_cast<float>(cam.pixelWidth()), h = static_cast<float>(cam.pixelHeight());
    const float t = std::tan(cam.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    const V local{(2 * screen.x / w - 1) * t * cam.aspect(), (2 * screen.y / h - 1) * t, 1};
    const V dir = cam.transform()->rotation() * local;
    const V p = cam.transform()->position();
    const float k = -p.y / dir.y;
    return p + dir * k;
}

TEST_F(MoveSpriteTest, TheGroundPointUnderAHudTargetFollowsTheCamera) {
    engine::Transform* hud = UIElement("hud", {640, 200, 0});
    engine::GameObject* go = engine::GameObject::Create("copy");
    auto* canvas = engine::GameObject::Find("UI/Canvas")->GetComponent<engine::Canvas>();
    MoveSpriteWorld s(go, canvas);
    for (V camPos : {V{0, 20, -20}, V{15, 20, -20}, V{15, 30, 5}}) {
        camera->transform()->SetPosition(camPos);
        V got;
        ASSERT_TRUE(s.GroundPointUnder(*hud, got));
        const V want = ClosedFormGround(*camera, {640, 200});
        EXPECT_NEAR(got.y, 0, 1e-3);
        EXPECT_NEAR(engine::Vector3::Distance(got, want), 0, 1e-2) << got.x << "," << got.z;
    }
    // A flight keeps going for the ground under the target while the camera pans.
    camera->transform()->SetPosition({0, 20, -20});
    s.MoveTo(hud, {}, Linear(), 1.0f, true);
    for (int i = 0; i < 10; ++i) s.FixedUpdate();
    camera->transform()->SetPosition({30, 20, -20});
    for (int i = 0; i < 10; ++i) s.FixedUpdate();
    const V end = ClosedFormGround(*camera, {640, 200});
    EXPECT_NEAR(engine::Vector3::Distance(go->transform()->localPosition(), end), 0, 1e-2);
    // A ray at or above the horizon never meets the ground: no point, no NaN.
    camera->transform()->SetRotation(engine::Quaternion::Euler(-30, 0, 0));
    V unchanged{1, 2, 3};
    EXPECT_FALSE(s.GroundPointUnder(*hud, unchanged));
    EXPECT_EQ(unchanged, (V{1, 2, 3}));
}

TEST_F(MoveSpriteTest, AWorldCopyNearTheOriginStillFliesToItsTarget) {
    engine::Transform* hud = UIElement("hud", {640, 200, 0});
    engine::GameObject* go = engine::GameObject::Create("copy");
    go->transform()->SetLocalPosition({0.01f, 0, 0});
    auto* canvas = engine::GameObject::Find("UI/Canvas")->GetComponent<engine::Canvas>();
    MoveSpriteWorld s(go, canvas);
    s.MoveTo(hud, {}, Linear(), 0.5f, true);
    EXPECT_TRUE(s.moving);
    for (int i = 0; i < 10; ++i) s.FixedUpdate();
    EXPECT_FALSE(s.FixedUpdate());
}

TEST_F(MoveSpriteTest, BurstsGroupsAndRelease) {
    MoveSpriteEmitter* e = MoveSpriteEmitter::GetInstance();
    ASSERT_NE(e->canvas, nullptr);
    ASSERT_NE(e->forwardCanvas, nullptr);
    engine::Transform* src = UIElement("src", {100, 100, 0});
    engine::Transform* dst = UIElement("dst", {500, 300, 0});
    const auto curve = Linear();
    e->EmitterUI2UI(src, false, dst, kCoin, 0, "", curve, curve, 0.5f, 1, 10, 20, 1, false, 0, 0);
    e->EmitterUI2UI(src, false, dst, "", 3, "", curve, curve, 0.5f, 1, 10, 20, 1, false, 0, 0);
    EXPECT_TRUE(e->spriteGroup.empty());

    e->EmitterUI2UI(src, true, dst, kCoin, 3, "", curve, curve, 0.5f, 1, 10, 20, 2, false, 1, 5);
    ASSERT_EQ(e->spriteGroup.size(), 1u);
    Frames(3, 0.05f);  // loads arrive
    ASSERT_EQ(e->spriteGroup[0]->sprites.size(), 3u);
    MoveSprite& first = *e->spriteGroup[0]->sprites[0];
    EXPECT_EQ(first._go->transform()->localScale(), (V{2, 2, 2}));
    EXPECT_EQ(first._go->transform()->parent(), e->forwardCanvas->transform());
    e->Release();
    // A burst started after the release keeps the emitter alive.
    e->EmitterUI2UI(src, false, dst, kCoin, 1, "", curve, curve, 0.5f, 1, 10, 20, 1, false, 0, 0);
    ASSERT_TRUE(RunUntilEmpty());
    EXPECT_EQ(MoveSpriteEmitter::instance(), nullptr);
    EXPECT_EQ(Shown("coin"), 0);
    // Gone from the fixed-update list: a new emitter is made and registered again.
    MoveSpriteEmitter* again = MoveSpriteEmitter::GetInstance();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(again->spriteGroup.empty());
}

TEST_F(MoveSpriteTest, ACopyFliesFromSourceToTargetAndIsDestroyed) {
    MoveSpriteEmitter* e = MoveSpriteEmitter::GetInstance();
    engine::Transform* src = UIElement("src", {100, 100, 0});
    engine::Transform* dst = UIElement("dst", {500, 300, 0});
    const auto curve = Linear();
    e->EmitterUI2UI(src, false, dst, kCoin, 1, "", curve, curve, 0.5f, 1, 10, 20, 1, false, 0, 0);
    Frames(3, 0.05f);
    ASSERT_EQ(e->spriteGroup.size(), 1u);
    ASSERT_EQ(e->spriteGroup[0]->sprites.size(), 1u);
    std::shared_ptr<MoveSprite> s = e->spriteGroup[0]->sprites[0];
    // Half-way through its flight it is half-way between the two points.
    for (int i = 0; i < 400 && !(s->moving && s->movedTime >= 0.5f); ++i) Frames(1, 0.05f);
    const V at = s->_transform->localPosition();
    const V mid = (s->posSource + s->posTarget) * 0.5f;
    EXPECT_NEAR(engine::Vector3::Distance(at, mid), 0, 2.0f);
    ASSERT_TRUE(RunUntilEmpty());
    EXPECT_EQ(Shown("coin"), 0);
}

TEST_F(MoveSpriteTest, ABurstWhoseLoadsAllFailGoesAway) {
    MoveSpriteEmitter* e = MoveSpriteEmitter::GetInstance();
    engine::Transform* src = UIElement("src", {100, 100, 0});
    const auto curve = Linear();
    e->EmitterUI2UI(src, false, src, "Assets/Art/UI/Fly/missing.prefab", 2, "", curve, curve, 0.5f,
                    1, 10, 20, 1, false, 0, 0);
    ASSERT_EQ(e->spriteGroup.size(), 1u);
    e->Release();
    ASSERT_TRUE(RunUntilEmpty(50));
    EXPECT_EQ(MoveSpriteEmitter::instance(), nullptr);
}

}  // namespace
}  // namespace corva::testing
