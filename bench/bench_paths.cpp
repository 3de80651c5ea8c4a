// Path finding on the scripts' data, each against a peer in the same run:
// - jump point search against the plain octile A* (binary heap) on 512 x 512 grids with 10%,
//   25% and 40% random obstacles and on a maze: time per search and expanded nodes of each,
//   with the speed-up as a counter;
// - the greedy walk on 100 x 100 grids, reachable and into a closed pocket;
// - the road table build on ladders (2 x k) and grids (k x k), with the routes it offers, to
//   see where it passes 100 ms;
// - a navigation move (two nearest-point queries and a corner path) on a 100 x 100 mesh with
//   obstacles, and a move agent's whole MoveTo over the same route against it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "client/units/astar.h"
#include "client/units/jps.h"
#include "client/units/move_agent_controller.h"
#include "client/units/road_network.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/transform.h"
#include "support/grid_astar.h"

namespace {

constexpr int kSide = 512;

struct Board {
    std::vector<int32_t> cells;
    std::vector<std::pair<int, int>> pairs;  // reachable start, target
};

// Random obstacles; the pairs are far apart and joined (checked with the A*).
Board RandomBoard(double density, unsigned seed) {
    Board b;
    std::mt19937 rng(seed);
    std::bernoulli_distribution wall(density);
    b.cells.resize(kSide * kSide);
    for (auto& c : b.cells) c = wall(rng) ? 0 : 1;
    corva::testing::GridAStar check;
    while (b.pairs.size() < 8) {
        const int s = static_cast<int>(rng() % (kSide * 64));  // near the top
        const int t = static_cast<int>(kSide * kSide - 1 - rng() % (kSide * 64));
        if (!b.cells[s] || !b.cells[t]) continue;
        if (check.Search(b.cells, kSide, s, t, 1, corva::testing::Diagonals::AtMostOneBlocked)
                .cost < 0)
            continue;
        b.pairs.push_back({s, t});
    }
    return b;
}

// A maze of one-cell corridors (depth-first carving), corner to corner.
Board Maze(unsigned seed) {
    Board b;
    b.cells.assign(kSide * kSide, 0);
    std::mt19937 rng(seed);
    const int cellsPerSide = (kSide - 1) / 2;
    std::vector<int> stack{0};
    std::vector<char> seen(cellsPerSide * cellsPerSide, 0);
    seen[0] = 1;
    auto at = [](int cx, int cy) { return (2 * cx + 1) + (2 * cy + 1) * kSide; };
    b.cells[at(0, 0)] = 1;
    while (!stack.empty()) {
        const int c = stack.back();
        const int cx = c % cellsPerSide, cy = c / cellsPerSide;
        int options[4], n = 0;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d) {
            const int nx = cx + dx[d], ny = cy + dy[d];
            if (nx >= 0 && ny >= 0 && nx < cellsPerSide && ny < cellsPerSide &&
                !seen[nx + ny * cellsPerSide])
                options[n++] = d;
        }
        if (!n) {
            stack.pop_back();
            continue;
        }
        const int d = options[rng() % n];
        const int nx = cx + dx[d], ny = cy + dy[d];
        seen[nx + ny * cellsPerSide] = 1;
        b.cells[at(nx, ny)] = 1;
        b.cells[(at(cx, cy) + at(nx, ny)) / 2] = 1;
        stack.push_back(nx + ny * cellsPerSide);
    }
    b.pairs = {{at(0, 0), at(cellsPerSide - 1, cellsPerSide - 1)},
               {at(cellsPerSide - 1, 0), at(0, cellsPerSide - 1)}};
    return b;
}

const Board& BoardFor(int kind) {
    static const Board boards[] = {RandomBoard(0.10, 10), RandomBoard(0.25, 25),
                                   RandomBoard(0.40, 40), Maze(7)};
    return boards[kind];
}

// Both searches on the same pairs, timed apart in one run.
void BM_JpsVersusAStar(benchmark::State& state) {
    const Board& b = BoardFor(static_cast<int>(state.range(0)));
    corva::testing::GridAStar astar;
    double jpsSeconds = 0, astarSeconds = 0;
    long long jpsExpanded = 0, astarExpanded = 0, searches = 0, jpsAllocs = 0;
    size_t i = 0;
    corva::JPS::SearchPath(b.cells, kSide, b.pairs[0].first, b.pairs[0].second, 1, false);
    for (auto _ : state) {
        const auto [s, t] = b.pairs[i++ % b.pairs.size()];
        const long long allocs = bench::gAllocations.load();
        auto t0 = std::chrono::steady_clock::now();
        const auto& route = corva::JPS::SearchPath(b.cells, kSide, s, t, 1, false);
        auto t1 = std::chrono::steady_clock::now();
        jpsAllocs += bench::gAllocations.load() - allocs;
        const auto r = astar.Search(b.cells, kSide, s, t, 1, corva::testing::Diagonals::Always);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(route.data());
        benchmark::DoNotOptimize(r.cost);
        jpsSeconds += std::chrono::duration<double>(t1 - t0).count();
        astarSeconds += std::chrono::duration<double>(t2 - t1).count();
        jpsExpanded += corva::JPS::ExpandedCount();
        astarExpanded += r.expanded;
        ++searches;
    }
    state.counters["jps_us"] = 1e6 * jpsSeconds / searches;
    state.counters["astar_us"] = 1e6 * astarSeconds / searches;
    state.counters["speedup"] = astarSeconds / jpsSeconds;
    state.counters["jps_expanded"] = static_cast<double>(jpsExpanded) / searches;
    state.counters["astar_expanded"] = static_cast<double>(astarExpanded) / searches;
    state.counters["jps_allocs"] = static_cast<double>(jpsAllocs) / searches;
}
BENCHMARK(BM_JpsVersusAStar)
    ->ArgName("grid")  // 0: 10%, 1: 25%, 2: 40% obstacles, 3: maze
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);

