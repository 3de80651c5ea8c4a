// Render features: the planar mirror's reflected camera and its off-axis projection (the
// mirror's corners land on the view's corners from either side), the near plane at the
// mirror, the field-of-view estimate, the eye at the plane, the depth switch and the fixed
// renderer order.

#include <gtest/gtest.h>

#include <cmath>

#include "client/map/map_types.h"
#include "client/map/render_features.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_types.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

// Drives the mirror by hand: each test places the eye in plane-local coordinates through
// TransformPoint, calls Update, then reads the camera's matrices and the fields left on the
// mirror.
class MirrorTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        RegisterMapTypes();
        // A square screen gives aspect 1, the baseline for the narrow-view test. The values are
        // static, so this also undoes the 400 width that test leaves behind.
        engine::Screen::width = 800;
        engine::Screen::height = 800;
        plane = GameObject::Create("mirror");
        // The offset and the 30 degree yaw expose any mix-up of local and world axes, which a
        // plane at the origin would hide.
        plane->transform()->SetPosition({1, 2, 3});
        plane->transform()->SetEulerAngles({0, 30, 0});
        auto* eye = GameObject::Create("mirror camera");
        mirrorCam = eye->AddComponent<engine::Camera>();
        mirror = eye->AddComponent<BrovanMirrorPlaneEx>();
        mirror->mirrorPlane = plane;
        Frames(1);
    }
    // Where a world point lands in the mirror camera's normalised view.
    Vector3 Ndc(Vector3 p) const {
        // View first, then projection. Dividing by w brings the visible x and y to -1..1, so p
        // must not give w = 0.
        const engine::Vector4 c =
            mirrorCam->projectionMatrix() *
            (mirrorCam->worldToCameraMatrix() * engine::Vector4{p.x, p.y, p.z, 1});
        return {c.x / c.w, c.y / c.w, c.z / c.w};
    }
    void ExpectCorners() {
        // Lower left, lower right, upper left; the fourth corner of a flat rectangle follows from
        // these. The z values are not compared.
        const Vector3 want[] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};
        const Vector3 got[] = {Ndc(mirror->pa), Ndc(mirror->pb), Ndc(mirror->pc)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << i;
        }
    }
    GameObject* plane = nullptr;
    engine::Camera* mirrorCam = nullptr;
    BrovanMirrorPlaneEx* mirror = nullptr;
};

TEST_F(MirrorTest, TheMirrorRectangleFillsTheViewFromAbove) {
    // Local y = 4 on an unscaled plane is a height of 4, hence the 4 and 3.99 below. At x = 1 the
    // edges at -5 and 5 lie 6 units one way and 4 the other, so a symmetric projection could not
    // put the corners on the view's corners.
    const Vector3 eye = plane->transform()->TransformPoint({1, 4, -2});
    mirror->transform()->SetPosition(eye);
    mirror->Update();
    EXPECT_NEAR(mirror->d, 4, 1e-4f);
    EXPECT_NEAR(mirrorCam->nearClipPlane, 4 - 0.01f, 1e-4f);
    // The corners as the plane defines them: no swap from this side.
    EXPECT_TRUE(mirror->pa.Equals(plane->transform()->TransformPoint({-5, 0, -5})));
    ExpectCorners();
    // The projection is the frustum of its extents.
    const auto f = engine::Matrix4x4::Frustum(mirror->l, mirror->r, mirror->b, mirror->t, mirror->n,
                                              mirror->f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(mirror->p[i], f[i], 1e-4f) << i;
}

TEST_F(MirrorTest, FromBelowTheRectangleIsTurnedOver) {
    // Local y = -3 puts the eye under the plane, yet the expected distance is 3, not -3. The
    // corners trade places along local z while x stays. Without that the rectangle would be seen
    // from its back and its corners would land on the wrong sides of the view.
    mirror->transform()->SetPosition(plane->transform()->TransformPoint({-2, -3, 1}));
    mirror->Update();
    EXPECT_NEAR(mirror->d, 3, 1e-4f);
    EXPECT_TRUE(mirror->pa.Equals(plane->transform()->TransformPoint({-5, 0, 5})));
    EXPECT_TRUE(mirror->pc.Equals(plane->transform()->TransformPoint({-5, 0, -5})));
    ExpectCorners();
}

TEST_F(MirrorTest, NarrowViewsWidenTheFieldOfViewAndThePlaneItselfChangesNothing) {
    mirror->transform()->SetPosition(plane->transform()->TransformPoint({0, 5, 0}));
    mirror->Update();
    const float square = mirrorCam->fieldOfView;
    engine::Screen::width = 400;  // aspect 0.5
    mirror->Update();
    // The eye has not moved, so the factor comes from the aspect alone: 1 / 0.5 = 2.
    EXPECT_NEAR(mirrorCam->fieldOfView, 2 * square, 1e-3f);
    const auto before = mirrorCam->projectionMatrix();
    // Here the distance is 0, and a near plane 0.01 short of it would be negative. Update has to
    // leave the last projection untouched, hence exact equality instead of a tolerance.
    mirror->transform()->SetPosition(plane->transform()->TransformPoint({0, 0, 0}));
    mirror->Update();
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(mirrorCam->projectionMatrix()[i]));
        EXPECT_EQ(mirrorCam->projectionMatrix()[i], before[i]);
    }
}

