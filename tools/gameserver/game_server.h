#pragma once
// A loopback game server speaking the client's framing: one client at a time, and scripted
// sends for tests (raw bytes in pieces, chunked messages, a FIN or a reset).
//
// What it answers (when started with echo on):
//   op 1003  body: a byte count N in ASCII decimal digits, 0 to 8 MiB. Answered with N bytes
//            of ChunkedReplyData as one chunked message with op 1003 (13, 14..., 15), so
//            clients see a message above one frame whatever its size after compression.
//            A bad count is answered with op 1004 carrying the reason, and logged.
//   any other op: echoed back, compressed when it came compressed, chunked when it does not
//            fit a frame.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace corva::gameserver {

struct Message {
    uint16_t op = 0;
    uint8_t flags = 0;
    std::vector<uint8_t> body;  // decompressed
};

inline constexpr uint16_t kOpChunkedReply = 1003;
inline constexpr uint16_t kOpChunkedReplyRefused = 1004;
inline constexpr size_t kMaxChunkedReply = 8u << 20;

// n bytes that do not compress: the top bytes of a 32-bit LCG (x = x * 1664525 + 1013904223,
// starting at 1), so a script can rebuild and compare them.
std::vector<uint8_t> ChunkedReplyData(size_t n);
// The count of an op-1003 request; false with the reason for anything but 0..kMaxChunkedReply
// in decimal digits.
bool ParseChunkedReplyCount(std::span<const uint8_t> body, size_t& n, std::string& why);

// One frame as the server writes it; flags with low nibble 1 compress the body.
std::vector<uint8_t> Frame(uint16_t op, std::span<const uint8_t> body, uint8_t flags = 0);
// A whole message as 13, 14 (pieces of the compressed block), 15 with the real op.
std::vector<uint8_t> ChunkedFrames(uint16_t op, std::span<const uint8_t> body,
                                   size_t piece = 60000);

class GameServer {
  public:
    GameServer() = default;
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Listens on 127.0.0.1 (port 0: the system chooses); returns the port, 0 on failure.
    uint16_t Start(uint16_t port = 0, bool echo = true);
    void Stop();
    uint16_t port() const { return port_; }

    bool WaitForClient(std::chrono::milliseconds limit);
    // Messages received so far (waits until at least n arrived or the time is up).
    std::vector<Message> WaitForMessages(size_t n, std::chrono::milliseconds limit);
    size_t accepted() const { return accepted_.load(); }
    // Set when a client's stream could not be cut.
    std::string streamError() const;

    // Writes to the current client, piece bytes per write (0: all at once).
    bool SendRaw(std::span<const uint8_t> bytes, size_t piece = 0);
    // Ends the client's connection with a FIN, or with a reset.
    void CloseClient();
    void ResetClient();

  private:
    void Run();
    void Serve(int fd);
    void Reply(int fd, const Message& m);
    void ReplyChunked(int fd, const Message& m);
    bool WriteAll(int fd, std::span<const uint8_t> bytes, size_t piece);

    int listenFd_ = -1;
    int wake_ = -1;
    uint16_t port_ = 0;
    bool echo_ = true;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> accepted_{0};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int client_ = -1;
    std::vector<Message> received_;
    std::string streamError_;
    std::mutex sendMutex_;
};

}  // namespace corva::gameserver
