// The shared 3D stage in UI raw images: made once (or taken from the loading screen) and
// moved far away, each display's picture made once at its image's size, the camera following
// the display shown last, and the stage put away only by the display that has it.

#include <gtest/gtest.h>

#include "client/platform/display_3d_mono.h"
#include "client/platform/platform_settings.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

class Display3DTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Copies of templates carry only registered component types.
        engine::RegisterRenderTypes();
        stage = engine::GameObject::Create("HeroStage");
        auto* cam = engine::GameObject::Create("Camera");
        cam->transform()->SetParent(stage->transform());
        cam->AddComponent<engine::Camera>();
        stage->SetActive(false);  // a template, not part of the scene
    }
    // A display over a raw image of the given size, enabled once its fields are set.
    Display3DMono* Show(const char* name, engine::Vector2 size, bool withImage = true) {
        auto* go = engine::GameObject::CreateUI(name);
        go->SetActive(false);
        auto* display = go->AddComponent<Display3DMono>();
        display->res = stage;
        if (withImage) {
            auto* image = go->AddComponent<engine::RawImage>();
            image->rectTransform()->SetSizeDelta(size);
            image->SetEnabled(false);
            display->texture = image;
        }
        go->SetActive(true);
        return display;
    }
    static engine::Camera* StageCamera() { return Display3DMono::camera.get(); }
    engine::GameObject* stage = nullptr;
};

TEST_F(Display3DTest, TheLastDisplayShownGetsTheCameraAndTheOthersKeepTheirPicture) {
    Display3DMono* first = Show("first", {300.7f, 200.2f});
    ASSERT_TRUE(Display3DMono::instance);
    engine::GameObject* made = Display3DMono::instance.get();
    EXPECT_NE(made, stage) << "the template is copied";
    EXPECT_TRUE(made->activeSelf());
    EXPECT_EQ(made->transform()->position(), (engine::Vector3{9000, 9000, 9000}));
    ASSERT_NE(StageCamera(), nullptr);
    EXPECT_EQ(StageCamera()->gameObject()->transform()->parent(), made->transform());
    engine::RenderTexture* firstPicture = first->renderTexture.get();
    ASSERT_NE(firstPicture, nullptr);
    EXPECT_EQ(firstPicture->width(), 300);
    EXPECT_EQ(firstPicture->height(), 200);
    EXPECT_EQ(firstPicture->depth(), 0);
    EXPECT_EQ(firstPicture->format(), engine::RenderTextureFormat::ARGB32);
    EXPECT_TRUE(first->texture->enabled());
    EXPECT_EQ(first->texture->texture(), firstPicture);
    EXPECT_EQ(StageCamera()->targetTexture.get(), firstPicture);

    Display3DMono* second = Show("second", {64, 32});
    EXPECT_EQ(Display3DMono::instance.get(), made) << "one stage";
    EXPECT_EQ(StageCamera()->targetTexture.get(), second->renderTexture.get());
    EXPECT_EQ(first->texture->texture(), firstPicture) << "the first keeps its last picture";
    StageCamera()->Render();
    EXPECT_EQ(engine::RenderLog::calls().back().destination.get(), second->renderTexture.get());

    // Only the display that has the stage puts it away.
    Display3DMono::Release(first->gameObject());
    EXPECT_TRUE(made->activeSelf());
    Display3DMono::Release(second->gameObject());
    EXPECT_FALSE(made->activeSelf());
    Display3DMono::Release(nullptr);

    // Shown again after a resize: active, the camera back, the picture as it was made.
    first->texture->rectTransform()->SetSizeDelta({500, 500});
    first->gameObject()->SetActive(false);
    first->gameObject()->SetActive(true);
    EXPECT_TRUE(made->activeSelf());
    EXPECT_EQ(first->renderTexture.get(), firstPicture);
    EXPECT_EQ(firstPicture->width(), 300);
    EXPECT_EQ(StageCamera()->targetTexture.get(), firstPicture);

    // A display that is destroyed takes its picture with it; the stage stays.
    engine::Ref<engine::RenderTexture> secondPicture = second->renderTexture;
    engine::DestroyImmediate(second->gameObject());
    EXPECT_TRUE(secondPicture.WasDestroyed());
    EXPECT_TRUE(made->activeSelf()) << "the first still shows it";
    // The one showing it: the stage goes away with it rather than onto the screen.
    engine::DestroyImmediate(first->gameObject());
    EXPECT_FALSE(made->activeSelf());
    EXPECT_TRUE(Display3DMono::instance);
}

TEST_F(Display3DTest, TheLoadingScreensStageIsUsedAndMoved) {
    auto* loading = engine::GameObject::Create("Loading_Scene(Clone)");
    auto* cam = engine::GameObject::Create("Camera");
    cam->transform()->SetParent(loading->transform());
    auto* loadingCamera = cam->AddComponent<engine::Camera>();
    Display3DMono* display = Show("display", {10, 10});
    EXPECT_EQ(Display3DMono::instance.get(), loading);
    EXPECT_EQ(loading->transform()->position(), (engine::Vector3{9000, 9000, 9000}));
    EXPECT_EQ(StageCamera(), loadingCamera);
    EXPECT_EQ(loadingCamera->targetTexture.get(), display->renderTexture.get());
}

TEST_F(Display3DTest, WithoutTemplateOrImageOrInTheRegionalEditionNothingIsShown) {
    // No template: nothing at all.
    auto* go = engine::GameObject::CreateUI("bare");
    go->AddComponent<Display3DMono>();
    EXPECT_FALSE(Display3DMono::instance);

    // No raw image: the stage is made, but the camera is not pointed anywhere.
    Display3DMono* blind = Show("blind", {}, false);
    ASSERT_NE(StageCamera(), nullptr);
    EXPECT_EQ(blind->renderTexture.get(), nullptr);
    EXPECT_EQ(StageCamera()->targetTexture.get(), nullptr);
    EXPECT_TRUE(log.Contains("no raw image"));

    // The regional edition shows no stage and leaves the image off.
    Display3DMono::Reset();
    PlatformSettings::regionalVariantAppIdentifier = "com.corva.regional";
    engine::Application::identifier = "com.corva.regional";
    Display3DMono* regional = Show("regional", {20, 20});
    EXPECT_FALSE(Display3DMono::instance);
    EXPECT_FALSE(regional->texture->enabled());
    EXPECT_EQ(regional->renderTexture.get(), nullptr);
    // Any other build shows it.
    engine::Application::identifier = "com.corva.client";
    regional->gameObject()->SetActive(false);
    regional->gameObject()->SetActive(true);
    EXPECT_TRUE(regional->texture->enabled());
    EXPECT_NE(regional->renderTexture.get(), nullptr);
}

}  // namespace
}  // namespace corva
