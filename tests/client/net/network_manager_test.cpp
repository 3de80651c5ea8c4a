// The manager's queues, budget, flood tools and hub events; then whole connections to the
// loopback game server.

#include "client/net/network_manager.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <tuple>

#include "client/core/core_fixture.h"
#include "client/core/profiler_tools.h"
#include "client/net/frame_codec.h"
#include "net_test_util.h"
#include "tools/gameserver/game_server.h"

namespace corva {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;

// One flat record for all four hub events, so a single vector keeps their relative order. The text
// holds the body of a message, the ip of a connect or the error of a disconnect; fields an event
// lacks keep neutral values.
struct Event {
    std::string name;
    uint16_t op = 0;
    std::string text;
    int port = 0;
    DisType type = DisType::Initiative;
    bool isGameServer = false;
};

// Base of all the tests here. The hub callbacks append to events, and the tests compare that list
// with the expected order of delivery.
class NetworkManagerTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first, since the lines below use the hub and the clock-driven
        // tests use its members.
        CoreTest::SetUp();
        NetworkManager::internetCheckTime = 3;
        // The last reachability is static and outlives a test. Starting it at the current value
        // keeps the first poll from reporting a change that this test did not make.
        NetworkManager::lastNetwokrReachability = engine::Application::internetReachability;
        auto* hub = CorvaMain::Instance();
        hub->Subscribe(
            "Network_RecvMessage",
            Delegate<void(const Network::ProtoMessage&)>([this](const Network::ProtoMessage& m) {
                events.push_back({"recv", m.op, std::string(m.data.begin(), m.data.end()), 0,
                                  DisType::Initiative, m.isGameServer});
                // Runs after the event is recorded and while the manager is still delivering, so a
                // hook can advance the clock or queue another message in the middle of a drain.
                if (onMessage) onMessage(m);
            }));
        hub->Subscribe("Network_OnConnected",
                       Delegate<void(const std::string&, int, bool)>([this](const std::string& ip,
                                                                            int port, bool gs) {
                           events.push_back({"connected", 0, ip, port, DisType::Initiative, gs});
                       }));
        // The ip is not kept, and the false in the record is a filler: this event carries no
        // game-server flag.
        hub->Subscribe("Network_OnDisConnected",
                       Delegate<void(const std::string&, int, DisType, const std::string&)>(
                           [this](const std::string&, int port, DisType t, const std::string& e) {
                               events.push_back({"disconnected", 0, e, port, t, false});
                           }));
        hub->Subscribe("Network_InternetChanged", Delegate<void()>([this] {
                           events.push_back({"internet", 0, "", 0, DisType::Initiative, false});
                       }));
    }
    void TearDown() override {
        // Destroyed by hand because a member would otherwise outlive TearDown and so the base
        // fixture's cleanup.
        manager.reset();
        CoreTest::TearDown();
    }
    // A frame's late step: the network drain, then the action queue.
    void LateStep() {
        ProfilerTools::FrameBegin();
        // Messages go before the posted actions, so a connect notice already waiting reaches the
        // hub only after this step's share of the queue. The reconnect test depends on that order.
        manager->Update();
        MainThreadActionQueue::Process();
    }
    // Puts a message straight into the manager without a socket. The body is the op in decimal.
    void Receive(uint16_t op, bool gameServer = true, LinkTag tag = {}) {
        manager->OnReceivedMessage(op, Bytes(std::to_string(op)), gameServer, tag);
    }
    std::vector<uint16_t> Ops() const {
        std::vector<uint16_t> ops;
        for (const auto& e : events)
            if (e.name == "recv") ops.push_back(e.op);
        return ops;
    }
    // Messages appear as their op number among the names of the notices, which lets one comparison
    // check the order of both.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : events)
            names.push_back(e.name == "recv" ? std::to_string(e.op) : e.name);
        return names;
    }

    std::unique_ptr<NetworkManager> manager = std::make_unique<NetworkManager>();
    std::vector<Event> events;
    std::function<void(const Network::ProtoMessage&)> onMessage;
};