// The greedy walk across an open 100 x 100 grid, and into a closed pocket (its step bound).
void BM_GreedyWalk(benchmark::State& state) {
    const int side = 100;
    std::vector<int32_t> grid(side * side, 1);
    const int target = 80 + 80 * side;
    if (state.range(0) == 1)
        for (int y = 78; y <= 82; ++y)
            for (int x = 78; x <= 82; ++x)
                if (x == 78 || x == 82 || y == 78 || y == 82) grid[x + y * side] = 0;
    for (auto _ : state) {
        const auto& r = corva::AStar::GetPath(grid, 5 + 3 * side, target, side, side, 1, true);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_GreedyWalk)->ArgName("pocket")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

std::string RoadText(int w, int h) {
    std::string points, near;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = x + y * w;
            if (i) points += ",", near += ",";
            const std::string px = std::to_string(x * 10), pz = std::to_string(y * 10);
            points += R"({"Point1": {"x": )" + px + R"(, "y": 0, "z": )" + pz +
                      R"(}, "Point2": {"x": )" + px + R"(, "y": 1, "z": )" + pz + "}}";
            std::string ids;
            auto add = [&](int j) { ids += (ids.empty() ? "" : ",") + std::to_string(j); };
            if (x > 0) add(i - 1);
            if (x + 1 < w) add(i + 1);
            if (y > 0) add(i - w);
            if (y + 1 < h) add(i + w);
            near += R"({"Indexs": [)" + ids + "]}";
        }
    return R"({"Points": [)" + points + R"(], "NearIndexs": [)" + near + "]}";
}

// The table build of a w x h road grid (w = 2: a ladder).
void BM_RoadTable(benchmark::State& state) {
    const std::string text =
        RoadText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    corva::PointFindWay::maxRouteCount = 1LL << 40;
    long long offered = 0;
    for (auto _ : state) {
        auto map = corva::PointFindWay::LoadPathLineConfig(text);
        offered = map->offeredRoutes();
        benchmark::DoNotOptimize(map.get());
    }
    corva::PointFindWay::Reset();
    state.counters["routes_offered"] = static_cast<double>(offered);
    state.counters["nodes"] = static_cast<double>(state.range(0) * state.range(1));
}
BENCHMARK(BM_RoadTable)
    ->ArgNames({"w", "h"})
    ->Args({2, 6})
    ->Args({2, 8})
    ->Args({2, 10})
    ->Args({2, 12})
    ->Args({2, 14})
    ->Args({3, 3})
    ->Args({4, 4})
    ->Args({5, 4})
    ->Unit(benchmark::kMillisecond);

// A 100 x 100 floor of unit quads with 40 square pillars left out.
engine::NavMeshData* Field() {
    static engine::NavMeshData* data = [] {
        engine::NavMeshBuildSource s;
        std::mt19937 rng(100);
        std::vector<char> pillar(100 * 100, 0);
        for (int p = 0; p < 40; ++p) {
            const int px = 5 + static_cast<int>(rng() % 88), pz = 5 + static_cast<int>(rng() % 88);
            for (int x = px; x < px + 4; ++x)
                for (int z = pz; z < pz + 4; ++z) pillar[x + z * 100] = 1;
        }
        for (int x = 0; x < 100; ++x)
            for (int z = 0; z < 100; ++z) {
                if (pillar[x + z * 100]) continue;
                const int base = static_cast<int>(s.vertices.size());
                s.vertices.push_back({float(x), 0, float(z)});
                s.vertices.push_back({float(x + 1), 0, float(z)});
                s.vertices.push_back({float(x + 1), 0, float(z + 1)});
                s.vertices.push_back({float(x), 0, float(z + 1)});
                for (int i : {0, 2, 1, 0, 3, 2}) s.triangles.push_back(base + i);
            }
        engine::NavMeshBuildSettings settings;
        settings.cellSize = 0.25f;
        return engine::NavMeshData::Build(s, settings);
    }();
    return data;
}

// What one move asks of the mesh: the target's and the start's nearest points within 5 and
// the corner path between them, across the field.
void BM_NavMoveQueries(benchmark::State& state) {
    engine::NavMesh::RemoveAllNavMeshData();
    engine::NavMesh::AddNavMeshData(Field());
    engine::NavMeshPath path;
    size_t corners = 0;
    for (auto _ : state) {
        engine::NavMeshHit to, from;
        engine::NavMesh::SamplePosition({97, 0, 97}, to, 5, engine::NavMesh::AllAreas);
        engine::NavMesh::SamplePosition({2, 0, 2}, from, 5, engine::NavMesh::AllAreas);
        engine::NavMesh::CalculatePath(from.position, to.position, engine::NavMesh::AllAreas, path);
        corners = path.corners.size();
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_NavMoveQueries)->Unit(benchmark::kMicrosecond);

// A move agent's MoveTo across the same field: the queries above plus the route's queue, line
// and markers (none set here) and the first corner's facing; the raw queries are its peer.
void BM_AgentMoveTo(benchmark::State& state) {
    engine::NavMesh::RemoveAllNavMeshData();
    engine::NavMesh::AddNavMeshData(Field());
    corva::MoveAgentController agent;
    agent.SetWalkMask(engine::NavMesh::AllAreas);
    size_t corners = 0;
    for (auto _ : state) {
        agent.GetTransform()->SetPosition({2, 0, 2});
        benchmark::DoNotOptimize(agent.MoveTo({97, 0, 97}, false));
        corners = agent.linePoints.size();
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_AgentMoveTo)->Unit(benchmark::kMicrosecond);

}  // namespace
