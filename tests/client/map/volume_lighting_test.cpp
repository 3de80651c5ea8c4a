// The volumetric light through the frame loop: the volume settings the stack resolves, the
// pass's material values, the global main texture, and the two blits through a temporary
// target in the render log; nothing without post-processing, light or settings (one error
// line for missing settings), nothing but an error line without the shader.

#include <gtest/gtest.h>

#include "client/map/map_types.h"
#include "client/map/render_features.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/render_types.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::RenderCall;
using engine::RenderLog;

constexpr const char* kMissing = "VolumLighting为空";

// Every test starts from one camera with post-processing on and no volume in the scene. The tests
// add volumes and the feature themselves, then run frames and read what the render log and the
// captured log hold.
class VolumeLightingTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        RegisterMapTypes();
        // The blit test expects this size of both the camera target and the temporary one, so the
        // two places change together.
        engine::Screen::width = 640;
        engine::Screen::height = 360;
        auto* camGo = GameObject::Create("Main Camera");
        camGo->transform()->SetPosition({0, 10, -10});
        camGo->transform()->SetEulerAngles({45, 0, 0});
        camera = camGo->AddComponent<engine::Camera>();
        camera->renderPostProcessing = true;
    }
    // Only the intensity is overridden, so the other settings resolve to their defaults unless a
    // test overrides them too. Each call makes a new game object, which lets several volumes exist
    // at once.
    VolumLighting* Volume(float intensity) {
        auto* v = GameObject::Create("volume")->AddComponent<VolumLighting>();
        v->lightIntensity.Override(intensity);
        return v;
    }
    // May be called again within a test: adding is done once, so the same feature comes back. The
    // material is made while adding, so anything that affects the shader lookup has to be set up
    // before this call.
    VolumeLightingFeature* Feature() {
        AddMapRenderFeatures();
        return engine::RenderPipeline::GetFeature<VolumeLightingFeature>();
    }
    // Returns copies in log order, so a result taken earlier stays usable after RenderLog::Clear.
    std::vector<RenderCall> Blits() const {
        std::vector<RenderCall> out;
        for (const RenderCall& c : RenderLog::calls())
            if (c.kind == RenderCall::Kind::Blit) out.push_back(c);
        return out;
    }
    engine::Camera* camera = nullptr;
};

