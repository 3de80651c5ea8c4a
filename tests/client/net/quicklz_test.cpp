// The QuickLZ codec against blocks made by the reference library, round trips, and blocks
// a hostile peer could send.

#include "client/net/quicklz.h"

#include <gtest/gtest.h>

#include <random>

#include "net_test_util.h"

namespace corva {
namespace {

using testing::Kind;
using testing::QuicklzDir;
using testing::ReadFile;
using testing::Sample;

// Compares QuickLZ output byte for byte with stored reference files and hand-worked blocks, and
// feeds our own compressed blocks back through the decoder. Each name below is the stem of three
// files in QuicklzDir(): the plain .bin and its .l1.qlz and .l3.qlz blocks. Decompress is run on
// levels 1 and 3, while Compress writes level 3 behind a long header. The last tests damage blocks
// or build bad ones with Long, and expect either a refusal that empties the buffer or an output as
// long as the header says.
const char* kNames[] = {"one-byte",  "text-tail-12", "run-200",      "short-text", "short-random",
                        "random-4k", "run-5000",     "json-like-8k", "mixed-70k"};

TEST(QuicklzTest, EveryReferenceBlockDecodesToItsInput) {
    for (const char* name : kNames) {
        const auto input = ReadFile(QuicklzDir() / (std::string(name) + ".bin"));
        ASSERT_FALSE(input.empty()) << name;
        for (const char* level : {".l1.qlz", ".l3.qlz"}) {
            const auto block = ReadFile(QuicklzDir() / (std::string(name) + level));
            std::vector<uint8_t> out;
            std::string error;
            ASSERT_TRUE(qlz::Decompress(block, out, qlz::kDefaultMaxSize, &error))
                << name << level << ": " << error;
            EXPECT_EQ(out, input) << name << level;
        }
    }
}

// Pins the encoder's choices, not just that its blocks decode: a change to Compress that still
// round-trips but picks other matches fails here.
TEST(QuicklzTest, OurLevel3MatchesTheReferenceEncoder) {
    // Long-header inputs come out byte for byte; short ones differ only in the header (the
    // reference writes 3 bytes and pads tiny blocks), so compare what follows the header.
    for (const char* name : kNames) {
        const auto input = ReadFile(QuicklzDir() / (std::string(name) + ".bin"));
        const auto ref = ReadFile(QuicklzDir() / (std::string(name) + ".l3.qlz"));
        const auto ours = qlz::Compress(input);
        ASSERT_GE(ours.size(), qlz::kLongHeader);
        EXPECT_EQ(ours[0] & 0xFE, 0x4E) << name;  // long header, level 3
        // Bit 1 of the first byte marks the long header; when it is clear, the reference body
        // starts after kShortHeader bytes.
        if (ref[0] & 2) {
            EXPECT_EQ(ours, ref) << name;
        } else {
            std::vector<uint8_t> core(ours.begin() + qlz::kLongHeader, ours.end());
            std::vector<uint8_t> refCore(ref.begin() + qlz::kShortHeader, ref.end());
            // Padding makes the reference body longer, never shorter. Checking that first means
            // the resize below cuts the padding off and cannot add zeros.
            ASSERT_LE(core.size(), refCore.size()) << name;
            refCore.resize(core.size());
            EXPECT_EQ(core, refCore) << name;
        }
        std::vector<uint8_t> back;
        ASSERT_TRUE(qlz::Decompress(ours, back));
        EXPECT_EQ(back, input) << name;
    }
}

// A block is the flags, the block size and raw size as 4-byte little-endian numbers, then a 32-bit
// control word read from its lowest bit: 0 is a literal, 1 a match, and the top set bit ends the
// word. For "a" the size is 9 + 4 + 1 = 14 (0x0E).
TEST(QuicklzTest, HandWorkedBlocks) {
    EXPECT_EQ(
        qlz::Compress(testing::Bytes("a")),
        (std::vector<uint8_t>{0x4F, 0x0E, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0x00, 0x00, 0x80, 0x61}));
    // Control word 0x80000008 means three literals, then a match. In the code 0xEA 0x00 the length
    // is ((0xEA >> 2) & 15) + 3 = 13 and the offset 0xEA >> 6 = 3. Four literals finish the
    // output, 3 + 13 + 4 = 20, and the block takes 9 + 4 + 3 + 2 + 4 = 22 bytes (0x16).
    EXPECT_EQ(
        qlz::Compress(testing::Bytes(std::string(20, 'a'))),
        (std::vector<uint8_t>{0x4F, 0x16, 0,    0,    0,    0x14, 0,    0,    0,    0x08, 0x00,
                              0x00, 0x80, 0x61, 0x61, 0x61, 0xEA, 0x00, 0x61, 0x61, 0x61, 0x61}));
    // Zero bytes both ways, and random input stored behind the header.
    EXPECT_TRUE(qlz::Compress({}).empty());
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_TRUE(qlz::Decompress({}, out));
    EXPECT_TRUE(out.empty());
    const auto random = Sample(Kind::Random, 4096);
    const auto stored = qlz::Compress(random);
    EXPECT_EQ(stored[0], 0x4E);
    EXPECT_EQ(stored.size(), random.size() + 9);
}

TEST(QuicklzTest, RoundTrips) {
    std::vector<size_t> sizes;
    // Going through each length from 0 to 300 crosses the points where a control word of 31 items
    // fills up and where a match nears the end.
    for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
    for (size_t n : {4096u, 65532u, 65533u, 1u << 20}) sizes.push_back(n);
    // Both buffers are reused, so leftovers of the 1 MiB case would show up when the next kind
    // starts again at length 0.
    std::vector<uint8_t> block, back;
    for (Kind kind : {Kind::Random, Kind::Zeros, Kind::Text, Kind::Runs}) {
        for (size_t n : sizes) {
            const auto input = Sample(kind, n, static_cast<uint32_t>(n));
            qlz::Compress(input, block);
            std::string error;
            ASSERT_TRUE(qlz::Decompress(block, back, qlz::kDefaultMaxSize, &error))
                << int(kind) << " " << n << ": " << error;
            ASSERT_EQ(back, input) << int(kind) << " " << n;
        }
    }
}

TEST(QuicklzTest, RepeatsOfEveryShortPeriodRoundTripUpToTheEnd) {
    // Matches that overlap their own output, of each period the copy treats apart, long
    // and short, ending at or near the end of the output; decoded into one reused buffer.
    std::mt19937 rng(3);
    std::vector<uint8_t> block, back(100000, 0xAA);
    for (size_t period = 1; period <= 40; ++period) {
        for (size_t runLength : {3u, 17u, 40u, 300u, 5000u}) {
            for (size_t tail : {0u, 5u, 11u, 12u, 30u}) {
                std::vector<uint8_t> input(7);
                for (auto& b : input) b = static_cast<uint8_t>(rng());
                std::vector<uint8_t> unit(period);
                for (auto& b : unit) b = static_cast<uint8_t>(rng());
                // The first period bytes are new and the next runLength repeat them: period 3 with
                // runLength 17 gives 20 bytes, the last 17 each equal to the byte 3 before. Such a
                // match reads bytes it has just written, so a copy in steps wider than the offset
                // would produce wrong data.
                for (size_t k = 0; k < period + runLength; ++k) input.push_back(unit[k % period]);
                for (size_t k = 0; k < tail; ++k) input.push_back(static_cast<uint8_t>(rng()));
                qlz::Compress(input, block);
                ASSERT_TRUE(qlz::Decompress(block, back)) << period << " " << runLength;
                ASSERT_EQ(back, input) << period << " " << runLength << " " << tail;
            }
        }
    }
}

// Builds a block with a 9-byte header, both sizes low byte first. It checks nothing, so a caller
// can state sizes that disagree with rest.
std::vector<uint8_t> Long(uint8_t flags, uint32_t blockSize, uint32_t rawSize,
                          std::vector<uint8_t> rest) {
    std::vector<uint8_t> b{flags};
    for (uint32_t v : {blockSize, rawSize})
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

TEST(QuicklzTest, MalformedBlocksAreRefusedCleanly) {
    const auto good = qlz::Compress(Sample(Kind::Text, 2000));
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto sizeAbove = good;
    for (int k = 0; k < 4; ++k) sizeAbove[1 + k] = uint8_t((good.size() + 1) >> (8 * k));
    // A 1-byte level-3 match of offset 0, and one reaching before the output.
    const std::vector<uint8_t> cwordMatch{0x01, 0, 0, 0x80};
    // Puts a match code first in a block whose stated size is right, 9 + 4 + 1 + 12 = 26 for one
    // code byte, so the refusal has to come from the code itself. Code 0x04 means offset 4 >> 2 =
    // 1, at a point where nothing has been written yet.
    auto withCode = [&](std::vector<uint8_t> code) {
        std::vector<uint8_t> rest = cwordMatch;
        rest.insert(rest.end(), code.begin(), code.end());
        rest.resize(rest.size() + 12, 0x61);
        return Long(0x4F, static_cast<uint32_t>(9 + rest.size()), 30, rest);
    };
    // cap is the largest raw size the call may accept. The huge-size case passes SIZE_MAX, so the
    // cap cannot be what refuses it.
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        size_t cap;
    } cases[] = {
        {"truncated", truncated, qlz::kDefaultMaxSize},
        {"size above what was given", sizeAbove, qlz::kDefaultMaxSize},
        {"header cut short", {0x4F, 0x10, 0}, qlz::kDefaultMaxSize},
        {"huge declared size", Long(0x4F, 20, 0xFFFFFFF0u, std::vector<uint8_t>(11, 0)), SIZE_MAX},
        {"size above the cap", good, 100},
        {"level 0", Long(0x43, 10, 1, {0x61}), qlz::kDefaultMaxSize},
        {"level 2", Long(0x4B, 10, 1, {0x61}), qlz::kDefaultMaxSize},
        {"streaming bits", Long(0x5F, 10, 1, {0x61}), qlz::kDefaultMaxSize},
        {"no marker bit", Long(0x0F, 10, 1, {0x61}), qlz::kDefaultMaxSize},
        {"offset zero", withCode({0x00}), qlz::kDefaultMaxSize},
        {"offset before the output", withCode({0x04}), qlz::kDefaultMaxSize},
        // Level 1: the first item is a match, so its hash was never set.
        {"unset level-1 hash",
         Long(0x47, 9 + 4 + 2 + 12, 30,
              [] {
                  std::vector<uint8_t> r{0x01, 0, 0, 0x80, 0x13, 0x00};
                  r.resize(r.size() + 12, 0x61);
                  return r;
              }()),
         qlz::kDefaultMaxSize},
        {"stored block shorter than its size", Long(0x4E, 12, 5, {1, 2, 3}), qlz::kDefaultMaxSize},
        {"block size below its header", Long(0x4F, 4, 1, {0x61}), qlz::kDefaultMaxSize},
    };
    for (const auto& c : cases) {
        // Nothing of an earlier message nor half a decode is left in the buffer.
        std::vector<uint8_t> out(64, 0x5A);
        std::string error;
        EXPECT_FALSE(qlz::Decompress(c.block, out, c.cap, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(QuicklzTest, PaddingAfterTheDataIsTolerated) {
    // The reference pads tiny blocks and counts the padding in the block size.
    const auto block = ReadFile(QuicklzDir() / "one-byte.l3.qlz");
    std::vector<uint8_t> out;
    ASSERT_TRUE(qlz::Decompress(block, out));
    EXPECT_EQ(out, ReadFile(QuicklzDir() / "one-byte.bin"));
}

TEST(QuicklzTest, RandomMutationsNeverBreakTheDecoder) {
    // Under the sanitizers this is the check that no block reads or writes out of bounds.
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* name : {"run-5000", "json-like-8k", "short-text", "run-200"})
        for (const char* level : {".l1.qlz", ".l3.qlz"})
            seeds.push_back(ReadFile(QuicklzDir() / (std::string(name) + level)));
    std::vector<uint8_t> out;
    for (int i = 0; i < 3000; ++i) {
        auto block = seeds[rng() % seeds.size()];
        const int flips = 1 + rng() % 4;
        // The XOR value is 1 to 255, never 0, so each step really changes the byte it picks.
        for (int f = 0; f < flips; ++f)
            block[rng() % block.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        // Cuts the block to between 0 and size - 1 bytes. An empty block decodes successfully to
        // nothing, which is why the checks below treat it apart.
        if (rng() % 4 == 0) block.resize(rng() % block.size());
        std::string error;
        if (qlz::Decompress(block, out, 1 << 20, &error)) {
            qlz::BlockInfo info;
            ASSERT_TRUE(qlz::ReadHeader(block, info) || block.empty());
            EXPECT_EQ(out.size(), block.empty() ? 0 : info.rawSize);
        }
    }
}

}  // namespace
}  // namespace corva
