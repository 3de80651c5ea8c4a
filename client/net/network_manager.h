#pragma once
// Owns every game-server link and hands what they receive to the scripts.
//
// Links deliver on their reader threads into two locked queues (heart-beats apart); the
// late step publishes them on the hub, heart-beats first and unbudgeted, the rest within
// the network budget. Connects and disconnects reach the main thread through the action
// queue and are published there.
//
// Hub events (main thread):
//   "Network_RecvMessage"     (const Network::ProtoMessage&)
//   "Network_OnConnected"     (std::string ip, int port, bool isGameServer)
//   "Network_OnDisConnected"  (std::string ip, int port, DisType type, std::string error)
//   "Network_InternetChanged" ()

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/core/delegate.h"
#include "client/net/proto_message.h"
#include "client/net/socket_client.h"
#include "engine/core/application.h"

namespace lua {
class Module;
}

namespace corva {

class NetworkManager : public ILinkOwner {
  public:
    static NetworkManager* GetInstance();

    NetworkManager();
    ~NetworkManager() override;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    void Init();
    void Update();
    void SendConnect(const std::string& ip, int port, bool isGameServer);
    void SendMessage(const std::string& socketKey, int16_t op, std::span<const uint8_t> msg);
    void Disconnect(const std::string& ip, int port);
    void DebugDisconnect(const std::string& ip, int port, DisType type);
    void OnDestroy();

    void AddHeartCmd(uint16_t op);
    void ClearHeartCmdList();
    void AddIgnoreMsg(uint16_t op);
    void ClearIgnoreList();
    void AddCleanMsg(uint16_t op);
    void ClearCleanList();
    void ExecuteCleanMsg();

    void ProcessMessage(bool force);

    // From the links (any thread).
    void OnConnected(const std::string& ip, int port, bool isGameServer, LinkTag tag) override;
    void OnDisconnect(const std::string& ip, int port, DisType type,
                      const std::string& errorString);
    std::string OnReceivedMessage(uint16_t op, std::vector<uint8_t>&& body, bool isGameServer,
                                  LinkTag tag) override;
    int CompressLength() const override { return compressLength_.load(); }
    size_t MaxMessageSize() const override { return maxMessageSize_.load(); }

    // Diagnostics of the normal queue.
    void CollectMsg();
    void ClearCollectMsg() { collectMsgList_.clear(); }
    std::pair<int, int> GetMsgInCollect(int index) const;
    int GetMsgCountInQueue() const;
    int64_t GetSpanOfMsgQueue() const;
    std::string DumpMsgQueueToString(int limit) const;
    void DumpAll();

    // Settings.
    void SetCompressLength(int value) { compressLength_ = value; }
    std::atomic<int> NetWorkCPUTimeIncMs{0};
    std::atomic<int> ignoreMode{0};
    std::atomic<int> ignoreThreshold{300};
    // Cap of a decompressed or chunk-joined message (a peer chooses sizes).
    void SetMaxMessageSize(size_t bytes) { maxMessageSize_ = bytes; }
    // Cap of what waits for the scripts, over both queues: a link whose message would pass
    // it is closed with RecvError. Bytes count each body and its queue record.
    static constexpr size_t kDefaultRecvQueueBytes = 64u << 20;
    static constexpr size_t kDefaultRecvQueueMessages = 50000;
    void SetRecvQueueLimits(size_t bytes, size_t messages) {
        recvQueueMaxBytes_ = bytes;
        recvQueueMaxMessages_ = messages;
    }

    static inline engine::NetworkReachability lastNetwokrReachability =
        engine::Application::internetReachability;
    static inline float internetCheckTime = 3;
    static inline std::function<void(std::string)> onInternetChangedCall;

    bool HasLink(const std::string& key) const { return socketDic_.count(key) != 0; }
    SocketClient* Link(const std::string& key) const;

    static void Bind(lua::Module& m);

  private:
    struct Queued {
        Network::ProtoMessage msg;
        LinkTag tag;
    };
    enum class Take { Message, Empty, Held };
    static size_t Cost(const Queued& q) { return q.msg.data.size() + sizeof(Queued); }
    // Takes q out of the counts of what waits; returns `gone` for erase_if.
    bool Forget(const Queued& q, bool gone = true);
    Take TakeNext(std::deque<Queued>& queue, std::mutex& lock, Queued& out);
    void Publish(const Network::ProtoMessage& msg);
    void ConnectedOnMain(std::string ip, int port, bool isGameServer, LinkTag tag);
    bool IsListed(const std::set<uint16_t>& set, uint16_t op) const;

    std::deque<Queued> msgQueue_;
    mutable std::mutex msgLock_;
    std::deque<Queued> msgHeartQueue_;
    mutable std::mutex heartLock_;
    std::vector<uint16_t> heartCmdList_;
    std::set<uint16_t> ignoreList_;
    mutable std::mutex listLock_;  // heartCmdList_, ignoreList_
    std::set<uint16_t> cleanList_;
    std::map<std::string, std::shared_ptr<SocketClient>> socketDic_;
    // Main thread: the connection of each link whose connect the scripts were told about.
    std::unordered_map<uint64_t, uint64_t> announced_;
    std::vector<std::pair<int, int>> collectMsgList_;
    std::atomic<int> compressLength_{0};
    std::atomic<size_t> maxMessageSize_{qlz::kDefaultMaxSize};
    std::atomic<size_t> recvQueueMaxBytes_{kDefaultRecvQueueBytes};
    std::atomic<size_t> recvQueueMaxMessages_{kDefaultRecvQueueMessages};
    std::atomic<size_t> queuedBytes_{0};
    std::atomic<size_t> queuedMessages_{0};
    // Marks queued actions of a destroyed manager as void.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corva