TEST_F(VolumeLightingTest, EachFrameTheCameraTargetIsDrawnBackThroughTheEffect) {
    VolumeLightingFeature* feature = Feature();
    ASSERT_NE(feature, nullptr);
    AddMapRenderFeatures();
    EXPECT_EQ(engine::RenderPipeline::features().size(), 1u) << "added once";
    engine::Material* mat = feature->volumeLightingPass->volumeLightingMaterail.get();
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shaderName(), "Custom/VolumeLighting");
    EXPECT_EQ(feature->volumeLightingPass->renderPassEvent,
              engine::RenderPassEvent::BeforeRenderingPostProcessing);
    EXPECT_EQ(static_cast<int>(feature->settings.Event), 550);

    VolumLighting* v = Volume(2.5f);
    v->maxStep.Override(64);
    v->sunPos.Override({1, 2, 3, 4});
    auto* sunTex = engine::NewAsset<engine::Texture2D>(4, 4);
    v->sunEffectTex.Override(engine::Ref<engine::Texture2D>(sunTex));
    Frames(1);

    const auto blits = Blits();
    ASSERT_EQ(blits.size(), 2u);
    // The test doesn't know the camera's target beforehand. It takes it from the first blit's
    // source and then requires the second blit to end in the same texture.
    engine::RenderTexture* target = blits[0].source.get();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width(), 640);
    EXPECT_EQ(target->height(), 360);
    engine::RenderTexture* temp = blits[0].destination.get();
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->isTemporary());
    EXPECT_EQ(temp->width(), 640);
    EXPECT_EQ(temp->height(), 360);
    EXPECT_EQ(temp->depth(), 0);
    EXPECT_EQ(temp->filterMode(), engine::FilterMode::Point);
    EXPECT_EQ(temp->format(), engine::RenderTextureFormat::Default);
    EXPECT_EQ(blits[0].material.get(), nullptr) << "a plain copy first";
    EXPECT_EQ(blits[1].source.get(), temp);
    EXPECT_EQ(blits[1].destination.get(), target);
    // The effect reads the scene colour while writing to the camera target. A texture can't be
    // sampled and drawn to in the same draw, hence the plain copy into the temporary one first.
    EXPECT_EQ(blits[1].material.get(), mat);
    EXPECT_EQ(blits[1].pass, 0);
    EXPECT_EQ(engine::RenderTexture::temporariesInUse(), 0) << "given back after the camera";
    // The global texture is the camera target itself, not the temporary copy.
    EXPECT_EQ(engine::ShaderGlobals::GetTexture("_MainTex"), target);

    // Overridden settings, and the defaults of the rest.
    EXPECT_EQ(mat->GetInt("_MaxStep"), 64);
    EXPECT_FLOAT_EQ(mat->GetFloat("_LightIntensity"), 2.5f);
    EXPECT_FLOAT_EQ(mat->GetFloat("_MaxDistance"), 1000);
    EXPECT_FLOAT_EQ(mat->GetFloat("_StepSize"), 0.1f);
    EXPECT_EQ(mat->GetColor("_LightColor"), (engine::Color{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(mat->GetVector("_SunPos"), (engine::Vector4{1, 2, 3, 4}));
    EXPECT_EQ(mat->GetTexture("_SunEffectTex"), sunTex);
    for (const char* name : {"_SunCircleSize", "_SunCirclePow", "_SunCircleStrength"})
        EXPECT_FLOAT_EQ(mat->GetFloat(name), 1) << name;
    // The order matters: projection times view. The camera hasn't moved since the frame, so
    // computing the matrix here gives what the pass should have seen.
    const engine::Matrix4x4 vp = camera->projectionMatrix() * camera->worldToCameraMatrix();
    EXPECT_TRUE(mat->GetMatrix("_mainCameraVP").Equals(vp));

    // Every frame again, into the same target and the same pooled temporary.
    RenderLog::Clear();
    Frames(2);
    const auto again = Blits();
    ASSERT_EQ(again.size(), 4u);
    // Two frames log four blits, so index 2 is the first blit of the second frame. Equal pointers
    // show that the temporary target was reused, not allocated anew.
    EXPECT_EQ(again[2].source.get(), target);
    EXPECT_EQ(again[2].destination.get(), temp);

    // A camera with a texture of its own works on that texture.
    auto* rt = engine::NewAsset<engine::RenderTexture>(128, 64, 24);
    camera->targetTexture = rt;
    RenderLog::Clear();
    Frames(1);
    const auto own = Blits();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].source.get(), rt);
    // The temporary target takes its size from the camera's texture, 128 wide, and no longer from
    // the 640 of the screen.
    EXPECT_EQ(own[0].destination->width(), 128);
    EXPECT_EQ(own[1].destination.get(), rt);
}

TEST_F(VolumeLightingTest, NothingIsDrawnWithoutPostProcessingLightOrSettings) {
    Feature();
    struct Case {
        const char* what;
        bool postProcessing;
        bool volume;
        float intensity;
        size_t errors;
    };
    // The last two rows differ only in post-processing and pin the order of the checks: a camera
    // without it is left before the settings are looked up, so their absence logs nothing.
    const Case cases[] = {
        {"light intensity 0", true, true, 0.0f, 0},
        {"negative light intensity", true, true, -1.0f, 0},
        {"camera without post-processing", false, true, 3.0f, 0},
        {"no settings in the scene", true, false, 0.0f, 1},
        {"no settings, no post-processing", false, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->renderPostProcessing = c.postProcessing;
        VolumLighting* v = c.volume ? Volume(c.intensity) : nullptr;
        RenderLog::Clear();
        // Both logs are emptied per case, so the counts below belong to this row alone.
        log.Clear();
        // Three frames against an expected count of at most one error: a line repeated every frame
        // would give 3 and fail.
        Frames(3);
        EXPECT_TRUE(RenderLog::calls().empty());
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors);
        EXPECT_EQ(log.Contains(kMissing), c.errors > 0);
        // Without this the volume would stay in the scene, and the rows that expect no settings
        // would still find some.
        if (v) engine::DestroyImmediate(v->gameObject());
    }
}

