// Frames: building outgoing ones, and cutting a received stream however it is split.

#include "client/net/frame_codec.h"

#include <gtest/gtest.h>

#include "net_test_util.h"
#include "tools/gameserver/game_server.h"

namespace corva {
namespace {

using gameserver::ChunkedFrames;
using gameserver::Frame;
using testing::Bytes;
using testing::Kind;
using testing::Sample;

using Messages = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;

// Builds byte streams out of frames, feeds them to net::FrameCutter and checks the messages it
// hands to its sink; a last test runs net::BuildFrame and reads its output back through the
// cutter. Append joins frames into one stream, and Collect supplies the sink and keeps each op and
// body in order. The cutter holds state between feeds, both unfinished bytes and failure, so each
// stream gets a new one.
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

struct Collect {
    Messages got;
    // The sink captures this object, so the Collect must stay in place for as long as the sink is
    // in use.
    net::FrameCutter::Sink sink() {
        return [this](uint16_t op, std::vector<uint8_t>&& body) {
            got.emplace_back(op, std::move(body));
        };
    }
};

TEST(FrameCutterTest, SameMessagesAtEverySplit) {
    const auto a = Sample(Kind::Text, 700, 1);
    const auto b = Sample(Kind::Text, 900, 2);
    const auto joined = [&] {
        std::vector<uint8_t> v = a;
        Append(v, b);
        return v;
    }();
    const auto block = qlz::Compress(joined);
    const size_t half = block.size() / 2;
    // The block is cut in the middle, so neither half can be unpacked by itself; the cutter has to
    // join both before it decompresses at the chunk end.
    const std::vector<uint8_t> partA(block.begin(), block.begin() + half),
        partB(block.begin() + half, block.end());
    // The largest body a frame can carry: 65532 bytes plus 3 for flags and op make 65535, the
    // highest value of the 16-bit length.
    const auto big = Sample(Kind::Random, net::kMaxFrameBody, 3);

    std::vector<uint8_t> stream;
    Append(stream, Frame(101, Bytes("plain")));
    // Only the low four bits of the flags matter: 0x11 has 1 there and is packed, while 0x02 in
    // the next frame is not.
    Append(stream, Frame(102, Bytes("packed, high nibble ignored"), 0x11));
    Append(stream, Frame(103, Bytes("flags 2 is not packed"), 0x02));
    Append(stream, Frame(104, {}));
    Append(stream, Frame(net::kChunkReset, {}));
    Append(stream, Frame(net::kChunkAppend, partA));
    Append(stream, Frame(net::kChunkAppend, partB));
    // The first two bytes are the op of the joined message, 0x012C = 300, and the third byte is
    // ignored.
    Append(stream, Frame(net::kChunkEnd, std::vector<uint8_t>{0x01, 0x2C, 0xEE}));
    Append(stream, Frame(105, big));
    const Messages expected{{101, Bytes("plain")},
                            {102, Bytes("packed, high nibble ignored")},
                            {103, Bytes("flags 2 is not packed")},
                            {104, {}},
                            {300, joined},
                            {105, big}};

    {
        Collect whole;
        net::FrameCutter cutter;
        ASSERT_TRUE(cutter.Feed(stream, whole.sink()));
        EXPECT_EQ(whole.got, expected);
        EXPECT_EQ(cutter.buffered(), 0u);
    }
    {
        Collect dribble;
        net::FrameCutter cutter;
        // One byte per feed puts a break inside every length, header and body, so nothing may be
        // cut before the whole frame is there.
        for (uint8_t byte : stream) ASSERT_TRUE(cutter.Feed({&byte, 1}, dribble.sink()));
        EXPECT_EQ(dribble.got, expected);
    }
    // Two reads at every split point of the small frames (the big frame is whole in one).
    const size_t smallEnd = stream.size() - big.size() - net::kFrameHeader;
    // Both ends are included: a split at 0 feeds an empty piece first, which must be accepted.
    for (size_t split = 0; split <= smallEnd; ++split) {
        Collect two;
        net::FrameCutter cutter;
        ASSERT_TRUE(cutter.Feed({stream.data(), split}, two.sink()));
        ASSERT_TRUE(cutter.Feed({stream.data() + split, stream.size() - split}, two.sink()));
        ASSERT_EQ(two.got, expected) << "split at " << split;
    }
}

// A frame flagged compressed around bytes taken as they are.
std::vector<uint8_t> Flagged(uint16_t op, std::vector<uint8_t> body) {
    auto f = Frame(op, body);
    // Byte 2 holds the flags. Setting it afterwards leaves the body unpacked, so the cutter is
    // given a block that Frame did not compress.
    f[2] = 1;
    return f;
}

TEST(FrameCutterTest, ABrokenStreamStopsAndNeverRepeats) {
    // The last two cases reach the 4096 cap in different ways. 5000 zeros pack small and pass it
    // only when unpacked, while random data sent in pieces of 1000 passes it in the chunk buffer:
    // four pieces make 4000, and a fifth is too much.
    struct Case {
        const char* what;
        std::vector<uint8_t> bad;
        size_t cap;
    } cases[] = {
        {"length below 3", {0x00, 0x02, 0x00, 0x00, 0x00}, qlz::kDefaultMaxSize},
        {"bad block", Flagged(7, {0x4F, 0x30, 0, 0, 0, 5, 0, 0, 0}), qlz::kDefaultMaxSize},
        {"chunk end of one byte", Frame(net::kChunkEnd, std::vector<uint8_t>{0x01}),
         qlz::kDefaultMaxSize},
        {"decompressed above the cap", Frame(8, Sample(Kind::Zeros, 5000), 1), 4096},
        {"chunk buffer above the cap", ChunkedFrames(9, Sample(Kind::Random, 5000), 1000), 4096},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> stream = Frame(1, Bytes("before"));
        Append(stream, c.bad);
        Append(stream, Frame(2, Bytes("after")));
        Collect got;
        net::FrameCutter cutter(c.cap);
        // Feed reports the failure, yet the good frame ahead of the bad one has already been
        // delivered. The failure lasts: nothing after it comes through, not even a valid frame in
        // a later feed.
        EXPECT_FALSE(cutter.Feed(stream, got.sink())) << c.what;
        EXPECT_TRUE(cutter.failed()) << c.what;
        EXPECT_FALSE(cutter.error().empty()) << c.what;
        EXPECT_FALSE(cutter.Feed(Frame(3, Bytes("later")), got.sink())) << c.what;
        EXPECT_EQ(got.got, (Messages{{1, Bytes("before")}})) << c.what;
    }
}

TEST(FrameCutterTest, EmptyFlaggedBodyIsAnEmptyMessage) {
    Collect got;
    net::FrameCutter cutter;
    // With no bytes there is no block to unpack, so this must not count as a bad one.
    ASSERT_TRUE(cutter.Feed(Flagged(42, {}), got.sink()));
    EXPECT_EQ(got.got, (Messages{{42, {}}}));
}

TEST(FrameBuilderTest, CompressionThresholdAndSizeLimit) {
    // The threshold is compared with the body plus 3 bytes for flags and op: at 100, a body of 97
    // is compressed and one of 96 is not. That is also why an empty body is flagged at thresholds
    // 1 and 3. Zero and below turn compression off, and then 65533 + 3 = 65536 no longer fits the
    // length field.
    struct Case {
        int compressLength;
        std::vector<uint8_t> body;
        bool sent;
        uint8_t flags;
    } cases[] = {
        {0, Sample(Kind::Text, 97), true, 0},
        {-1, Sample(Kind::Text, 97), true, 0},
        {100, Sample(Kind::Text, 96), true, 0},
        {100, Sample(Kind::Text, 97), true, 1},
        {1, {}, true, 1},
        {3, {}, true, 1},
        {0, Sample(Kind::Random, 65532), true, 0},
        {0, Sample(Kind::Random, 65533), false, 0},
        // Above one frame but compressible: compressed, then it fits.
        {100, Sample(Kind::Text, 70000), true, 1},
        {100, Sample(Kind::Text, 65533), true, 1},
        // Still too big after compression.
        {100, Sample(Kind::Random, 70000), false, 0},
    };
    // Both buffers are reused from case to case, so a refused frame must leave out empty rather
    // than holding the previous one.
    std::vector<uint8_t> out, scratch;
    for (const auto& c : cases) {
        const bool sent = net::BuildFrame(0xBEEF, c.body, c.compressLength, out, scratch);
        EXPECT_EQ(sent, c.sent) << c.compressLength << "/" << c.body.size();
        if (!sent) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_GE(out.size(), net::kFrameHeader);
        EXPECT_EQ(out[2], c.flags) << c.compressLength << "/" << c.body.size();
        // The length field leaves out its own two bytes.
        EXPECT_EQ(size_t(out[0]) << 8 | out[1], out.size() - 2);
        EXPECT_EQ(out[3], 0xBE);
        EXPECT_EQ(out[4], 0xEF);
        if (c.body.empty()) {
            EXPECT_EQ(out.size(), net::kFrameHeader);
        }
        // What we write, we read back.
        Collect got;
        net::FrameCutter cutter;
        ASSERT_TRUE(cutter.Feed(out, got.sink()));
        EXPECT_EQ(got.got, (Messages{{0xBEEF, c.body}}));
    }
}

}  // namespace
}  // namespace corva
