// The scripting API's renderer helpers over a whole template: a tree of 1,000 renderers and
// 200 particle systems, colour and sorting set in one call each, against a peer that walks
// the same tree with the engine's allocating component search (a new list per call).
// Reports ns per call and heap allocations per call after warm-up (0 for the helpers: their
// lists come from the pool). The first material access per renderer makes its own copy,
// measured separately.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "client/scripting/game_helper.h"
#include "engine/anim/legacy_animation.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace {

using engine::GameObject;

// 50 groups of 20 renderers, every fifth also with a particle system.
GameObject* Template(engine::Material* shared) {
    GameObject* root = GameObject::Create("template");
    for (int g = 0; g < 50; ++g) {
        GameObject* group = GameObject::Create("group" + std::to_string(g));
        group->transform()->SetParent(root->transform(), false);
        for (int i = 0; i < 20; ++i) {
            GameObject* part = GameObject::Create("part");
            part->transform()->SetParent(group->transform(), false);
            part->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(shared);
            if (i % 5 == 0) part->AddComponent<engine::ParticleSystem>();
        }
    }
    return root;
}

struct Fixture {
    Fixture() {
        engine::Log::SetConsoleOutput(false);
        shared = engine::NewAsset<engine::Material>("Standard");
        root = Template(shared);
        corva::GameHelper::SetRendersColor(root, engine::Color::red(), "_Color");  // copies
    }
    ~Fixture() { engine::ResetWorld(); }
    engine::Material* shared;
    GameObject* root;
};

void Report(benchmark::State& state, long long allocs) {
    state.counters["allocs_per_call"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

void BM_SetRendersColor(benchmark::State& state) {
    Fixture f;
    const long long before = bench::gAllocations.load();
    for (auto _ : state)
        corva::GameHelper::SetRendersColor(f.root, engine::Color::blue(), "_Color");
    Report(state, bench::gAllocations.load() - before);
}
BENCHMARK(BM_SetRendersColor);

void BM_PeerColorByComponentSearch(benchmark::State& state) {
    Fixture f;
    const long long before = bench::gAllocations.load();
    for (auto _ : state)
        for (engine::Renderer* r : f.root->GetComponentsInChildren<engine::Renderer>())
            r->material()->SetColor("_Color", engine::Color::blue());
    Report(state, bench::gAllocations.load() - before);
}
BENCHMARK(BM_PeerColorByComponentSearch);

void BM_SetRenderSortingOrder(benchmark::State& state) {
    Fixture f;
    int order = 0;
    const long long before = bench::gAllocations.load();
    for (auto _ : state) corva::GameHelper::SetRenderSortingOrder(f.root, ++order & 1023);
    Report(state, bench::gAllocations.load() - before);
}
BENCHMARK(BM_SetRenderSortingOrder);

void BM_PeerSortingByComponentSearch(benchmark::State& state) {
    Fixture f;
    int order = 0;
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        ++order;
        for (engine::Renderer* r : f.root->GetComponentsInChildren<engine::Renderer>())
            r->SetSortingOrder(order & 1023);
    }
    Report(state, bench::gAllocations.load() - before);
}
BENCHMARK(BM_PeerSortingByComponentSearch);

void BM_SetPaticaleScale(benchmark::State& state) {
    Fixture f;
    const long long before = bench::gAllocations.load();
    for (auto _ : state) corva::GameHelper::SetPaticaleScale(f.root, 1.5f);
    Report(state, bench::gAllocations.load() - before);
}
BENCHMARK(BM_SetPaticaleScale);

// A fresh template each time: the first access copies every renderer's material.
void BM_FirstColourCopiesMaterials(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    auto* shared = engine::NewAsset<engine::Material>("Standard");
    for (auto _ : state) {
        state.PauseTiming();
        GameObject* root = Template(shared);
        state.ResumeTiming();
        corva::GameHelper::SetRendersColor(root, engine::Color::red(), "_Color");
        state.PauseTiming();
        engine::DestroyImmediate(root);
        engine::FlushDestroyedAssets();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstColourCopiesMaterials)->Iterations(20);

}  // namespace
