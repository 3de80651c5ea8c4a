// The scripts' clip and animator helpers (real-time play under a stopped clock), the skinned
// mesh collider's bake, navigation meshes from bundles, and the animation trigger fed by the
// real contact step.

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "client/core/game_client.h"
#include "client/units/baked_animation.h"
#include "client/units/game_helper_animation.h"
#include "client/units/physics_relays.h"
#include "client/units/units_types.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/legacy_animation.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"
#include "support/fake_game_client.h"

namespace corva::testing {
namespace {

using engine::Vector3;

// Tests the helpers on small scenes built in code. A typical test creates its objects, moves time
// on with Frames or contacts with Physics::Simulate, and then reads what the helpers left on the
// engine components. Clips, controllers, frame stepping and the captured log come through
// AnimTest, and SetUp registers the render, physics, animation and unit types before a test body
// adds their components. The tests share no scene objects, so each one can be read on its own.
class UnitHelpersTest : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterPhysicsTypes();
        engine::RegisterAnimTypes();
        RegisterUnitsTypes();
    }
    // Each clip is added under its own name, in list order, and the one loop flag applies to the
    // whole list.
    engine::Animation* Clips(std::initializer_list<std::pair<const char*, float>> clips,
                             bool loop = false) {
        auto* anim = engine::GameObject::Create("clips")->AddComponent<engine::Animation>();
        for (auto& [name, length] : clips) anim->AddClip(Clip(name, length, loop), name);
        return anim;
    }
};

// The helpers treat a missing name in two ways: GetAnimationState returns null, so its caller has
// to check, while ResetAni throws invalid_argument. GetAnimationNames also throws when the
// component itself is null.
TEST_F(UnitHelpersTest, ClipStatesAndNamesAndTheFirstFrameHold) {
    engine::Animation* anim = Clips({{"open", 1}, {"close", 0.5f}});
    EXPECT_EQ(GameHelperAnimation::GetAnimationState(anim, "close")->length, 0.5f);
    EXPECT_EQ(GameHelperAnimation::GetAnimationState(anim, "Close"), nullptr) << "exact case";
    EXPECT_THAT(GameHelperAnimation::GetAnimationNames(anim),
                ::testing::ElementsAre("open", "close"));

    // Moves the state off zero first, so that the 0 read back below must come from ResetAni.
    GameHelperAnimation::GetAnimationState(anim, "open")->normalizedTime = 0.7f;
    GameHelperAnimation::ResetAni(anim, "open");
    const engine::AnimationState* s = anim->GetState("open");
    EXPECT_EQ(s->normalizedTime, 0);
    EXPECT_FALSE(s->enabled) << "held on its first frame";
    // The single sample applies the first frame's pose. With the state disabled afterwards,
    // playback does not carry it forward.
    EXPECT_EQ(anim->sampleCount(), 1);
    EXPECT_THROW(GameHelperAnimation::ResetAni(anim, "missing"), std::invalid_argument);
    EXPECT_THROW(GameHelperAnimation::GetAnimationNames(nullptr), std::invalid_argument);
    // Nothing is checked afterwards; the call passes by returning without an exception.
    GameHelperAnimation::FixAnimatorCullingMode("Assets/Art/any.prefab");
}

// With timeScale at 0 the engine's own clock would leave the clip where it is, so PlayAnimation
// has to step and sample it from real time. The last argument, false, asks for that; the end of
// the test covers the ordinary play at scale 1.
TEST_F(UnitHelpersTest, PlayAnimationRunsInRealTimeWhileTheGameIsStopped) {
    auto* host = engine::GameObject::Create("GameMain")->AddComponent<FakeClientComponent>();
    GameClient::Set(host);
    engine::Animation* anim = Clips({{"pop", 0.1f}});
    engine::Time::timeScale = 0;
    GameHelperAnimation::PlayAnimation(anim, "pop", false);
    EXPECT_TRUE(anim->IsPlaying("pop"));
    std::vector<float> times;
    for (int i = 0; i < 5; ++i) {
        Frames(1, 0.04f);
        times.push_back(anim->GetState("pop")->normalizedTime);
    }
    // 0.04 s of real time a frame over a 0.1 s clip, then it stops at its end.
    EXPECT_NEAR(times[0], 0.4f, 1e-3f);
    EXPECT_NEAR(times[1], 0.8f, 1e-3f);
    // At 0.8 the clip has not ended, so a third step runs and lands on 1.2; the time is not
    // clamped to 1. Two further steps would have brought times[4] to 2.0.
    EXPECT_NEAR(times[2], 1.2f, 1e-3f);
    EXPECT_NEAR(times[4], times[2], 1e-6f) << "no further steps after the end";
    // Baseline for the last check of the test, taken once the real-time run has ended.
    const int samples = anim->sampleCount();

    // A looping clip keeps going until its component is destroyed.
    engine::Animation* loop = Clips({{"spin", 0.1f}}, true);
    GameHelperAnimation::PlayAnimation(loop, "spin", false);
    Frames(4, 0.04f);
    // Four frames make 0.16 s, or 1.6 clip lengths, so a looping state should read about 0.6.
    EXPECT_LT(loop->GetState("spin")->normalizedTime, 1.0f) << "wrapped round";
    EXPECT_GE(loop->sampleCount(), 4);
    // DestroyImmediate removes the component between two frames, so the looping play finds it gone
    // at its next step. The frames after it are needed for that step to happen and be logged.
    engine::DestroyImmediate(loop->gameObject());
    Frames(2, 0.04f);
    EXPECT_TRUE(log.Contains("destroyed"));

    // Time scale 1 or asked to follow it: a plain play, no routine.
    engine::Time::timeScale = 1;
    GameHelperAnimation::PlayAnimation(anim, "pop", false);
    Frames(2, 0.04f);
    // A plain play leaves sampling to the engine, so the helper's explicit sample count must not
    // grow over these two frames.
    EXPECT_EQ(anim->sampleCount(), samples);
}

