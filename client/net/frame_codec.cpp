/*
 * Packs outgoing messages into single frames and cuts the incoming byte stream back into messages.
 * Feed collects bytes in buffer_, and each complete frame goes through Deliver, which either works
 * on chunk_ or calls the sink. A stream error ends in Fail, after which Feed returns at once. The
 * sink runs inside Feed, while its loop still points into buffer_.
 */
#include "client/net/frame_codec.h"

#include <cstring>

namespace corva::net {

bool BuildFrame(uint16_t op, std::span<const uint8_t> body, int compressLength,
                std::vector<uint8_t>& out, std::vector<uint8_t>& scratch) {
    uint8_t flags = 0;
    // The limit counts the 3 bytes of flags and op: with compressLength 100 a 97-byte body is
    // compressed and a 96-byte one is not.
    if (compressLength > 0 && static_cast<size_t>(compressLength) <= body.size() + 3) {
        qlz::Compress(body, scratch);
        body = scratch;
        flags = 1;
    }
    out.clear();
    // Checked after compression, so a body above 65532 bytes still passes if its compressed form
    // fits.
    if (body.size() > kMaxFrameBody) return false;
    const size_t length = body.size() + 3;
    out.resize(kFrameHeader + body.size());
    out[0] = static_cast<uint8_t>(length >> 8);
    out[1] = static_cast<uint8_t>(length);
    out[2] = flags;
    out[3] = static_cast<uint8_t>(op >> 8);
    out[4] = static_cast<uint8_t>(op);
    if (!body.empty()) std::memcpy(out.data() + kFrameHeader, body.data(), body.size());
    return true;
}

bool FrameCutter::Fail(std::string text) {
    failed_ = true;
    error_ = std::move(text);
    // Feed's loop holds a pointer into buffer_, whose content goes away here, so it has to leave
    // the loop without another read.
    buffer_.clear();
    buffer_.shrink_to_fit();
    chunk_.clear();
    chunk_.shrink_to_fit();
    return false;
}

bool FrameCutter::Deliver(uint16_t op, std::vector<uint8_t>&& body, const Sink& sink) {
    switch (op) {
        case kChunkReset:
            chunk_.clear();
            return true;
        case kChunkAppend:
            // chunk_ never grows past maxMessage_, so this subtraction cannot wrap.
            if (body.size() > maxMessage_ - chunk_.size())
                return Fail("chunked message above the cap");
            chunk_.insert(chunk_.end(), body.begin(), body.end());
            return true;
        case kChunkEnd: {
            if (body.size() < 2) return Fail("chunk end shorter than 2 bytes");
            // Big-endian: the bytes 0x01 0x2C give op 300.
            const uint16_t realOp = static_cast<uint16_t>(body[0] << 8 | body[1]);
            std::vector<uint8_t> joined;
            std::string why;
            if (!qlz::Decompress(chunk_, joined, maxMessage_, &why))
                return Fail("bad chunked block: " + why);
            chunk_.clear();
            sink(realOp, std::move(joined));
            return true;
        }
        default:
            sink(op, std::move(body));
            return true;
    }
}

bool FrameCutter::Feed(std::span<const uint8_t> bytes, const Sink& sink) {
    if (failed_) return false;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    const uint8_t* p = buffer_.data();
    const size_t n = buffer_.size();
    size_t at = 0;
    bool ok = true;
    while (n - at >= 3) {
        const size_t length = size_t(p[at]) << 8 | p[at + 1];
        if (length < 3) {
            ok = Fail("frame length " + std::to_string(length) + " below 3");
            break;
        }
        // length leaves out its own two bytes: a frame of length 3 needs 5 bytes, so with 4 at
        // hand the test is 2 < 3 and the loop waits for more.
        if (n - at - 2 < length) break;
        const uint8_t flags = p[at + 2];
        const uint16_t op = static_cast<uint16_t>(p[at + 3] << 8 | p[at + 4]);
        const uint8_t* body = p + at + kFrameHeader;
        const size_t bodySize = length - 3;
        at += 2 + length;
        std::vector<uint8_t> message;
        if ((flags & 0x0F) == 1) {
            std::string why;
            if (!qlz::Decompress({body, bodySize}, message, maxMessage_, &why)) {
                ok = Fail("bad block in op " + std::to_string(op) + ": " + why);
                break;
            }
        } else {
            message.assign(body, body + bodySize);
        }
        if (!Deliver(op, std::move(message), sink)) {
            ok = false;
            break;
        }
        // The sink may not touch this cutter, but guard the buffer we walk anyway.
        if (failed_) return false;
    }
    if (!ok) return false;
    // Keep only the start of an incomplete frame.
    if (at > 0) buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

}  // namespace corva::net
