// The QuickLZ decoder on any block, and the encoder's output always decoding back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/net/quicklz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    std::string error;
    const std::span<const uint8_t> in(data, size);
    if (corva::qlz::Decompress(in, out, 1 << 20, &error)) {
        corva::qlz::BlockInfo info;
        if (size > 0 && (!corva::qlz::ReadHeader(in, info) || out.size() != info.rawSize))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    // Whatever we write, we read back.
    const auto block = corva::qlz::Compress(in);
    std::vector<uint8_t> back;
    if (!corva::qlz::Decompress(block, back, SIZE_MAX) || back.size() != size ||
        (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
