// Loader components, stored lightmaps and sprite keys.

#include <gtest/gtest.h>

#include "client/content/async_loader.h"
#include "engine/scene/transform.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Checks three pieces of scene content: a component that loads a prefab asynchronously below
// itself, stored lightmaps applied to renderers and lights, and integer sprite keys. The loader
// tests step the scene fixture's frames to let a load finish, then look at the hierarchy and at
// the bundle's reference count. The lightmap test runs without that fixture, so it resets the
// world and the global render settings itself, before and after. The sprite test works on plain
// values and a small JSON list.
constexpr const char* kSoldier = "Assets/Art/Prefabs/Soldier.prefab";

class AsyncLoaderTest : public testing::SceneContentTest {
  protected:
    // A loader on a new object; the path is set before the object wakes, as a template's is.
    AsyncLoader* MakeLoader(const char* path) {
        engine::GameObject* go = engine::GameObject::Create("Holder");
        go->SetActive(false);
        auto* l = go->AddComponent<AsyncLoader>();
        l->path = path;
        go->SetActive(true);
        return l;
    }
};

TEST_F(AsyncLoaderTest, LoadsAtCreationAndPlacesTheInstanceUnderItself) {
    AsyncLoader* l = MakeLoader(kSoldier);
    Frames(4);
    ASSERT_TRUE(l->go);
    EXPECT_EQ(l->go->transform()->parent(), l->transform());
    EXPECT_EQ(l->go->transform()->localScale(), engine::Vector3::one());
    EXPECT_EQ(Count("prefabs/units"), 1);  // owned by the instance's node
}

TEST_F(AsyncLoaderTest, DestroyedBeforeArrivalDestroysTheLateInstance) {
    AsyncLoader* l = MakeLoader(kSoldier);
    // No frame has run yet, so the load started on waking is still in flight when its owner goes.
    engine::DestroyImmediate(l->gameObject());
    Frames(4);
    EXPECT_EQ(engine::GameObject::Find("Soldier(Clone)"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Soldier"), nullptr);
    EXPECT_FALSE(Loaded("prefabs/units"));  // the node gave its reference back
}

TEST_F(AsyncLoaderTest, TwoQuickLoadsKeepTheLastInstance) {
    AsyncLoader* l = MakeLoader(kSoldier);
    // Waking already started one load, so this is the second in flight. One child and one bundle
    // reference at the end show that the first load left neither an instance nor a count behind.
    l->LoadResAsync();
    Frames(4);
    ASSERT_TRUE(l->go);
    EXPECT_EQ(l->transform()->childCount(), 1);
    EXPECT_EQ(Count("prefabs/units"), 1);
}

TEST(PrefabLightmapDataTest, ModeAndIndexTable) {
    engine::ResetWorld();
    engine::LightmapSettings::Reset();
    engine::GameObject* go = engine::GameObject::Create("Lit");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    auto* light = go->AddComponent<engine::Light>();
    auto* tex = engine::NewAsset<engine::Texture2D>(1, 1);
    engine::Ref<engine::Texture2D> t(tex);
    struct Case {
        std::vector<engine::Ref<engine::Texture2D>> dirs;
        int index;
        engine::LightmapsMode mode;
        int want;
    } cases[] = {
        {{t, t}, 1, engine::LightmapsMode::CombinedDirectional, 1},
        {{t, nullptr}, 1, engine::LightmapsMode::NonDirectional, 1},
        {{t}, -1, engine::LightmapsMode::NonDirectional, 0},
        {{t, t}, 2, engine::LightmapsMode::CombinedDirectional, 0},
    };
    for (const Case& c : cases) {
        PrefabLightmapData data;
        data.m_Lightmaps = {t, t};
        data.m_LightmapsDir = c.dirs;
        data.m_ShadowMasks = {t};
        // The second entry has no renderer and must be passed over without stopping the rest.
        data.m_RendererInfo = {{engine::Ref<engine::Renderer>(r), c.index, {1, 1, 0.5f, 0}},
                               {nullptr, 0, {}}};
        data.m_LightInfo = {{engine::Ref<engine::Light>(light), 2, 1}};
        data.InitLightData();
        EXPECT_EQ(engine::LightmapSettings::lightmapsMode, c.mode);
        ASSERT_EQ(engine::LightmapSettings::lightmaps.size(), 2u);
        EXPECT_EQ(engine::LightmapSettings::lightmaps[0].lightmapDir.get(), tex);
        // One shadow mask is given for two lightmaps, so the second lightmap gets null instead of
        // a read past the list's end.
        EXPECT_EQ(engine::LightmapSettings::lightmaps[1].shadowMask.get(), nullptr);
        EXPECT_EQ(r->lightmapIndex(), c.want);
        EXPECT_EQ(r->lightmapScaleOffset().z, 0.5f);
        EXPECT_TRUE(light->bakingOutput.isBaked);
        EXPECT_EQ(light->bakingOutput.lightmapBakeType, 2);
    }
    PrefabLightmapData fog;
    fog.fogOpen = true;
    fog.m_fogInfo = {engine::Color::red(), engine::FogMode::Linear, 5, 50};
    fog.InitFogInfo();
    EXPECT_TRUE(engine::RenderSettings::fog);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance, 50);
    fog.RemoveFog();
    EXPECT_FALSE(engine::RenderSettings::fog);
    engine::DestroyAsset(tex);
    engine::LightmapSettings::Reset();
    engine::RenderSettings::Reset();
    engine::ResetWorld();
}

TEST(SpritesConfigTest, KeysAndLookups) {
    int g = 0, i = 0;
    // The key is group * 10000 + index: 3 * 10000 + 25 = 30025.
    EXPECT_EQ(SpritesManager::GetKeyValue(3, 25), 30025);
    SpritesManager::GetGroupAndIndex(30025, g, i);
    EXPECT_EQ(std::make_pair(g, i), std::make_pair(3, 25));
    // A negative key splits as C++ division does, towards zero: -5 / 10000 is 0 and the remainder
    // stays -5.
    SpritesManager::GetGroupAndIndex(-5, g, i);
    EXPECT_EQ(std::make_pair(g, i), std::make_pair(0, -5));
    SpritesConfig c = SpritesConfig::FromJson(nlohmann::json::parse(
        R"({"sprites":[{"key":1,"path":"a"},{"key":2,"path":"b"},{"key":1,"path":"c"}]})"));
    // The result is the position in the list, not the key: key 2 is the second entry, so 1.
    EXPECT_EQ(c.KeyToIndex(2), 1);
    EXPECT_EQ(c.KeyToIndex(9), -1);
    EXPECT_EQ(c.GetSpritePath(1), "a");  // the first of a repeated key
    EXPECT_EQ(c.GetSpritePath(9), "");
    EXPECT_EQ(c.GetSpriteData(9), nullptr);
}

}  // namespace
}  // namespace corva
