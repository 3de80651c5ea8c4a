// Rect layout, the canvas's screen mapping in both modes, and the screen-point utilities,
// against hand-worked values.
#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_fixture.h"

namespace corva::testing {
namespace {

using engine::Camera;
using engine::RectTransformUtility;
using engine::Vector2;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(UiTest, RectLayoutFollowsAnchorsPivotAndOffsets) {
    // Canvas 1280x720 at (640, 360). A panel stretched over the left half, inset 10.
    auto* panel = Rt(Child("Panel", canvasGo, {}, {}));
    panel->SetAnchorMin({0, 0});
    panel->SetAnchorMax({0.5f, 1});
    panel->SetOffsetMin({10, 10});
    panel->SetOffsetMax({-10, -10});
    EXPECT_EQ(panel->rect().width, 620);
    EXPECT_EQ(panel->rect().height, 700);
    ExpectNear(panel->position(), {320, 360, 0});

    // A 100x50 child anchored top-left with pivot (0, 1): its corner sits at the anchor.
    auto* cell = Rt(Child("Cell", panel->gameObject(), {}, {100, 50}));
    cell->SetAnchorMin({0, 1});
    cell->SetAnchorMax({0, 1});
    cell->SetPivot({0, 1});
    cell->SetAnchoredPosition({5, -5});
    auto corners = cell->GetWorldCorners();
    ExpectNear(corners[0], {15, 655, 0});   // bottom-left
    ExpectNear(corners[2], {115, 705, 0});  // top-right
    EXPECT_EQ(cell->offsetMin(), (Vector2{5, -55}));

    // Moving the pivot alone moves the rectangle around the anchored point.
    cell->SetPivot({1, 1});
    ExpectNear(cell->GetWorldCorners()[0], {-85, 655, 0});

    // Size with current anchors on stretched anchors keeps the centre.
    panel->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, 200);
    EXPECT_EQ(panel->rect().width, 200);
    ExpectNear(panel->position(), {320, 360, 0});

    // Scale on a parent scales the world corners about its pivot.
    panel->SetLocalScale({2, 2, 1});
    auto scaled = panel->GetWorldCorners();
    EXPECT_NEAR(scaled[2].x - scaled[0].x, 400, 1e-3f);
    EXPECT_NEAR(scaled[2].y - scaled[0].y, 1400, 1e-3f);
}

TEST_F(UiTest, OverlayCanvasMapsScreenPixelsThroughItsScaleFactor) {
    canvas->scaleFactor = 2;
    engine::Canvas::ForceUpdateCanvases();
    auto* root = Rt(canvasGo);
    EXPECT_EQ(root->sizeDelta(), (Vector2{640, 360}));
    ExpectNear(root->position(), {640, 360, 0});
    auto* button = Rt(Child("Button", canvasGo, {10, 20}, {100, 40}));
    ExpectNear(button->position(), {660, 400, 0});

    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*button, {760, 400},
                                                                         nullptr, local));
    EXPECT_NEAR(local.x, 50, 1e-4f);  // 100 screen pixels are 50 canvas units
    EXPECT_NEAR(local.y, 0, 1e-4f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*button, {561, 361}, nullptr));
    // Max edges are outside: the button spans x 560..760 on screen.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*button, {760, 400}, nullptr));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*button, {560, 360}, nullptr));
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, {3, 4, 5}), (Vector2{3, 4}));
}

TEST_F(UiTest, ZeroScaleFactorAndZeroSizedScreensGiveDefinedLayouts) {
    canvas->scaleFactor = 0;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Rt(canvasGo)->sizeDelta(), (Vector2{1280, 720}));
    engine::Screen::height = 0;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Rt(canvasGo)->sizeDelta(), (Vector2{1280, 0}));
    auto* cam = engine::GameObject::Create("Cam")->AddComponent<Camera>();
    EXPECT_EQ(cam->aspect(), 1);
    const Vector3 s = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_FALSE(std::isnan(s.x) || std::isnan(s.y));
}

