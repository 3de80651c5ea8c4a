// Frames cut per second from a received stream (100-byte messages, and larger ones), read
// in one go or in small reads, and frames built per second for sending.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/net/frame_codec.h"

namespace {

// Measures the frame codec in both directions: CutFrames feeds a prepared stream to a FrameCutter
// in pieces of a chosen size, and BuildFrames builds the same frame again and again. Stream joins
// frames that share one patterned body and whose first BuildFrame argument cycles from 1000 to
// 1049. It is built before timing starts, so the cutting figures do not include the cost of
// building.
std::vector<uint8_t> Stream(size_t bodySize, size_t frames) {
    std::vector<uint8_t> body(bodySize);
    for (size_t i = 0; i < bodySize; ++i) body[i] = uint8_t(i * 31 + 7);
    std::vector<uint8_t> stream, frame, scratch;
    for (size_t i = 0; i < frames; ++i) {
        corva::net::BuildFrame(uint16_t(1000 + i % 50), body, 0, frame, scratch);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// range(0): body bytes; range(1): bytes per read (0: the whole stream at once).
void CutFrames(benchmark::State& state) {
    const size_t body = size_t(state.range(0));
    // Aims at about 1 MiB, counting 5 bytes on top of each body: 100-byte bodies give 9986 frames
    // and 60000-byte ones 17. The lower bound keeps one frame for a body larger than that.
    const size_t frames = std::max<size_t>(1, (1u << 20) / (body + 5));
    const auto stream = Stream(body, frames);
    const size_t piece = state.range(1) == 0 ? stream.size() : size_t(state.range(1));
    size_t got = 0;
    const corva::net::FrameCutter::Sink sink = [&](uint16_t, std::vector<uint8_t>&& b) {
        benchmark::DoNotOptimize(b.data());
        ++got;
    };
    for (auto _ : state) {
        // A new cutter for each pass, so no state carries over from the one before.
        corva::net::FrameCutter cutter;
        for (size_t at = 0; at < stream.size(); at += piece)
            cutter.Feed({stream.data() + at, std::min(piece, stream.size() - at)}, sink);
    }
    // got adds up over all passes, so a single missing or extra frame turns the result into an
    // error.
    if (got != frames * state.iterations()) state.SkipWithError("lost frames");
    state.SetItemsProcessed(int64_t(got));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(CutFrames)
    ->Args({100, 0})
    ->Args({100, 1460})
    ->Args({100, 1})
    ->Args({20, 0})
    ->Args({1024, 0})
    ->Args({60000, 0})
    ->Args({60000, 65535});

void BuildFrames(benchmark::State& state) {
    std::vector<uint8_t> body(size_t(state.range(0)), 'x');
    // Declared outside the loop so their storage can be reused from one build to the next.
    std::vector<uint8_t> frame, scratch;
    const int compressAt = int(state.range(1));
    for (auto _ : state) {
        corva::net::BuildFrame(1234, body, compressAt, frame, scratch);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BuildFrames)->Args({100, 0})->Args({100, 1})->Args({1024, 1});

}  // namespace