TEST_F(VolumeLightingTest, TheStackLaysOverriddenSettingsOfEnabledVolumesInEnableOrder) {
    auto& stack = engine::VolumeManager::stack();
    EXPECT_EQ(stack.GetComponent<VolumLighting>(), nullptr);
    VolumLighting* a = Volume(1);
    a->maxStep.Override(10);
    // Writing the value directly leaves the setting unmarked as overridden, so the stack ignores
    // the 7 and resolves 0.1.
    a->stepSize.value = 7;  // not overridden: the default stays
    VolumLighting* b = Volume(4);
    b->lightColor.Override(engine::Color::red());
    VolumLighting* got = stack.GetComponent<VolumLighting>();
    ASSERT_NE(got, nullptr);
    // The stack hands out a resolved object of its own, not one of the volumes, so the blended
    // values don't alter a volume's settings.
    EXPECT_NE(got, a);
    // Settings are laid one by one: b was enabled later, so its intensity 4 beats the 1 of a,
    // while the 10 for maxStep survives because b doesn't override it.
    EXPECT_FLOAT_EQ(got->lightIntensity.value, 4);
    EXPECT_EQ(got->maxStep.value, 10);
    EXPECT_FLOAT_EQ(got->stepSize.value, 0.1f);
    EXPECT_EQ(got->lightColor.value, engine::Color::red());
    EXPECT_TRUE(got->IsActive());
    EXPECT_FALSE(got->IsTileCompatible());
    // Enabled again, a comes last and wins; switched off, b no longer counts.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_FLOAT_EQ(stack.GetComponent<VolumLighting>()->lightIntensity.value, 1);
    b->gameObject()->SetActive(false);
    got = stack.GetComponent<VolumLighting>();
    // The red of b is gone and the default is back, so values from an earlier resolve don't
    // linger.
    EXPECT_EQ(got->lightColor.value, (engine::Color{0.8f, 0.8f, 0.8f, 1}));
    a->SetEnabled(false);
    EXPECT_EQ(stack.GetComponent<VolumLighting>(), nullptr);

    // The missing-settings line comes back once the settings were there in between.
    Feature();
    Frames(2);
    a->SetEnabled(true);
    Frames(1);
    a->SetEnabled(false);
    Frames(2);
    // Two frames without settings log one line, the frame with settings arms it again, and the
    // last two frames log the second. That makes 2, where one line per frame would make 4.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST_F(VolumeLightingTest, WithoutTheShaderThePassSaysSoOnceAndDrawsNothing) {
    // Has to come before Feature(), because the shader is looked up when the feature is added. The
    // error is expected right after that, before any frame has run.
    engine::Shader::MarkMissing("Custom/VolumeLighting");
    VolumeLightingFeature* feature = Feature();
    EXPECT_TRUE(log.Contains("Custom/VolumeLighting路径下无法找到着色器"));
    EXPECT_EQ(feature->volumeLightingPass->volumeLightingMaterail.get(), nullptr);
    // With valid settings and post-processing on, the missing material is the one reason left for
    // drawing nothing.
    Volume(2);
    log.Clear();
    Frames(2);
    EXPECT_TRUE(Blits().empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(VolumeLightingTest, RemovingTheFeatureDestroysTheMaterial) {
    engine::Material* mat = Feature()->volumeLightingPass->volumeLightingMaterail.get();
    ASSERT_NE(mat, nullptr);
    // The reference reads as empty once the object is destroyed. The raw pointer would keep its
    // old value and prove nothing.
    engine::Ref<engine::Material> ref(mat);
    engine::RenderPipeline::Reset();
    EXPECT_FALSE(ref);
    Volume(2);
    Frames(1);
    EXPECT_TRUE(Blits().empty());
}

}  // namespace
}  // namespace corva::testing
