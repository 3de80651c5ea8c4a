/*
 * Runs a TCP link with one reader thread per connection. ConnectServer retires the old connection,
 * resolves the host on the calling thread and starts Run, which connects, reports OnConnected and
 * then reads frames until the link ends. Sends happen on the caller's thread and share only the
 * current Connection with the reader. Failures of a connection go through CloseCurrent, which
 * takes it out of current_ before reporting, so one connection cannot report its end twice.
 * Shutdown only wakes and stops; the descriptor is closed when the last holder lets go.
 */
#include "client/net/socket_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/net/frame_codec.h"
#include "engine/core/log.h"

namespace corva {

namespace {

// Starts at 1, so a default LinkTag with link 0 matches no link.
std::atomic<uint64_t> sNextLinkId{1};
// Global, so a later connection of any link always has a larger number.
std::atomic<uint64_t> sNextGeneration{1};

std::string ErrnoText(int e) {
    return std::strerror(e);
}

// Splits the millisecond constant into seconds and microseconds: 10000 ms gives 10 s and 0 us,
// while 2500 ms would give 2 s and 500000 us.
void SetTimeouts(int fd) {
    timeval tv{};
    tv.tv_sec = SocketClient::kIoTimeout.count() / 1000;
    tv.tv_usec = (SocketClient::kIoTimeout.count() % 1000) * 1000;
    // Sends wait in poll() up to their deadline and reads wait in poll(), so an idle link is
    // never ended; the socket time-outs only bound a call that blocks anyway.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Without this, Nagle's algorithm could hold a small frame back until earlier data is
    // acknowledged.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

// One connection: its socket, a wake-up for its reader, and whether it got connected.
struct SocketClient::Connection {
    Connection(uint64_t gen, std::string host, int p, bool gameServer, size_t maxMessage)
        : generation(gen),
          ip(std::move(host)),
          port(p),
          isGameServer(gameServer),
          cutter(maxMessage) {
        // If this fails, wake is -1, a value poll() skips and both Shutdown and the destructor
        // test for.
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    ~Connection() {
        // Only here, once neither the reader nor a send holds the connection, so a send
        // never writes into a descriptor number the system has handed out again.
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
    }
    // Callable from any thread. The flag is set before the wake-up, so a reader that wakes finds
    // it set. The eventfd is never read back and therefore stays readable: a poll() that starts
    // after this call returns at once too.
    void Shutdown() {
        closed.store(true);
        if (wake >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] ssize_t r = ::write(wake, &one, sizeof one);
        }
        // ConnectOne may be swapping the descriptor on the reader thread at this moment; the lock
        // keeps this from shutting a number that was just closed.
        std::lock_guard lock(fdMutex);
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }

    const uint64_t generation;
    const std::string ip;
    const int port;
    const bool isGameServer;
    net::FrameCutter cutter;  // reader thread only; fresh for each connection
    std::mutex fdMutex;       // fd changes while connecting
    int fd = -1;
    int wake = -1;
    // Goes from false to true once and never back; a closed link counts as unconnected because
    // current_ is empty.
    std::atomic<bool> connected{false};
    std::atomic<bool> closed{false};
    std::mutex sendMutex;
};

// The buffer is resized, not reserved, because recv() writes into its existing elements.
SocketClient::SocketClient(ILinkOwner& owner) : owner_(owner), id_(sNextLinkId++) {
    byteBuffer_.resize(MAX_READ);
}

// Emptying current_ first makes any later CloseCurrent by the reader a mismatch, which returns
// without a report. The join must come before the members go, since the reader uses them.
SocketClient::~SocketClient() {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lock(mutex_);
        c = std::move(current_);
    }
    if (c) c->Shutdown();
    JoinReader();
}

void SocketClient::OnRegister() {
    writeStream_.reserve(MAX_READ + 2);
}

// A thread that joins itself would deadlock, so a call made on the reader thread, for example out
// of the disconnect callback, returns without waiting.
void SocketClient::JoinReader() {
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

// The returned copy keeps the connection and its descriptor alive for the caller, even if another
// thread closes or replaces it meanwhile.
std::shared_ptr<SocketClient::Connection> SocketClient::Current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

bool SocketClient::connected() const {
    auto c = Current();
    return c && c->connected.load();
}

void SocketClient::SendConnect(const std::string& addr, int port, DisconnectCall disCall) {
    {
        // Stored before connecting, because a bad port or a failed lookup reports through it
        // before ConnectServer returns.
        std::lock_guard lock(mutex_);
        disconnectCall_ = std::move(disCall);
    }
    engine::Log::Info("Connect to->" + addr + ":" + std::to_string(port));
    ConnectServer(addr, port);
}

// Blocks for the old reader's end and for the name lookup. A bad port or failed lookup is reported
// before this returns; any other outcome comes later from the reader thread.
void SocketClient::ConnectServer(const std::string& host, int port) {
    // An earlier connection is shut without a report: it must neither feed this link nor
    // stay open. Its reader is gone before the new one starts.
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(current_);
    }
    // Must precede the join: the reader waits in poll() without a time limit and would otherwise
    // never end.
    if (old) old->Shutdown();
    JoinReader();
    old.reset();

    ip_ = host;
    port_ = port;
    auto conn = std::make_shared<Connection>(sNextGeneration++, host, port, isGameServer,
                                             owner_.MaxMessageSize());
    {
        // Made current before the checks below, since CloseCurrent reports only for the connection
        // found in current_.
        std::lock_guard lock(mutex_);
        current_ = conn;
    }
    if (port < 0 || port > 65535) {
        const std::string text = "port out of range: " + std::to_string(port);
        CloseCurrent(conn.get(), DisType::ConnException, text);
        engine::Log::Error(text);
        return;
    }

    // Numeric addresses are taken as they are (no reverse lookup); names resolve on this
    // thread, and each address is tried in turn.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    // With AI_NUMERICHOST a host name fails with this code without any network query; only then is
    // the real lookup made.
    if (rc == EAI_NONAME) {
        hints.ai_flags = AI_NUMERICSERV;
        rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    }
    // The socket addresses are copied out as raw bytes, so the resolver's list can be freed here
    // while the reader thread still works through them.
    std::vector<std::vector<uint8_t>> addresses;
    if (rc == 0) {
        for (addrinfo* a = list; a; a = a->ai_next) {
            const auto* p = reinterpret_cast<const uint8_t*>(a->ai_addr);
            addresses.emplace_back(p, p + a->ai_addrlen);
        }
        freeaddrinfo(list);
    }
    if (addresses.empty()) {
        const std::string text = rc != 0 ? gai_strerror(rc) : "no address for " + host;
        CloseCurrent(conn.get(), DisType::ConnException, text);
        engine::Log::Error(text);
        return;
    }
    reader_ = std::thread(&SocketClient::Run, this, conn, std::move(addresses));
}

// On success conn.fd holds a connected, blocking socket. On failure conn.fd is -1 again, ready for
// the next address; error keeps its earlier text when the cause was a close.
bool SocketClient::ConnectOne(Connection& conn, const std::vector<uint8_t>& address,
                              std::string& error, bool& timedOut) {
    const auto* sa = reinterpret_cast<const sockaddr*>(address.data());
    int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    {
        // Shutdown sets closed before it takes this mutex. So either the flag is seen here, or
        // Shutdown finds the new descriptor and shuts it; a close cannot slip between the two.
        std::lock_guard lock(conn.fdMutex);
        if (conn.closed) {
            ::close(fd);
            return false;
        }
        conn.fd = fd;
    }
    SetTimeouts(fd);
    auto forget = [&] {
        std::lock_guard lock(conn.fdMutex);
        ::close(conn.fd);
        conn.fd = -1;
    };
    if (::connect(fd, sa, static_cast<socklen_t>(address.size())) != 0) {
        if (errno != EINPROGRESS) {
            error = ErrnoText(errno);
            forget();
            return false;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {conn.wake, POLLIN, 0}};
        // Fixed once, so an interrupted poll() does not extend it: with 10000 ms and a signal
        // after 4000 ms, 6000 ms remain. The limit holds per address, so three silent addresses
        // can take 30 s.
        const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                error = "connect timed out";
                forget();
                return false;
            }
            const int r = ::poll(fds, 2, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = ErrnoText(errno);
                forget();
                return false;
            }
            // Tested before the socket's result, because a close also makes the socket ready and
            // must not pass for a finished connect.
            if (conn.closed || (fds[1].revents & POLLIN)) {
                forget();
                return false;
            }
            // A result of 0 goes round once more, where the deadline check turns it into the
            // time-out.
            if (r > 0) break;
        }
        // Readiness only says that the connect has finished; SO_ERROR tells whether it succeeded.
        int soError = 0;
        socklen_t len = sizeof soError;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) {
            error = ErrnoText(soError);
            forget();
            return false;
        }
    }
    // Blocking from here: sends wait at most the send time-out.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// Body of the reader thread. The first address that connects wins, and if none does, the last
