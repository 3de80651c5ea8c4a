// Scene views by id: ids, placement, the spread-out asynchronous service, clears, sprite
// swaps, and the preload's bundle references.

#include <gtest/gtest.h>

#include "client/content/scene_views.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Puts one SceneViewBase component on a fresh host object and checks it through returned pointers,
// ids, pool counts, bundle counts and the captured log. Most tests first register a prefab path
// with AddPreload, because a path must be registered before GetOrPinId gives it a nonzero id. Work
// that is spread over time, such as queued instantiation, BeginPreload and object destruction,
// moves on only when a test runs Frame or Frames. The per-frame budget is static, so it is shared
// by the tests and set again in SetUp.
constexpr const char* kSoldier = "Assets/Art/Prefabs/Soldier.prefab";
constexpr const char* kFlag = "Assets/Art/Prefabs/Flag.prefab";

class SceneViewTest : public testing::SceneContentTest {
  protected:
    void SetUp() override {
        SceneContentTest::SetUp();
        host = engine::GameObject::Create("View");
        view = host->AddComponent<SceneViewBase>();
        // One test lowers this static budget to 0, which stalls the queue; setting it here keeps
        // that from leaking into the next test.
        SceneViewBase::OneFrameInstantiateCount = 5;
    }
    engine::GameObject* host = nullptr;
    SceneViewBase* view = nullptr;
};

TEST_F(SceneViewTest, IdsArePinnedInOrderAndZeroMeansUnknown) {
    EXPECT_EQ(view->GetOrPinId(kSoldier), 0);  // not registered
    EXPECT_TRUE(view->AddPreload(kSoldier, 10));
    EXPECT_FALSE(view->AddPreload(kSoldier, 10));
    // True means the path was new, not that it loaded: the failure shows only in the log. The
    // failed path is remembered, so adding it again returns false and its id stays 0.
    EXPECT_TRUE(view->AddPreload("Assets/Art/Prefabs/Missing.prefab", 10));
    EXPECT_TRUE(log.Contains("Load:Assets/Art/Prefabs/Missing.prefab  Failed!!"));
    EXPECT_FALSE(view->AddPreload("Assets/Art/Prefabs/Missing.prefab", 10));
    EXPECT_EQ(view->GetOrPinId("Assets/Art/Prefabs/Missing.prefab"), 0);
    EXPECT_TRUE(view->AddPreload(kFlag, 10));
    // The failed path used up no number, so the two good prefabs get 1 and 2, and asking again
    // gives the same id.
    EXPECT_EQ(view->GetOrPinId(kSoldier), 1);
    EXPECT_EQ(view->GetOrPinId(kFlag), 2);
    EXPECT_EQ(view->GetOrPinId(kSoldier), 1);
    EXPECT_EQ(view->InstantiateById(0, {}, engine::Quaternion::identity(), {}, nullptr, false),
              nullptr);  // id 0 is unknown before BeginPreload
    // Even with an empty path list, BeginPreload makes id 0 usable: from here it yields a
    // placeholder object instead of null.
    view->BeginPreload({}, nullptr);
    EXPECT_EQ(view->GetOrPinId("InvalidResourcePath"), 0);
    engine::GameObject* ph =
        view->InstantiateById(0, {}, engine::Quaternion::identity(), {}, nullptr, false);
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->name(), "InvalidResourcePath");
    // Clearing by id also forgets the path, which is why AddPreload accepts it as new. Ids 1 and 2
    // were used, so the counter goes on to 3.
    view->ClearById(1);
    EXPECT_TRUE(view->AddPreload(kSoldier, 10));
    EXPECT_EQ(view->GetOrPinId(kSoldier), 3);  // a removed id is not handed out again
    // A full clear restarts the counter as well, so ids held from before it must not be used
    // afterwards.
    view->Clear();
    EXPECT_TRUE(view->AddPreload(kSoldier, 10));
    EXPECT_EQ(view->GetOrPinId(kSoldier), 1);
}

TEST_F(SceneViewTest, PreloadCountsEveryPathAndYieldsAfterAdds) {
    // Each entry pairs the reported count with the frame in which the callback ran.
    std::vector<std::pair<int, int64_t>> calls;
    view->BeginPreload({kSoldier, kSoldier, kFlag},
                       [&](int n) { calls.emplace_back(n, engine::Time::frameCount); });
    Frames(4);
    // Three listed paths give three calls although only two are distinct; the assert also guards
    // the indexing below.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 2);
    EXPECT_EQ(calls[2].first, 3);
    EXPECT_LT(calls[0].second, calls[1].second);  // a frame after the first add
    EXPECT_EQ(calls[1].second, calls[2].second);  // none after the repeated path
}

