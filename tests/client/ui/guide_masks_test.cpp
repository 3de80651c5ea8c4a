// The guide mask's hole, its point test through the real hit test, its following rules, and
// the window backdrop's recorded render and blit sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/guide_masks.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/render/render_texture.h"
#include "engine/ui/ui_mesh_picture.h"

namespace corva::testing {
namespace {

using engine::RenderCall;
using engine::RenderLog;
using engine::Vector2;
using engine::Vector3;

// Drives a guide overlay and a window backdrop through real frames and checks what they draw, what
// they catch and what they ask of the renderer. The guide tests share one scene: a target, a
// full-screen mask following it, and a counter raised by the mask's callback, so a test resets the
// counter before it counts. Geometry is read from the mask's mesh, clicks from the hit test. The
// backdrop tests open windows against a tagged main camera and read the recorded render calls in
// order, clearing the log where an earlier snapshot would be counted too.
class GuideMaskTest : public ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        // Screen pixels are world units for this camera, as for the overlay canvas.
        auto* camGo = engine::GameObject::Create("UICamera");
        camGo->transform()->SetPosition({640, 360, -100});
        uiCam = camGo->AddComponent<engine::Camera>();
        uiCam->orthographic = true;
        uiCam->orthographicSize = 360;
        engine::Canvas::ForceUpdateCanvases();
        // The button under the guide, then the mask over the whole screen.
        target = Child("Target", canvasGo, {0, 0}, {100, 50});
        // With the pivot in the lower left corner the target spans 0..100 by 0..50 from the canvas
        // centre, while a hole centred on the pivot spans -50..50 by -25..25. The click test needs
        // the two to differ.
        Rt(target)->SetPivot({0, 0});
        target->AddComponent<engine::Image>();
        auto* maskGo = Child("Mask", canvasGo, {0, 0}, {1280, 720});
        mask = maskGo->AddComponent<ui::UIMask>();
        mask->SetColor({0, 0, 0, 0.6f});
        mask->uiCamera = uiCam;
        mask->targetRectTransform = Rt(target);
        mask->clickEventFun = [this] { ++caught; };
        engine::Canvas::ForceUpdateCanvases();
    }

    engine::Camera* uiCam = nullptr;
    engine::GameObject* target = nullptr;
    ui::UIMask* mask = nullptr;
    int caught = 0;
};

TEST_F(GuideMaskTest, TheHoleSitsOnTheTargetsPivotAndIgnoresItsScale) {
    Frames(1);
    ASSERT_TRUE(mask->_isValid);
    EXPECT_EQ(mask->_targetCenter, (Vector2{0, 0}));
    EXPECT_EQ(mask->_targetSize, (Vector2{100, 50}));
    const engine::UIMesh& m = mask->mesh();
    ASSERT_EQ(m.vertices.size(), 16u);
    const float L = -640, B = -360, R = 640, T = 360, l = -50, b = -25, r = 50, t = 25;
    // Four quads of four corners each, around the hole: the left strip over the full height (x
    // -640..-50), the piece above the hole, the right strip over the full height, the piece below.
    // The strips meet at the hole's edges without overlapping, since an overlap would darken the
    // half-transparent colour there.
    const Vector2 want[16] = {{L, B}, {L, T}, {l, T}, {l, B}, {l, t}, {l, T}, {r, T}, {r, t},
                              {r, B}, {r, T}, {R, T}, {R, B}, {l, B}, {l, b}, {r, b}, {r, B}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.vertices[i].position.x, want[i].x, 1e-3f) << i;
        EXPECT_NEAR(m.vertices[i].position.y, want[i].y, 1e-3f) << i;
        EXPECT_EQ(m.vertices[i].color, engine::Color32::From({0, 0, 0, 0.6f}));
    }
    // Two triangles per quad, 0 1 2 and 2 3 0, with 4 added for each further quad.
    EXPECT_EQ(m.indices, (std::vector<int>{0, 1, 2,  2,  3,  0, 4,  5,  6,  6,  7,  4,
                                           8, 9, 10, 10, 11, 8, 12, 13, 14, 14, 15, 12}));
    EXPECT_TRUE(engine::WriteUIMeshPicture(
        m, std::string(CORVA_BINARY_DIR) + "/artifacts/ui/guide-mask.png"));
}

TEST_F(GuideMaskTest, OnlyTheTargetsRealRectangleLetsAClickThrough) {
    Frames(1);
    caught = 0;
    // The target spans screen x 640..740, y 360..410; the drawn hole is x 590..690.
    EXPECT_EQ(Hit({700, 380}), target) << "inside the target: through the mask";
    EXPECT_EQ(caught, 0);
    // Pixel 620, 350 lies in the drawn hole (y 335..385) but below and left of the target, so what
    // looks open still catches the click.
    EXPECT_EQ(Hit({620, 350})->name(), "Mask") << "in the drawn hole, outside the target";
    EXPECT_EQ(Hit({100, 100})->name(), "Mask");
    // One call per query, not per tap.
    EXPECT_EQ(caught, 2);
    // False lets the pointer pass to what lies beneath, true catches it; only a caught query
    // raises the counter, here from 2 to 3.
    EXPECT_FALSE(mask->IsRaycastLocationValid({700, 380}, nullptr));
    EXPECT_TRUE(mask->IsRaycastLocationValid({0, 0}, nullptr));
    EXPECT_EQ(caught, 3);
    // A failing callback is logged; the query still catches the pointer.
    mask->clickEventFun = [] { throw std::runtime_error("script error"); };
    EXPECT_TRUE(mask->IsRaycastLocationValid({0, 0}, nullptr));
    EXPECT_TRUE(log.Contains("script error"));
}

