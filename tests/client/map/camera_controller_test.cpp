// The map camera: ground corners against exact rays, pans, flings, elastic borders, pinch
// and wheel zoom, clicks, and the whole path from scripted touches.

#include <gtest/gtest.h>

#include <cmath>

#include "client/map/camera_controller.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/ui/event_data.h"

namespace corva {
namespace {

using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

class CameraControllerTest : public testing::ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        camGo = engine::GameObject::Create("Map Camera");
        cam = camGo->AddComponent<engine::Camera>();
        cam->fieldOfView = 40;
        camGo->transform()->SetEulerAngles({50, 0, 0});
        cc = camGo->AddComponent<CameraController>();
        cc->fovSetting = {30, 60};
        cc->fovOffset = 5;
        cc->distSetting = {40, 120};
        cc->viewBorder = {0, 0, 1000, 1000};
        Frames(1);  // start: the camera is taken from the object
        cc->LookAt({500, 0, 500}, false);
    }
    engine::PointerEventData Event(Vector2 p, int id = 0) {
        engine::PointerEventData e(es);
        e.pointerId = id;
        e.position = p;
        e.pressPosition = p;
        return e;
    }
    // A one-finger drag through the points, ending where it last moved.
    void Drag(std::initializer_list<Vector2> points, Vector2 end) {
        auto e = Event(*points.begin());
        cc->OnPointerDown(e);
        cc->OnBeginDrag(e);
        for (Vector2 p : points) {
            e.position = p;
            e.dragging = true;
            cc->OnDrag(e);
        }
        e.position = end;
        cc->OnEndDrag(e);
        cc->OnPointerUp(e);
    }
    static Vector3 Ground(const engine::Camera* c, Vector2 s) {
        const engine::Ray r = c->ScreenPointToRay(s);
        return r.origin() + r.direction() * (-r.origin().y / r.direction().y);
    }
    static void Near(Vector3 a, Vector3 b, float tol, const char* what) {
        EXPECT_LT((a - b).magnitude(), tol) << what << ": " << a.x << "," << a.y << "," << a.z
                                            << " vs " << b.x << "," << b.y << "," << b.z;
    }
    engine::GameObject* camGo = nullptr;
    engine::Camera* cam = nullptr;
    CameraController* cc = nullptr;
};

TEST_F(CameraControllerTest, PlacementAndGroundCornersMatchExactRays) {
    // lookAt - forward * 79 with forward (0, -sin 50, cos 50).
    const float s = std::sin(50 * CameraController::kDeg2Rad),
                c = std::cos(50 * CameraController::kDeg2Rad);
    Near(camGo->transform()->position(), {500, 79 * s, 500 - 79 * c}, 1e-3f, "position");
    const float W = 1280, H = 720;
    Near(cc->_farLeftBottom, Ground(cam, {0, 0}), 0.05f, "left bottom");
    Near(cc->_farRightBotoom, Ground(cam, {W, 0}), 0.05f, "right bottom");
    Near(cc->_farLeftTop, Ground(cam, {0, H}), 0.05f, "left top");
    Near(cc->_farRightTop, Ground(cam, {W, H}), 0.05f, "right top");
    Near(cc->SceneToWorld({W, H}), cc->_farRightTop, 1e-3f, "screen corner");
    Near(cc->SceneToWorld({-50, -50}), cc->_farLeftBottom, 1e-3f, "outside the screen");
    // The mapping interpolates angles, so inside the view it is close, not exact.
    Near(cc->SceneToWorld({640, 360}), Ground(cam, {640, 360}), 2.0f, "centre");
}

TEST_F(CameraControllerTest, ScreenToGroundTurnsWithTheCamera) {
    const Vector3 p = camGo->transform()->localPosition();
    const Vector2 probes[] = {{640, 360}, {200, 600}, {1100, 90}};
    std::vector<Vector3> flat;
    for (Vector2 s : probes) flat.push_back(cc->SceneToWorld(s) - p);
    camGo->transform()->SetEulerAngles({50, 30, 0});
    cc->UpdateViewVertex();
    const auto yaw = engine::Quaternion::Euler(0, 30, 0);
    for (size_t i = 0; i < flat.size(); ++i)
        Near(cc->SceneToWorld(probes[i]) - p, yaw * flat[i], 1e-2f, "turned");
}