// error text is reported. Returns on closed are silent, since whoever closed the connection has
// already dealt with the report.
void SocketClient::Run(std::shared_ptr<Connection> conn,
                       std::vector<std::vector<uint8_t>> addresses) {
    std::string error;
    bool timedOut = false;
    bool ok = false;
    for (const auto& address : addresses) {
        if (conn->closed) return;
        if (ConnectOne(*conn, address, error, timedOut)) {
            ok = true;
            break;
        }
    }
    if (conn->closed) return;
    if (!ok) {
        if (timedOut) {
            // A connect that never completes is a connect failure; ConnTimeout is kept
            // for the debug disconnect.
            CloseCurrent(conn.get(), DisType::ConnException,
                         "Conn " + conn->ip + ":" + std::to_string(conn->port) + " Failed");
        } else {
            CloseCurrent(conn.get(), DisType::ConnException, error);
            engine::Log::Error(error);
        }
        return;
    }
    {
        // The lock spans the check and the report. A concurrent Close either comes first, and this
        // returns silently, or waits, so that its disconnect report follows OnConnected. The owner
        // must therefore not call Close from inside OnConnected.
        std::lock_guard report(reportMutex_);
        if (Current() != conn) return;
        conn->connected = true;
        owner_.OnConnected(conn->ip, conn->port, conn->isGameServer, {id_, conn->generation});
    }
    ReadLoop(conn);
}

