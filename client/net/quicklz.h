#pragma once
// QuickLZ 1.5.0 blocks (non-streaming), the body compression of game-server frames.
//
// We write level 3 with the 9-byte header only; we read levels 1 and 3 with either header.
// Decoding trusts nothing in the block: every size, offset and hash reference is checked
// against the block and the output, and the declared size is capped by the caller.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corva::qlz {

inline constexpr size_t kLongHeader = 9;
inline constexpr size_t kShortHeader = 3;
// Default cap of a decompressed size a peer may ask for.
inline constexpr size_t kDefaultMaxSize = 16u << 20;

// Compresses src at level 3 into out (replacing its contents). Zero bytes give zero bytes;
// input that does not shrink is stored behind the header.
void Compress(std::span<const uint8_t> src, std::vector<uint8_t>& out);
std::vector<uint8_t> Compress(std::span<const uint8_t> src);

// Decompresses one whole block into out (replacing its contents). An empty block gives an
// empty output. False with a reason in *error for a malformed block, a level other than 1
// or 3, streaming bits, or a decompressed size above maxSize.
bool Decompress(std::span<const uint8_t> block, std::vector<uint8_t>& out,
                size_t maxSize = kDefaultMaxSize, std::string* error = nullptr);

// Header facts of a block; false when the header is incomplete or impossible.
struct BlockInfo {
    size_t headerSize = 0;
    size_t blockSize = 0;  // including the header
    size_t rawSize = 0;    // decompressed size
    bool compressed = false;
    int level = 0;
};
bool ReadHeader(std::span<const uint8_t> block, BlockInfo& info, std::string* error = nullptr);

}  // namespace corva::qlz