TEST_F(CameraControllerTest, APanKeepsTheGroundUnderTheFingerAndStopsAtTheElasticBorder) {
    const Vector2 a{640, 360}, b{540, 300};
    const Vector3 under = cc->SceneToWorld(a);
    bool began = false;
    cc->OnBeginMove = [&] { began = true; };
    auto e = Event(a);
    cc->OnPointerDown(e);
    cc->OnBeginDrag(e);
    EXPECT_TRUE(began);
    e.position = b;
    cc->OnDrag(e);
    Near(cc->SceneToWorld(b), under, 1e-2f, "ground under the finger");
    EXPECT_EQ(cc->lookAt.y, 0);

    // Far past the right border: held at border + elasticity while dragging.
    for (int i = 0; i < 40; ++i) {
        e.position = {e.position.x - 300, e.position.y};
        if (e.position.x < 0) e.position.x += 1200;
        cc->_lastPos = {e.position.x + 300, e.position.y};
        cc->OnDrag(e);
    }
    EXPECT_FLOAT_EQ(cc->lookAt.x, 1000.3f);
    cc->OnEndDrag(e);  // released still: no flick, the elastic return
    Frames(5, 0.02f);
    EXPECT_FLOAT_EQ(cc->lookAt.x, 1000);
    const Vector3 target = cc->lookAt - camGo->transform()->forward() * cc->cameraDist;
    Near(camGo->transform()->localPosition(), target, 1e-3f, "settled");
}

TEST_F(CameraControllerTest, AFlickStartsCappedDecaysByItsCurveAndStopsOnTouch) {
    cc->inertia = true;
    cc->inertiaCurve = engine::AnimationCurve({{0, 1, 0, 0}, {0.2f, 1, 0, 0}, {0.21f, 0, 0, 0}});
    const float W = 1280;
    const float L = (cc->SceneToWorld({0, 0}) - cc->SceneToWorld({0, W})).magnitude();
    Drag({{640, 360}, {640, 200}}, {640, 190});
    const float speed = cc->_inertiaSpeed.magnitude();
    EXPECT_GT(speed, 0);
    EXPECT_LE(speed, cc->maxInertia * L * cc->inertiaCoefficient + 1e-4f);
    const float z0 = cc->lookAt.z;
    Frames(3, 0.02f);
    // Three frames of the full per-frame step (k = 1).
    EXPECT_NEAR(cc->lookAt.z - z0, 3 * cc->_inertiaSpeed.y, 1e-3f);
    auto e = Event({10, 10}, 3);
    cc->OnPointerDown(e);
    EXPECT_EQ(cc->_inertiaSpeed, (Vector2{0, 0}));

    // A last step no longer than the threshold gives no flick, only the return.
    cc->inertiaThreshold = 1000;
    Drag({{640, 360}, {640, 300}}, {640, 290});
    EXPECT_EQ(cc->_inertiaSpeed, (Vector2{0, 0}));
    // Released where it last moved: no flick either.
    cc->inertiaThreshold = 0.1f;
    Drag({{640, 360}, {640, 300}}, {640, 300});
    EXPECT_EQ(cc->_inertiaSpeed, (Vector2{0, 0}));
}

TEST_F(CameraControllerTest, ClicksWithinFourPixelsOfTheirPress) {
    int clicks = 0;
    cc->OnClick = [&](engine::PointerEventData&) { ++clicks; };
    struct Case {
        bool dragging;
        Vector2 moved;
        int clicks;
    };
    const Case cases[] = {{true, {4, 0}, 1}, {true, {3, 3}, 0}, {false, {30, 0}, 1}};
    for (const auto& c : cases) {
        clicks = 0;
        auto e = Event({100, 100});
        e.dragging = c.dragging;
        e.position = e.pressPosition + c.moved;
        cc->OnPointerClick(e);
        EXPECT_EQ(clicks, c.clicks) << c.moved.x << "," << c.moved.y;
    }
}

TEST_F(CameraControllerTest, ZoomStagesKeepThePointUnderThePinch) {
    const Vector2 centre{800, 400};
    auto pinch = [&](float from, float to) {
        cc->CameraZoomEnd();
        cc->CalcZoom({centre.x - from, centre.y}, {centre.x + from, centre.y});
        const Vector3 before = cc->SceneToWorld(centre);
        cc->CalcZoom({centre.x - to, centre.y}, {centre.x + to, centre.y});
        Near(cc->SceneToWorld(centre), before, 1e-2f, "anchor");
    };
    // Zoom-in closes the distance first: 79 / 2.
    pinch(50, 100);
    EXPECT_FLOAT_EQ(cc->cameraDist, 40);  // 79 / 2 held at the nearest
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    // At the nearest distance it narrows the view and springs back to min + offset.
    pinch(50, 100);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 20);
    Frames(20, 0.02f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 35);
    // Zoom-out widens the view first, up to the widest.
    pinch(100, 50);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
    EXPECT_FLOAT_EQ(cc->cameraDist, 40);
    // Then backs away, up to the farthest; beyond, only the anchor step.
    pinch(100, 50);
    EXPECT_FLOAT_EQ(cc->cameraDist, 80);
    pinch(100, 10);
    EXPECT_FLOAT_EQ(cc->cameraDist, 120);
    pinch(100, 50);
    EXPECT_FLOAT_EQ(cc->cameraDist, 120);
    // Locked or not operable: nothing.
    cc->lockY = true;
    pinch(50, 100);
    EXPECT_FLOAT_EQ(cc->cameraDist, 120);
}

