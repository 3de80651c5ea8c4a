// One link against the loopback game server started by each test: connect, echo, the
// ways a connection ends, and reconnects.

#include "client/net/socket_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "client/net/frame_codec.h"
#include "engine/core/log.h"
#include "net_test_util.h"
#include "tools/gameserver/game_server.h"

namespace corva {
namespace {

using namespace std::chrono_literals;
using gameserver::Frame;
using testing::Bytes;
using testing::Kind;
using testing::Sample;

// Drives one SocketClient against a real server on the loopback address and checks what the link
// reports back. The link calls RecordingOwner, which stores connects, messages and closes under a
// mutex and wakes whoever waits; the test thread acts and then blocks in Wait until the expected
// count is there. A Report is one such close, with the address, reason and text the link gave. The
// fixture starts the server and registers the link before each test, and Connect must come before
// anything that expects traffic.
struct Report {
    std::string ip;
    int port;
    DisType type;
    std::string error;
};

// Records what a link reports, from whatever thread.
class RecordingOwner : public ILinkOwner {
  public:
    void OnConnected(const std::string& ip, int port, bool isGameServer, LinkTag tag) override {
        std::lock_guard lock(mutex);
        connects.push_back(tag);
        changed.notify_all();
    }
    // Takes the body over by move and fills messages and tags under one lock, so the same index in
    // both belongs to the same message.
    std::string OnReceivedMessage(uint16_t op, std::vector<uint8_t>&& body, bool isGameServer,
                                  LinkTag tag) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(op, std::move(body));
        tags.push_back(tag);
        changed.notify_all();
        return {};
    }
    int CompressLength() const override { return compressLength; }
    // The returned callback holds a plain this, so the owner has to outlive the link that was
    // given it; the fixture gets this by declaring owner before link.
    SocketClient::DisconnectCall Call() {
        return [this](const std::string& ip, int port, DisType t, const std::string& e) {
            std::lock_guard lock(mutex);
            closes.push_back({ip, port, t, e});
            changed.notify_all();
        };
    }
    // done runs with the mutex held, so it reads the vectors directly and must not call
    // Messages(), which would lock the same mutex again. The result is false if done still does
    // not hold when the limit is over.
    template <class F>
    bool Wait(F done, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LinkTag> connects;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> messages;
    std::vector<LinkTag> tags;
    std::vector<Report> closes;
    int compressLength = 0;
};

class SocketClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleOutput(false);
        port = server.Start();
        ASSERT_NE(port, 0);
        link.OnRegister();
    }
    // Can be called several times in a test: it waits for one connect report more than before,
    // then for the server's accept count to equal connections. Connecting to this server without
    // going through here would put the two counts out of step.
    void Connect() {
        const size_t before = owner.connects.size();
        link.SendConnect("127.0.0.1", port, owner.Call());
        ASSERT_TRUE(owner.Wait([&] { return owner.connects.size() > before; }));
        // The server serves one client at a time: wait until it took this one.
        ++connections;
        ASSERT_TRUE(testing::WaitFor([&] { return server.accepted() == connections; }));
    }
    size_t Messages() {
        std::lock_guard lock(owner.mutex);
        return owner.messages.size();
    }

    gameserver::GameServer server;
    uint16_t port = 0;
    size_t connections = 0;
    RecordingOwner owner;
    SocketClient link{owner};
    engine::LogCapture log;
};

TEST_F(SocketClientTest, EchoOfPlainAndCompressedBodies) {
    Connect();
    EXPECT_TRUE(link.connected());
    const auto plain = Bytes("hello");
    const auto text = Sample(Kind::Text, 5000);
    link.SendMessage(301, plain);
    owner.compressLength = 100;
    link.SendMessage(302, text);
    // In 16 bits -2 becomes 65536 - 2 = 65534.
    link.SendMessage(-2, {});  // op taken as unsigned
    ASSERT_TRUE(owner.Wait([&] { return owner.messages.size() == 3; }));
    EXPECT_EQ(owner.messages[0], (std::pair<uint16_t, std::vector<uint8_t>>{301, plain}));
    EXPECT_EQ(owner.messages[1], (std::pair<uint16_t, std::vector<uint8_t>>{302, text}));
    EXPECT_EQ(owner.messages[2].first, 65534);
    // The owner sees bodies already unpacked, so equal bytes alone do not show compression. The
    // flags the server saw do: 0 for the five bytes sent before compressLength was raised to 100,
    // 1 for the 5000 sent after.
    const auto got = server.WaitForMessages(3, 10s);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].flags, 0);
    EXPECT_EQ(got[1].flags, 1);
    EXPECT_EQ(got[2].flags, 0);
}