// Op 7 is registered twice, yet each of its messages is delivered once. The two game-server 7s
// overtake 1 to 5, although they were queued later.
TEST_F(NetworkManagerTest, HeartBeatsFirstThenTheBudget) {
    manager->AddHeartCmd(7);
    manager->AddHeartCmd(7);
    for (uint16_t op : {1, 2, 3, 4, 5}) Receive(op);
    Receive(7);
    Receive(7);
    Receive(7, false);  // a heart op on another kind of link is an ordinary message
    // The first delivery takes 40 ms: the drain stops after it.
    onMessage = [&](const Network::ProtoMessage& m) {
        if (m.op == 1) clock->Advance(0.040);
    };
    // 7, 7 and 1 go out; the 40 ms spent in 1 exceed the 10 ms budget, so 2 to 5 and the last 7
    // wait for the next step.
    LateStep();
    EXPECT_EQ(Ops(), (std::vector<uint16_t>{7, 7, 1}));
    onMessage = nullptr;
    LateStep();
    EXPECT_EQ(Ops(), (std::vector<uint16_t>{7, 7, 1, 2, 3, 4, 5, 7}));
    EXPECT_TRUE(events[0].isGameServer);
    // The last event is the 7 from the other kind of link, which kept its place at the end of the
    // queue.
    EXPECT_FALSE(events.back().isGameServer);
}

TEST_F(NetworkManagerTest, ScriptIncrementWidensTheBudgetAndADrainNeverTakesLaterArrivals) {
    // Added to the base of 10 ms, this gives 25 ms. The time is checked between messages: after
    // two the clock stands at 24 ms and a third may start, which ends at 36 ms and stops the
    // drain.
    manager->NetWorkCPUTimeIncMs = 15;
    for (uint16_t op : {1, 2, 3, 4}) Receive(op);
    onMessage = [&](const Network::ProtoMessage& m) {
        clock->Advance(0.012);       // 12 ms each: 24 < 10 + 15, 36 is not
        if (m.op == 1) Receive(99);  // arrives during the drain
    };
    LateStep();
    EXPECT_EQ(Ops(), (std::vector<uint16_t>{1, 2, 3}));
    // 99 was queued behind 4 during the first step, so both come now, in order of arrival, and end
    // at 24 ms.
    LateStep();
    EXPECT_EQ(Ops(), (std::vector<uint16_t>{1, 2, 3, 4, 99}));
}

TEST_F(NetworkManagerTest, ADisconnectDeliversTheQueueFirstUnlessAskedFor) {
    for (uint16_t op : {1, 2, 3}) Receive(op);
    // Each delivery costs 50 ms, which would end a budgeted drain after the first message. All
    // three must still arrive before the disconnect notice, so the budget does not apply here.
    onMessage = [&](const Network::ProtoMessage&) { clock->Advance(0.050); };
    manager->OnDisconnect("10.0.0.1", 9, DisType::RecvError, "RecvError:bytesRead < 1");
    MainThreadActionQueue::Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "3", "disconnected"}));
    EXPECT_EQ(events.back().text, "RecvError:bytesRead < 1");

    events.clear();
    Receive(4);
    // With Initiative the queue is not delivered first: the notice comes alone and message 4 stays
    // queued.
    manager->OnDisconnect("10.0.0.1", 9, DisType::Initiative, "Initiative:Initiative Disconnect.");
    MainThreadActionQueue::Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{"disconnected"}));
    EXPECT_EQ(manager->GetMsgCountInQueue(), 1);
}

// Both modes act only when more than 300 messages are queued. Mode 1 drops an arriving listed
// message; mode 2 removes the listed ones already queued and then accepts the new one.
TEST_F(NetworkManagerTest, IgnoreModes) {
    manager->AddIgnoreMsg(50);
    manager->ignoreMode = 1;
    for (int i = 0; i < 300; ++i) Receive(1);
    Receive(50);  // 300 queued: not above the threshold
    EXPECT_EQ(manager->GetMsgCountInQueue(), 301);
    Receive(50);  // 301 queued: dropped
    Receive(2);   // not listed
    EXPECT_EQ(manager->GetMsgCountInQueue(), 302);

    // A new manager starts with an empty queue and its own ignore list. The hub callbacks belong
    // to the fixture, so they go on recording.
    manager = std::make_unique<NetworkManager>();
    manager->AddIgnoreMsg(50);
    manager->ignoreMode = 2;
    // Queues 301 messages: i = 0, 6, ..., 294 gives 50 of op 50, and the other 251 have rising ops
    // from 101 to 400. The purge leaves 251, and the new arrival makes 252.
    for (int i = 0; i < 301; ++i)
        Receive(i % 6 == 0 && i < 300 ? 50 : static_cast<uint16_t>(100 + i));
    log.Clear();
    Receive(50);  // purges the 50 listed, then is queued itself
    EXPECT_EQ(manager->GetMsgCountInQueue(), 252);
    EXPECT_TRUE(log.Contains("Tavo count = 50 time = = "));
    manager->ignoreMode = 0;
    manager->ProcessMessage(true);
    const auto ops = Ops();
    ASSERT_EQ(ops.size(), 252u);
    // The survivors kept their order of arrival. The last op is left out of the check because the
    // 50 queued after the purge is smaller than all before it.
    EXPECT_TRUE(std::is_sorted(ops.begin(), ops.end() - 1));
    EXPECT_EQ(ops.back(), 50);
}

