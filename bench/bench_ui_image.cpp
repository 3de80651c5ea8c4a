// Rebuilding a Sliced image's mesh (36 vertices, 54 indices) against its peer in the same
// run, a Simple image's rebuild (4 vertices); allocations per rebuild are reported.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_types.h"

namespace {

// Sets up one canvas holding one image of the given type and times its mesh rebuild. Both
// benchmarks run this same body, so the image type is the one thing that differs between their
// figures.
void Rebuild(benchmark::State& state, engine::ImageType type) {
    engine::ResetWorld();
    engine::RegisterUiTypes();
    auto* canvas = engine::GameObject::CreateUI("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* go = engine::GameObject::CreateUI("Image");
    go->transform()->SetParent(canvas->transform(), false);
    static_cast<engine::RectTransform*>(go->transform())->SetSizeDelta({300, 120});
    auto* tex = engine::NewAsset<engine::Texture2D>(64, 64);
    auto* sprite = engine::Sprite::Create(tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 100);
    // Borders of 16 on a 64 by 64 sprite leave a 32 by 32 middle, so Sliced has nine patches to
    // draw: 9 x 4 = 36 vertices and 9 x 6 = 54 indices.
    sprite->SetBorder({16, 16, 16, 16});
    auto* image = go->AddComponent<engine::Image>();
    image->SetSprite(sprite);
    image->SetType(type);
    image->Rebuild();  // warm the buffers
    const long long before = bench::gAllocations.load();
    for (auto _ : state) {
        // Without this mark Rebuild could find the mesh still current and leave nothing to
        // measure.
        image->SetVerticesDirty();
        image->Rebuild();
        benchmark::DoNotOptimize(image->mesh().vertices.data());
    }
    state.counters["allocs/call"] =
        double(bench::gAllocations.load() - before) / double(state.iterations());
    // Read before the world is reset, since the image belongs to it.
    state.counters["vertices"] = double(image->mesh().vertices.size());
    engine::ResetWorld();
}

void SlicedRebuild(benchmark::State& state) {
    Rebuild(state, engine::ImageType::Sliced);
}
void SimpleRebuild(benchmark::State& state) {
    Rebuild(state, engine::ImageType::Simple);
}
BENCHMARK(SlicedRebuild);
BENCHMARK(SimpleRebuild);

}  // namespace
