// MD5 of a stream through CoreHelper::GetMD5 against OpenSSL's one-shot digest of the same
// bytes, for buffers from 64 KiB to 64 MiB. Both report bytes per second; their ratio is
// the figure that counts (stream / one-shot, 0.9 or better).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

#include "client/core/core_helper.h"

namespace {

std::string& Buffer(size_t size) {
    static std::string data;
    if (data.size() != size) {
        data.resize(size);
        uint64_t x = 0x2545F4914F6CDD1Dull;
        for (char& c : data) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x >> 56);
        }
    }
    return data;
}

// A read-only stream over the buffer without copying it in (std::istringstream would).
class ViewBuf : public std::streambuf {
  public:
    explicit ViewBuf(std::string& s) { setg(s.data(), s.data(), s.data() + s.size()); }
    void Rewind() { setg(eback(), eback(), egptr()); }
};

void BM_GetMD5Stream(benchmark::State& state) {
    std::string& data = Buffer(static_cast<size_t>(state.range(0)));
    ViewBuf buf(data);
    std::istream in(&buf);
    for (auto _ : state) {
        buf.Rewind();
        in.clear();
        benchmark::DoNotOptimize(corva::CoreHelper::GetMD5(in));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSslOneShot(benchmark::State& state) {
    std::string& data = Buffer(static_cast<size_t>(state.range(0)));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(md);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : {int64_t{64} << 10, int64_t{1} << 20, int64_t{4} << 20, int64_t{64} << 20})
        b->Arg(size);
}

BENCHMARK(BM_GetMD5Stream)->Apply(Sizes);
BENCHMARK(BM_OpenSslOneShot)->Apply(Sizes);

}  // namespace