TEST_F(GuideMaskTest, ATargetGoingAwayClearsTheOverlayAndLetsEverythingThrough) {
    Frames(1);
    target->SetActive(false);
    Frames(1);
    EXPECT_FALSE(mask->_isValid);
    EXPECT_TRUE(mask->mesh().vertices.empty());
    caught = 0;
    // With no valid target the mask must not block the screen, so even a point far from the target
    // passes and the callback stays silent.
    EXPECT_FALSE(mask->IsRaycastLocationValid({100, 100}, nullptr));
    EXPECT_EQ(caught, 0);
    target->SetActive(true);
    Frames(1);
    EXPECT_EQ(mask->mesh().vertices.size(), 16u);
    // Without a UI camera nothing is drawn, yet points outside are still caught.
    mask->uiCamera = nullptr;
    Frames(1);
    EXPECT_TRUE(mask->mesh().vertices.empty());
    caught = 0;
    // The point test does not depend on the drawing camera: the target is still active, so a point
    // outside it is caught although the mesh is empty.
    EXPECT_TRUE(mask->IsRaycastLocationValid({100, 100}, nullptr));
    EXPECT_EQ(caught, 1);
}

// The mask compares the target's own position and size between frames, not the projected result. A
// camera move therefore goes unnoticed until the target itself changes, and the next rebuild then
// picks up both.
TEST_F(GuideMaskTest, TheMaskRebuildsOnlyWhenTheTargetMovesOrResizes) {
    auto* worldCamGo = engine::GameObject::Create("WorldCamera");
    worldCamGo->transform()->SetPosition({640, 360, -100});
    auto* worldCam = worldCamGo->AddComponent<engine::Camera>();
    worldCam->orthographic = true;
    worldCam->orthographicSize = 360;
    mask->orignCamera = worldCam;
    Frames(2);
    // Counted from here, because the first frames with the new camera may rebuild for reasons of
    // their own.
    const int built = mask->rebuildCount();
    Frames(3);
    EXPECT_EQ(mask->rebuildCount(), built) << "a still target costs no rebuild";
    worldCamGo->transform()->SetPosition({600, 360, -100});
    Frames(2);
    EXPECT_EQ(mask->rebuildCount(), built) << "the camera alone moved";
    EXPECT_EQ(mask->_targetCenter, (Vector2{0, 0}));
    Rt(target)->SetAnchoredPosition({10, 0});
    Frames(1);
    EXPECT_EQ(mask->rebuildCount(), built + 1);
    // Seen through the moved world camera: 40 pixels further right, plus its own 10.
    EXPECT_NEAR(mask->_targetCenter.x, 50, 1e-3f);
    Rt(target)->SetSizeDelta({120, 50});
    Frames(1);
    EXPECT_EQ(mask->rebuildCount(), built + 2);
    EXPECT_EQ(mask->_targetSize, (Vector2{120, 50}));
}

TEST_F(GuideMaskTest, ACircleShapeChangesTheLookOnly) {
    Frames(1);
    mask->SetCircleShape({10, 20}, 30);
    // The default material is shared by other graphics, so the circle's values must not be written
    // into it; the call logs one error instead.
    EXPECT_FALSE(engine::Canvas::GetDefaultCanvasMaterial().HasProperty("_Center"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    auto* mat = engine::NewAsset<engine::Material>("Custom/UI/GuideMask");
    mask->SetMaterial(mat);
    mask->SetCircleShape({10, 20}, 30);
    EXPECT_EQ(mat->GetVector("_Center"), (engine::Vector4{10, 20, 0, 0}));
    EXPECT_EQ(mat->GetFloat("_Slider"), 30);
    // The same two points as in the click test give the same answers: the circle lives in the
    // material, while the hit test keeps to the target's rectangle.
    EXPECT_EQ(Hit({620, 350})->name(), "Mask");
    EXPECT_EQ(Hit({700, 380}), target);
}

class WindowMaskTest : public ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        auto* camGo = engine::GameObject::Create("MainCamera");
        camGo->SetTag("MainCamera");
        world = camGo->AddComponent<engine::Camera>();
        world->cullingMask = 0x37;
        blur = engine::NewAsset<engine::Material>("Custom/Blur");
    }
    // Sets the component up on an inactive object, so that the image, material and remembered mask
    // are in place when activation takes the snapshot. A remembered mask of 0 stands for none.
    ui::WindowMask* Open(const char* name, int remembered = 0) {
        auto* go = Child(name, canvasGo, {0, 0}, {100, 100});
        auto* image = go->AddComponent<engine::RawImage>();
        go->SetActive(false);
        auto* m = go->AddComponent<ui::WindowMask>();
        m->image = image;
        m->mat = blur;
        m->mainCameraCullingMask = remembered;
        go->SetActive(true);
        return m;
    }
    engine::Camera* world = nullptr;
    engine::Material* blur = nullptr;
};