TEST_F(SceneViewTest, PlacementWithAndWithoutParent) {
    view->AddPreload(kSoldier, 10);
    const int id = view->GetOrPinId(kSoldier);
    engine::GameObject* parent = engine::GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    // The numbers are position x, y, z, then rotation x, y, z, w, then scale x, y, z. The scale
    // passed here is zero, yet the object ends with scale one.
    engine::GameObject* a = view->InstantiateByIdOptimized(id, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                                           parent->transform(), false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    // The parent stands at x = 10, so staying at world 0 means a local x of -10.
    EXPECT_EQ(a->transform()->position(), (engine::Vector3{0, 0, 0}));  // world kept
    EXPECT_EQ(a->transform()->localScale(), engine::Vector3::one());
    engine::GameObject* b =
        view->InstantiateByIdOptimized(id, 1, 2, 3, 0, 0, 0, 1, 2, 2, 2, nullptr, false);
    EXPECT_EQ(b->transform()->position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(b->transform()->localScale(), (engine::Vector3{2, 2, 2}));
}

TEST_F(SceneViewTest, QueuedInstantiationsAreSpreadOverFrames) {
    view->AddPreload(kSoldier, 10);
    std::vector<int> served;
    for (int i = 0; i < 12; ++i)
        view->InstantiateAsync(kSoldier, i, [&](int tag, engine::GameObject* go) {
            EXPECT_NE(go, nullptr);
            served.push_back(tag);
        });
    std::vector<size_t> perFrame;
    for (int f = 0; f < 3; ++f) {
        const size_t before = served.size();
        Frame();
        perFrame.push_back(served.size() - before);
    }
    // Twelve requests at five per frame are served as 5, 5 and 2.
    EXPECT_EQ(perFrame, (std::vector<size_t>{5, 5, 2}));
    // Tags come back in request order, first in, first out.
    EXPECT_EQ(served.front(), 0);
    EXPECT_EQ(served.back(), 11);

    bool unknownCalled = false, unregisteredNull = false;
    // An unknown id and an unregistered path behave differently: the id's callback is never run,
    // while the path's callback runs inside the call itself, with its tag and a null object.
    view->InstantiateAsyncById(99, 1, [&](int, engine::GameObject*) { unknownCalled = true; });
    view->InstantiateAsync("nope", 7, [&](int tag, engine::GameObject* go) {
        unregisteredNull = tag == 7 && go == nullptr;
    });
    EXPECT_TRUE(unregisteredNull);
    SceneViewBase::OneFrameInstantiateCount = 0;
    view->InstantiateAsync(kSoldier, 1, [&](int, engine::GameObject*) { served.push_back(-1); });
    // With a budget of 0 the request stays queued over both frames, so the total remains 12.
    Frames(2);
    EXPECT_EQ(served.size(), 12u);
    view->ClearById(12345);  // unknown id: still drops the queue
    EXPECT_EQ(view->queuedCount(), 0u);
    // Checked last, after frames have passed, so that a late callback would be caught too.
    EXPECT_FALSE(unknownCalled);
}

TEST_F(SceneViewTest, ReleaseParksWithoutDrawingAndUnknownPathsDestroy) {
    view->AddPreload(kSoldier, 10);
    engine::GameObject* go =
        view->Instantiate(kSoldier, {}, engine::Quaternion::identity(), {}, nullptr, false);
    view->Release(kSoldier, go);
    // A released object stays alive and active; only its renderer is switched off. Code that looks
    // for inactive objects will not find parked ones.
    EXPECT_TRUE(go->alive());
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(go->GetComponent<engine::SpriteRenderer>()->forceRenderingOff());
    EXPECT_EQ(view->FreeCount(kSoldier), 1);
    // The total includes parked objects, so one object counts as both free and total.
    EXPECT_EQ(view->TotalCount(kSoldier), 1);
    // -1 tells an unknown path apart from a known one with nothing free, which would be 0.
    EXPECT_EQ(view->FreeCount("nope"), -1);
    engine::GameObject* stray = engine::GameObject::Create("stray");
    // The Ref turns false once the object is destroyed, so it can be tested where the raw pointer
    // would dangle.
    engine::Ref<engine::GameObject> strayRef(stray);
    view->Release("nope", stray);
    Frame();
    EXPECT_FALSE(strayRef);
    engine::GameObject* kept = engine::GameObject::Create("kept");
    // Releasing by unknown id returns null and leaves the object alone, unlike releasing by
    // unknown path, which destroys it.
    EXPECT_EQ(view->ReleaseById(77, kept), nullptr);
    Frame();
    EXPECT_TRUE(kept->alive());
}

TEST_F(SceneViewTest, ChangeSpriteTakesTheTemplatesSprite) {
    view->AddPreload(kSoldier, 10);
    view->AddPreload(kFlag, 10);
    const int flag = view->GetOrPinId(kFlag);
    engine::GameObject* go =
        view->Instantiate(kSoldier, {}, engine::Quaternion::identity(), {}, nullptr, false);
    view->ChangeSpriteById(go, flag);
    EXPECT_EQ(go->GetComponent<engine::SpriteRenderer>()->sprite()->name(), "solo");
    // A null target is reported in the log and does not stop the caller.
    view->ChangeSprite(nullptr, view->GetPrefab(kFlag));
    EXPECT_TRUE(log.Contains("ChangeSprite obj null"));
}

TEST_F(SceneViewTest, ReuseCycleKeepsThePreloadsBundleReferences) {
    view->AddPreload(kSoldier, 10);
    const int id = view->GetOrPinId(kSoldier);
    const int units = Count("prefabs/units");
    const int loose = Count("ui/loose");
    ASSERT_EQ(units, 1);
    ASSERT_EQ(loose, 1);  // the template's sprite bundle, as a dependency
    const auto q = engine::Quaternion::identity();
    engine::GameObject* a = view->InstantiateById(id, {}, q, {}, nullptr, false);
    view->ReleaseById(id, a);
    engine::GameObject* b = view->InstantiateById(id, {}, q, {}, nullptr, false);
    // The same pointer comes back, so the second call took the parked object rather than building
    // another.
    EXPECT_EQ(a, b);
    // Neither parking nor reuse may change the counts: a release on parking could unload the
    // bundle under a live template.
    EXPECT_EQ(Count("prefabs/units"), units);
    EXPECT_EQ(Count("ui/loose"), loose);
    EXPECT_NE(b->GetComponent<engine::SpriteRenderer>()->sprite(), nullptr);
    // Clearing forgets the templates but keeps their bundles loaded.
    view->ReleasePreload();
    EXPECT_EQ(Count("prefabs/units"), units);
    EXPECT_TRUE(Loaded("prefabs/units"));
}

}  // namespace
}  // namespace corva
