/*
 * Runs a TCP server on one background thread that cuts a client's byte stream into frames, records
 * the messages and can answer them. Start opens the socket and launches Run, which accepts a
 * client and stays in Serve until that connection ends. Serve unpacks each frame, passes it to
 * Reply when echo is on, then stores it and wakes the waiting callers. mutex_ guards the client
 * descriptor, the received messages and the stream error; sendMutex_ keeps replies and scripted
 * sends from mixing their bytes. Code that needs both takes mutex_ first.
 */
#include "tools/gameserver/game_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "client/net/frame_codec.h"
#include "client/net/quicklz.h"

namespace corva::gameserver {

std::vector<uint8_t> Frame(uint16_t op, std::span<const uint8_t> body, uint8_t flags) {
    // packed is declared outside the branch because body is pointed at it and read further down.
    std::vector<uint8_t> packed;
    if ((flags & 0x0F) == 1) {
        qlz::Compress(body, packed);
        body = packed;
    }
    // The length counts the flags byte, the two op bytes and the body, but not itself: a 10-byte
    // body gives 13. Two bytes hold it, so the body as sent must not exceed 65532 bytes.
    const size_t length = body.size() + 3;
    std::vector<uint8_t> out{uint8_t(length >> 8), uint8_t(length), flags, uint8_t(op >> 8),
                             uint8_t(op)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> ChunkedFrames(uint16_t op, std::span<const uint8_t> body, size_t piece) {
    // The message is compressed once as a whole and then cut, so a single piece cannot be unpacked
    // alone. With 60000-byte pieces, a 150000-byte block becomes appends of 60000, 60000 and
    // 30000. piece is the loop's step and must be above 0.
    const std::vector<uint8_t> block = qlz::Compress(body);
    std::vector<uint8_t> out = Frame(net::kChunkReset, {});
    for (size_t at = 0; at < block.size(); at += piece) {
        const size_t n = std::min(piece, block.size() - at);
        auto f = Frame(net::kChunkAppend, {block.data() + at, n});
        out.insert(out.end(), f.begin(), f.end());
    }
    const uint8_t realOp[2] = {uint8_t(op >> 8), uint8_t(op)};
    auto end = Frame(net::kChunkEnd, realOp);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

std::vector<uint8_t> ChunkedReplyData(size_t n) {
    std::vector<uint8_t> out(n);
    uint32_t x = 1;
    for (auto& b : out) {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The first x is
        // 1015568748, so the first byte is 60.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

bool ParseChunkedReplyCount(std::span<const uint8_t> body, size_t& n, std::string& why) {
    // Eight digits hold the cap; more cannot be a valid count and could overflow.
    const bool digits =
        !body.empty() && body.size() <= 8 &&
        std::all_of(body.begin(), body.end(), [](uint8_t c) { return c >= '0' && c <= '9'; });
    size_t value = 0;
    if (digits)
        for (uint8_t c : body) value = value * 10 + (c - '0');
    // Leading zeros pass, so "00000012" is 12, while an empty body is refused. On failure n keeps
    // its old value.
    if (!digits || value > kMaxChunkedReply) {
        std::string shown;
        // The quoted text is cut to 32 bytes and unprintable ones become '?', so a long or binary
        // body cannot flood the log or the refusal.
        for (uint8_t c : body.first(std::min<size_t>(body.size(), 32)))
            shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        if (body.size() > 32) shown += "...";
        why = "bad byte count \"" + shown + "\" (want 0 to " + std::to_string(kMaxChunkedReply) +
              " in decimal digits)";
        return false;
    }
    n = value;
    return true;
}

GameServer::~GameServer() {
    Stop();
}

uint16_t GameServer::Start(uint16_t port, bool echo) {
    echo_ = echo;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return 0;
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return 0;
    }
    // With port 0 the system picks the port at bind, so the real number has to be read back from
    // the socket.
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Run polls this descriptor from its first pass, so it must exist before the thread starts.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread(&GameServer::Run, this);
    return port_;
}

void GameServer::Stop() {
    if (!thread_.joinable()) return;
    // The flag is set before the wake-up so the woken thread sees it. The descriptors are closed
    // only after the join, as the thread polls them until then.
    stop_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(listenFd_);
    ::close(wake_);
    listenFd_ = wake_ = -1;
}

void GameServer::Run() {
    while (!stop_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (stop_) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        // Without this the system may hold back small writes and merge them, which would blur the
        // pieces SendRaw sends.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard lock(mutex_);
            client_ = fd;
            // The error belongs to one connection and is cleared here, but received_ keeps growing
            // across clients.
            streamError_.clear();
        }
        ++accepted_;
        changed_.notify_all();
        Serve(fd);
        {
            // Clearing client_ and closing under one lock keeps SendRaw, CloseClient and
            // ResetClient from using a descriptor number the system has already given to something
            // else.
            std::lock_guard lock(mutex_);
            client_ = -1;
            ::close(fd);
        }
        changed_.notify_all();
    }
}

void GameServer::Serve(int fd) {
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> piece(65536);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (stop_) return;
        // wake_ is written only after stop_ is set, so reaching this line means the client's
        // socket has data, an end or an error.
        const ssize_t n = ::recv(fd, piece.data(), piece.size(), 0);
        if (n <= 0) return;
        buffer.insert(buffer.end(), piece.begin(), piece.begin() + n);
        size_t at = 0;
        // Five bytes are the smallest frame: two of length, one of flags, two of op.
        while (buffer.size() - at >= 5) {
            const size_t length = size_t(buffer[at]) << 8 | buffer[at + 1];
            if (length < 3) {
                std::lock_guard lock(mutex_);
                streamError_ = "frame length below 3";
                return;
            }
            // An incomplete frame stays in the buffer until more arrives. A length of 13 needs 15
            // bytes in all.
            if (buffer.size() - at - 2 < length) break;
            Message m;
            m.flags = buffer[at + 2];
            m.op = static_cast<uint16_t>(buffer[at + 3] << 8 | buffer[at + 4]);
            std::span<const uint8_t> body(buffer.data() + at + 5, length - 3);
            at += 2 + length;
            if ((m.flags & 0x0F) == 1) {
                std::string why;
                if (!qlz::Decompress(body, m.body, qlz::kDefaultMaxSize, &why)) {
                    std::lock_guard lock(mutex_);
                    streamError_ = "bad block: " + why;
                    return;
                }
            } else {
                m.body.assign(body.begin(), body.end());
            }
            // The reply goes out before the message is stored, because storing moves m away. A
            // caller that sees the message therefore knows its reply was already attempted.
            if (echo_) Reply(fd, m);
            {
                std::lock_guard lock(mutex_);
                received_.push_back(std::move(m));
            }
            changed_.notify_all();
        }
        // Finished frames are dropped only after the loop, since body and at refer to the buffer's
        // current layout.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void GameServer::Reply(int fd, const Message& m) {
    if (m.op == kOpChunkedReply) {
        ReplyChunked(fd, m);
        return;
    }
    const bool compressed = (m.flags & 0x0F) == 1;
    std::vector<uint8_t> out;
    // A compressed message is measured after packing, so a large body that shrinks enough still
    // fits one frame. An oversized plain one goes out chunked, and so compressed.
    if (compressed && qlz::Compress(m.body).size() > net::kMaxFrameBody) {
        out = ChunkedFrames(m.op, m.body);
    } else if (!compressed && m.body.size() > net::kMaxFrameBody) {
        out = ChunkedFrames(m.op, m.body);
    } else {
        out = Frame(m.op, m.body, compressed ? 1 : 0);
    }
    std::lock_guard lock(sendMutex_);
    WriteAll(fd, out, 0);
}

void GameServer::ReplyChunked(int fd, const Message& m) {
    size_t n = 0;
    std::string why;
    std::vector<uint8_t> out;
    if (ParseChunkedReplyCount(m.body, n, why)) {
        out = ChunkedFrames(kOpChunkedReply, ChunkedReplyData(n));
    } else {
        std::fprintf(stderr, "gameserver: op %u: %s\n", unsigned(kOpChunkedReply), why.c_str());
        // A bad count is answered, not treated as a stream error, so the connection stays open.
        out = Frame(kOpChunkedReplyRefused,
                    {reinterpret_cast<const uint8_t*>(why.data()), why.size()});
    }
    std::lock_guard lock(sendMutex_);
    WriteAll(fd, out, 0);
}

bool GameServer::WriteAll(int fd, std::span<const uint8_t> bytes, size_t piece) {
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t n = piece == 0 ? bytes.size() - at : std::min(piece, bytes.size() - at);
        // send may take fewer bytes than asked, so the loop advances by what it took. MSG_NOSIGNAL
        // turns a vanished peer into an error return where SIGPIPE would end the process.
        const ssize_t w = ::send(fd, bytes.data() + at, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += static_cast<size_t>(w);
    }
    return true;
}

bool GameServer::WaitForClient(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return client_ >= 0; });
}

std::vector<Message> GameServer::WaitForMessages(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The time limit is not reported: the result may hold fewer than n messages, or more. n counts
    // from the server's start, as nothing removes messages.
    changed_.wait_for(lock, limit, [&] { return received_.size() >= n; });
    return received_;
}

std::string GameServer::streamError() const {
    std::lock_guard lock(mutex_);
    return streamError_;
}

bool GameServer::SendRaw(std::span<const uint8_t> bytes, size_t piece) {
    // Holding mutex_ through the whole write keeps Run from closing the descriptor midway. Reply
    // takes sendMutex_ alone, so the two locks cannot deadlock.
    std::lock_guard lock(mutex_);
    if (client_ < 0) return false;
    std::lock_guard send(sendMutex_);
    return WriteAll(client_, bytes, piece);
}

void GameServer::CloseClient() {
    std::lock_guard lock(mutex_);
    // Only the sending side ends here. Serve goes on reading until the client closes too, and Run
    // then closes the descriptor.
    if (client_ >= 0) ::shutdown(client_, SHUT_WR);
}

void GameServer::ResetClient() {
    std::lock_guard lock(mutex_);
    if (client_ < 0) return;
    // A zero linger turns the close into a reset; the serving loop ends on the shutdown.
    linger l{1, 0};
    setsockopt(client_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::shutdown(client_, SHUT_RD);
}

}  // namespace corva::gameserver