// a1 and a2 share the first number of the tag and differ in the second, which is how messages of
// the old connection are told from those of the new one.
TEST_F(NetworkManagerTest, AConnectDropsQueuedMessagesOfItsKindButKeepsItsOwn) {
    // Link d is key a's earlier link, removed by a disconnect before the reconnect.
    const LinkTag a1{1, 10}, a2{1, 20}, b{2, 15}, c{3, 5}, d{4, 1};
    manager->AddHeartCmd(7);
    for (auto [name, tag, gs] :
         {std::tuple{"a", a1, true}, {"b", b, true}, {"c", c, false}, {"d", d, true}})
        manager->OnConnected(name, 1, gs, tag);
    // Runs the first four connect notices while the queue is still empty, so that they have no
    // messages to drop.
    MainThreadActionQueue::Process();
    Receive(201, true, b);
    Receive(101, true, a1);
    Receive(301, false, c);
    Receive(401, true, d);
    Receive(103, true, a1);
    Receive(7, true, b);
    // Link a reconnects; its new connection's first message is already queued when the
    // late step begins, before the connect notice runs.
    manager->OnConnected("a", 1, true, a2);
    // Queued before the notice for a2 has run, yet it must survive because it carries the tag of
    // that connection.
    Receive(102, true, a2);
    // Queued after OnConnected returned and still dropped: the purge happens when the notice runs,
    // not when it is posted.
    Receive(202, true, b);
    Receive(302, false, c);
    // Forgets the first four connect notices, so the list below holds only what follows the
    // reconnect.
    events.clear();
    onMessage = [&](const Network::ProtoMessage& m) {
        if (m.op == 201) clock->Advance(0.040);
    };
    // The heart-beat and 201 go before the notice; then a's connect drops the rest of the
    // game-server messages, its new connection's own excepted.
    LateStep();
    LateStep();
    // 101, 401, 103 and 202 are missing: they are game-server messages without the tag a2. 301 and
    // 302 came over the other kind of link and are kept.
    EXPECT_EQ(Names(), (std::vector<std::string>{"7", "201", "connected", "301", "102", "302"}));
}

TEST_F(NetworkManagerTest, Diagnostics) {
    for (uint16_t op : {274, 275, 275, 276, 276, 276}) Receive(op);
    // The argument limits the number of entries, but 0 still shows the first one, and 99 stops at
    // the end of the queue.
    EXPECT_EQ(manager->DumpMsgQueueToString(0), ";274");
    EXPECT_EQ(manager->DumpMsgQueueToString(2), ";274;275");
    EXPECT_EQ(manager->DumpMsgQueueToString(99), ";274;275;275;276;276;276");
    manager->CollectMsg();
    // The index is a rank by count, highest first. There are three different ops, so index 3 is
    // past the end and gives a pair of zeros.
    EXPECT_EQ(manager->GetMsgInCollect(0), (std::pair<int, int>{276, 3}));
    EXPECT_EQ(manager->GetMsgInCollect(1), (std::pair<int, int>{275, 2}));
    EXPECT_EQ(manager->GetMsgInCollect(3), (std::pair<int, int>{0, 0}));
    manager->AddCleanMsg(275);
    // Removes the queued messages of the listed op at once, leaving four of the six, the total
    // DumpAll reports below.
    manager->ExecuteCleanMsg();
    EXPECT_EQ(manager->DumpMsgQueueToString(99), ";274;276;276;276");
    EXPECT_GE(manager->GetSpanOfMsgQueue(), 0);
    manager->DumpAll();
    EXPECT_TRUE(log.Contains("msgQueue total 4"));
    EXPECT_TRUE(log.Contains("op 276 count 3"));
    manager->ProcessMessage(true);
    EXPECT_EQ(manager->DumpMsgQueueToString(1), "");
    EXPECT_EQ(manager->GetSpanOfMsgQueue(), 0);
}

