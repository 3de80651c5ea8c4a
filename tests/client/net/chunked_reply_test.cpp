// The loopback server's chunked reply (op 1003): a link asks for N bytes and gets one
// message of exactly those bytes, in stream order with the echoes around it; what the
// server writes on the wire is chunked; bad counts are refused without hurting the link.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/net/frame_codec.h"
#include "client/net/socket_client.h"
#include "engine/core/log.h"
#include "net_test_util.h"
#include "tools/gameserver/game_server.h"

namespace corva {
namespace {

using namespace std::chrono_literals;
using gameserver::kOpChunkedReply;
using gameserver::kOpChunkedReplyRefused;
using testing::Bytes;
using Received = std::pair<uint16_t, std::vector<uint8_t>>;

// Connects a real SocketClient to the loopback server and checks what comes back, once through the
// client and once on a raw socket. Owner receives the link's callbacks and stores them under one
// mutex, and each callback signals the condition variable that the test thread waits on. The
// fixture connects before each test; a test then sends byte counts as text, waits for the number
// of messages it expects and compares them in order of arrival.
class Owner : public ILinkOwner {
  public:
    void OnConnected(const std::string&, int, bool, LinkTag) override {
        std::lock_guard lock(mutex);
        connected = true;
        changed.notify_all();
    }
    std::string OnReceivedMessage(uint16_t op, std::vector<uint8_t>&& body, bool,
                                  LinkTag) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(op, std::move(body));
        changed.notify_all();
        return {};
    }
    int CompressLength() const override { return 0; }
    // The returned callback captures this object, so the owner has to outlive the link. The tests
    // expect closes to stay empty, which shows that the link was not dropped.
    SocketClient::DisconnectCall Call() {
        return [this](const std::string&, int, DisType, const std::string& e) {
            std::lock_guard lock(mutex);
            closes.push_back(e);
            changed.notify_all();
        };
    }
    // Waits for at least n messages and returns false after 30 seconds. It takes the mutex itself,
    // so callers lock only after it has returned, and they check the exact count separately.
    bool WaitMessages(size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return messages.size() >= n; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool connected = false;
    std::vector<Received> messages;
    std::vector<std::string> closes;
};

class ChunkedReplyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleOutput(false);
        port = server.Start();
        ASSERT_NE(port, 0);
        link.OnRegister();
        link.SendConnect("127.0.0.1", port, owner.Call());
        std::unique_lock lock(owner.mutex);
        ASSERT_TRUE(owner.changed.wait_for(lock, 10s, [&] { return owner.connected; }));
        // The mutex is released first, because the link's callbacks need it and the next wait can
        // take a while.
        lock.unlock();
        // A client's connect can succeed before the server has accepted the socket, so the
        // server's own count is awaited too.
        ASSERT_TRUE(testing::WaitFor([&] { return server.accepted() == 1; }));
    }
    void Ask(const std::string& count) { link.SendMessage(kOpChunkedReply, Bytes(count)); }

    gameserver::GameServer server;
    uint16_t port = 0;
    Owner owner;
    // Members are destroyed in reverse order, so the link goes before the owner it refers to and
    // before the server.
    SocketClient link{owner};
    engine::LogCapture log;
};

TEST_F(ChunkedReplyTest, EachRequestIsAnsweredWithOneMessageOfExactlyItsBytes) {
    // The server cuts the stored block (9-byte header + data) into 60000-byte pieces: an
    // empty message, one byte, exactly one piece and a byte over, three pieces, the cap.
    const std::vector<size_t> counts = {
        0, 1, 60000 - 9, 60000 - 8, 3 * 60000 - 9, 300000, gameserver::kMaxChunkedReply};
    for (size_t i = 0; i < counts.size(); ++i) {
        // Each request is followed by a plain message that the server echoes, so reply i lands at
        // index 2 * i and its echo at 2 * i + 1. A reply that arrived late, split or twice would
        // shift the rest.
        Ask(std::to_string(counts[i]));
        link.SendMessage(1001, Bytes("after " + std::to_string(i)));
    }
    ASSERT_TRUE(owner.WaitMessages(2 * counts.size()));
    std::lock_guard lock(owner.mutex);
    ASSERT_EQ(owner.messages.size(), 2 * counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        const Received& reply = owner.messages[2 * i];
        EXPECT_EQ(reply.first, kOpChunkedReply) << counts[i];
        ASSERT_EQ(reply.second.size(), counts[i]);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes.
        EXPECT_TRUE(reply.second == gameserver::ChunkedReplyData(counts[i])) << counts[i];
        EXPECT_EQ(owner.messages[2 * i + 1], (Received{1001, Bytes("after " + std::to_string(i))}));
    }
    EXPECT_TRUE(owner.closes.empty());
}