// Lengths can be asked for by state name or by zero-based position in the controller, so index 2
// is "Hit" with 0.25. An unknown name, an index past either end and an animator with no controller
// all give 0 and do not throw.
TEST_F(UnitHelpersTest, ClipLengthsOfTheAnimatorsController) {
    auto* ctl = Controller({{"Idle", 1.5f, ""}, {"Run", 0.75f, ""}, {"Hit", 0.25f, ""}});
    engine::Animator* a = AnimatorOn(engine::GameObject::Create("unit"), ctl);
    EXPECT_FLOAT_EQ(GameHelperAnimation::GetAnimationLength(a, "Run"), 0.75f);
    EXPECT_FLOAT_EQ(GameHelperAnimation::GetAnimationLength(a, "Walk"), 0);
    EXPECT_FLOAT_EQ(GameHelperAnimation::GetAnimationLength(a, 2), 0.25f);
    EXPECT_FLOAT_EQ(GameHelperAnimation::GetAnimationLength(a, 99), 0);
    EXPECT_FLOAT_EQ(GameHelperAnimation::GetAnimationLength(a, -1), 0);
    engine::Animator* bare = engine::GameObject::Create("bare")->AddComponent<engine::Animator>();
    EXPECT_FLOAT_EQ(GameHelperAnimation::GetAnimationLength(bare, 0), 0);
}

