// The mesh effects per rebuild on a 500-glyph label (2,000 vertices, 3,000 stream vertices):
// the outline-and-shadow step (six copies) and the quarter mirror (four) against their peer in
// the same run, a plain copy of the same stream into a list of the final size. Allocations per
// step are reported: the pooled list is borrowed and grown once, so after the first rebuild
// only the vertex helper's own refill remains.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "client/core/collection_pool.h"
#include "client/ui/mesh_effects.h"
#include "client/ui/ui_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/vertex_helper.h"

namespace {

using engine::UIVertex;

// 500 glyph quads in a row.
engine::VertexHelper Label() {
    engine::VertexHelper vh;
    for (int g = 0; g < 500; ++g) {
        const float x = static_cast<float>(g) * 10;
        const int s = vh.currentVertCount();
        vh.AddVert({x, 0, 0}, {255, 255, 255, 255}, engine::Vector2{0, 0});
        vh.AddVert({x, 20, 0}, {255, 255, 255, 255}, engine::Vector2{0, 1});
        vh.AddVert({x + 8, 20, 0}, {255, 255, 255, 255}, engine::Vector2{1, 1});
        vh.AddVert({x + 8, 0, 0}, {255, 255, 255, 255}, engine::Vector2{1, 0});
        vh.AddTriangle(s, s + 1, s + 2);
        vh.AddTriangle(s + 2, s + 3, s);
    }
    return vh;
}

// `setup` adds what the step needs to the label's object and returns the step; the world is
// reset after each run, so nothing of it may be kept between runs.
template <class Setup>
void Run(benchmark::State& state, Setup setup) {
    engine::ResetWorld();
    corva::ui::RegisterUiTypes();
    auto* go = engine::GameObject::CreateUI("Label");
    go->AddComponent<engine::Canvas>();
    auto step = setup(go);
    const engine::VertexHelper source = Label();
    engine::VertexHelper vh = source;
    step(vh);  // warm the pool
    long long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vh = source;
        const long long before = bench::gAllocations.load();
        state.ResumeTiming();
        step(vh);
        benchmark::DoNotOptimize(vh.vertices().data());
        state.PauseTiming();
        allocs += bench::gAllocations.load() - before;
        state.ResumeTiming();
    }
    state.counters["allocs/step"] = double(allocs) / double(state.iterations());
    state.counters["vertices"] = double(vh.currentVertCount());
    state.SetItemsProcessed(state.iterations() * vh.currentVertCount());
    engine::ResetWorld();
}

void OutlineShadowStep(benchmark::State& state) {
    Run(state, [](engine::GameObject* go) {
        auto* fx = go->AddComponent<corva::ui::OutlineShadow>();
        return [fx](engine::VertexHelper& vh) { fx->ModifyMesh(vh); };
    });
}

void QuarterMirrorStep(benchmark::State& state) {
    Run(state, [](engine::GameObject* go) {
        go->AddComponent<engine::Graphic>();
        auto* fx = go->AddComponent<corva::ui::Mirror>();
        fx->SetMirrorType(corva::ui::MirrorType::Quarter);
        return [fx](engine::VertexHelper& vh) { fx->ModifyMesh(vh); };
    });
}

// The peer: the same stream copied `copies` times into a pooled list, then refilled.
template <int copies>
void PlainCopy(benchmark::State& state) {
    Run(state, [](engine::GameObject*) {
        return [](engine::VertexHelper& vh) {
            auto list = corva::Core::ListPool<UIVertex>::Get();
            vh.GetUIVertexStream(*list);
            const size_t n = list->size();
            list->reserve(copies * n);
            for (int k = 1; k < copies; ++k)
                list->insert(list->end(), list->begin(), list->begin() + n);
            vh.Clear();
            vh.AddUIVertexTriangleStream(*list);
            corva::Core::ListPool<UIVertex>::Release(std::move(list));
        };
    });
}

BENCHMARK(OutlineShadowStep);
BENCHMARK(PlainCopy<6>);
BENCHMARK(QuarterMirrorStep);
BENCHMARK(PlainCopy<4>);

}  // namespace