TEST_F(ChunkedReplyTest, BadCountsAreRefusedAndTheLinkGoesOn) {
    // Covers empty text, signs, spaces, trailing characters and exponents. 8388609 is one more
    // than 8 * 1024 * 1024, and the last entry has 30 digits, too many for a 64-bit integer, so a
    // parser that wrapped round could take it for a valid count.
    const std::vector<std::string> bad = {
        "",    "abc",     "12a",      "-1",  " 5",
        "5\n", "8388609", "99999999", "1e6", "123456789012345678901234567890"};
    for (const std::string& b : bad) Ask(b);
    // A good request after the ten bad ones shows that the link still works; its answer must be
    // the eleventh message.
    Ask("10");
    ASSERT_TRUE(owner.WaitMessages(bad.size() + 1));
    std::lock_guard lock(owner.mutex);
    ASSERT_EQ(owner.messages.size(), bad.size() + 1);
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(owner.messages[i].first, kOpChunkedReplyRefused) << '"' << bad[i] << '"';
        const std::string why(owner.messages[i].second.begin(), owner.messages[i].second.end());
        // With position 0, rfind looks only at the start of the text, so this is a prefix check.
        EXPECT_EQ(why.rfind("bad byte count \"", 0), 0u) << why;
    }
    EXPECT_EQ(owner.messages.back(), (Received{kOpChunkedReply, gameserver::ChunkedReplyData(10)}));
    EXPECT_TRUE(link.connected());
    EXPECT_TRUE(owner.closes.empty());
    EXPECT_TRUE(server.streamError().empty());
}

// Reads whole frames from a raw socket until a chunk end arrives.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> ReadUntilChunkEnd(int fd) {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> frames;
    std::vector<uint8_t> buffer;
    uint8_t piece[65536];
    // Offset of the first byte not yet cut into a frame. The buffer is only appended to, so
    // earlier bytes stay where they are.
    size_t at = 0;
    for (;;) {
        while (buffer.size() - at >= 2) {
            // The length is big-endian and counts the flags byte, the two op bytes and the body,
            // but not itself. A length of 13 means a 10-byte body and 15 bytes on the wire.
            const size_t length = size_t(buffer[at]) << 8 | buffer[at + 1];
            if (length < 3 || buffer.size() - at - 2 < length) break;
            EXPECT_EQ(buffer[at + 2], 0) << "flags";
            const uint16_t op = static_cast<uint16_t>(buffer[at + 3] << 8 | buffer[at + 4]);
            frames.emplace_back(op, std::vector<uint8_t>(buffer.begin() + at + 5,
                                                         buffer.begin() + at + 2 + length));
            at += 2 + length;
            if (op == net::kChunkEnd) return frames;
        }
        const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
        // Returns what has been read when the peer closes or the receive timeout passes, so the
        // caller's checks fail instead of the test hanging.
        if (n <= 0) return frames;
        buffer.insert(buffer.end(), piece, piece + n);
    }
}

TEST(ChunkedReplyWireTest, TheReplyGoesAsResetPiecesAndEndWithTheRealOp) {
    gameserver::GameServer server;
    const uint16_t port = server.Start();
    ASSERT_NE(port, 0);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const auto request = gameserver::Frame(kOpChunkedReply, Bytes("300000"));
    // MSG_NOSIGNAL turns a closed peer into an error result; without it SIGPIPE could end the test
    // process.
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));

    const auto frames = ReadUntilChunkEnd(fd);
    ::close(fd);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.front().first, net::kChunkReset);
    // The end frame carries the reply's op in big-endian order: 0x03EB is 3 * 256 + 235 = 1003.
    EXPECT_EQ(frames.back(), (Received{net::kChunkEnd, {0x03, 0xEB}}));
    std::vector<uint8_t> block;
    // Skips the reset in front and the end at the back. Whatever lies between must be append
    // frames, whose bodies join into one compressed block; a single piece cannot be unpacked
    // alone.
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(frames[i].first, net::kChunkAppend);
        EXPECT_LE(frames[i].second.size(), net::kMaxFrameBody);
        block.insert(block.end(), frames[i].second.begin(), frames[i].second.end());
    }
    // The data does not shrink: the block stores it behind its 9-byte header.
    EXPECT_EQ(block.size(), 300000u + qlz::kLongHeader);
    std::vector<uint8_t> joined;
    ASSERT_TRUE(qlz::Decompress(block, joined));
    EXPECT_TRUE(joined == gameserver::ChunkedReplyData(300000));
}

}  // namespace
}  // namespace corva