TEST_F(WindowMaskTest, OpeningRendersTheWorldOnceAndBlursItInTwoPasses) {
    engine::Screen::width = 2400;
    engine::Screen::height = 1080;
    ui::WindowMask* m = Open("Window");
    engine::RenderTexture* tex = m->texture();
    // The height is 188 and the width follows the screen's shape: 188 * 2400 / 1080 = 417.8, cut
    // to 417.
    EXPECT_EQ(tex->width(), 417);
    EXPECT_EQ(tex->height(), 188);
    EXPECT_EQ(tex->depth(), 0);
    EXPECT_EQ(tex->format(), engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(m->image->texture(), tex);
    const auto& calls = RenderLog::calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, RenderCall::Kind::CameraRender);
    EXPECT_EQ(calls[0].cullingMask, 0x37);
    EXPECT_EQ(calls[0].destination.get(), tex);
    EXPECT_EQ(calls[1].kind, RenderCall::Kind::Blit);
    EXPECT_EQ(calls[1].source.get(), tex);
    EXPECT_EQ(calls[1].pass, 0);
    EXPECT_EQ(calls[1].material.get(), blur);
    // The blur goes from the texture to a temporary of the same width and back, as a pass cannot
    // read the texture it is writing.
    engine::RenderTexture* tmp = calls[1].destination.get();
    ASSERT_NE(tmp, nullptr);
    EXPECT_EQ(tmp->width(), 417);
    EXPECT_EQ(calls[2].kind, RenderCall::Kind::Clear);
    EXPECT_EQ(calls[2].destination.get(), tex);
    EXPECT_EQ(calls[2].backgroundColor, engine::Color::black());
    EXPECT_EQ(calls[3].source.get(), tmp);
    EXPECT_EQ(calls[3].destination.get(), tex);
    EXPECT_EQ(calls[3].pass, 1);
    EXPECT_EQ(world->targetTexture.get(), nullptr) << "back on the screen";
    // The temporary must be handed back after the second pass, or each opened window would hold on
    // to one more.
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0);
    EXPECT_TRUE(m->isInit);
    EXPECT_EQ(m->mainCameraCullingMask, 0x37);
}

TEST_F(WindowMaskTest, WithTheWorldSwitchedOffTheRememberedMaskRendersOnce) {
    ui::WindowMask* first = Open("First");
    world->cullingMask = 0;  // the window code switches the world off
    RenderLog::Clear();
    // Another window: its own remembered mask for the moment, then off again.
    ui::WindowMask* second = Open("Second", 5);
    ASSERT_EQ(RenderLog::calls().size(), 4u);
    EXPECT_EQ(RenderLog::calls()[0].cullingMask, 5);
    // The remembered 5 is lent to the camera for one render only; the 0 set by the window code has
    // to be back afterwards, or the world would stay visible.
    EXPECT_EQ(world->cullingMask, 0);
    // Enabled again while the world is off: the snapshot stays.
    RenderLog::Clear();
    second->SetEnabled(false);
    second->SetEnabled(true);
    // This window remembers 0x37 from its opening, yet that alone brings no new render once it has
    // a snapshot.
    first->SetEnabled(false);
    first->SetEnabled(true);
    EXPECT_EQ(RenderLog::calls().size(), 0u);
    // The world back on: a new snapshot with the current mask.
    world->cullingMask = 0x11;
    first->SetEnabled(false);
    first->SetEnabled(true);
    ASSERT_EQ(RenderLog::calls().size(), 4u);
    EXPECT_EQ(RenderLog::calls()[0].cullingMask, 0x11);
    EXPECT_EQ(first->mainCameraCullingMask, 0x11);
}

TEST_F(WindowMaskTest, AScreenWithoutHeightGivesASquareBackdropAndAnError) {
    engine::Screen::height = 0;
    ui::WindowMask* m = Open("Window");
    // With no height there is no ratio to divide by, so the width falls back to the fixed height
    // of 188.
    EXPECT_EQ(m->texture()->width(), 188);
    EXPECT_TRUE(log.Contains("the screen has no height"));
    // The texture lives as long as the component.
    engine::Ref<engine::RenderTexture> tex = m->texture();
    engine::DestroyImmediate(m->gameObject());
    // The reference turns false once the texture is destroyed, which shows that the component took
    // its texture with it.
    EXPECT_FALSE(tex);
}

}  // namespace
}  // namespace corva::testing
