// The map's per-frame scene dressing, each against a peer measured side by side:
// - the HUD late step for 2,000 widgets (projection, curve, scale and fade per widget)
//   against 2,000 bare world-to-screen projections of the same points (the floor);
// - SceneObjectTree.Find over 100,000 points against a brute-force scan with a partial sort
//   (the same 100 keys, nearest first).
// The figures to report are late step / projections and brute force / Find.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "client/core/singleton.h"
#include "client/map/hud_bind.h"
#include "client/map/map_types.h"
#include "client/map/scene_objects.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_types.h"

namespace {

// Two pairs of benchmarks each run a client structure and a simpler peer on the same seeded random
// input. HudScene resets the world, sets up a camera and canvas and scatters kWidgets ground
// points, which one benchmark binds widgets to and the other projects directly. Points supplies
// positions and queries, which the tree and the linear scan both answer within kBound. Building
// the scene, widgets and tree stays outside the timed loops.
constexpr int kWidgets = 2000;

struct HudScene {
    engine::Camera* camera = nullptr;
    std::vector<engine::Vector3> points;
    HudScene() {
        engine::Log::SetConsoleOutput(false);
        engine::MainThread::Set();
        // Starts from an empty world, so objects left by earlier code cannot add to the measured
        // step; the destructor resets it again for the next benchmark.
        engine::ResetWorld();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        corva::RegisterMapTypes();
        engine::Screen::width = 1334;
        engine::Screen::height = 750;
        auto* camGo = engine::GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<engine::Camera>();
        camGo->transform()->SetPosition({500, 300, 200});
        camGo->transform()->SetEulerAngles({50, 0, 0});
        engine::GameObject::CreateUI("HUDCanvas")->AddComponent<engine::Canvas>();
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(300, 700), z(400, 800);
        // Braced initialisation evaluates left to right, so x is always drawn before z and the
        // fixed seed gives both HUD benchmarks the same points.
        for (int i = 0; i < kWidgets; ++i) points.push_back({x(rng), 0, z(rng)});
    }
    ~HudScene() { engine::ResetWorld(); }
};

void BM_HudLateStep(benchmark::State& state) {
    HudScene scene;
    std::vector<corva::HudBind*> widgets;
    for (const auto& p : scene.points) {
        auto* go = engine::GameObject::CreateUI("w");
        go->AddComponent<engine::CanvasGroup>();
        auto* w = go->AddComponent<corva::HudBind>();
        // The size is read before the push, so it is this widget's index and the second argument
        // cycles 0, 1, 2, 0 across the widgets.
        w->BindPosition(p, static_cast<int>(widgets.size() % 3));
        w->Start();
        widgets.push_back(w);
    }
    auto* mgr = corva::HudBindMgr::Instance();
    mgr->curve = engine::AnimationCurve{{0, 1, 1, 1}, {1, 2, 1, 1}};
    for (auto _ : state) {
        // One manager call steps the whole set, which is why each iteration counts as kWidgets
        // items.
        mgr->LateUpdate();
        benchmark::DoNotOptimize(widgets.back()->transform()->localScale());
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_HudLateStep)->Unit(benchmark::kMicrosecond);

// Uses the same scene without creating widgets, so the loop holds nothing but the camera
// projections.
void BM_HudProjectionsOnly(benchmark::State& state) {
    HudScene scene;
    for (auto _ : state) {
        engine::Vector3 last;
        for (const auto& p : scene.points) last = scene.camera->WorldToScreenPoint(p);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_HudProjectionsOnly)->Unit(benchmark::kMicrosecond);

struct Points {
    std::vector<std::pair<float, float>> pts;
    std::vector<std::pair<float, float>> queries;
    Points() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> c(0, 5120);
        // 100,000 points over 5120 x 5120 make about one per 262 square units. A circle of squared
        // radius 40,000 covers about 125,664, hence roughly 479 points for a query away from the
        // edges.
        for (int i = 0; i < 100000; ++i) pts.emplace_back(c(rng), c(rng));
        for (int i = 0; i < 256; ++i) queries.emplace_back(c(rng), c(rng));
    }
};

// Radius^2 of 40,000 holds about 480 points on average: the cap of 100 applies.
constexpr float kBound = 40000;

void BM_TreeFind(benchmark::State& state) {
    Points data;
    corva::SceneObjectTree tree;
    for (size_t i = 0; i < data.pts.size(); ++i)
        tree.AddNode(data.pts[i].first, data.pts[i].second, static_cast<int>(i));
    tree.Find(0, 0, 1);  // builds the tree outside the timing
    size_t q = 0;
    for (auto _ : state) {
        // The index wraps after 256 queries. Both benchmarks start at query 0 and so follow the
        // same sequence.
        const auto& [x, y] = data.queries[q++ % data.queries.size()];
        benchmark::DoNotOptimize(tree.Find(x, y, kBound).size());
    }
}
BENCHMARK(BM_TreeFind)->Unit(benchmark::kMicrosecond);

void BM_BruteForceFind(benchmark::State& state) {
    Points data;
    // Declared outside the loop because clear keeps the capacity, so later iterations reuse the
    // storage instead of allocating again.
    std::vector<std::pair<float, int>> near;
    std::vector<int> out;
    size_t q = 0;
    for (auto _ : state) {
        const auto& [x, y] = data.queries[q++ % data.queries.size()];
        near.clear();
        for (size_t i = 0; i < data.pts.size(); ++i) {
            const float dx = data.pts[i].first - x, dy = data.pts[i].second - y;
            const float d2 = dx * dx + dy * dy;
            // Squared distances avoid a square root, and the comparison is strict: offsets of 120
            // and 160 give exactly 40,000 and are left out.
            if (d2 < kBound) near.emplace_back(d2, static_cast<int>(i));
        }
        // Caps the result at 100 but never passes the end of near: 37 matches give k = 37, and no
        // match gives 0, which makes the sort and the copy do nothing.
        const size_t k = std::min<size_t>(100, near.size());
        // Only the first k entries are put in order. Pairs compare by distance first and then by
        // index, so equal distances come out lowest index first.
        std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(k), near.end());
        out.clear();
        for (size_t i = 0; i < k; ++i) out.push_back(near[i].second);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_BruteForceFind)->Unit(benchmark::kMicrosecond);

}  // namespace
