// Scene-object pools (named and per template) and the scene-object helpers.

#include <gtest/gtest.h>

#include "client/core/corva_extends.h"
#include "client/core/game_object_pool.h"
#include "client/core/game_object_pools.h"
#include "client/core/type_name.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_types.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::GameObject;

// The tests cover two kinds of scene-object pool and a set of scene helpers on a small template
// object with one child. GameObjectPool hands out records around its copies, limits how many it
// creates and counts creations over its life. GameObjectPools keeps one pool per template, made on
// the first take, and hands out the objects themselves. Frames steps the engine, which tweens and
// ordinary destruction need before their effect is checked; DestroyImmediate needs no step.
class ScenePoolTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        templ = GameObject::Create("Unit");
        templ->AddComponent<engine::SpriteRenderer>();
        GameObject* child = GameObject::Create("Child");
        child->transform()->SetParent(templ->transform(), false);
        child->AddComponent<engine::MeshRenderer>();
        // Inactive on purpose: a component search that skips inactive children would miss this
        // renderer, and the pool test checks that it is hidden too.
        child->SetActive(false);
    }
    GameObject* templ = nullptr;
};

TEST_F(ScenePoolTest, SetCapacityCreatesAndParksUpToTheCap) {
    GameObject* root = GameObject::Create("Root");
    GameObjectPool pool("units", templ, root->transform());
    int created = 0, released = 0;
    pool.onCreateCall = [&](GameObjectPool::Record) { ++created; };
    pool.onReleaseCall = [&](GameObjectPool::Record) { ++released; };
    // With 0 as the second argument the first serves as both the number made at once and the cap;
    // with 2 and 3, as in the next test, two are made and a third is allowed.
    pool.SetCapacity(5, 0);
    EXPECT_EQ(pool.maxSize, 5);
    EXPECT_EQ(created, 5);
    // Copies made in advance go through the release callback too, since they are parked straight
    // away.
    EXPECT_EQ(released, 5);
    EXPECT_EQ(pool.parkedCount(), 5);
    EXPECT_EQ(root->transform()->childCount(), 5);
    // The result keeps the requested length: five records come from the parked copies and the
    // sixth is empty.
    std::vector<GameObjectPool::Record> out = pool.NextAvailableObjects(6);
    EXPECT_TRUE(out[4]);
    EXPECT_FALSE(out[5]);  // the cap
    GameObjectPool uncapped("u", templ, nullptr);
    uncapped.SetCapacity(0, 0);
    EXPECT_EQ(uncapped.maxSize, 0);
    EXPECT_EQ(uncapped.poolSize, 0);
}

TEST_F(ScenePoolTest, PoolSizeCountsCreationsOverThePoolsLife) {
    GameObject* root = GameObject::Create("Root");  // not persistent: dies with the scene
    GameObjectPool pool("fx", templ, root->transform());
    pool.SetCapacity(2, 3);
    pool.ClearPool();  // trimmed: the count stays, so the pool reads as in use
    // Nothing is parked now, but 2 were created; the pool compares these two numbers, so it
    // reports being in use.
    EXPECT_EQ(pool.poolSize, 2);
    EXPECT_TRUE(pool.IsUsing());
    EXPECT_FALSE(pool.IsFree());
    auto a = pool.NextAvailableObject();
    ASSERT_TRUE(a);  // the third and last copy of its life
    EXPECT_EQ(pool.poolSize, 3);
    pool.AddObjectToPool(a);
    pool.AddObjectToPool(a);  // parked once only
    EXPECT_EQ(pool.parkedCount(), 1);
    // The copy is destroyed behind the pool's back while its record is still parked.
    engine::DestroyImmediate(a->_go.get());
    EXPECT_FALSE(pool.IsAvailable());
    EXPECT_FALSE(pool.NextAvailableObject());  // the dead one is dropped; the cap is reached
    EXPECT_EQ(pool.poolSize, 3);
    EXPECT_TRUE(pool.IsAvailable());
    pool.Destroy(true);
    EXPECT_EQ(pool.poolSize, 3);

    GameObjectPool open("open", templ, nullptr);
    auto x = open.NextAvailableObject();
    auto y = open.NextAvailableObject();
    open.AddObjectToPool(x);
    // Two copies were created and one is parked, so one is still out; the pool is free once both
    // are back.
    EXPECT_TRUE(open.IsUsing());
    open.AddObjectToPool(y);
    EXPECT_TRUE(open.IsFree());
    engine::DestroyImmediate(y->_go.get());
    EXPECT_FALSE(open.NextAvailableObject() == y);
    // The dead copy was returned last and would have been taken first. It is passed over and the
    // other parked copy served, so no third one is made.
    EXPECT_EQ(open.poolSize, 2);
}

