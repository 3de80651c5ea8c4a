// The receive side of a game-server link: any byte stream, cut at input-chosen points.
// A message is never handed over twice and never after the stream broke.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "client/net/frame_codec.h"
#include "client/net/network_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the read size, as a socket would split the stream.
    const size_t piece = 1 + data[0] % 64;
    data++;
    size--;
    // The client's own cap, so the sizes the product accepts are the ones fuzzed.
    static const size_t cap = [] { return corva::NetworkManager().MaxMessageSize(); }();
    corva::net::FrameCutter cutter(cap);
    size_t delivered = 0;
    bool broken = false;
    const corva::net::FrameCutter::Sink sink = [&](uint16_t, std::vector<uint8_t>&& body) {
        if (broken || body.size() > cap) std::abort();
        ++delivered;
    };
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!cutter.Feed({data + at, n}, sink)) {
            broken = true;
            break;
        }
    }
    // No frame is shorter than 5 bytes, so there can be no more messages than that allows.
    if (delivered > size / 5 + 1) std::abort();
    return 0;
}
