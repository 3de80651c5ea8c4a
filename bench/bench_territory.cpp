// Territory border builds: a 100 x 100 block, a random 64 x 64 blob with holes and a 10 x 10
// block, sharp and rounded, against a std::sort of as many keys as the build has outline
// vertices (the build's own ordering step, measured side by side as the floor).
// allocs_per_build counts heap allocations per build once the shared working state has
// grown: 0 in steady state. The ratio to report is build time / sort_floor time at the same
// vertex count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "alloc_counter.h"
#include "client/map/territory_helper.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace {

std::vector<int> Block(int n) {
    std::vector<int> keys;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) keys.push_back(x * 100000 + y);
    return keys;
}

std::vector<int> Blob() {
    std::mt19937 rng(64);
    std::set<std::pair<int, int>> cells;
    for (int b = 0; b < 4; ++b) {
        int x = static_cast<int>(rng() % 64), y = static_cast<int>(rng() % 64);
        for (int i = 0; i < 900; ++i) {
            cells.insert({x, y});
            const int d = static_cast<int>(rng() % 4);
            x = std::clamp(x + (d == 0) - (d == 1), 0, 63);
            y = std::clamp(y + (d == 2) - (d == 3), 0, 63);
        }
    }
    for (int i = 0; i < 30; ++i)
        cells.erase({static_cast<int>(rng() % 64), static_cast<int>(rng() % 64)});
    std::vector<int> keys;
    for (auto [x, y] : cells) keys.push_back(x * 100000 + y);
    std::shuffle(keys.begin(), keys.end(), rng);
    return keys;
}

std::vector<int> Shape(int which) {
    return which == 0 ? Block(100) : which == 1 ? Blob() : Block(10);
}

void BM_TerritoryBuild(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    const auto cells = Shape(static_cast<int>(state.range(0)));
    const bool round = state.range(1) != 0;
    corva::CTerritoryHelper helper(16);
    engine::Mesh mesh;
    helper.CreateTerritory(&mesh, cells, 1, round);  // grows the shared state
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        helper.CreateTerritory(&mesh, cells, 1, round);
        benchmark::DoNotOptimize(mesh.vertexCount());
    }
    state.counters["allocs_per_build"] = static_cast<double>(bench::gAllocations.load() - before) /
                                         static_cast<double>(state.iterations());
    state.counters["vertices"] = mesh.vertexCount();
    state.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_TerritoryBuild)
    ->ArgNames({"shape", "round"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

// The peer: sorting as many position keys as the traced outlines have lattice vertices.
void BM_SortFloor(benchmark::State& state) {
    const auto cells = Shape(static_cast<int>(state.range(0)));
    corva::CTerritoryHelper helper(16);
    size_t vertices = 0;
    for (const auto& o : helper.TraceOutlines(cells)) vertices += o.size() * 2;
    std::mt19937 rng(1);
    std::vector<int64_t> keys(vertices), work;
    for (auto& k : keys) k = static_cast<int64_t>(rng() % 2000) * 100000 + rng() % 2000;
    for (auto _ : state) {
        work = keys;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["keys"] = static_cast<double>(vertices);
}
BENCHMARK(BM_SortFloor)->ArgNames({"shape"})->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
