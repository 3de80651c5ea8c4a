// Asynchronous loads and bundle requests: answer timing, slots, merging, cancelling, and the
// requester that throws.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/assets/text_asset.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "loader_fixture.h"

namespace corva {
namespace {

using testing::LoaderTest;

// Matches the paths BuildContent writes: text i sits alone in bundle "many/b" plus i, so
// ManyPath(3) needs just "many/b3". Different numbers therefore mean separate bundle loads.
std::string ManyPath(int i) {
    return "Assets/Data/many/t" + std::to_string(i) + ".txt";
}

TEST_F(LoaderTest, AnswerTiming) {
    int answers = 0;
    auto count = [&](engine::Object*) { ++answers; };
    // Failures found before any load starts are answered inside the call.
    helper->LoadObjectAsync("", nullptr, count);
    helper->LoadObjectAsync("Assets/Unknown.prefab", nullptr, count);
    EXPECT_EQ(answers, 2);
    // The coroutine form follows the same rule: an operation that fails up front is already done
    // when returned, so a waiter has nothing to wait for.
    auto op = helper->CO_LoadAsync("");
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->result(), nullptr);
    // An uncached bundle answers in a later frame; a cached one inside the call.
    engine::Material* got = nullptr;
    helper->LoadMaterialAsync("Assets/Art/Mat/m.mat", nullptr,
                              [&](engine::Material* m) { got = m; });
    // Still null right after the call, which proves that the answer did not come from inside it.
    EXPECT_EQ(got, nullptr);
    Frames(3);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Count("mat/common"), 1);
    EXPECT_EQ(Count("tex/common"), 1);
    EXPECT_TRUE(got->GetTexture("_MainTex"));
    got = nullptr;
    helper->LoadMaterialAsync("Assets/Art/Mat/m.mat", nullptr,
                              [&](engine::Material* m) { got = m; });
    EXPECT_NE(got, nullptr);
    // Each load takes one reference on the main bundle and one on its dependency, even when both
    // come from the cache. Two loads of the material therefore give 2 and 2.
    EXPECT_EQ(Count("mat/common"), 2);
    EXPECT_EQ(Count("tex/common"), 2);
    // A null callback still loads and counts.
    helper->LoadMaterialAsync("Assets/Art/Mat/m.mat", nullptr, nullptr);
    EXPECT_EQ(Count("mat/common"), 3);
    // Release off: at once, with nulls.
    client.release = false;
    // The counter still holds the 2 from the early failures, so it is reset before this part
    // counts again.
    answers = 0;
    helper->LoadObjectAsync("Assets/Art/Mat/m.mat", nullptr, count);
    EXPECT_EQ(answers, 1);
}