TEST_F(ScenePoolTest, PoolsParkActiveCopiesThatDoNotDraw) {
    GameObject* root = GameObject::Create("PoolsRoot");
    Core::GameObjectPools pools(root);
    // Asking about an unknown template answers false without creating a pool for it.
    EXPECT_FALSE(pools.Contain(templ, templ));
    EXPECT_EQ(pools.poolCount(), 0u);
    GameObject* go = pools.Get(templ);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(pools.poolCount(), 1u);
    // A position away from the origin shows that moving under the pool's root keeps the world
    // position.
    go->transform()->SetPosition({3, 0, 0});
    pools.Release(templ, go);
    // Parked copies stay active; they are hidden by switching off their renderers, and Get
    // switches these on again.
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform()->parent(), root->transform());
    EXPECT_EQ(go->transform()->position(), (engine::Vector3{3, 0, 0}));
    for (auto* r : go->GetComponentsInChildren<engine::Renderer>(true))
        EXPECT_TRUE(r->forceRenderingOff());  // the inactive child too
    EXPECT_TRUE(pools.Contain(templ, go));
    EXPECT_EQ(pools.Get(templ), go);
    for (auto* r : go->GetComponentsInChildren<engine::Renderer>(true))
        EXPECT_FALSE(r->forceRenderingOff());
    EXPECT_EQ(go->transform()->parent(), nullptr);
    pools.Release(templ, go);
    engine::DestroyImmediate(root);  // the parked copy dies with its root
    GameObject* fresh = pools.Get(templ);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, go);
    // The dead copy has left the total, unlike GameObjectPool, whose count never goes down.
    EXPECT_EQ(pools.TotalCount(templ), 1);
    pools.Clear(templ);
    EXPECT_EQ(pools.poolCount(), 0u);
}

TEST_F(ScenePoolTest, HelperTables) {
    // Expected heights for an arc of height 2 whose end lies 1 above its start. The straight part
    // is clamped to the range 0 to 1, the arc is not. At 0.5 the height is 0.5 + 2. At 1.5 the
    // straight part stays at 1 while the arc gives 4 * 2 * 1.5 * (1 - 1.5) = -6, so the result is
    // -5.
    struct P {
        float t, y;
    } arcs[] = {{0, 0}, {0.5f, 0.5f + 2}, {1, 1}, {1.5f, 1 - 6}, {-0.5f, -6}};
    for (const P& p : arcs) {
        engine::Vector3 v = CorvaExtends::Parabola({0, 0, 0}, {2, 1, 4}, 2, p.t);
        EXPECT_FLOAT_EQ(v.y, p.y) << p.t;
        EXPECT_FLOAT_EQ(v.x, 2 * std::clamp(p.t, 0.0f, 1.0f));
    }
    engine::RegisterUiTypes();
    GameObject* ui = GameObject::Create("UI");
    auto* g = ui->AddComponent<engine::Graphic>();
    // Brightness is limited at both ends: 0 is raised to 7/255, 2 is cut to 1, and 0.5 passes
    // unchanged.
    struct B {
        float in, out;
    } bright[] = {{0, 7.0f / 255.0f}, {0.5f, 0.5f}, {2, 1}};
    for (const B& b : bright) {
        CorvaExtends::SetBrightness(g, b.in);
        EXPECT_FLOAT_EQ(g->color().r, b.out);
        EXPECT_FLOAT_EQ(g->color().a, 1);
    }
    CorvaExtends::SetGray(g, true);
    // SetGray goes to full black, while SetBlack below stops at the 7/255 floor.
    EXPECT_TRUE(g->color().Equals(engine::Color::black()));
    CorvaExtends::SetBlack(g);
    EXPECT_FLOAT_EQ(g->color().g, 7.0f / 255.0f);
    CorvaExtends::SetGray(nullptr, true);  // no-op

    auto* sr = GameObject::Create("S")->AddComponent<engine::SpriteRenderer>();
    // Even a barely visible alpha keeps the renderer on; only exactly 0 switches it off.
    CorvaExtends::SetColor(sr, {1, 1, 1, 0.001f});
    EXPECT_FALSE(sr->forceRenderingOff());
    CorvaExtends::SetColor(sr, {1, 1, 1, 0});
    EXPECT_TRUE(sr->forceRenderingOff());
    CorvaExtends::SetColor(sr, {1, 1, 1, 1});
    CorvaExtends::DOFadeOptimal(sr, 0, 0.1f);
    // Enough frames for the 0.1 second fade to finish; the renderer is switched off as by SetColor
    // with alpha 0.
    Frames(10);
    EXPECT_EQ(sr->color().a, 0);
    EXPECT_TRUE(sr->forceRenderingOff());

    engine::Component* c1 = CorvaExtends::RequireComponent(ui, "SpriteRenderer");
    // The first call added the component, the second finds it, so repeated calls do not pile up
    // copies.
    engine::Component* c2 = CorvaExtends::RequireComponent(ui, "SpriteRenderer");
    EXPECT_NE(c1, nullptr);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(CorvaExtends::RequireComponent(ui, "NoSuchType"), nullptr);
    EXPECT_EQ(GameObectExtends::GetTypeName(static_cast<engine::Object*>(nullptr)), "nil");
    EXPECT_EQ(GameObectExtends::GetTypeName(*sr), "SpriteRenderer");
}