TEST_F(MirrorTest, TheReflectedCameraSitsAsFarBelowAsTheMainOneIsAbove) {
    auto* flat = GameObject::Create("flat");
    auto* mainGo = GameObject::Create("main");
    auto* mainCam = mainGo->AddComponent<engine::Camera>();
    // The flat plane lies unrotated at the origin, so reflecting just negates y. Nothing calls
    // Update here: the frame has to do it.
    mainGo->transform()->SetPosition({4, 3, -7});
    auto* reflected = GameObject::Create("reflected");
    reflected->AddComponent<engine::Camera>();
    auto* m = reflected->AddComponent<BrovanMirror>();
    m->mirrorPlane = flat;
    m->mainCamera = mainCam;
    Frames(1);
    EXPECT_TRUE(reflected->transform()->position().Equals({4, -3, -7}));
}

TEST_F(MirrorTest, DepthSwitchAndFixedRendererOrder) {
    auto* go = GameObject::Create("depth");
    auto* cam = go->AddComponent<engine::Camera>();
    auto* depth = go->AddComponent<CameraDepthTexture>();
    Frames(1);
    EXPECT_EQ(cam->depthTextureMode, engine::DepthTextureMode::Depth);
    depth->DisableDetpth();
    EXPECT_EQ(cam->depthTextureMode, engine::DepthTextureMode::None);

    auto* r = GameObject::Create("ordered");
    // Kept inactive while it is filled in, so the component comes on with its layer and order
    // known. Both are expected right after SetActive(true), without a frame.
    r->SetActive(false);
    auto* renderer = r->AddComponent<engine::MeshRenderer>();
    auto* order = r->AddComponent<MeshRendererOrder>();
    order->layerName = "Building";
    order->order = 12;
    r->SetActive(true);
    EXPECT_EQ(renderer->sortingLayerName(), "Building");
    EXPECT_EQ(renderer->sortingOrder(), 12);
}

// Each test puts a graphic on the shared base material, points a setter at it, runs a frame and
// reads the parameters back from the graphic's material.
class MaterialParamSetterTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        RegisterMapTypes();
        base = engine::NewAsset<engine::Material>("UI/Glow", "glow");
    }
    engine::Image* Graphic(bool masked) {
        auto* go = GameObject::CreateUI("graphic");
        go->SetActive(false);
        auto* image = go->AddComponent<engine::Image>();
        image->SetMaterial(base);
        if (masked) go->AddComponent<engine::Mask>();
        go->SetActive(true);
        return image;
    }
    engine::Material* base = nullptr;
};

TEST_F(MaterialParamSetterTest, NamedSlotsReachTheGraphicsOwnCopy) {
    auto* image = Graphic(false);
    auto* setter = GameObject::Create("setter")->AddComponent<MaterialParamSetter>();
    setter->TargetMaterial = image;
    setter->FloatParamName01 = "_Glow";
    setter->FloatParamValue01 = 0.5f;
    setter->FloatParamValue03 = 9;  // no name: skipped
    setter->VectorParamName02 = "_Offset";
    setter->VectorParamValue02 = {1, 2, 3};
    setter->IntParamName05 = "_Mode";
    setter->IntParamValue05 = 7;
    setter->ColorParamName01 = "_Tint";
    setter->ColorParamValue01 = engine::Color::red();
    Frames(1);
    // Fetched after the frame, because the setter swaps the graphic's material while running. The
    // base material must stay without _Glow, or other users of it would change too.
    engine::Material* copy = image->material();
    ASSERT_NE(copy, base);
    EXPECT_EQ(copy->GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(copy->GetVector("_Offset"), (engine::Vector4{1, 2, 3, 0}));
    EXPECT_EQ(copy->GetInt("_Mode"), 7);
    EXPECT_EQ(copy->GetColor("_Tint"), engine::Color::red());
    EXPECT_FALSE(copy->HasProperty(""));
    EXPECT_FALSE(base->HasProperty("_Glow"));
    // Without a texture slot the material is never marked dirty; with one, every frame.
    setter->Update();
    EXPECT_FALSE(image->materialDirty());
    auto* tex = engine::NewAsset<engine::Texture2D>(2, 2);
    setter->TextureParamName04 = "_Noise";
    setter->TextureParamValue04 = tex;
    setter->Update();
    EXPECT_TRUE(image->materialDirty());
    EXPECT_EQ(copy->GetTexture("_Noise"), tex);
    // An unmasked graphic needs no direct hand-over, so the flag stays false and the canvas
    // renderer gets nothing from the setter.
    EXPECT_FALSE(setter->forceUpdateMaterial);
    EXPECT_EQ(image->canvasRendererMaterial(), nullptr);
    // The copy goes with the component.
    engine::DestroyImmediate(setter->gameObject());
    // Compared as a pointer only; the copy must not be read once its setter is destroyed.
    EXPECT_NE(image->material(), copy);
}

TEST_F(MaterialParamSetterTest, AMaskedGraphicGetsTheCopyHandedToItsCanvasRenderer) {
    auto* image = Graphic(true);
    // Precondition: the mask makes the drawn material differ from the assigned one. Without that
    // difference this would repeat the unmasked case.
    ASSERT_NE(image->materialForRendering(), image->material());
    auto* setter = GameObject::Create("setter")->AddComponent<MaterialParamSetter>();
    setter->TargetMaterial = image;
    setter->FloatParamName02 = "_Glow";
    setter->FloatParamValue02 = 2;
    Frames(1);
    EXPECT_TRUE(setter->forceUpdateMaterial);
    ASSERT_NE(image->canvasRendererMaterial(), nullptr);
    EXPECT_EQ(image->canvasRendererMaterial(), image->material());
    EXPECT_EQ(image->canvasRendererMaterial()->GetFloat("_Glow"), 2);
    // The copy was taken from what the mask draws.
    EXPECT_EQ(image->material()->GetInt("_Stencil"), 1);
}

}  // namespace
}  // namespace corva::testing