// With timeScale at 0 only unscaled time advances, one second per step. The third step reaches the
// interval of 3 and reports the change.
TEST_F(NetworkManagerTest, ReachabilityIsPolledEveryThreeUnscaledSeconds) {
    engine::Time::timeScale = 0;
    engine::Application::internetReachability = engine::NetworkReachability::NotReachable;
    engine::Time::unscaledDeltaTime = 1.0f;
    LateStep();
    LateStep();
    EXPECT_TRUE(events.empty());
    LateStep();
    EXPECT_EQ(Names(), (std::vector<std::string>{"internet"}));
    // Three more seconds bring another poll, but reachability has not changed since the last one,
    // so no second event follows.
    for (int i = 0; i < 3; ++i) LateStep();
    EXPECT_EQ(events.size(), 1u);
    // This value is static, so it is set back for the tests that run later in the same process.
    engine::Application::internetReachability =
        engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// Runs the manager against a real server on loopback. Links are addressed by the key "ip:port",
// built from the port that the server reports.
class NetworkLoopbackTest : public NetworkManagerTest {
  protected:
    void SetUp() override {
        NetworkManagerTest::SetUp();
        port = server.Start();
        ASSERT_NE(port, 0);
        key = "127.0.0.1:" + std::to_string(port);
    }
    // Each poll performs a late step, because what the sockets deliver reaches the hub only
    // through the drain and the action queue.
    bool Until(const std::function<bool()>& done) {
        return testing::WaitFor(done, [&] { LateStep(); });
    }
    size_t Count(const std::string& name) const {
        return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                                 [&](const Event& e) { return e.name == name; }));
    }
    gameserver::GameServer server;
    uint16_t port = 0;
    std::string key;
};