void SocketClient::ReadLoop(const std::shared_ptr<Connection>& conn) {
    const LinkTag tag{id_, conn->generation};
    // The owner's refusal text. The sink cannot close the link itself, as CloseCurrent takes the
    // mutex the sink holds; it leaves the text here, further frames of the same chunk are dropped,
    // and the loop closes after Feed.
    std::string full;
    const net::FrameCutter::Sink sink = [&](uint16_t op, std::vector<uint8_t>&& body) {
        std::lock_guard report(reportMutex_);
        if (conn->closed || !full.empty()) return;
        full = owner_.OnReceivedMessage(op, std::move(body), conn->isGameServer, tag);
    };
    pollfd fds[2] = {{conn->fd, POLLIN, 0}, {conn->wake, POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (conn->closed || (fds[1].revents & POLLIN)) return;
        if (r < 0) {
            CloseCurrent(conn.get(), DisType::Exception, ErrnoText(errno));
            return;
        }
        // A chunk follows the network's boundaries, not the frames': it may hold part of a frame
        // or several. That is why the cutter belongs to the connection and not to one pass of this
        // loop.
        const ssize_t n = ::recv(conn->fd, byteBuffer_.data(), byteBuffer_.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // A local Shutdown also ends recv(), and that must not be treated as the peer's doing.
        if (conn->closed) return;
        if (n < 0) {
            CloseCurrent(conn.get(), DisType::Exception, ErrnoText(errno));
            return;
        }
        // Zero bytes means the peer has ended its side in an orderly way.
        if (n == 0) {
            CloseCurrent(conn.get(), DisType::RecvError, "bytesRead < 1");
            return;
        }
        if (!conn->cutter.Feed({byteBuffer_.data(), static_cast<size_t>(n)}, sink)) {
            engine::Log::Error("OnReceive Exception --->>> " + conn->cutter.error());
            CloseCurrent(conn.get(), DisType::RecvError, conn->cutter.error());
            return;
        }
        // A peer that sends faster than the scripts take is cut off, not buffered for good.
        if (!full.empty()) {
            engine::Log::Error("OnReceive Exception --->>> " + full);
            CloseCurrent(conn.get(), DisType::RecvError, full);
            return;
        }
    }
}

// The cast keeps the bit pattern, so an op of -2 goes out as 65534.
void SocketClient::SendMessage(int16_t op, std::span<const uint8_t> msg) {
    if (!connected()) return;
    WriteMessage(static_cast<uint16_t>(op), msg);
}

// The frame is built in member buffers before sendMutex is taken, so sends must stay on one
// thread. Returns once the system has accepted the whole frame, or after the link has been closed.
void SocketClient::WriteMessage(uint16_t op, std::span<const uint8_t> msg) {
    auto conn = Current();
    if (!conn || !conn->connected) return;
    // Nothing has been sent yet at this point, so an oversized message is dropped and the link
    // stays usable.
    if (!net::BuildFrame(op, msg, owner_.CompressLength(), writeStream_, compressScratch_)) {
        engine::Log::Error("message:" + std::to_string(op) + " is big than 65535 dropped!!!!!");
        return;
    }
    std::string failure;
    {
        std::lock_guard lock(conn->sendMutex);
        // One deadline for the whole frame: a peer that takes a byte now and then must not
        // hold the caller for a fresh time-out after every partial send.
        const auto deadline = std::chrono::steady_clock::now() + sendTimeout;
        size_t sent = 0;
        while (sent < writeStream_.size()) {
            // MSG_DONTWAIT makes a full send buffer return at once on this blocking socket, which
            // leaves the waiting to the deadline below. MSG_NOSIGNAL turns a broken link into an
            // error instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(conn->fd, writeStream_.data() + sent,
                                     writeStream_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    failure = "timed out after " + std::to_string(sendTimeout.count()) +
                              " ms with " + std::to_string(writeStream_.size() - sent) + " of " +
                              std::to_string(writeStream_.size()) + " bytes unsent";
                    break;
                }
                pollfd out{conn->fd, POLLOUT, 0};
                const int r = ::poll(&out, 1, static_cast<int>(left.count()));
                if (r < 0 && errno != EINTR) {
                    failure = ErrnoText(errno);
                    break;
                }
                // Also reached when poll() ran out of time: one more send is tried before the
                // deadline check gives up.
                continue;
            }
            if (n <= 0) {
                failure = n < 0 ? ErrnoText(errno) : "send wrote nothing";
                break;
            }
            // Partial sends are normal: if 600 of 1000 bytes were taken, the next pass offers the
            // remaining 400 from offset 600.
            sent += static_cast<size_t>(n);
        }
    }
    // Half a frame on the stream would garble every later one: the link cannot go on.
    if (!failure.empty()) CloseCurrent(conn.get(), DisType::Exception, "send failed: " + failure);
}

