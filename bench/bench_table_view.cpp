// Scrolling a 100,000-row list view by one screen per frame: the frame's cost and its heap
// allocations, beside the same frame with the list standing still (the peer: everything the
// frame does besides the refresh), and beside a linear scan of the row table for the visible
// range (what the refresh's binary search replaces).

#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "client/core/corva_main.h"
#include "client/ui/table_view.h"
#include "client/ui/ui_types.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/player.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"

namespace {

using corva::ui::TableView;
using corva::ui::TableViewCell;
using engine::GameObject;
using engine::RectTransform;

GameObject* Ui(const char* name, engine::Transform* parent, engine::Vector2 size) {
    auto* go = GameObject::CreateUI(name);
    if (parent) go->transform()->SetParent(parent, false);
    static_cast<RectTransform*>(go->transform())->SetSizeDelta(size);
    return go;
}

// A vertical list 300 x 500 of 100-high rows (plus 5 between), filled by a C++ callback.
struct ListScene {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Player> player;
    TableView* view = nullptr;
    long long filled = 0;

    explicit ListScene(int rows) {
        engine::Log::SetConsoleOutput(false);
        player = std::make_unique<engine::Player>(clock);
        engine::tween::RegisterFrameSystem();
        corva::ui::RegisterUiTypes();
        corva::CorvaMain::Instance();
        auto* canvas = Ui("Canvas", nullptr, {1280, 720});
        canvas->AddComponent<engine::Canvas>();
        auto* go = Ui("List", canvas->transform(), {300, 500});
        auto* viewport = Ui("Viewport", go->transform(), {300, 500});
        auto* content = Ui("Content", viewport->transform(), {300, 500});
        view = go->AddComponent<TableView>();
        view->content =
            engine::Ref<RectTransform>(static_cast<RectTransform*>(content->transform()));
        view->viewport =
            engine::Ref<RectTransform>(static_cast<RectTransform*>(viewport->transform()));
        view->horizontal = false;
        view->movementType = engine::ScrollRect::MovementType::Unrestricted;
        view->inertia = false;
        view->numOfCell = rows;
        auto* cell = Ui("Row", nullptr, {300, 100});
        cell->AddComponent<TableViewCell>();
        Ui("Body", cell->transform(), {300, 100});
        player->StepFrame(1.0f / 60);
        view->SetCellTemp(cell);
        view->cellCreateCall = [this](TableView*, TableViewCell* c) { filled += c->index; };
        view->ReloadData();
        player->StepFrame(1.0f / 60);
    }
    ~ListScene() { engine::tween::Tweens::Clear(); }
    // One screen further down, back to the top near the end.
    void NextScreen() {
        RectTransform* c = view->content.get();
        float y = c->anchoredPosition().y + 500;
        if (y > c->rect().height - 600) y = 500;
        c->SetAnchoredPosition({0, y});
    }
};

void Report(benchmark::State& state, long long allocs, long long frames) {
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.SetItemsProcessed(frames);
}

void BM_ScrollOneScreenPerFrame(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    // Warm: every cell copy the pool will need is made in the first screens.
    for (int i = 0; i < 20; ++i) {
        scene.NextScreen();
        scene.player->StepFrame(1.0f / 60);
    }
    const long long copies = scene.view->cellsCreated();
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        scene.NextScreen();
        scene.player->StepFrame(1.0f / 60);
    }
    Report(state, bench::gAllocations.load() - before, state.iterations());
    state.counters["cell_copies_made"] = double(scene.view->cellsCreated() - copies);
    benchmark::DoNotOptimize(scene.filled);
}
BENCHMARK(BM_ScrollOneScreenPerFrame)->Arg(100000);

// The peer: the same scene, its frames, nothing scrolled.
void BM_StillFrame(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    const long long before = bench::gAllocations.load();
    for (auto _ : state) scene.player->StepFrame(1.0f / 60);
    Report(state, bench::gAllocations.load() - before, state.iterations());
}
BENCHMARK(BM_StillFrame)->Arg(100000);

// The refresh alone (the content moved, the cells rebound), without the frame around it.
void BM_RefreshOneScreen(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    for (int i = 0; i < 20; ++i) {
        scene.NextScreen();
        scene.view->UpdateCells();
    }
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        scene.NextScreen();
        scene.view->UpdateCells();
    }
    Report(state, bench::gAllocations.load() - before, state.iterations());
}
BENCHMARK(BM_RefreshOneScreen)->Arg(100000);

// The other peer: finding the first and last visible rows by walking the row table.
void BM_LinearScanVisibleRange(benchmark::State& state) {
    ListScene scene(int(state.range(0)));
    const auto& table = scene.view->mCellPositions;
    float top = 0;
    for (auto _ : state) {
        top += 500;
        if (top > table.back().y - 600) top = 0;
        size_t first = 0;
        while (first + 1 < table.size() && table[first + 1].y <= top) ++first;
        size_t last = first;
        while (last + 1 < table.size() && table[last + 1].y < top + 500) ++last;
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearScanVisibleRange)->Arg(100000);

}  // namespace