TEST_F(CameraControllerTest, AStrongWheelOutNeverZoomsIn) {
    cam->fieldOfView = 60;  // widest: the wheel changes the distance
    for (float axis : {-0.5f, -2.0f, -4.0f, -6.0f, -40.0f}) {
        cc->cameraDist = 60;
        cc->UpdateCameraPos(false);
        engine::InputFrame f;
        f.mousePosition = Vector2{640, 360};
        f.axes = {{"Mouse ScrollWheel", axis}};
        engine::Input::ScriptNextFrame(f);
        Frames(1);
        cc->UpdateStandalone();
        EXPECT_GT(cc->cameraDist, 60) << axis;
    }
    // A positive wheel zooms in by (40 + 2d) / 40: axis 0.5 gives 50 / 40.
    cc->cameraDist = 100;
    cc->ScrollCamera({640, 360}, 5);
    EXPECT_FLOAT_EQ(cc->cameraDist, 80);
    cc->scrollAble = false;
    engine::InputFrame f;
    f.axes = {{"Mouse ScrollWheel", 1}};
    engine::Input::ScriptNextFrame(f);
    Frames(1);
    cc->UpdateStandalone();
    EXPECT_FLOAT_EQ(cc->cameraDist, 80);
}

TEST_F(CameraControllerTest, APointerDownStopsTheMoveButNotTheViewTween) {
    cc->AutoFov(55, 0.3f);
    cc->LookAt({100, 0, 100}, true);
    auto e = Event({5, 5}, 4);
    cc->OnPointerDown(e);
    cc->OnPointerDown(e);  // the same pointer counts once
    EXPECT_EQ(cc->touchCount, 1);
    Frames(20, 0.02f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 55);
    EXPECT_FLOAT_EQ(cc->lookAt.x, 100);
    EXPECT_GT(camGo->transform()->localPosition().x, 400);  // the move stopped where it was
    cc->OnPointerUp(e);
    cc->OnPointerUp(e);
    EXPECT_EQ(cc->touchCount, 0);
}

TEST_F(CameraControllerTest, ScriptedTouchesOnTheSurfaceDriveTheCamera) {
    auto* surface = AddImage("Touch", canvasGo, {0, 0}, {1280, 720})->gameObject();
    auto* go = engine::GameObject::Create("Touch Camera");
    go->AddComponent<engine::Camera>()->fieldOfView = 40;
    go->transform()->SetEulerAngles({50, 0, 0});
    auto* c = go->AddComponent<CameraController>();
    c->fovSetting = {30, 60};
    c->distSetting = {40, 120};
    c->viewBorder = {0, 0, 1000, 1000};
    c->touch = engine::Ref<engine::GameObject>(surface);
    int clicks = 0;
    c->OnClick = [&](engine::PointerEventData&) { ++clicks; };
    Frames(1);
    c->LookAt({500, 0, 500}, false);
    const Vector3 start = c->lookAt;
    Tap({300, 300});
    EXPECT_EQ(clicks, 1);
    Touches({T(0, {640, 360}, TouchPhase::Began)});
    for (float y = 340; y >= 200; y -= 20) Touches({T(0, {640, y}, TouchPhase::Moved)});
    Touches({T(0, {640, 200}, TouchPhase::Ended)});
    EXPECT_GT(c->lookAt.z, start.z + 5);  // dragged down: the map moves up
    EXPECT_EQ(clicks, 1);
    // Two fingers spreading: a pinch that closes the distance.
    const float dist = c->cameraDist;
    Touches({T(0, {600, 360}, TouchPhase::Began), T(1, {680, 360}, TouchPhase::Began)});
    for (float d = 60; d <= 200; d += 20)
        Touches({T(0, {640 - d, 360}, TouchPhase::Moved), T(1, {640 + d, 360}, TouchPhase::Moved)});
    Touches({T(0, {440, 360}, TouchPhase::Ended), T(1, {840, 360}, TouchPhase::Ended)});
    EXPECT_LT(c->cameraDist, dist);
}

}  // namespace
}  // namespace corva
