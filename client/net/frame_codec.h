#pragma once
// Game-server frames, both directions (all fields big-endian):
//   u16 L = 3 + body length | u8 flags (low nibble 1: QuickLZ body) | u16 op | body
// Messages above one frame arrive chunked: op 13 empties the chunk buffer, op 14 appends
// its body, op 15 names the real op in its first two bytes and hands over the
// decompressed buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "client/net/quicklz.h"

namespace corva::net {

inline constexpr uint16_t kChunkReset = 13;
inline constexpr uint16_t kChunkAppend = 14;
inline constexpr uint16_t kChunkEnd = 15;
inline constexpr size_t kFrameHeader = 5;
inline constexpr size_t kMaxFrameLength = 65535;
inline constexpr size_t kMaxFrameBody = kMaxFrameLength - 3;

// Builds one frame into out. The body is compressed when 0 < compressLength <= body + 3
// (the whole length, so bodies above one frame are compressed too). False, with out
// empty, when the body as it would be sent does not fit a frame.
bool BuildFrame(uint16_t op, std::span<const uint8_t> body, int compressLength,
                std::vector<uint8_t>& out, std::vector<uint8_t>& scratch);

// Cuts a received byte stream into messages. A broken stream (a length below 3, a bad
// block, a short chunk end, a size above the cap) stops it for good: the stream has no
// resynchronisation mark, and nothing already handed over is handed over again.
class FrameCutter {
  public:
    using Sink = std::function<void(uint16_t op, std::vector<uint8_t>&& body)>;

    explicit FrameCutter(size_t maxMessage = qlz::kDefaultMaxSize) : maxMessage_(maxMessage) {}

    // Appends the bytes and hands every complete message to sink, in stream order.
    // False once the stream is broken; later calls do nothing.
    bool Feed(std::span<const uint8_t> bytes, const Sink& sink);

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // Bytes of an incomplete frame waiting for the rest.
    size_t buffered() const { return buffer_.size(); }
    size_t chunkBuffered() const { return chunk_.size(); }

  private:
    bool Fail(std::string text);
    bool Deliver(uint16_t op, std::vector<uint8_t>&& body, const Sink& sink);

    size_t maxMessage_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> chunk_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace corva::net
