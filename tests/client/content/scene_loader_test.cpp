// Level scenes: bundle references per open level, the asynchronous load's progress and
// finish calls, refusals, and the scene-loaded notification.

#include <gtest/gtest.h>

#include "client/content/scene_loader.h"
#include "client/core/scene_events.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Tests level loading on packed levels by counting the references held on their bundles and
// looking for the root object that each level creates. A listener added for each test notes the
// name of every scene loaded, with a plus sign for an additive one, so order and mode can be
// compared. Synchronous loads show their effect at once, while asynchronous loads and closing a
// scene need frames to run.
class SceneLoaderTest : public testing::SceneContentTest {
  protected:
    void SetUp() override {
        SceneContentTest::SetUp();
        listener = SceneEvents::AddSceneLoaded([this](engine::Scene* s, LoadSceneMode mode) {
            loaded.push_back(s->name() + (mode == LoadSceneMode::Additive ? "+" : ""));
        });
    }
    void TearDown() override {
        // The callback captures this test object, so it has to be removed before the object goes
        // away, or a later scene load would call into freed memory.
        SceneEvents::RemoveSceneLoaded(listener);
        SceneContentTest::TearDown();
    }
    uint64_t listener = 0;
    std::vector<std::string> loaded;
};

TEST_F(SceneLoaderTest, NextLevelGivesThePreviousBundleBackFirst) {
    SceneLoader::LoadScene("LevelA");
    EXPECT_NE(engine::GameObject::Find("A_Root"), nullptr);
    EXPECT_EQ(Count("levels/a"), 1);
    EXPECT_EQ(Count("levels/shared"), 1);
    const int filesBefore = engine::AssetBundleTesting::loadFromFileCalls();
    SceneLoader::LoadScene("LevelA");  // again: released, then loaded again
    // Giving the old references back first drops levels/a and levels/shared to zero, so both files
    // are opened again: two more calls. Loading before releasing would have found both still in
    // memory and opened none.
    EXPECT_EQ(engine::AssetBundleTesting::loadFromFileCalls(), filesBefore + 2);
    EXPECT_EQ(Count("levels/a"), 1);
    SceneLoader::LoadScene("LevelB");
    EXPECT_FALSE(Loaded("levels/a"));
    EXPECT_EQ(Count("levels/b"), 1);
    // LevelB uses the shared bundle too: LevelA's reference was returned and LevelB's taken, which
    // leaves 1 and not 2.
    EXPECT_EQ(Count("levels/shared"), 1);
    EXPECT_EQ(engine::GameObject::Find("A_Root"), nullptr);
    EXPECT_NE(engine::GameObject::Find("B_Root"), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"LevelA", "LevelA", "LevelB"}));
}

TEST_F(SceneLoaderTest, AdditiveLevelKeepsTheOpenLevelsBundle) {
    SceneLoader::LoadScene("LevelA");
    SceneLoader::LoadSceneAdd("Hud");
    // LevelA is still open: its bundle stays.
    EXPECT_EQ(Count("levels/a"), 1);
    EXPECT_EQ(Count("levels/hud"), 1);
    EXPECT_EQ(SceneLoader::HeldLevels(), (std::vector<std::string>{"LevelA", "Hud"}));
    SceneLoader::DeacitveScene("Hud");
    EXPECT_EQ(Count("levels/hud"), 1);  // until the scene has closed
    Frame();
    EXPECT_FALSE(Loaded("levels/hud"));
    EXPECT_EQ(Count("levels/a"), 1);
    SceneLoader::DeacitveScene("Nothing");  // only asks the engine
    EXPECT_EQ(Count("levels/a"), 1);
}

TEST_F(SceneLoaderTest, AsyncLoadReportsProgressThenFinishesOnce) {
    std::vector<std::string> calls;
    SceneLoader::LoadSceneAsync(
        "LevelA", [&] { calls.push_back("finish"); },
        [&](float p) { calls.push_back(std::to_string(static_cast<int>(p * 100))); });
    // The flag is up as soon as the call returns, before any frame, and that is what makes the
    // next request a refused one.
    EXPECT_TRUE(SceneLoader::loading());
    bool refusedCalled = false;
    SceneLoader::LoadSceneAsync(
        "LevelB", [&] { refusedCalled = true; }, [&](float) { refusedCalled = true; });
    EXPECT_TRUE(log.Contains("SceneLoader is working."));
    Frames(4);
    EXPECT_FALSE(SceneLoader::loading());
    EXPECT_FALSE(refusedCalled);
    // Progress arrives as a fraction, here 0.5 and then 1, noted as 50 and 100. The finish call
    // comes after the last progress call, and once.
    EXPECT_EQ(calls, (std::vector<std::string>{"50", "100", "finish"}));
    // The refused level is dropped and not queued: LevelB does not load after LevelA is done.
    EXPECT_EQ(loaded, (std::vector<std::string>{"LevelA"}));
    EXPECT_EQ(Count("levels/a"), 1);
}

TEST_F(SceneLoaderTest, SyncLoadDuringAsyncLoadKeepsTheLoadingLevelsBundle) {
    SceneLoader::LoadScene("Hud");
    // Three frames to complete keep LevelA in flight while the synchronous load below replaces the
    // open level.
    engine::SceneLoadingTesting::SetFramesToComplete(3);
    bool finished = false;
    SceneLoader::LoadSceneAsyncAdd(
        "LevelA", [&] { finished = true; }, nullptr);
    SceneLoader::LoadScene("LevelB");  // replaces Hud; LevelA is still loading
    EXPECT_FALSE(Loaded("levels/hud"));
    // LevelA is not open yet, but it already holds its reference. Releasing everything except the
    // new level would unload the bundle in the middle of its load.
    EXPECT_EQ(Count("levels/a"), 1);
    Frames(4);
    EXPECT_TRUE(finished);
    EXPECT_NE(engine::GameObject::Find("A_Root"), nullptr);
    EXPECT_EQ(Count("levels/a"), 1);
    EXPECT_EQ(Count("levels/b"), 1);
}

TEST_F(SceneLoaderTest, UnknownSceneOpensNothingAndHoldsNothing) {
    bool called = false;
    SceneLoader::LoadSceneAsync(
        "Nowhere", [&] { called = true; }, nullptr);
    // An unknown name is turned down within the call itself, so the loader is free again at once
    // and the finish callback is not called later either.
    EXPECT_FALSE(SceneLoader::loading());
    Frames(3);
    EXPECT_FALSE(called);
    EXPECT_TRUE(SceneLoader::HeldLevels().empty());
    // A built-in scene loads by name without a bundle.
    engine::SceneManager::RegisterBuiltInScene(
        "Boot", 0, [](engine::Scene&) { engine::GameObject::Create("BootRoot"); });
    SceneLoader::LoadScene("Boot");
    EXPECT_NE(engine::GameObject::Find("BootRoot"), nullptr);
    EXPECT_EQ(SceneLoader::lastAssetBundle(), nullptr);
}

}  // namespace
}  // namespace corva
