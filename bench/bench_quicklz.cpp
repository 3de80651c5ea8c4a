// QuickLZ level-3 compress and level-1/level-3 decompress on the reference inputs, with
// LZ4 on the same data in the same run as the yardstick. Bytes are the uncompressed size.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/net/quicklz.h"

namespace {

std::vector<uint8_t> Read(const std::string& name) {
    const auto dir =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/net/quicklz";
    std::ifstream in(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

const char* kInputs[] = {"json-like-8k", "mixed-70k", "run-5000", "random-4k", "short-text"};

void Args(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 5; ++i) b->Arg(i);
}

void QlzCompress3(benchmark::State& state) {
    const auto input = Read(std::string(kInputs[state.range(0)]) + ".bin");
    std::vector<uint8_t> out;
    for (auto _ : state) {
        corva::qlz::Compress(input, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(kInputs[state.range(0)]) + " ratio " +
                   std::to_string(double(out.size()) / double(input.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(QlzCompress3)->Apply(Args);

void QlzDecompress(benchmark::State& state, const char* level) {
    const std::string name = kInputs[state.range(0)];
    const auto block = Read(name + level);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!corva::qlz::Decompress(block, out)) state.SkipWithError("bad block");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
void QlzDecompress1(benchmark::State& state) {
    QlzDecompress(state, ".l1.qlz");
}
void QlzDecompress3(benchmark::State& state) {
    QlzDecompress(state, ".l3.qlz");
}
BENCHMARK(QlzDecompress1)->Apply(Args);
BENCHMARK(QlzDecompress3)->Apply(Args);

void Lz4Compress(benchmark::State& state) {
    const auto input = Read(std::string(kInputs[state.range(0)]) + ".bin");
    std::vector<char> out(LZ4_compressBound(int(input.size())));
    int n = 0;
    for (auto _ : state) {
        n = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), out.data(),
                                 int(input.size()), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(kInputs[state.range(0)]) + " ratio " +
                   std::to_string(double(n) / double(input.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(Lz4Compress)->Apply(Args);

void Lz4Decompress(benchmark::State& state) {
    const auto input = Read(std::string(kInputs[state.range(0)]) + ".bin");
    std::vector<char> packed(LZ4_compressBound(int(input.size())));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), packed.data(),
                                       int(input.size()), int(packed.size()));
    std::vector<char> out(input.size());
    for (auto _ : state) {
        if (LZ4_decompress_safe(packed.data(), out.data(), n, int(out.size())) != int(input.size()))
            state.SkipWithError("lz4 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(kInputs[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(Lz4Decompress)->Apply(Args);

}  // namespace