TEST_F(NetworkLoopbackTest, ConnectEchoPeerCloseAndReconnect) {
    manager->SendConnect("127.0.0.1", port, true);
    ASSERT_TRUE(Until([&] { return Count("connected") == 1; }));
    EXPECT_EQ(events[0].text, "127.0.0.1");
    EXPECT_EQ(events[0].port, port);
    EXPECT_TRUE(events[0].isGameServer);

    // The first body has 31 bytes and the second 5, so the two sends lie on either side of the
    // limit of 10. Both must come back unchanged.
    manager->SetCompressLength(10);
    manager->SendMessage(key, 300, Bytes("a body long enough to be packed"));
    manager->SendMessage(key, 301, Bytes("short"));
    ASSERT_TRUE(Until([&] { return Count("recv") == 2; }));
    EXPECT_EQ(Ops(), (std::vector<uint16_t>{300, 301}));
    EXPECT_EQ(events[1].text, "a body long enough to be packed");

    // The client can see its connection before the server has counted it. Waiting here makes sure
    // there is a client for CloseClient to close.
    ASSERT_TRUE(testing::WaitFor([&] { return server.accepted() == 1; }));
    server.CloseClient();
    ASSERT_TRUE(Until([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(events.back().type, DisType::RecvError);
    EXPECT_EQ(events.back().text, "RecvError:bytesRead < 1");
    EXPECT_TRUE(manager->HasLink(key));  // a closed link stays registered

    manager->SendConnect("127.0.0.1", port, true);
    ASSERT_TRUE(Until([&] { return Count("connected") == 2; }));
    ASSERT_TRUE(testing::WaitFor([&] { return server.accepted() == 2; }));
    manager->SendMessage(key, 302, Bytes("again"));
    ASSERT_TRUE(Until([&] { return Count("recv") == 3; }));

    manager->Disconnect("127.0.0.1", port);
    // The link is gone as soon as Disconnect returns, while its notice still has to pass through
    // the action queue.
    EXPECT_FALSE(manager->HasLink(key));
    ASSERT_TRUE(Until([&] { return Count("disconnected") == 2; }));
    EXPECT_EQ(events.back().type, DisType::Initiative);
    EXPECT_EQ(events.back().text, "Initiative:Initiative Disconnect.");
    log.Clear();
    manager->SendMessage(key, 303, Bytes("gone"));
    EXPECT_TRUE(log.Contains("Can not find connect:" + key));
}

TEST_F(NetworkLoopbackTest, ResetRefusalAndShutdown) {
    manager->SendConnect("127.0.0.1", port, true);
    ASSERT_TRUE(Until([&] { return Count("connected") == 1; }));
    ASSERT_TRUE(testing::WaitFor([&] { return server.accepted() == 1; }));
    // A reset is reported as Exception, whereas the orderly close in the test above ends as
    // RecvError with bytesRead < 1.
    server.ResetClient();
    ASSERT_TRUE(Until([&] { return Count("disconnected") == 1; }));
    EXPECT_EQ(events.back().type, DisType::Exception);

    // Nothing listens on the port any more, so the next connect fails and is reported by a
    // disconnect notice of its own type.
    server.Stop();
    manager->SendConnect("127.0.0.1", port, false);
    ASSERT_TRUE(Until([&] { return Count("disconnected") == 2; }));
    EXPECT_EQ(events.back().type, DisType::ConnException);

    // The link stays registered after its failed connect, so removing it here produces the third
    // notice.
    manager->OnDestroy();
    ASSERT_TRUE(Until([&] { return Count("disconnected") == 3; }));
    EXPECT_EQ(events.back().type, DisType::Initiative);
    EXPECT_EQ(events.back().text, "Initiative:SocketClient:OnRemove");
    EXPECT_TRUE(log.Contains("NetworkManager was destroy"));
    manager->OnDestroy();  // harmless again
}

// A misbehaving peer on loopback: it accepts one client, then either floods it with small
// frames (as many as `frames`, then holds the link open) or reads it only in a trickle.
class HostilePeer {
  public:
    enum class Mode { Flood, Trickle };
    // A failed bind, listen or getsockname leaves port at 0 and starts no thread, so a test must
    // check port before it connects.
    HostilePeer(Mode mode, size_t frames = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // A small receive window, so a peer that barely reads fills it at once.
        int small = 4096;
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // The zeroed address asks for port 0, which lets the system choose a free one; getsockname
        // then reads it back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port = ntohs(a.sin_port);
        // Started last, when the listener is ready and port is set.
        thread_ = std::thread([this, mode, frames] { Run(mode, frames); });
    }
    ~HostilePeer() {
        // Set first, so the thread leaves its loops once the shutdowns wake it from accept, send
        // or recv.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
        // The join comes before the closes, so the thread never works on a descriptor that has
        // been closed and perhaps given out again.
        if (thread_.joinable()) thread_.join();
        if (client_ >= 0) ::close(client_);
        ::close(listener_);
    }
    uint16_t port = 0;
    std::atomic<size_t> sent{0};

  private:
    // After either mode ends, the thread idles until stop_ is set. The socket therefore stays
    // open, and the peer itself does not end the connection.
    void Run(Mode mode, size_t frames) {
        client_ = ::accept(listener_, nullptr, nullptr);
        if (client_ < 0) return;
        if (mode == Mode::Flood) {
            std::vector<uint8_t> frame, scratch, burst;
            net::BuildFrame(9, Bytes("hi"), 0, frame, scratch);  // 7 bytes
            while (burst.size() < 7000) burst.insert(burst.end(), frame.begin(), frame.end());
            // 7000 / 7 = 1000 frames per burst. The limit is tested between bursts, so 20000
            // frames take 20 sends.
            const size_t each = burst.size() / frame.size();
            while (!stop_ && sent < frames) {
                // MSG_NOSIGNAL turns a send on a link the client has cut into an error return; a
                // SIGPIPE would end the whole test process.
                if (::send(client_, burst.data(), burst.size(), MSG_NOSIGNAL) <= 0) break;
                sent += each;
            }
        } else {
            char buf[512];
            while (!stop_) {
                if (::recv(client_, buf, sizeof buf, 0) <= 0) break;
                // At most 512 bytes every 10 ms, about 51 KB a second: slow, but never fully
                // stalled.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int listener_ = -1;
    int client_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Leaves out the manager's Update, so received messages pile up as they would behind scripts that
// cannot keep pace.
class HostilePeerTest : public NetworkManagerTest {
  protected:
    // The connect and disconnect notices only: what is received waits in the queue.
    bool UntilWithoutDrain(const std::function<bool()>& done) {
        return testing::WaitFor(
            done, [] { MainThreadActionQueue::Process(); }, std::chrono::seconds(20));
    }
    bool Has(const std::string& name) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const Event& e) { return e.name == name; });
    }
};

// The receive queue has a cap: a peer that sends faster than the scripts take is cut off
// with RecvError and a clear line, and the drain at the disconnect delivers at most the cap.
TEST_F(HostilePeerTest, AFloodingPeerIsCutOffAtTheReceiveQueueCap) {
    HostilePeer peer(HostilePeer::Mode::Flood, 20000);
    ASSERT_NE(peer.port, 0);
    // One MiB leaves about 524 bytes for each of 2000 messages, and the bodies have only 2, so the
    // count is the limit meant to be reached.
    manager->SetRecvQueueLimits(1u << 20, 2000);
    manager->SendConnect("127.0.0.1", peer.port, true);
    ASSERT_TRUE(UntilWithoutDrain([&] { return Has("disconnected"); }))
        << manager->GetMsgCountInQueue() << " messages queued, " << peer.sent << " sent";
    // Refers into events, so it must not be used after the clear below.
    const Event& gone = events.back();
    EXPECT_EQ(gone.type, DisType::RecvError);
    EXPECT_NE(gone.text.find("the receive queue is full"), std::string::npos) << gone.text;
    EXPECT_TRUE(log.Contains("OnReceive Exception --->>> the receive queue is full"));
    EXPECT_LE(Ops().size(), 2000u);
    // Update never runs here, so these messages were delivered by the disconnect itself, which
    // also left the queue empty.
    EXPECT_GT(Ops().size(), 0u);
    EXPECT_EQ(manager->GetMsgCountInQueue(), 0);

    // The bytes cap holds as well.
    HostilePeer second(HostilePeer::Mode::Flood, 20000);
    // Without this, the wait below would end at once on the first peer's disconnect.
    events.clear();
    // Now the bytes are the limit. At 7 bytes a frame 64 KiB would hold over 9000 messages, so
    // fewer than 2000 means that each queued one counts for more than its size on the wire.
    manager->SetRecvQueueLimits(64 * 1024, 100000);
    manager->SendConnect("127.0.0.1", second.port, true);
    ASSERT_TRUE(UntilWithoutDrain([&] { return Has("disconnected"); }));
    EXPECT_EQ(events.back().type, DisType::RecvError);
    EXPECT_LT(Ops().size(), 2000u);
}

// A send has one deadline for the whole frame: a peer that keeps taking a little now and
// then cannot hold the sender with a fresh time-out after every partial send.
TEST_F(HostilePeerTest, ASendToAPeerThatBarelyReadsGivesUpAtOneDeadline) {
    HostilePeer peer(HostilePeer::Mode::Trickle);
    ASSERT_NE(peer.port, 0);
    const std::string key = "127.0.0.1:" + std::to_string(peer.port);
    manager->SendConnect("127.0.0.1", peer.port, true);
    ASSERT_TRUE(UntilWithoutDrain([&] { return Has("connected"); }));
    SocketClient* link = manager->Link(key);
    ASSERT_NE(link, nullptr);
    // In 300 ms the peer reads at most about 15 KB, far less than one frame of 60000 bytes. Once
    // the socket buffers are full, a send cannot finish in time, though parts of it still go
    // through.
    link->sendTimeout = std::chrono::milliseconds(300);
    const std::vector<uint8_t> big(60000, 'x');
    int sends = 0;
    // The first sends only fill the buffers, so several may succeed. The bound of 2000 ends the
    // loop if the link never closes.
    while (link->connected() && sends < 2000) {
        manager->SendMessage(key, 5, big);
        ++sends;
    }
    ASSERT_TRUE(UntilWithoutDrain([&] { return Has("disconnected"); })) << sends << " sends";
    EXPECT_EQ(events.back().type, DisType::Exception);
    EXPECT_NE(events.back().text.find("send failed: timed out after 300 ms"), std::string::npos)
        << events.back().text;
}

}  // namespace
}  // namespace corva