TEST_F(LoaderTest, AsyncNodesAndInstances) {
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    engine::GameObject* made = nullptr;
    // Loading through a node charges the bundle reference to that node, so the instance gets no
    // node of its own and the reference lives as long as the holder.
    node->LoadGameObjectAsync("Assets/Art/UI/Panel.prefab",
                              [&](engine::GameObject* go) { made = go; });
    engine::GameObject* free = nullptr;
    // With true, the new instance carries its own ResourceNode, and destroying the instance gives
    // the reference back.
    helper->LoadGameObjectAsync("Assets/Art/UI/Panel.prefab", true,
                                [&](engine::GameObject* go) { free = go; });
    engine::GameObject* bare = nullptr;
    // With false and no node, nothing owns the reference. It stays until someone returns it by
    // path, as the end of this test does.
    helper->LoadGameObjectAsync("Assets/Art/UI/Panel.prefab", engine::Vector3{1, 0, 0},
                                engine::Quaternion::identity(), false,
                                [&](engine::GameObject* go) { bare = go; });
    auto op = helper->CO_LoadGameObjectAsync("Assets/Art/UI/Panel.prefab", true);
    Frames(3);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(free, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(node->RefCount("ui/panel"), 1);
    EXPECT_EQ(made->GetComponent<ResourceNode>(), nullptr);
    EXPECT_EQ(free->GetComponent<ResourceNode>()->RefCount("ui/panel"), 1);
    EXPECT_EQ(bare->GetComponent<ResourceNode>(), nullptr);
    // One reference for each of the four requests: node, free, bare and the coroutine. The shared
    // dependency is counted the same way.
    EXPECT_EQ(Count("ui/panel"), 4);
    EXPECT_EQ(Count("tex/common"), 4);
    // One engine load per bundle for all four requests.
    EXPECT_EQ(engine::AssetBundleTesting::asyncLoadsStarted(), 3);
    // The holder, free and the coroutine's object each return one reference, so 4 - 3 leaves 1.
    // The object in made needs no call here, since its reference belongs to the holder's node.
    engine::DestroyImmediate(holder);
    engine::DestroyImmediate(free);
    engine::DestroyImmediate(static_cast<engine::GameObject*>(op->result()));
    EXPECT_EQ(Count("ui/panel"), 1);  // the node-less load keeps its reference
    // Returning the last reference by path also releases the dependencies, which is why the whole
    // cache is empty afterwards.
    helper->RemoveRefWithResPath("Assets/Art/UI/Panel.prefab");
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
}

TEST_F(LoaderTest, MissingAssetOrBundleAsync) {
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    int answers = 0;
    // A marker that is never dereferenced. It tells a callback that delivered null from one that
    // never ran.
    engine::Texture2D* tex = reinterpret_cast<engine::Texture2D*>(1);
    // The entry's short name "notes" is a text, not a texture.
    helper->LoadTextureAsync("Assets/Data/notes.txt", node, [&](engine::Texture2D* t) {
        ++answers;
        tex = t;
    });
    Frames(2);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(tex, nullptr);
    EXPECT_TRUE(
        log.Contains("Can not load asset <Assets/Data/notes.txt> from asset bundle <text/notes>"));
    // The bundle itself loaded, but the asset was not in it as a texture, so the reference is
    // given back and the bundle is unloaded.
    EXPECT_EQ(node->RefCount("text/notes"), 0);
    EXPECT_FALSE(Loaded("text/notes"));
    // Damaged and missing bundles: null, the log line, no crash.
    for (const char* path : {"Assets/Art/Bad/bad.prefab", "Assets/Art/Absent/a.prefab"}) {
        log.Clear();
        int calls = 0;
        engine::GameObject* go = reinterpret_cast<engine::GameObject*>(1);
        helper->LoadGameObjectAsync(path, true, [&](engine::GameObject* g) {
            ++calls;
            go = g;
        });
        Frames(2);
        EXPECT_EQ(calls, 1) << path;
        EXPECT_EQ(go, nullptr) << path;
        EXPECT_TRUE(log.Contains(std::string("LoadGameObjectAsync:") + path + " failed")) << path;
    }
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
    // A lost dependency: the request still completes.
    engine::GameObject* lost = nullptr;
    helper->LoadGameObjectAsync("Assets/Art/Lost/lost.prefab", true,
                                [&](engine::GameObject* g) { lost = g; });
    Frames(2);
    EXPECT_NE(lost, nullptr);
}

TEST_F(LoaderTest, AtMostTenLoadsInFlight) {
    // Held loads start but do not complete, so the slot counts stay still while they are checked.
    engine::AssetBundleTesting::HoldAll(true);
    int answers = 0;
    for (int i = 0; i < 12; ++i)
        helper->LoadAsync<engine::TextAsset>(
            ManyPath(i),
            [&](engine::TextAsset* t, engine::AssetBundle*) { answers += t != nullptr; });
    // Of 12 requests for 12 different bundles, 10 start at once and 2 wait in the queue.
    EXPECT_EQ(engine::AssetBundleTesting::asyncLoadsStarted(), 10);
    EXPECT_EQ(helper->loadingCount(), 10);
    EXPECT_EQ(helper->waitingCount(), 2);
    // Frames alone start nothing new. Only a finished load frees a slot.
    Frames(2);
    EXPECT_EQ(engine::AssetBundleTesting::asyncLoadsStarted(), 10);
    engine::AssetBundleTesting::Release("many/b0");
    Frame();
    EXPECT_EQ(answers, 1);
    // One completion frees one slot and the queue refills it in the same frame: 10 + 1 = 11
    // started, 10 still in flight, 1 waiting.
    EXPECT_EQ(engine::AssetBundleTesting::asyncLoadsStarted(), 11);
    EXPECT_EQ(helper->loadingCount(), 10);
    engine::AssetBundleTesting::HoldAll(false);
    engine::AssetBundleTesting::ReleaseAll();
    // The last waiting request can only start after a slot is freed, so it needs a further frame
    // for its own load to complete.
    Frames(3);
    EXPECT_EQ(answers, 12);
    EXPECT_EQ(engine::AssetBundleTesting::asyncLoadsStarted(), 12);
    EXPECT_EQ(helper->loadingCount(), 0);
}

TEST_F(LoaderTest, DuplicateRequestsShareOneLoad) {
    // The number tells which request was answered and its sign whether the text arrived, so {1, 2}
    // proves both success and first-come order.
    std::vector<int> order;
    helper->LoadAsync<engine::TextAsset>(
        ManyPath(0),
        [&](engine::TextAsset* t, engine::AssetBundle*) { order.push_back(t ? 1 : -1); });
    helper->LoadAsync<engine::TextAsset>(
        ManyPath(0),
        [&](engine::TextAsset* t, engine::AssetBundle*) { order.push_back(t ? 2 : -2); });
    Frames(2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(engine::AssetBundleTesting::asyncLoadsStarted(), 1);
    // Sharing a load does not share the reference: each request holds its own and must return its
    // own.
    EXPECT_EQ(Count("many/b0"), 2);
}

TEST_F(LoaderTest, SyncLoadTakesOverAnAsyncLoad) {
    engine::AssetBundleTesting::HoldAll(true);
    // Taken as a baseline, so only file loads made after this point count in the final comparison.
    const int fileLoads = engine::AssetBundleTesting::loadFromFileCalls();
    engine::TextAsset* asyncText = nullptr;
    helper->LoadAsync<engine::TextAsset>(
        ManyPath(3), [&](engine::TextAsset* t, engine::AssetBundle*) { asyncText = t; });
    ASSERT_TRUE(helper->IsABLoading("many/b3"));
    // The load is still held, yet the synchronous call returns the text at once. It finishes the
    // pending load instead of opening the file again, which the unchanged file load count at the
    // end confirms.
    auto* text = helper->Load<engine::TextAsset>(ManyPath(3));
    ASSERT_NE(text, nullptr);
    // Only the synchronous load is counted so far. The waiting request takes its reference when it
    // is answered.
    EXPECT_EQ(Count("many/b3"), 1);
    // A release to zero meanwhile keeps the record for the arriving load.
    helper->RemoveRefWithResPath(ManyPath(3));
    EXPECT_EQ(Count("many/b3"), 0);
    EXPECT_TRUE(Loaded("many/b3"));
    engine::AssetBundleTesting::HoldAll(false);
    engine::AssetBundleTesting::ReleaseAll();
    Frames(2);
    EXPECT_NE(asyncText, nullptr);
    // This reference belongs to the asynchronous request. The synchronous one was already returned
    // above.
    EXPECT_EQ(Count("many/b3"), 1);
    EXPECT_EQ(engine::AssetBundleTesting::loadFromFileCalls(), fileLoads);
}

TEST_F(LoaderTest, KilledRequestsAreDroppedUnansweredAndGiveBack) {
    engine::AssetBundleTesting::HoldAll(true);
    int killedAnswers = 0;
    // Stays at the marker value to the end, because a killed request is dropped without even a
    // null answer.
    engine::GameObject* panel = reinterpret_cast<engine::GameObject*>(1);
    helper->LoadGameObjectAsync("Assets/Art/UI/Panel.prefab", true, [&](engine::GameObject* go) {
        ++killedAnswers;
        panel = go;
    });
    int queued = 0;
    // Twelve requests are more than the ten slots can take, so the kill meets both loads in flight
    // and requests still queued.
    for (int i = 0; i < 12; ++i)
        helper->LoadAsync<engine::TextAsset>(
            ManyPath(i), [&](engine::TextAsset*, engine::AssetBundle*) { ++queued; });
    // "tex/common" and the main bundle arrive; "mat/common" is still on its way.
    engine::AssetBundleTesting::Release("tex/common");
    engine::AssetBundleTesting::Release("ui/panel");
    Frame();
    // The pending panel request already holds this dependency. Killing the request must return
    // that reference, which takes the count to 0 and unloads the bundle.
    EXPECT_EQ(Count("tex/common"), 1);
    log.Clear();
    helper->KillAllRequest();
    EXPECT_EQ(killedAnswers, 0);
    EXPECT_EQ(panel, reinterpret_cast<engine::GameObject*>(1));
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(helper->waitingCount(), 0);
    EXPECT_EQ(helper->requestCount(), 0);
    EXPECT_FALSE(Loaded("tex/common"));
    // The main bundle that had arrived stays loaded, outside the cache.
    engine::AssetBundle* kept = engine::AssetBundle::FindLoaded("ui/panel");
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(ResourceCache::GetRecord("ui/panel"), nullptr);
    EXPECT_TRUE(log.entries().empty());
    // A new request for a killed load in flight joins it and gets a live bundle.
    engine::Material* mat = nullptr;
    int matAnswers = 0;
    // "mat/common" is still in flight for the killed panel request. Joining that load must not
    // inherit its cancelled state, or the material would come from a bundle unloaded on arrival.
    helper->LoadMaterialAsync("Assets/Art/Mat/m.mat", nullptr, [&](engine::Material* m) {
        ++matAnswers;
        mat = m;
    });
    engine::AssetBundleTesting::HoldAll(false);
    engine::AssetBundleTesting::ReleaseAll();
    log.Clear();
    Frames(4);
    EXPECT_EQ(killedAnswers, 0);
    EXPECT_EQ(queued, 0);
    EXPECT_FALSE(log.Contains("failed"));
    EXPECT_EQ(matAnswers, 1);
    ASSERT_NE(mat, nullptr);
    EXPECT_TRUE(mat->alive());
    // Only the new request is counted, so the killed one left no reference behind.
    EXPECT_EQ(Count("mat/common"), 1);
    // Loads nobody waits for any more are unloaded on arrival.
    EXPECT_TRUE(log.Contains("AB.Unload:many/b0"));
    EXPECT_FALSE(Loaded("many/b0"));
    EXPECT_EQ(helper->loadingCount(), 0);
    // The next load of the main bundle finds it among the loaded bundles.
    engine::GameObject* again = helper->LoadGameObject("Assets/Art/UI/Panel.prefab");
    ASSERT_NE(again, nullptr);
    // The same bundle object is adopted into the cache rather than loaded a second time.
    EXPECT_EQ(ResourceCache::GetBundle("ui/panel"), kept);
}

TEST_F(LoaderTest, MainBundleIsHeldWhileItsDependenciesLoad) {
    // "ui/panel" arrives before "mat/common"; another holder loads and releases it meanwhile.
    engine::AssetBundleTesting::HoldAll(true);
    engine::GameObject* made = nullptr;
    helper->LoadGameObjectAsync("Assets/Art/UI/Panel.prefab", true,
                                [&](engine::GameObject* go) { made = go; });
    engine::AssetBundleTesting::Release("ui/panel");
    Frame();
    ASSERT_TRUE(Loaded("ui/panel"));
    engine::GameObject* other = helper->LoadGameObject("Assets/Art/_Base/UI/Noded.prefab");
    ASSERT_NE(other, nullptr);
    // Destroying this object returns its reference. Without the hold of the pending request, the
    // count of "ui/panel" would reach zero and the bundle would be gone before the panel is built
    // from it.
    engine::DestroyImmediate(other);
    EXPECT_TRUE(Loaded("ui/panel"));
    engine::AssetBundleTesting::HoldAll(false);
    engine::AssetBundleTesting::ReleaseAll();
    Frames(3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "Panel");
    // The temporary hold has been handed over, not added: the finished panel accounts for exactly
    // one reference.
    EXPECT_EQ(Count("ui/panel"), 1);
    EXPECT_EQ(Count("tex/common"), 1);
    engine::DestroyImmediate(made);
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
}

TEST_F(LoaderTest, ThrowingRequesterDoesNotKeepItsSlot) {
    // Twelve throwing callbacks are more than the ten slots. If a throw kept its slot, the first
    // ten would block the last two for good.
    for (int i = 0; i < 12; ++i)
        helper->LoadAsync<engine::TextAsset>(ManyPath(i),
                                             [](engine::TextAsset*, engine::AssetBundle*) {
                                                 throw std::runtime_error("script error");
                                             });
    Frames(4);
    EXPECT_EQ(helper->loadingCount(), 0);
    // Each exception is caught and logged, so it neither leaves Frame nor stops the other answers.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 12u);
    int answers = 0;
    helper->LoadAsync<engine::TextAsset>(
        "Assets/Data/notes.txt",
        [&](engine::TextAsset* t, engine::AssetBundle*) { answers += t != nullptr; });
    Frames(2);
    EXPECT_EQ(answers, 1);
}

TEST_F(LoaderTest, OwnerGoneBeforeArrivalGivesBack) {
    engine::GameObject* holder = Holder();
    auto* node = holder->AddComponent<ResourceNode>();
    engine::Texture2D* got = reinterpret_cast<engine::Texture2D*>(1);
    node->LoadTextureAsync("Assets/Art/Tex/t.png", [&](engine::Texture2D* t) { got = t; });
    engine::DestroyImmediate(holder);
    Frames(2);
    // The callback still runs, with null, since the node that would own the reference is gone. The
    // cache check then shows that the arrived bundles were released.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(ResourceCache::GetCacheCount(), 0);
}

TEST_F(LoaderTest, LevelBundleAsync) {
    engine::AssetBundle* level = nullptr;
    // The answer is the bundle that holds the path, not the asset. The caller is left with one
    // reference on it.
    helper->LoadLevelAssetBundleAsync("Assets/Data/notes.txt",
                                      [&](engine::AssetBundle* b) { level = b; });
    int nulls = 0;
    helper->LoadLevelAssetBundleAsync("", [&](engine::AssetBundle* b) { nulls += b == nullptr; });
    EXPECT_EQ(nulls, 1);
    Frames(2);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), "text/notes");
    EXPECT_EQ(Count("text/notes"), 1);
}

}  // namespace
}  // namespace corva
