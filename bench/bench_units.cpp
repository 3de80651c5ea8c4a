// The unit registry's tick and the animator stand-in's update, each against a plain peer
// measured in the same run.
//
// ControllerManager.Update over N trivial controllers (1k, 5k, 20k) against a plain loop of
// virtual calls over a std::vector of the same controllers (no snapshot, no removal check):
// ns_per_controller and allocs_per_tick (0 after the first tick).
//
// 1,000 animators updating, each in a looping 1 s state with two state behaviours and two
// clip events, against the same animators with neither: the cost of behaviours and events.
//
// The soldiers' curve evaluated at 2, 8 and 64 keys against a piecewise-linear lookup over
// the same keys.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "client/units/controller_manager.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/math/animation_curve.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace {

struct Trivial : corva::BaseController {
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    long ticks = 0;
};

void ReportPerController(benchmark::State& state, long long allocs, int n) {
    const double ticks = static_cast<double>(state.iterations());
    state.counters["ns_per_controller"] =
        benchmark::Counter(ticks * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["allocs_per_tick"] = static_cast<double>(allocs) / ticks;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ControllerManagerUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    corva::ControllerManager::ResetInstance();
    auto* cm = corva::ControllerManager::GetInstance();
    cm->InitValues();
    for (int i = 0; i < n; ++i) cm->Add("unit" + std::to_string(i), std::make_shared<Trivial>());
    cm->Update();  // the first tick sizes the snapshot
    const long long before = bench::gAllocations.load();
    for (auto _ : state) cm->Update();
    ReportPerController(state, bench::gAllocations.load() - before, n);
    corva::ControllerManager::ResetInstance();
}
BENCHMARK(BM_ControllerManagerUpdate)->Arg(1000)->Arg(5000)->Arg(20000);

void BM_PlainVirtualLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<corva::BaseController>> all;
    for (int i = 0; i < n; ++i) all.push_back(std::make_shared<Trivial>());
    const long long before = bench::gAllocations.load();
    for (auto _ : state)
        for (auto& c : all) c->Update();
    ReportPerController(state, bench::gAllocations.load() - before, n);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(5000)->Arg(20000);

class Counter : public engine::StateMachineBehaviourOf<Counter> {
  public:
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& i, int) override {
        benchmark::DoNotOptimize(sum += i.normalizedTime);
    }
    float sum = 0;
};

class Sink : public engine::Component, public engine::AnimatorListener {
  public:
    void OnAnimationEvent(const engine::AnimationEvent& e) override { ++events; }
    long events = 0;
};

void Animators(benchmark::State& state, bool busy) {
    engine::Log::SetConsoleOutput(false);
    engine::ResetWorld();
    auto* clip = engine::NewAsset<engine::AnimationClip>("walk");
    clip->length = 1;
    clip->loop = true;
    if (busy) clip->events = {{0.25f, "Step", 0, 0, ""}, {0.75f, "Step", 1, 0, ""}};
    auto* ctl = engine::NewAsset<engine::AnimatorController>("walker");
    ctl->AddState("Walk", clip);
    ctl->AddParameter("speed", engine::AnimatorControllerParameterType::Float);
    if (busy) {
        ctl->states[0].behaviours.push_back(std::make_shared<Counter>());
        ctl->states[0].behaviours.push_back(std::make_shared<Counter>());
    }
    std::vector<engine::Animator*> all;
    for (int i = 0; i < 1000; ++i) {
        auto* go = engine::GameObject::Create("unit");
        go->AddComponent<Sink>();
        auto* a = go->AddComponent<engine::Animator>();
        a->SetRuntimeAnimatorController(ctl);
        a->Update(0);
        all.push_back(a);
    }
    const long long before = bench::gAllocations.load();
    for (auto _ : state)
        for (engine::Animator* a : all) a->Update(1.0f / 30);
    const double ticks = static_cast<double>(state.iterations());
    state.counters["ns_per_animator"] =
        benchmark::Counter(ticks * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["allocs_per_frame"] = (bench::gAllocations.load() - before) / ticks;
    engine::ResetWorld();
}

void BM_AnimatorsWithBehavioursAndEvents(benchmark::State& state) {
    Animators(state, true);
}
BENCHMARK(BM_AnimatorsWithBehavioursAndEvents);

void BM_AnimatorsBare(benchmark::State& state) {
    Animators(state, false);
}
BENCHMARK(BM_AnimatorsBare);

// The soldiers' shared curve evaluated at 2, 8 and 64 keys, against a piecewise-linear
// lookup over the same keys (the same binary search, a lerp instead of the Hermite).
std::vector<engine::Keyframe> CurveKeys(int n) {
    std::vector<engine::Keyframe> keys;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        keys.push_back({t, std::sin(t * 3.0f), 0.5f, -0.5f});
    }
    return keys;
}

template <class Eval>
void CurveLoop(benchmark::State& state, Eval eval) {
    float t = 0, sum = 0;
    for (auto _ : state) {
        sum += eval(t);
        t += 0.0137f;
        if (t > 1) t -= 1;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_CurveEvaluate(benchmark::State& state) {
    const engine::AnimationCurve curve(CurveKeys(static_cast<int>(state.range(0))));
    CurveLoop(state, [&](float t) { return curve.Evaluate(t); });
}
BENCHMARK(BM_CurveEvaluate)->Arg(2)->Arg(8)->Arg(64);

void BM_LinearLookup(benchmark::State& state) {
    const std::vector<engine::Keyframe> keys = CurveKeys(static_cast<int>(state.range(0)));
    CurveLoop(state, [&](float t) {
        if (t <= keys.front().time) return keys.front().value;
        if (t >= keys.back().time) return keys.back().value;
        auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                                   [](float x, const engine::Keyframe& k) { return x < k.time; });
        const engine::Keyframe& a = *(hi - 1);
        const engine::Keyframe& b = *hi;
        return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
    });
}
BENCHMARK(BM_LinearLookup)->Arg(2)->Arg(8)->Arg(64);

}  // namespace
