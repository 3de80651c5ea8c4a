// Renderer sorting of 2,000 marked nodes in view: one whole job (refresh window, filing,
// view pass with the overlap cascade), uniform and clustered, against a std::sort of the
// same rectangles by their row (the ordering floor), measured side by side. The figure to
// report is job time / sort time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "client/core/game_client.h"
#include "client/map/sort_mgr.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/scene/game_object.h"
#include "support/fake_game_client.h"

namespace {

std::vector<engine::Rect> Rects(int n, bool clustered) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> spread(0, clustered ? 200.0f : 1000.0f);
    std::vector<engine::Rect> out;
    for (int i = 0; i < n; ++i) out.push_back({spread(rng), spread(rng), 6, 8});
    return out;
}

void BM_SortJob(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::MainThread::Set();
    corva::testing::FakeGameClient client;
    client.dynamicSortOrder = true;
    corva::GameClient::Set(&client);
    engine::GameObject::Create("GameMain");
    corva::SortMgr::ResetInstance();
    auto* mgr = corva::SortMgr::Get();
    mgr->SetViewRect({0, 0, 1000, 1000});
    std::vector<corva::SortMark*> marks;
    for (const auto& r : Rects(static_cast<int>(state.range(0)), state.range(1) != 0)) {
        auto* go = engine::GameObject::Create("m");
        auto* m = go->AddComponent<corva::SortMark>();
        m->rect = r;
        mgr->AddNode(m, false);
    }
    for (auto _ : state) {
        mgr->RunJob();
        if (mgr->loopIndex() != 0) mgr->RunJob();
    }
    corva::SortMgr::ResetInstance();
    corva::GameClient::Set(nullptr);
}
BENCHMARK(BM_SortJob)
    ->ArgNames({"nodes", "clustered"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_SortByRow(benchmark::State& state) {
    const auto rects = Rects(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<engine::Rect> work;
    for (auto _ : state) {
        work = rects;
        std::sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortByRow)
    ->ArgNames({"nodes", "clustered"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
