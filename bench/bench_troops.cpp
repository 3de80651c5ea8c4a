// Troops, each against a plain peer measured in the same run:
// - a march frame of 50 troops x 30 units (the pivot step, the units' in-troop steps and the
//   passes) against a plain loop stepping the same 1,500 transforms toward targets:
//   ns_per_unit and allocs_per_frame (0 once the march runs);
// - one re-forming move order of a troop of 3 kinds x 100 units x 100 slots (a turn of 180,
//   so every slot is handed out again) against the bare nearest-unit hand-out over vectors:
//   time per order and allocs_per_order (one per kind: the slot lists are sorted again on
//   every order, since the troop's dirty flag is never cleared, and the stable sort takes a
//   buffer).

#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "client/units/obj_controller.h"
#include "client/units/troop_controller.h"
#include "client/units/units_state.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace {

using engine::Vector3;

struct Unit : corva::ObjController {
    Unit() {
        _go = engine::GameObject::Create("unit");
        _transform = _go->transform();
        delayStop = false;
    }
    void SetRotation(engine::Quaternion q, bool) override { _transform->SetRotation(q); }
};

engine::GameObject* Hierarchy() {
    auto* root = engine::GameObject::Create("troop");
    auto child = [](engine::GameObject* parent, const char* name) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    };
    auto* pivot = child(root, "positionNode");
    child(pivot, "rotationNode");
    child(child(pivot, "lastRotationNode"), "calcNode");
    return root;
}

struct World {
    std::vector<std::unique_ptr<corva::TroopController>> troops;
    std::vector<std::shared_ptr<Unit>> units;
};

// 50 troops of 30 units (5 x 6 slots, one kind) marching toward a far point.
World Marching() {
    World w;
    for (int t = 0; t < 50; ++t) {
        auto troop = std::make_unique<corva::TroopController>();
        troop->SetGameObject(Hierarchy());
        troop->SetPosition({t * 20.0f, 0, 0});
        for (int i = 0; i < 30; ++i) {
            auto u = std::make_shared<Unit>();
            troop->AddSoldier(u, {(i % 5) * 1.0f - 2, 0, (i / 5) * -1.0f}, 1, 0, 0);
            w.units.push_back(u);
        }
        troop->PushMovePosition({t * 20.0f, 0, 100000}, 2);
        w.troops.push_back(std::move(troop));
    }
    return w;
}

void BM_TroopMarchFrame(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::ResetWorld();
    corva::ResetUnitsState();
    World w = Marching();
    engine::Time::deltaTime = 0.02f;
    for (int i = 0; i < 5; ++i)
        for (auto& t : w.troops) t->Update();
    const long long before = bench::gAllocations.load();
    for (auto _ : state)
        for (auto& t : w.troops) t->Update();
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_unit"] =
        benchmark::Counter(frames * 1500, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["allocs_per_frame"] = (bench::gAllocations.load() - before) / frames;
    w = World();
    corva::ResetUnitsState();
    engine::ResetWorld();
}
BENCHMARK(BM_TroopMarchFrame)->Unit(benchmark::kMicrosecond);

// The peer: the same transforms stepped toward a target each frame, with no troop around.
void BM_PlainUnitSteps(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::ResetWorld();
    std::vector<engine::Transform*> all;
    for (int i = 0; i < 1500; ++i) all.push_back(engine::GameObject::Create("unit")->transform());
    const Vector3 target{0, 0, 100000};
    const long long before = bench::gAllocations.load();
    for (auto _ : state)
        for (engine::Transform* t : all) {
            Vector3 d = target - t->position();
            d.y = 0;
            t->SetPosition(t->position() + d.normalized() * 0.04f);
        }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_unit"] =
        benchmark::Counter(frames * 1500, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["allocs_per_frame"] = (bench::gAllocations.load() - before) / frames;
    engine::ResetWorld();
}
BENCHMARK(BM_PlainUnitSteps)->Unit(benchmark::kMicrosecond);

void BM_TroopReform(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::ResetWorld();
    corva::ResetUnitsState();
    corva::TroopController troop;
    troop.SetGameObject(Hierarchy());
    std::vector<std::shared_ptr<Unit>> units;
    for (int kind = 1; kind <= 3; ++kind)
        for (int i = 0; i < 100; ++i) {
            auto u = std::make_shared<Unit>();
            troop.AddSoldier(u, {(i % 10) * 1.0f - 5 + kind * 12.0f, 0, (i / 10) * -1.0f}, kind, 0,
                             0);
            units.push_back(u);
        }
    // Alternate ahead and behind: each order turns the troop by 180 degrees.
    bool back = false;
    for (int i = 0; i < 2; ++i, back = !back) troop.MoveTo({0, 0, back ? -5.0f : 5.0f});
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        troop.MoveTo({0, 0, back ? -5.0f : 5.0f});
        back = !back;
    }
    state.counters["allocs_per_order"] =
        (bench::gAllocations.load() - before) / static_cast<double>(state.iterations());
    troop.ClearSoldier();
    units.clear();
    corva::ResetUnitsState();
    engine::ResetWorld();
}
BENCHMARK(BM_TroopReform)->Unit(benchmark::kMicrosecond);

// The peer: the greedy nearest-unit hand-out alone, 3 kinds x 100 slots x 100 units.
void BM_PlainNearestHandOut(benchmark::State& state) {
    std::vector<Vector3> units, slots;
    for (int i = 0; i < 100; ++i) {
        units.push_back({(i % 10) * 1.0f, 0, (i / 10) * -1.0f});
        slots.push_back({(i % 10) * 1.0f, 0, 10 - (i / 10) * 1.0f});
    }
    std::vector<char> used(units.size());
    std::vector<int> pick(slots.size());
    for (auto _ : state)
        for (int kind = 0; kind < 3; ++kind) {
            std::fill(used.begin(), used.end(), 0);
            for (size_t j = 0; j < slots.size(); ++j) {
                float best = FLT_MAX;
                int k = -1;
                for (size_t u = 0; u < units.size(); ++u) {
                    if (used[u]) continue;
                    const float d = Vector3::Distance(units[u], slots[j]);
                    if (d < best) {
                        best = d;
                        k = static_cast<int>(u);
                    }
                }
                used[k] = 1;
                pick[j] = k;
            }
            benchmark::DoNotOptimize(pick.data());
        }
}
BENCHMARK(BM_PlainNearestHandOut)->Unit(benchmark::kMicrosecond);

}  // namespace