TEST_F(ScenePoolTest, ParabolaTweenAndParenting) {
    GameObject* mover = GameObject::Create("Mover");
    CorvaExtends::DOParabola(mover->transform(), {10, 0, 0}, 5, 0.2f);
    Frames(5);  // half-way
    // Start and end are both at height 0, so half-way the height is the full arc of 5.
    EXPECT_NEAR(mover->transform()->position().y, 5, 0.01f);
    // The tween is registered under the transform, which lets it be found and stopped; the result
    // is the number stopped.
    EXPECT_EQ(engine::tween::Tweens::Kill(static_cast<const engine::Object*>(mover->transform())),
              1);
    GameObject* parent = GameObject::Create("P");
    parent->transform()->SetPosition({1, 1, 1});
    GameObject* child = GameObectExtends::AddChildAndAlignPos(parent, "C");
    EXPECT_EQ(child->transform()->position(), (engine::Vector3{1, 1, 1}));
    // The cast picks the overload for a null parent. The child becomes a root object and keeps its
    // world position.
    GameObectExtends::SetParent(child, static_cast<GameObject*>(nullptr));
    EXPECT_EQ(child->transform()->position(), (engine::Vector3{1, 1, 1}));
    // The reference turns false once its object is destroyed, so the check does not touch the dead
    // pointer.
    engine::Ref<GameObject> ref(child);
    GameObectExtends::SafeRelease(child);
    GameObectExtends::SafeRelease(nullptr);
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(ScenePoolTest, RaycastHelpers) {
    engine::RegisterPhysicsTypes();
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 0, 10});
    ball->AddComponent<engine::SphereCollider>()->radius = 1;
    engine::RaycastHit hit;
    EXPECT_TRUE(CorvaEngineObjectEx::Physics_Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), 100, hit));
    // The centre is 10 away and the radius 1, so the ray meets the surface at 9; a range of 5
    // below falls short.
    EXPECT_FLOAT_EQ(hit.distance, 9);
    EXPECT_EQ(hit.transform(), ball->transform());
    EXPECT_FALSE(CorvaEngineObjectEx::Physics_Raycast({0, 0, 0}, {0, 0, 1}, 5, hit));
    ball->SetLayer(2);  // ignored by the default mask
    EXPECT_FALSE(CorvaEngineObjectEx::Physics_Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), 100, hit));
    // A mask with every bit set includes layer 2, which the default mask leaves out.
    EXPECT_TRUE(
        CorvaEngineObjectEx::Physics_Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), 100, ~0, hit));
    EXPECT_TRUE(CorvaEngineObjectEx::IsNull(nullptr));
    CorvaEngineObjectEx::Destroy(ball);
    Frames(1);
    // Cast with the full mask, so the miss comes from the destroyed ball and not from its layer.
    EXPECT_FALSE(
        CorvaEngineObjectEx::Physics_Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), 100, ~0, hit));
}

}  // namespace
}  // namespace corva
