// The runner's barrier detection and the barrage shooter's movers, each against a peer in
// the same run: the detection (one sphere cast, look-ups cached per hit object) against the
// same cast with the look-ups repeated for every hit every frame; 2,000 movers in a frame
// against 2,000 components that do nothing in the same frame loop, with heap allocations per
// frame counted for both.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "client/minigames/barrage_movers.h"
#include "client/minigames/runner_agent.h"
#include "client/minigames/runner_camera.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/player.h"
#include "engine/scene/scene_state.h"
#include "engine/scene/transform.h"

namespace {

using engine::Vector3;

// A course of n scenery objects within the detection sphere, each with two fading parts.
struct Course {
    engine::GameObject* hero = nullptr;
    corva::ParkourGameActorAgent* agent = nullptr;
    explicit Course(int n) {
        engine::Log::SetConsoleOutput(false);
        engine::MainThread::Set();
        engine::ResetSceneState();
        engine::RegisterPhysicsTypes();
        hero = engine::GameObject::Create("Hero");
        agent = hero->AddComponent<corva::ParkourGameActorAgent>();
        auto* cam = engine::GameObject::Create("Camera");
        agent->cameraFollow = engine::Ref<corva::ParkourGameCameraFollow>(
            cam->AddComponent<corva::ParkourGameCameraFollow>());
        for (int i = 0; i < n; ++i) {
            auto* rock = engine::GameObject::Create("Rock");
            const float a = static_cast<float>(i) * 0.37f;
            rock->transform()->SetPosition({std::cos(a) * 5, 0, std::sin(a) * 5});
            rock->AddComponent<engine::SphereCollider>()->radius = 0.5f;
            for (int k = 0; k < 2; ++k) {
                auto* part = engine::GameObject::Create("Part");
                part->transform()->SetParent(rock->transform(), false);
                part->AddComponent<corva::ParkourGameBarrierAlpha>();
            }
        }
    }
    ~Course() { engine::ResetSceneState(); }
};

void BM_RunnerBarrierDetection(benchmark::State& state) {
    Course course(static_cast<int>(state.range(0)));
    course.agent->DetectBarriers();  // the first frame looks everything up
    const long long before = bench::gAllocations.load();
    for (auto _ : state) course.agent->DetectBarriers();
    state.counters["allocs/frame"] = static_cast<double>(bench::gAllocations.load() - before) /
                                     static_cast<double>(state.iterations());
}
BENCHMARK(BM_RunnerBarrierDetection)->Arg(10)->Arg(100)->Arg(1000);

// The peer: the same cast, every hit's parts looked up again in every frame.
void BM_RunnerBarrierDetectionUncached(benchmark::State& state) {
    Course course(static_cast<int>(state.range(0)));
    std::vector<engine::RaycastHit> hits;
    engine::Transform* self = course.hero->transform();
    engine::Transform* cam = course.agent->cameraFollow->transform();
    for (auto _ : state) {
        engine::Physics::SphereCastNonAlloc(self->position(), 8, Vector3::down(), hits, 1);
        for (const auto& h : hits) {
            engine::GameObject* go = h.collider->gameObject();
            for (auto* b : go->GetComponentsInChildren<corva::ParkourGameBarrierAlpha>(true)) {
                b->targetTrf = engine::Ref<engine::Transform>(self);
                b->lookTrf = engine::Ref<engine::Transform>(cam);
            }
            benchmark::DoNotOptimize(go->GetComponent<corva::ParkourGameHide>());
        }
    }
}
BENCHMARK(BM_RunnerBarrierDetectionUncached)->Arg(10)->Arg(100)->Arg(1000);

class Idle : public engine::Component {
  public:
    std::string_view TypeName() const override { return "Idle"; }

  protected:
    void Update() override { benchmark::ClobberMemory(); }
};

constexpr int kMovers = 2000;

// A frame loop over kMovers objects, each given what make() adds.
template <class Make>
void Frames(benchmark::State& state, Make make) {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    engine::ResetSceneState();
    auto clock = std::make_shared<engine::ManualClock>();
    auto player = std::make_unique<engine::Player>(clock);
    auto* leader = engine::GameObject::Create("Leader");
    for (int i = 0; i < kMovers; ++i) make(engine::GameObject::Create("Mover"), leader, i);
    for (int i = 0; i < 3; ++i) player->StepFrame(0.016f);  // starts done, storage warm
    const long long before = bench::gAllocations.load();
    for (auto _ : state) player->StepFrame(0.016f);
    state.counters["allocs/frame"] = static_cast<double>(bench::gAllocations.load() - before) /
                                     static_cast<double>(state.iterations());
    player.reset();
    engine::ResetSceneState();
}

void BM_ShooterMovers(benchmark::State& state) {
    const engine::AnimationCurve arc{{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 0, 0, 0}};
    Frames(state, [&](engine::GameObject* go, engine::GameObject* leader, int i) {
        switch (i % 4) {
            case 0: {
                auto* b = go->AddComponent<corva::BarrageShotBullet>();
                b->targetDistance = 1e9f;  // still flying through the run
                b->moveCurve = arc;
                break;
            }
            case 1: {
                auto* c = go->AddComponent<corva::BarrageShotCircleEject>();
                c->followTrf = engine::Ref<engine::Transform>(leader->transform());
                c->jumpCount = 1 << 30;
                break;
            }
            case 2: {
                auto* f = go->AddComponent<corva::BarrageShotFlyToTarget>();
                f->targetPos = {1e6f, 0, 0};
                f->highCure = arc;
                break;
            }
            default: {
                auto* f = go->AddComponent<corva::BarrageShotFlurryBoost>();
                f->followTrf = engine::Ref<engine::Transform>(leader->transform());
                break;
            }
        }
    });
}
BENCHMARK(BM_ShooterMovers)->Unit(benchmark::kMicrosecond);

void BM_IdleComponents(benchmark::State& state) {
    Frames(state,
           [](engine::GameObject* go, engine::GameObject*, int) { go->AddComponent<Idle>(); });
}
BENCHMARK(BM_IdleComponents)->Unit(benchmark::kMicrosecond);

}  // namespace