TEST_F(SocketClientTest, FramesOneByteAtATimeAndManyAtOnce) {
    Connect();
    std::vector<uint8_t> stream;
    std::vector<std::vector<uint8_t>> bodies;
    // Bodies run from 20 to 219 bytes, odd ones text and even ones random, and frames 0, 3, 6 and
    // so on are made with 1 as the last argument. The link must hand out the original bytes either
    // way.
    for (int i = 0; i < 200; ++i) {
        bodies.push_back(Sample(i % 2 ? Kind::Text : Kind::Random, 20 + i, i));
        auto f = Frame(static_cast<uint16_t>(1000 + i), bodies.back(), i % 3 == 0 ? 1 : 0);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // The cuts take no notice of frame boundaries, so a frame can begin in one piece and end in
    // the next, and the receiver has to keep the unfinished part between reads.
    const size_t half = stream.size() / 2;
    ASSERT_TRUE(server.SendRaw({stream.data(), 40}, 1));           // dribbled
    ASSERT_TRUE(server.SendRaw({stream.data() + 40, half - 40}));  // coalesced
    ASSERT_TRUE(server.SendRaw({stream.data() + half, stream.size() - half}, 7));
    ASSERT_TRUE(owner.Wait([&] { return owner.messages.size() == 200; }));
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(owner.messages[i].first, 1000 + i);
        EXPECT_EQ(owner.messages[i].second, bodies[i]) << i;
    }
}

TEST_F(SocketClientTest, ChunkedMessagesAreJoined) {
    Connect();
    // 300000 bytes are more than a 16-bit length can state (65535), so the message has to span
    // several frames, yet the owner must get it as one.
    const auto big = Sample(Kind::Random, 300000);
    ASSERT_TRUE(server.SendRaw(gameserver::ChunkedFrames(777, big, 30000)));
    // Echo of a body above one frame comes back chunked too.
    owner.compressLength = 1;
    const auto text = Sample(Kind::Text, 65532);
    link.SendMessage(778, text);
    ASSERT_TRUE(owner.Wait([&] { return owner.messages.size() == 2; }));
    EXPECT_EQ(owner.messages[0].first, 777);
    EXPECT_EQ(owner.messages[0].second, big);
    EXPECT_EQ(owner.messages[1].first, 778);
    EXPECT_EQ(owner.messages[1].second, text);
}

// closes is never emptied, so each step waits for one entry more and checks the next index; a step
// added or moved shifts the numbers after it. An orderly close by the peer is a read of 0 bytes
// and gives RecvError, while a reset makes the read fail and gives Exception.
TEST_F(SocketClientTest, WaysAConnectionEnds) {
    // The peer's FIN.
    Connect();
    server.CloseClient();
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 1; }));
    EXPECT_EQ(owner.closes[0].type, DisType::RecvError);
    EXPECT_EQ(owner.closes[0].error, "RecvError:bytesRead < 1");
    EXPECT_EQ(owner.closes[0].port, port);
    EXPECT_FALSE(link.connected());

    // A reset.
    Connect();
    server.ResetClient();
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 2; }));
    EXPECT_EQ(owner.closes[1].type, DisType::Exception);
    EXPECT_NE(owner.closes[1].error.find("Exception:"), std::string::npos);

    // A broken frame from the peer: closed, and nothing after it delivered.
    Connect();
    // The good frame, the broken bytes and the second good frame go out as one stream, so the
    // count must rise by exactly one: what came before the break still counts.
    const size_t before = Messages();
    auto stream = Frame(5, Bytes("ok"));
    const std::vector<uint8_t> broken{0x00, 0x01, 0x00};
    stream.insert(stream.end(), broken.begin(), broken.end());
    auto after = Frame(6, Bytes("never"));
    stream.insert(stream.end(), after.begin(), after.end());
    ASSERT_TRUE(server.SendRaw(stream));
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 3; }));
    EXPECT_EQ(owner.closes[2].type, DisType::RecvError);
    EXPECT_EQ(Messages(), before + 1);
    EXPECT_TRUE(log.Contains("OnReceive Exception --->>> "));

    // The owner's removal of a closed link still reports.
    link.OnRemove();
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 4; }));
    EXPECT_EQ(owner.closes[3].type, DisType::Initiative);
    EXPECT_EQ(owner.closes[3].error, "Initiative:SocketClient:OnRemove");
}