// The null matches any state, so this reports even without a connection, naming the last host and
// port asked for.
void SocketClient::Close(DisType type, const std::string& errorString) {
    CloseCurrent(nullptr, type, errorString);
}

// Locks reportMutex_ before mutex_, the same order as in Run; reversing it in one place could
// deadlock. The callback runs after mutex_ is released, so it may ask connected(), but
// reportMutex_ is still held, so it must not call Close.
void SocketClient::CloseCurrent(const Connection* expected, DisType type, const std::string& text) {
    std::lock_guard report(reportMutex_);
    std::shared_ptr<Connection> c;
    DisconnectCall call;
    std::string ip;
    int port;
    {
        std::lock_guard lock(mutex_);
        if (expected && current_.get() != expected) return;
        c = std::move(current_);
        call = disconnectCall_;
        // A reader uses its connection's own constant address, because ip_ and port_ are written
        // by ConnectServer without a lock.
        ip = expected ? expected->ip : ip_;
        port = expected ? expected->port : port_;
    }
    if (c) {
        const std::string where = ip + ":" + std::to_string(port);
        engine::Log::Info(c->connected ? "close ->" + where : "curClient.NotConnected->" + where);
        c->Shutdown();
    }
    const std::string reason = std::string(DisTypeName(type)) + ":" + text;
    engine::Log::Info("Disconnect ->" + ip + ":" + std::to_string(port) + " error:" + reason);
    if (call) call(ip, port, type, reason);
}

// Closing first wakes the reader, so the join can finish.
void SocketClient::OnRemove() {
    Close(DisType::Initiative, "SocketClient:OnRemove");
    JoinReader();
}

}  // namespace corva
