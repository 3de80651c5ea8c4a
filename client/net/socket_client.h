#pragma once
// One TCP link to a game server (one per "ip:port"), reused for every connection to it.
//
// Threads: the owner's thread (the main thread) looks the host up, starts connects, sends
// and closes. Each connection has one reader thread that connects, reads, cuts frames and
// reports. Every connection carries a generation: a reader whose connection was closed or
// replaced never touches the link again and never reports for it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "client/net/proto_message.h"
#include "client/net/quicklz.h"

namespace lua {
class Module;
}

namespace corva {

// Which connection of which link a report belongs to.
struct LinkTag {
    uint64_t link = 0;
    uint64_t generation = 0;
};

// What a link reports to (NetworkManager). Called on reader threads.
class ILinkOwner {
  public:
    virtual ~ILinkOwner() = default;
    virtual void OnConnected(const std::string& ip, int port, bool isGameServer, LinkTag tag) = 0;
    // An empty text takes the message; otherwise the owner cannot hold more and the text
    // says why: the link closes with RecvError.
    virtual std::string OnReceivedMessage(uint16_t op, std::vector<uint8_t>&& body,
                                          bool isGameServer, LinkTag tag) = 0;
    // Bodies at least this long (frame length) are compressed; 0 or less: never.
    virtual int CompressLength() const = 0;
    // Cap of a decompressed or joined message from the peer.
    virtual size_t MaxMessageSize() const { return qlz::kDefaultMaxSize; }
};

class SocketClient {
  public:
    using DisconnectCall = std::function<void(const std::string& ip, int port, DisType type,
                                              const std::string& error)>;
    static constexpr size_t MAX_READ = 65535;
    static constexpr std::chrono::milliseconds kIoTimeout{10000};

    explicit SocketClient(ILinkOwner& owner);
    // Shuts the connection without a report and waits for its reader.
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    void OnRegister();
    void SendConnect(const std::string& addr, int port, DisconnectCall disCall);
    void ConnectServer(const std::string& host, int port);
    // Drops the message silently unless connected.
    void SendMessage(int16_t op, std::span<const uint8_t> msg);
    void WriteMessage(uint16_t op, std::span<const uint8_t> msg);
    // Ends the connection (if any) and always reports.
    void Close(DisType type, const std::string& errorString);
    void OnRemove();

    bool connected() const;
    const std::string& ip() const { return ip_; }
    int port() const { return port_; }
    uint64_t id() const { return id_; }

    // Set by the owner before every connect; handed along with each report.
    bool isGameServer = true;
    // Longest wait for a connect before it fails with ConnException.
    std::chrono::milliseconds connectTimeout{kIoTimeout};
    // Longest a whole frame may take to send; then the link closes with Exception.
    std::chrono::milliseconds sendTimeout{kIoTimeout};

  private:
    struct Connection;
    void Run(std::shared_ptr<Connection> conn, std::vector<std::vector<uint8_t>> addresses);
    // Closes and reports only while conn is still the current connection.
    void CloseCurrent(const Connection* expected, DisType type, const std::string& text);
    bool ConnectOne(Connection& conn, const std::vector<uint8_t>& address, std::string& error,
                    bool& timedOut);
    void ReadLoop(const std::shared_ptr<Connection>& conn);
    std::shared_ptr<Connection> Current() const;
    void JoinReader();

    ILinkOwner& owner_;
    const uint64_t id_;
    std::string ip_;
    int port_ = 0;

    mutable std::mutex mutex_;  // current_, disconnectCall_
    // Held while taking the connection out with its report, and while a reader reports,
    // so a report never comes from a connection that is no longer current.
    std::mutex reportMutex_;
    std::shared_ptr<Connection> current_;
    DisconnectCall disconnectCall_;
    std::thread reader_;

    std::vector<uint8_t> byteBuffer_;
    std::vector<uint8_t> writeStream_;
    std::vector<uint8_t> compressScratch_;
};

}  // namespace corva