TEST_F(SocketClientTest, RefusedConnect) {
    // A port nobody listens on: bind one, then close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    const int dead = ntohs(addr.sin_port);

    link.SendConnect("127.0.0.1", dead, owner.Call());
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 1; }));
    EXPECT_EQ(owner.closes[0].type, DisType::ConnException);
    EXPECT_EQ(owner.closes[0].error, "ConnException:Connection refused");
    EXPECT_TRUE(owner.connects.empty());

    link.SendConnect("no such host.invalid", dead, owner.Call());
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 2; }));
    EXPECT_EQ(owner.closes[1].type, DisType::ConnException);
}

TEST_F(SocketClientTest, ConnectThatNeverCompletesIsAConnectException) {
    // A listener that never accepts, its queue filled: further handshakes go unanswered.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    // On non-blocking sockets connect returns at once; blocking ones would hang the test itself
    // once the queue is full. They stay open until the checks are done, which keeps the queue
    // full.
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }
    link.connectTimeout = std::chrono::milliseconds(300);
    link.SendConnect("127.0.0.1", ntohs(addr.sin_port), owner.Call());
    ASSERT_TRUE(owner.Wait([&] { return owner.closes.size() == 1; }));
    EXPECT_EQ(owner.closes[0].type, DisType::ConnException);
    EXPECT_EQ(owner.closes[0].error,
              "ConnException:Conn 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + " Failed");
    EXPECT_TRUE(owner.connects.empty());
    for (int c : fillers) ::close(c);
    ::close(fd);
}

TEST_F(SocketClientTest, SendBeforeConnectIsDroppedSilently) {
    link.SendMessage(1, Bytes("early"));
    // Clearing between two equal sends limits the check to the second, which must add no log line.
    // The accept count shows that sending does not open a connection by itself.
    log.Clear();
    link.SendMessage(1, Bytes("early"));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(server.accepted(), 0u);
}

TEST_F(SocketClientTest, OversizedSendIsDroppedWithItsLine) {
    Connect();
    link.SendMessage(9, Sample(Kind::Random, 65533));
    EXPECT_TRUE(log.Contains("message:9 is big than 65535 dropped!!!!!"));
    link.SendMessage(10, Bytes("still fine"));
    // The first message to arrive has op 10, so nothing of op 9 reached the server and the drop
    // left the connection working.
    const auto got = server.WaitForMessages(1, 10s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, 10);
}

TEST_F(SocketClientTest, ReconnectStartsClean) {
    Connect();
    // Half a frame left behind by the first connection must not prefix the second's.
    auto f = Frame(11, Bytes("whole"));
    ASSERT_TRUE(server.SendRaw({f.data(), 3}));
    Connect();  // replaces the first connection without a report
    ASSERT_TRUE(server.SendRaw(Frame(12, Bytes("fresh"))));
    ASSERT_TRUE(owner.Wait([&] { return owner.messages.size() == 1; }));
    EXPECT_EQ(owner.messages[0].first, 12);
    EXPECT_EQ(owner.connects.size(), 2u);
    // The second connect gets a higher generation and the message carries that one, so an owner
    // can tell reports of a replaced connection from those of the current one.
    EXPECT_GT(owner.connects[1].generation, owner.connects[0].generation);
    EXPECT_EQ(owner.tags[0].generation, owner.connects[1].generation);
    EXPECT_TRUE(owner.closes.empty());
}

}  // namespace
}  // namespace corva