TEST_F(UiTest, CameraCanvasFillsThePerspectiveViewAtItsPlaneDistance) {
    auto* cam = engine::GameObject::Create("UICamera")->AddComponent<Camera>();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 100;
    engine::Canvas::ForceUpdateCanvases();
    auto* root = Rt(canvasGo);
    // Visible height at 100: 2 * 100 * tan(30 deg) = 115.470; over 720 canvas units.
    EXPECT_NEAR(root->localScale().x, 115.470054f / 720.0f, 1e-6f);
    ExpectNear(root->position(), {0, 0, 100});
    // The canvas's corners land on the screen's corners.
    auto corners = root->GetWorldCorners();
    const Vector3 bl = cam->WorldToScreenPoint(corners[0]);
    const Vector3 tr = cam->WorldToScreenPoint(corners[2]);
    EXPECT_NEAR(bl.x, 0, 1e-2f);
    EXPECT_NEAR(bl.y, 0, 1e-2f);
    EXPECT_NEAR(tr.x, 1280, 1e-2f);
    EXPECT_NEAR(tr.y, 720, 1e-2f);
    EXPECT_NEAR(bl.z, 100, 1e-3f);

    // A child 100 units right of centre is 100 pixels right of the screen centre.
    auto* child = Rt(Child("Child", canvasGo, {100, 0}, {20, 20}));
    Vector3 world;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToWorldPointInRectangle(*child, {740, 360}, cam, world));
    ExpectNear(world, child->position(), 1e-2f);
    Vector2 local;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*child, {745, 365}, cam, local));
    EXPECT_NEAR(local.x, 5, 1e-2f);
    EXPECT_NEAR(local.y, 5, 1e-2f);
    EXPECT_EQ(canvas->eventCamera(), cam);
}

TEST_F(UiTest, CameraCanvasUnderAnOrthographicCameraAndWithoutACamera) {
    auto* camGo = engine::GameObject::Create("UICamera");
    camGo->transform()->SetPosition({10, 0, -50});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 3.6f;
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(Rt(canvasGo)->localScale().x, 0.01f, 1e-7f);  // 7.2 world units over 720
    ExpectNear(Rt(canvasGo)->position(), {10, 0, -40});
    const Vector3 s = cam->WorldToScreenPoint({10 + 6.4f, 3.6f, 0});
    EXPECT_NEAR(s.x, 1280, 1e-2f);
    EXPECT_NEAR(s.y, 720, 1e-2f);
    const engine::Ray ray = cam->ScreenPointToRay({640, 360});
    ExpectNear(ray.direction(), {0, 0, 1});

    // Camera mode without a camera is laid out and hit as an overlay.
    canvas->worldCamera = nullptr;
    engine::Canvas::ForceUpdateCanvases();
    ExpectNear(Rt(canvasGo)->position(), {640, 360, 0});
    EXPECT_EQ(canvas->eventCamera(), nullptr);
}

TEST_F(UiTest, PixelAdjustRoundsOnlyOnPixelPerfectScreenCanvases) {
    auto* child = Rt(Child("Child", canvasGo, {0.3f, 0.6f}, {10.2f, 10}));
    const Vector2 p{-5.1f, -5};
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(p, *child, canvas), p);
    canvas->pixelPerfect = true;
    const Vector2 q = RectTransformUtility::PixelAdjustPoint(p, *child, canvas);
    // World x 640.3 - 5.1 = 635.2 -> 635; y 360.6 - 5 = 355.6 -> 356.
    EXPECT_NEAR(q.x, 635 - 640.3f, 1e-3f);
    EXPECT_NEAR(q.y, 356 - 360.6f, 1e-3f);
    canvas->renderMode = engine::RenderMode::WorldSpace;
    EXPECT_EQ(RectTransformUtility::PixelAdjustPoint(p, *child, canvas), p);
}

}  // namespace
}  // namespace corva::testing
