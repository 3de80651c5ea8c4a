// The lightmap data and the scene view keep their authored fields when their template comes
// from a bundle: the first frame applies the template's fog and lightmaps to its own copy's
// renderers and lights, and the shader switch acts.

#include <gtest/gtest.h>

#include "client/content/async_loader.h"
#include "client/content/scene_views.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Loads a prefab from a packed bundle and checks that the values stored on its components arrive
// on the copy and take effect there. The lightmap test reads the fields straight after the load,
// runs one frame, and then reads the global fog and lightmap settings and the copy's renderer and
// light. The scene-view test needs no frame, as it calls the shader switch directly. Fog and
// lightmaps are global to the process, so they are reset around each test.
class AuthoredFieldsTest : public testing::SceneContentTest {
  protected:
    void SetUp() override {
        SceneContentTest::SetUp();
        engine::RenderSettings::Reset();
        engine::LightmapSettings::Reset();
    }
    void TearDown() override {
        engine::RenderSettings::Reset();
        engine::LightmapSettings::Reset();
        SceneContentTest::TearDown();
    }
};

TEST_F(AuthoredFieldsTest, LightmapDataAppliesTheTemplatesLightingToTheInstance) {
    engine::GameObject* go = helper->LoadGameObject("Assets/Art/Prefabs/Lit.prefab");
    ASSERT_NE(go, nullptr);
    auto* data = go->GetComponent<PrefabLightmapData>();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->ShadowCastOff);
    EXPECT_TRUE(data->openEnvir);
    EXPECT_EQ(data->m_envirInfo.ambientColor, engine::Color::green());
    ASSERT_EQ(data->m_RendererInfo.size(), 2u);
    // An entry without a renderer keeps its place in the list, so the size is still 2 and the
    // later indices do not shift.
    EXPECT_EQ(data->m_RendererInfo[1].renderer.get(), nullptr);
    // The fields above are readable as soon as the load returns, but the global settings are
    // written during this frame, so the checks below have to come after it.
    Frame();  // its first frame

    EXPECT_TRUE(engine::RenderSettings::fog);
    EXPECT_EQ(engine::RenderSettings::fogMode, engine::FogMode::Linear);
    EXPECT_EQ(engine::RenderSettings::fogColor, engine::Color::red());
    EXPECT_EQ(engine::RenderSettings::fogStartDistance, 5.0f);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance, 80.0f);
    ASSERT_EQ(engine::LightmapSettings::lightmaps.size(), 1u);
    EXPECT_NE(engine::LightmapSettings::lightmaps[0].lightmapColor.get(), nullptr);
    EXPECT_NE(engine::LightmapSettings::lightmaps[0].shadowMask.get(), nullptr);
    EXPECT_EQ(engine::LightmapSettings::lightmapsMode, engine::LightmapsMode::NonDirectional);

    // The instance's own renderer and light, not the template's.
    auto* body = go->transform()->Find("Body")->gameObject()->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(data->m_RendererInfo[0].renderer.get(), body);
    EXPECT_EQ(body->lightmapIndex(), 0);
    EXPECT_EQ(body->lightmapScaleOffset().z, 0.25f);
    auto* sun = go->transform()->Find("Sun")->gameObject()->GetComponent<engine::Light>();
    EXPECT_TRUE(sun->bakingOutput.isBaked);
    EXPECT_EQ(sun->bakingOutput.lightmapBakeType, 2);
    EXPECT_EQ(sun->bakingOutput.mixedLightingMode, 1);
    // The log was cleared at the end of the fixture's SetUp, so an error from the load, or from
    // applying the entry without a renderer, would show here.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(AuthoredFieldsTest, SceneViewKeepsItsShaderSwitchesAndSettings) {
    engine::GameObject* go = helper->LoadGameObject("Assets/Art/Prefabs/Lit.prefab");
    ASSERT_NE(go, nullptr);
    auto* view = go->GetComponent<SceneViewBase>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GCTimeS, 42.0f);
    EXPECT_NE(view->landform.get(), nullptr);
    ASSERT_EQ(view->_ShaderSwitchs.size(), 1u);
    auto* body = go->transform()->Find("Body")->gameObject()->GetComponent<engine::MeshRenderer>();
    const ShaderSwitch& sw = view->_ShaderSwitchs[0];
    ASSERT_NE(sw.Orignal.get(), nullptr);
    ASSERT_NE(sw.ChangTo.get(), nullptr);
    // The first argument picks the entry in _ShaderSwitchs; true puts on the shader of ChangTo and
    // false puts back that of Orignal. Body is a child of the object passed in, so the switch has
    // to reach renderers further down the hierarchy. Switching on first gives the way back
    // something to undo.
    view->ChageShader(0, go, true);
    EXPECT_EQ(body->sharedMaterial()->shaderName(), sw.ChangTo->name());
    view->ChageShader(0, go, false);
    EXPECT_EQ(body->sharedMaterial()->shaderName(), sw.Orignal->name());
}

}  // namespace
}  // namespace corva
