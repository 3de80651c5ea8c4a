// Named pools through the manager: creation by template or resource path, repair, and the
// log lines of unknown names.

#include <gtest/gtest.h>

#include "client/content/object_pool_manager.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Creates pools by name through the manager, from a template object or a resource path, and then
// takes and returns objects by that name. The manager is reached as a shared instance, and a pool
// stays registered under its name until DestroyPool. Calling CreatePool again with a known name
// therefore repairs or returns the existing pool instead of making another.
class PoolManagerTest : public testing::SceneContentTest {};

TEST_F(PoolManagerTest, CreateFromPathAndRepairInPlace) {
    ObjectPoolManager* m = ObjectPoolManager::GetInstance();
    GameObjectPool* p = m->CreatePool("units", "Assets/Art/Prefabs/Soldier.prefab", nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsAvailable());
    int created = 0;
    p->onCreateCall = [&](GameObjectPool::Record) { ++created; };
    auto r = m->Get("units");
    ASSERT_TRUE(r);
    m->Release(r);
    // The object is idle in the pool when it is detached and destroyed from outside. The pool then
    // reports itself unavailable, which is the state the next CreatePool has to repair.
    r->_go->transform()->SetParent(nullptr, true);
    engine::DestroyImmediate(r->_go.get());  // as a scene change would
    EXPECT_FALSE(p->IsAvailable());
    engine::GameObject* other = engine::GameObject::Create("Other");
    GameObjectPool* again = m->CreatePool("units", other);
    // The pointer must stay the same, because callers may have kept it and hung callbacks on it.
    // Just the template is exchanged.
    EXPECT_EQ(again, p);
    EXPECT_TRUE(log.Contains("UnAvailable pool units"));
    EXPECT_EQ(p->GetTemplate(), other);
    EXPECT_TRUE(m->Get("units"));
    // One object was created by the first Get and one by the Get after the repair. The counter was
    // set before the repair and sees both.
    EXPECT_EQ(created, 2);  // the same pool, its callbacks kept
    // An available pool is returned unchanged.
    EXPECT_EQ(m->CreatePool("units", engine::GameObject::Create("Third")), p);
    EXPECT_EQ(p->GetTemplate(), other);
}

TEST_F(PoolManagerTest, FailedPathStillMakesAnUnavailablePool) {
    ObjectPoolManager* m = ObjectPoolManager::GetInstance();
    GameObjectPool* p = m->CreatePool("none", "Assets/Art/Prefabs/Missing.prefab", nullptr);
    EXPECT_TRUE(log.Contains("CreatePool error with path [Assets/Art/Prefabs/Missing.prefab]"));
    // A failed load still returns a pool, so callers must ask IsAvailable; a null test alone would
    // not notice the failure.
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsAvailable());
    EXPECT_FALSE(m->Get("none"));
    EXPECT_TRUE(
        log.Contains("No object available in pool. Consider setting fixedSize to false.: none"));
}

TEST_F(PoolManagerTest, AsyncCreationAndUnknownNames) {
    ObjectPoolManager* m = ObjectPoolManager::GetInstance();
    GameObjectPool* got = nullptr;
    m->CreatePoolAsync("flags", "Assets/Art/Prefabs/Flag.prefab", m->PoolRootObject(),
                       [&](GameObjectPool* p) { got = p; });
    // The pool arrives through the callback some frames later, so got stays null until frames have
    // run.
    Frames(4);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->IsAvailable());
    EXPECT_EQ(m->GetPool("flags"), got);
    EXPECT_FALSE(m->Get("nope"));
    EXPECT_TRUE(log.Contains("Invalid pool name specified: nope"));
    auto r = std::make_shared<PoolGameObject>();
    engine::GameObject* go = engine::GameObject::Create("loose");
    r->_go = engine::Ref<engine::GameObject>(go);
    r->poolName = "nope";
    // With no pool to take it back, the object is destroyed rather than left in the scene. That
    // takes effect by the end of the next frame, after which the reference in the record tests as
    // empty.
    m->Release(r);
    EXPECT_TRUE(log.Contains("No pool available with name: nope"));
    Frame();
    EXPECT_FALSE(r->_go);
    m->DestroyPool("flags", false);
    EXPECT_EQ(m->GetPool("flags"), nullptr);
    m->DestroyPool("flags", false);  // unknown: ignored
    // Destroying a pool leaves the shared root object in place for the pools that follow.
    EXPECT_EQ(engine::GameObject::Find("ObjectPool"), m->PoolRootObject()->gameObject());
}

}  // namespace
}  // namespace corva
