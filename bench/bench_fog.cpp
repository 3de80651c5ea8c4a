// One buffer pass of the texture fog of war (blend, 100 revealers, one blur, explored,
// merge, a selection circle) at 256 and 1024 texels a side, against a memcpy of one
// texel buffer of the same size: the memory-bandwidth floor, measured side by side. The
// figure to report is pass time / memcpy time at the same size.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "client/map/fow_buffers.h"

namespace {

std::vector<corva::RevealShape> Revealers(int n, float side) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(0, side), radius(0.5f, 3);
    std::vector<corva::RevealShape> out;
    for (int i = 0; i < n; ++i) {
        corva::RevealShape s;
        s.rectangle = i % 5 == 0;
        s.position = {at(rng), 0, at(rng)};
        s.radius = radius(rng);
        s.leftBottom = s.position;
        s.rightTop = s.position + engine::Vector3{2, 0, 2};
        out.push_back(s);
    }
    return out;
}

void BM_FogPass(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    corva::FogBuffers b;
    b.Allocate(size);
    corva::FogMapping m;
    m.worldToTex = static_cast<float>(size) / 8.0f;  // the default 8 world units square
    const auto shapes = Revealers(100, 8);
    const std::vector<corva::RevealShape> sel = {{false, {4, 0, 4}, 1, {}, {}}};
    for (auto _ : state) {
        corva::RunBufferPass(b, m, shapes, sel, 0.5f, 1);
        benchmark::DoNotOptimize(b.last.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size * size * 4);
}
BENCHMARK(BM_FogPass)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_BufferMemcpy(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(0));
    std::vector<corva::Texel> from(n), to(n);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), n * sizeof(corva::Texel));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * 4));
}
BENCHMARK(BM_BufferMemcpy)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
