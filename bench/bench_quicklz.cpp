// QuickLZ level-3 compress and level-1/level-3 decompress on the reference inputs and one
// 16 MB block made at build time, with LZ4 on the same data in the same run as the
// yardstick. Bytes are the uncompressed size.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "client/net/quicklz.h"

namespace {

// Input and Block compare names with this one to choose the build-time block over a fixture file,
// so it must differ from every fixture name.
constexpr const char* kBig = "big-16m";

std::vector<uint8_t> ReadPath(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, not an exception; the callers that need
    // data test for empty.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Read(const std::string& name) {
    return ReadPath(std::filesystem::path(QLZ_FIXTURES) / name);
}

// Inputs are read once: the 16 MB one would otherwise dominate set-up.
const std::vector<uint8_t>& Input(const std::string& name) {
    // References handed out by Input stay valid while later names are added, because std::map does
    // not move its elements on insertion.
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it =
            cache.emplace(name, name == kBig ? ReadPath(QLZ_BIG_BLOCK) : Read(name + ".bin")).first;
    return it->second;
}

// The big block has no reference file; it is compressed here at level 3.
std::vector<uint8_t> Block(const std::string& name, const char* level) {
    // The level argument is ignored here, so even ".l1.qlz" would give a level-3 block for this
    // name.
    if (name == kBig) return corva::qlz::Compress(Input(name));
    return Read(name + level);
}

// kBig has to stay at index 0: ReferenceArgs leaves it out by starting at 1.
const char* kInputs[] = {kBig,       "mixed-70k", "json-like-8k", "run-200",
                         "run-5000", "random-4k", "short-text",   "text-tail-12"};
// With the eight names above, Args registers 0 to 7 and ReferenceArgs 1 to 7.
constexpr int kCount = int(std::size(kInputs));

void Args(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < kCount; ++i) b->Arg(i);
}
void ReferenceArgs(benchmark::internal::Benchmark* b) {
    for (int i = 1; i < kCount; ++i) b->Arg(i);
}

void QlzCompress3(benchmark::State& state) {
    const auto& input = Input(kInputs[state.range(0)]);
    // This also keeps the ratio in the label from dividing by zero.
    if (input.empty()) return state.SkipWithError("missing input");
    std::vector<uint8_t> out;
    for (auto _ : state) {
        corva::qlz::Compress(input, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Compressed size over input size, so lower is better: 4 MB from 16 MB reads as 0.25.
    state.SetLabel(std::string(kInputs[state.range(0)]) + " ratio " +
                   std::to_string(double(out.size()) / double(input.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(QlzCompress3)->Apply(Args);

void QlzDecompress(benchmark::State& state, const char* level) {
    const std::string name = kInputs[state.range(0)];
    // Reading or compressing the block happens before the loop and stays out of the timing.
    const auto block = Block(name, level);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!corva::qlz::Decompress(block, out)) return state.SkipWithError("bad block");
        benchmark::DoNotOptimize(out.data());
    }
    // Checked once, after the loop, so the comparison costs no measured time; it sees the output
    // of the last iteration.
    if (out != Input(name)) return state.SkipWithError("wrong output");
    state.SetLabel(name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
void QlzDecompress1(benchmark::State& state) {
    QlzDecompress(state, ".l1.qlz");
}
void QlzDecompress3(benchmark::State& state) {
    QlzDecompress(state, ".l3.qlz");
}
// Level 1 runs on the reference files alone, since Block has no level-1 form of the big input.
BENCHMARK(QlzDecompress1)->Apply(ReferenceArgs);
BENCHMARK(QlzDecompress3)->Apply(Args);

void Lz4Compress(benchmark::State& state) {
    const auto& input = Input(kInputs[state.range(0)]);
    if (input.empty()) return state.SkipWithError("missing input");
    // The worst-case size for this input, so compression cannot fail for want of room.
    std::vector<char> out(LZ4_compressBound(int(input.size())));
    // Declared outside the loop because the label needs the last compressed size.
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
    const auto& input = Input(kInputs[state.range(0)]);
    if (input.empty()) return state.SkipWithError("missing input");
    std::vector<char> packed(LZ4_compressBound(int(input.size())));
    // Packed once, untimed; n is the real packed length, which the decoder needs in place of the
    // larger buffer size.
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), packed.data(),
                                       int(input.size()), int(packed.size()));
    std::vector<char> out(input.size());
    for (auto _ : state) {
        // LZ4 returns the decoded byte count, or a negative value for malformed data, so one
        // comparison catches both a failure and a short result.
        if (LZ4_decompress_safe(packed.data(), out.data(), n, int(out.size())) != int(input.size()))
            return state.SkipWithError("lz4 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(kInputs[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(Lz4Decompress)->Apply(Args);

}  // namespace
