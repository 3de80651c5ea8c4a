// Scenes by name from bundles and built-ins: single and additive, synchronous and
// asynchronous, unload by name, and a bundle unloaded while its scene loads.

#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/scene_loading.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

namespace SM = engine::SceneManager;

// Loaded bundles, registered scenes and pending loads outlast a single test, so both subsystems
// are reset before and after each one.
class SceneLoadingTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::AssetBundleTesting::Reset();
        engine::SceneLoadingTesting::Reset();
        // The bundle is built in memory and holds one scene with a single root object, which is
        // why rootCount() is 1 later on.
        engine::BundleWriter w("levels/a");
        w.AddScene("LevelA", "Assets/Levels/LevelA.corva",
                   nlohmann::json::array({{{"name", "A_Root"}}}));
        bundle = engine::AssetBundle::LoadFromMemory(w.Build());
        // A fatal failure here leaves SetUp at once. The test body is then skipped, but TearDown
        // still runs.
        ASSERT_NE(bundle, nullptr);
        SM::RegisterBuiltInScene("Boot", 0,
                                 [](engine::Scene&) { engine::GameObject::Create("BootRoot"); });
    }
    void TearDown() override {
        // The loader is reset before the bundles, and both before the base fixture takes the
        // engine down.
        engine::SceneLoadingTesting::Reset();
        engine::AssetBundleTesting::Reset();
        EngineTest::TearDown();
    }
    engine::AssetBundle* bundle = nullptr;
};

TEST_F(SceneLoadingTest, SingleAndAdditiveSyncLoads) {
    ASSERT_NE(SM::LoadScene("Boot"), nullptr);
    EXPECT_EQ(SM::GetActiveScene()->buildIndex(), 0);
    engine::Scene* a = SM::LoadScene("LevelA", engine::LoadSceneMode::Additive);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SM::GetActiveScene()->name(), "Boot");  // additive leaves the active scene
    EXPECT_EQ(a->rootCount(), 1);
    EXPECT_NE(engine::GameObject::Find("BootRoot"), nullptr);
    // The default mode replaces everything open, both Boot and the LevelA added before. One scene
    // is left, and the pointer a is not used after this.
    SM::LoadScene("LevelA");
    EXPECT_EQ(engine::GameObject::Find("BootRoot"), nullptr);
    EXPECT_EQ(SM::LoadedScenes().size(), 1u);
    EXPECT_EQ(SM::LoadScene("Nowhere"), nullptr);
    EXPECT_TRUE(log.Contains("Scene 'Nowhere' couldn't be loaded"));
    // An unknown name yields no operation at all, so callers must check for null before they wait
    // on it.
    EXPECT_EQ(SM::LoadSceneAsync("Nowhere"), nullptr);
}

TEST_F(SceneLoadingTest, AsyncLoadProgressesThenOpens) {
    auto op = SM::LoadSceneAsync("LevelA", engine::LoadSceneMode::Additive);
    ASSERT_NE(op, nullptr);
    int fired = 0;
    // The callback is registered before the first pump and holds locals by reference. It must run
    // once, with the scene already set.
    op->OnCompleted([&](engine::AsyncOperation& o) {
        ++fired;
        EXPECT_NE(o.scene(), nullptr);
    });
    EXPECT_EQ(op->progress(), 0);
    // Loading takes two pumps: the first brings progress from 0 to 0.5, the second opens the scene
    // and completes the operation. Unloading below needs one.
    engine::SceneLoadingTesting::Pump();
    EXPECT_FLOAT_EQ(op->progress(), 0.5f);
    EXPECT_FALSE(op->isDone());
    engine::SceneLoadingTesting::Pump();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(fired, 1);
    auto un = SM::UnloadSceneAsync("LevelA");
    ASSERT_NE(un, nullptr);
    EXPECT_EQ(SM::UnloadSceneAsync("Missing"), nullptr);
    engine::SceneLoadingTesting::Pump();
    EXPECT_TRUE(un->isDone());
    // The finished operation can outlive its scene, and it then reports null instead of a stale
    // pointer.
    EXPECT_EQ(op->scene(), nullptr);  // closed since
    EXPECT_EQ(SM::GetSceneByName("LevelA"), nullptr);
}

TEST_F(SceneLoadingTest, BundleUnloadedWhileLoadingOpensNothing) {
    auto op = SM::LoadSceneAsync("LevelA");
    // The bundle goes away after the load was requested but before any pump. The operation must
    // still complete, with no scene, or whoever waits for isDone() would wait forever.
    bundle->Unload(true);
    engine::SceneLoadingTesting::Pump();
    engine::SceneLoadingTesting::Pump();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->scene(), nullptr);
    EXPECT_TRUE(log.Contains("its AssetBundle was unloaded"));
}

}  // namespace
}  // namespace corva