// Two colliders share one source mesh here, to show that each bakes into a mesh of its own and
// never into the shared one.
TEST_F(UnitHelpersTest, TheSkinnedColliderBakesEveryFrameIntoItsOwnHiddenMesh) {
    auto* source = engine::NewAsset<engine::Mesh>("body");
    const std::vector<Vector3> v{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    source->SetVertices(v);
    source->SetTriangles(std::vector<int>{0, 1, 2}, 0);
    auto make = [&] {
        auto* go = engine::GameObject::Create("Golem");
        // The renderer and the mesh collider are added before SkinnedMeshCollider, so both are
        // present when it is created.
        go->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(source);
        go->AddComponent<engine::MeshCollider>();
        return go->AddComponent<SkinnedMeshCollider>();
    };
    SkinnedMeshCollider* a = make();
    SkinnedMeshCollider* b = make();
    // No frame has run yet: the target mesh exists as soon as the component is added.
    ASSERT_NE(a->mesh, nullptr);
    EXPECT_EQ(a->mesh->name(), "SkinnedMeshCollider_Golem");
    EXPECT_EQ(b->mesh->name(), a->mesh->name()) << "same object name, same mesh name";
    // The names match but the objects differ, so a baked mesh must not be looked up by name.
    EXPECT_NE(a->mesh.get(), b->mesh.get());
    EXPECT_EQ(a->mesh->hideFlags, engine::HideFlags::HideAndDontSave);
    Frames(3);
    EXPECT_EQ(a->meshRenderer->bakeCount(), 3);
    // The same mesh object is assigned again after each bake, which gives three assignments for
    // three frames.
    EXPECT_EQ(a->meshCollider->meshAssignments(), 3);
    EXPECT_EQ(a->meshCollider->sharedMesh(), a->mesh.get());
    EXPECT_EQ(a->mesh->vertexCount(), 3);
    Vector3 lo, hi;
    ASSERT_TRUE(a->meshCollider->WorldBounds(lo, hi));
    // The source triangle reaches y = 2, so this bound shows that the collider holds the baked
    // vertices.
    EXPECT_FLOAT_EQ(hi.y, 2);
    // The reference is copied out first because a is gone after the destroy. A Ref compares equal
    // to null once its object has been destroyed.
    engine::Ref<engine::Mesh> baked = a->mesh;
    engine::DestroyImmediate(a->gameObject());
    EXPECT_EQ(baked, nullptr) << "the baked mesh goes with its collider";
    EXPECT_NE(b->mesh, nullptr);
}

// Loading navigation data does not make it answer queries; only the span between AddNavMeshData
// and RemoveNavMeshData does. Data with bad content loads as null and logs the reason.
TEST_F(UnitHelpersTest, ANavigationMeshLoadsFromABundleAndAnswersOnceAdded) {
    nlohmann::json vertices = nlohmann::json::array();
    nlohmann::json triangles = nlohmann::json::array();
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 10; ++z) {
            // Cells do not share vertices. Each adds four, so the cell at x = 0, z = 1 starts at 4
            // and the whole floor has 400 vertices and 200 triangles.
            const int base = static_cast<int>(vertices.size());
            vertices.push_back({x, 0, z});
            vertices.push_back({x + 1, 0, z});
            vertices.push_back({x + 1, 0, z + 1});
            vertices.push_back({x, 0, z + 1});
            // Two triangles per cell, both wound so that the cross product of their edges points
            // up (+y).
            for (int i : {0, 2, 1, 0, 3, 2}) triangles.push_back(base + i);
        }
    engine::BundleWriter w("navs");
    w.Add("Floor", "NavMeshData",
          {{"vertices", vertices}, {"triangles", triangles}, {"settings", {{"agentRadius", 0.3}}}});
    // Valid indices run from 0 to 399, so 999 is out of range.
    w.Add("Broken", "NavMeshData", {{"vertices", vertices}, {"triangles", {0, 1, 999}}});
    // A string stands where a coordinate should be, and the log has to name the field.
    w.Add("Odd", "NavMeshData", {{"vertices", {{0, "x", 0}}}, {"triangles", {0, 0, 0}}});
    engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(w.Build());
    ASSERT_NE(b, nullptr);
    auto* floor = b->LoadAsset<engine::NavMeshData>("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_GT(floor->polygonCount(), 0);
    engine::NavMeshHit hit;
    EXPECT_FALSE(engine::NavMesh::SamplePosition({5, 0, 5}, hit, 1, -1)) << "not added yet";
    const engine::NavMeshDataInstance added = engine::NavMesh::AddNavMeshData(floor);
    EXPECT_TRUE(added.valid());
    // The query point is 0.5 above the floor, within the search distance of 1.
    EXPECT_TRUE(engine::NavMesh::SamplePosition({5, 0.5f, 5}, hit, 1, -1));
    engine::NavMesh::RemoveNavMeshData(added);
    EXPECT_FALSE(engine::NavMesh::SamplePosition({5, 0, 5}, hit, 1, -1));

    EXPECT_EQ(b->LoadAsset<engine::NavMeshData>("Broken"), nullptr);
    EXPECT_TRUE(log.Contains("out of range"));
    EXPECT_EQ(b->LoadAsset<engine::NavMeshData>("Odd"), nullptr);
    EXPECT_TRUE(log.Contains("'vertices'"));
}

// The trigger changes state only when a contact step runs, so every move of the role is followed
// by Simulate before the flag is read.
TEST_F(UnitHelpersTest, TheAnimationTriggerHearsTheMainRoleThroughTheContactStep) {
    auto* ctl = Controller({{"Idle", 1, ""}, {"Wave", 1, ""}});
    auto* host = engine::GameObject::Create("stall");
    AnimatorOn(host, ctl);
    host->AddComponent<engine::BoxCollider>()->isTrigger = true;
    auto* trigger = host->AddComponent<AnimationTrigger>();
    trigger->enterTriggerAnimation.stateName = "Wave";
    trigger->Refresh();
    auto* role = engine::GameObject::Create("hero");
    role->SetTag("MainRole");
    role->AddComponent<engine::BoxCollider>();
    role->AddComponent<engine::Rigidbody>();
    // Kept far away for the first step, so that only the untagged passer, left at the stall's
    // position, overlaps the trigger.
    role->transform()->SetPosition({40, 0, 0});
    auto* passer = engine::GameObject::Create("passer");
    passer->AddComponent<engine::BoxCollider>();
    passer->AddComponent<engine::Rigidbody>();

    engine::Physics::Simulate();
    EXPECT_FALSE(trigger->enterTrggier) << "only the main role counts";
    role->transform()->SetPosition({0.2f, 0, 0});
    engine::Physics::Simulate();
    EXPECT_TRUE(trigger->enterTrggier);
    // Moving out of the box has to clear the flag on the next step.
    role->transform()->SetPosition({40, 0, 0});
    engine::Physics::Simulate();
    EXPECT_FALSE(trigger->enterTrggier);
}

}  // namespace
}  // namespace corva::testing
