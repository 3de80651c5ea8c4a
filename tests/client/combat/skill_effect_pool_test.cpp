// The effect pool: caps, reuse, idle trims by real time, list mode, and pools that lose their
// objects to a scene change or to units that die while holding them.

#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "engine/core/time.h"

namespace corva {
namespace {

using testing::CombatTest;
using testing::kFx;
using testing::kHit;

TEST_F(CombatTest, ACapBoundsTheObjectsOfAPathAndAReleasedObjectComesBack) {
    pool->maxSize = 3;
    engine::GameObject* got[4];
    for (auto& g : got) g = pool->GetObj(kFx);
    EXPECT_NE(got[2], nullptr);
    EXPECT_EQ(got[3], nullptr) << "the fourth is refused";
    EXPECT_EQ(pool->FindPool(kFx)->maxSize, 3);
    pool->maxSize = 0;
    EXPECT_EQ(pool->GetObj(kFx), nullptr) << "a pool keeps the cap it was made with";
    EXPECT_EQ(pool->GetObj(kHit) != nullptr, true);

    got[1]->transform()->SetPosition({4, 5, 6});
    pool->DestroyObj(got[1]);
    engine::GameObject* again = pool->GetObj(kFx);
    EXPECT_EQ(again, got[1]);
    EXPECT_FALSE(again->activeSelf());
    EXPECT_EQ(again->transform()->parent(), pool->root());
    EXPECT_EQ(pool->root()->gameObject()->name(), "ObjPool");
    EXPECT_EQ(again->transform()->localPosition(), engine::Vector3::zero());
    // An object the pool never handed out is destroyed.
    engine::Ref<engine::GameObject> stranger(engine::GameObject::Create("stranger"));
    pool->DestroyObj(stranger.get());
    Frames(1);
    EXPECT_FALSE(stranger);
}

TEST_F(CombatTest, TrimDropsPoolsIdleLongerThanAskedWithNothingOut) {
    const int loadsBefore = Refs("effect/common");
    engine::GameObject* go = pool->GetObj(kFx);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(Refs("effect/common"), loadsBefore + 1) << "the template loaded once";
    pool->Trim(10);
    EXPECT_NE(pool->FindPool(kFx), nullptr);
    pool->DestroyObj(go);
    pool->GetObj(kFx);
    pool->DestroyObj(pool->GetObj(kFx));
    EXPECT_EQ(Refs("effect/common"), loadsBefore + 1) << "no load for reuse";
    engine::Ref<engine::GameObject> parked = go;
    clock->Advance(11);
    Frames(1);
    pool->Trim(10);
    EXPECT_NE(pool->FindPool(kFx), nullptr) << "one object is still out";
    // Only idle pools with nothing out go, parked objects with them.
    pool->DestroyObj(go);
    clock->Advance(11);
    Frames(1);
    pool->Trim(10);
    EXPECT_EQ(pool->FindPool(kFx), nullptr);
    Frames(1);
    EXPECT_FALSE(parked);
    ASSERT_NE(pool->GetObj(kFx), nullptr);
    EXPECT_EQ(Refs("effect/common"), loadsBefore + 2) << "the template loaded again";
}

TEST_F(CombatTest, ListModeParksFarAwayAndLoadsOnlyWhenEmpty) {
    pool->useGameObjectPool = false;
    engine::GameObject* a = pool->GetObj(kHit);
    ASSERT_NE(a, nullptr);
    pool->DestroyObj(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->position(), (engine::Vector3{0, 30000, 0}));
    EXPECT_EQ(a->transform()->parent(), pool->root());
    EXPECT_EQ(pool->parkedInList(kHit), 1u);
    // A parked object comes at once; an empty list asks the loader for a new copy.
    engine::GameObject* now = nullptr;
    pool->GetObjAsync(kHit, [&](engine::GameObject* g) { now = g; });
    EXPECT_EQ(now, a);
    engine::GameObject* later = nullptr;
    bool called = false;
    pool->GetObjAsync(kHit, [&](engine::GameObject* g) {
        called = true;
        later = g;
    });
    Frames(3);
    ASSERT_TRUE(called);
    ASSERT_NE(later, nullptr);
    pool->DestroyObj(later);
    EXPECT_EQ(pool->parkedInList(kHit), 1u) << "an object that arrived late is known too";
    bool none = false;
    pool->GetObjAsync("", [&](engine::GameObject* g) { none = g == nullptr; });
    EXPECT_TRUE(none);
    // Switching modes with objects out: the other mode does not know them and destroys them.
    engine::Ref<engine::GameObject> out = pool->GetObj(kHit);
    pool->useGameObjectPool = true;
    pool->DestroyObj(out.get());
    Frames(1);
    EXPECT_FALSE(out);
}

TEST_F(CombatTest, CappedPoolsServeAgainAfterTheirObjectsDie) {
    pool->maxSize = 2;
    ASSERT_NE(pool->GetObj(kFx), nullptr);
    engine::GameObject* bound = pool->GetObj(kFx);
    ASSERT_NE(bound, nullptr);
    // An effect bound to a unit dies with it while handed out.
    engine::Transform* unit = Unit("unit", {});
    bound->transform()->SetParent(unit);
    engine::DestroyImmediate(unit->gameObject());
    EXPECT_NE(pool->GetObj(kFx), nullptr) << "its place under the cap came back";
    // A scene change takes "ObjPool" and every parked object with it.
    engine::GameObject* parked = pool->GetObj(kHit);
    pool->DestroyObj(parked);
    engine::SceneManager::CreateScene("next");
    Frames(1);
    EXPECT_EQ(pool->root(), nullptr);
    engine::GameObject* fresh = pool->GetObj(kHit);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(pool->root(), nullptr) << "a new root";
    EXPECT_NE(pool->GetObj(kFx), nullptr) << "the capped path is not refused for good";
    EXPECT_NE(pool->GetObj(kFx), nullptr);
    EXPECT_EQ(pool->GetObj(kFx), nullptr);
    // Destroy drops everything; an object handed out before is destroyed on its return.
    engine::Ref<engine::GameObject> held = fresh;
    pool->Destroy();
    EXPECT_EQ(pool->poolCount(), 0u);
    pool->DestroyObj(fresh);
    Frames(1);
    EXPECT_FALSE(held);
}

}  // namespace
}  // namespace corva
