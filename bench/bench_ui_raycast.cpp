// A raycast through the event system over 1,000 graphics in five nested canvases (each with
// its own raycaster), against its peer in the same run: a bare scan that only asks each
// graphic's rectangle whether it holds the point. Allocations per call are reported.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/core/application.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_types.h"

namespace {

// The fixture both benchmarks build for themselves: five canvases, each after the first a child of
// the one before, with 200 images apiece. The same layout under both keeps their figures
// comparable, and the destructor clears the world for the next run.
struct Scene {
    engine::EventSystem* es = nullptr;
    std::vector<engine::Image*> images;

    Scene() {
        engine::ResetWorld();
        engine::RegisterUiTypes();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        engine::GameObject* parent = nullptr;
        for (int c = 0; c < 5; ++c) {
            auto* go = engine::GameObject::CreateUI("Canvas" + std::to_string(c));
            if (parent) go->transform()->SetParent(parent->transform(), false);
            auto* canvas = go->AddComponent<engine::Canvas>();
            // Both assignments hang on the if, through the comma: nested canvases get sorting
            // orders 1 to 4, while the root keeps its defaults.
            if (parent) canvas->overrideSorting = true, canvas->sortingOrder = c;
            go->AddComponent<engine::GraphicRaycaster>();
            auto* rt = static_cast<engine::RectTransform*>(go->transform());
            if (parent) rt->SetSizeDelta({1280, 720});
            for (int i = 0; i < 200; ++i) {
                auto* g = engine::GameObject::CreateUI("G");
                g->transform()->SetParent(go->transform(), false);
                auto* grt = static_cast<engine::RectTransform*>(g->transform());
                grt->SetSizeDelta({120, 80});
                // Integer division makes 20 columns and 10 rows: i = 0 lands at (-600, -320), i =
                // 199 at column 19, row 9, which is (540, 310). Steps of 60 by 70 are smaller than
                // the 120 by 80 images, so neighbours overlap and one point can hit several in a
                // canvas.
                grt->SetAnchoredPosition({float((i % 20) * 60 - 600), float((i / 20) * 70 - 320)});
                images.push_back(g->AddComponent<engine::Image>());
            }
            parent = go;
        }
        es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        // Settles the canvases here, so that this work does not fall into the first timed raycast.
        engine::Canvas::ForceUpdateCanvases();
    }
    ~Scene() { engine::ResetWorld(); }
};

void RaycastAll(benchmark::State& state) {
    Scene scene;
    engine::PointerEventData data(scene.es);
    // The middle of the 1280 by 720 screen, and the same point the bare scan tests.
    data.position = {640, 360};
    std::vector<engine::RaycastResult> results;
    scene.es->RaycastAll(data, results);  // warm the buffers
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        scene.es->RaycastAll(data, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["allocs/call"] =
        double(bench::gAllocations.load() - before) / double(state.iterations());
    state.counters["hits"] = double(results.size());
    // 1000 is 5 canvases x 200 images, so the rate reads as graphics per second and can be set
    // beside the bare scan's.
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(RaycastAll);

void BareContainsScan(benchmark::State& state) {
    Scene scene;
    const engine::Vector2 p{640, 360};
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        int hits = 0;
        for (engine::Image* img : scene.images)
            hits += engine::RectTransformUtility::RectangleContainsScreenPoint(
                *img->rectTransform(), p, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["allocs/call"] =
        double(bench::gAllocations.load() - before) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BareContainsScan);

}  // namespace
