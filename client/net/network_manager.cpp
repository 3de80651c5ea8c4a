/*
 * Owns the client's socket links, one per "ip:port" key, and carries what they receive to the
 * scripts as hub events. Reader threads hand messages to OnReceivedMessage, which sorts them into
 * a heart-beat queue and an ordinary queue; both count against the same byte and message caps. The
 * main thread drains them from Update, heart-beats first, then ordinary messages within a time
 * budget. A tagged message is delivered only once its connection has been announced, so
 * ConnectedOnMain has to run before that connection's traffic gets through. Init has to be called
 * for the per-frame drain to happen.
 */
#include "client/net/network_manager.h"
#include "client/core/service_slot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "client/core/corva_main.h"
#include "client/core/hub_events.h"
#include "client/core/main_thread_action_queue.h"
#include "client/core/profiler_tools.h"
#include "client/core/scheduler_service.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "lua/binder.h"

namespace corva {

namespace {

std::string Key(const std::string& ip, int port) {
    return ip + ":" + std::to_string(port);
}

ServiceSlot<NetworkManager> sInstance;

}  // namespace

NetworkManager* NetworkManager::GetInstance() {
    return sInstance.Get();
}

NetworkManager::NetworkManager() = default;

// The flag goes down first, so connect and disconnect notices still waiting in the main-thread
// queue return without touching this object.
NetworkManager::~NetworkManager() {
    *alive_ = false;
    SchedulerService::RemoveLateUpdate(Action::Bind<&NetworkManager::Update>(this));
    // Links shut without reports; their readers are joined here.
    socketDic_.clear();
}

void NetworkManager::Init() {
    SchedulerService::AddLateUpdate(Action::Bind<&NetworkManager::Update>(this));
}

// The pointer is borrowed from the map and null for an unknown key. Don't keep it across a
// Disconnect, which drops the map's reference.
SocketClient* NetworkManager::Link(const std::string& key) const {
    auto it = socketDic_.find(key);
    return it == socketDic_.end() ? nullptr : it->second.get();
}

void NetworkManager::Update() {
    // Unscaled: a paused game (time scale 0) still notices the network coming and going.
    internetCheckTime -= engine::Time::unscaledDeltaTime;
    if (internetCheckTime <= 0) {
        // Reset rather than added to, so checks are at least 3 unscaled seconds apart, whatever
        // the frame overshot by.
        internetCheckTime = 3;
        const auto now = engine::Application::internetReachability;
        if (now != lastNetwokrReachability) {
            lastNetwokrReachability = now;
            CorvaMain::Instance()->Notify(HubEvents::Network_InternetChanged);
        }
    }
    ProcessMessage(false);
}

// A second call for the same address reuses the link and registers nothing again, but it does take
// the new isGameServer value.
void NetworkManager::SendConnect(const std::string& ip, int port, bool isGameServer) {
    const std::string key = Key(ip, port);
    auto& link = socketDic_[key];
    if (!link) {
        link = std::make_shared<SocketClient>(*this);
        link->OnRegister();
    }
    link->isGameServer = isGameServer;
    link->SendConnect(ip, port,
                      [this](const std::string& i, int p, DisType t, const std::string& e) {
                          OnDisconnect(i, p, t, e);
                      });
}

void NetworkManager::SendMessage(const std::string& socketKey, int16_t op,
                                 std::span<const uint8_t> msg) {
    auto it = socketDic_.find(socketKey);
    if (it == socketDic_.end()) {
        // The message is dropped and the caller gets no result; the log is the only trace.
        engine::Log::Warning("Can not find connect:" + socketKey);
        return;
    }
    it->second->SendMessage(op, msg);
}

void NetworkManager::Disconnect(const std::string& ip, int port) {
    const std::string key = Key(ip, port);
    auto it = socketDic_.find(key);
    if (it == socketDic_.end()) return;
    engine::Log::Warning("Disconnect:" + key);
    // The local reference keeps the link alive through Close after its map entry is gone. Erasing
    // first means that anything run by Close finds no link under this key, and a reconnect would
    // create a new one.
    auto link = it->second;
    socketDic_.erase(it);
    link->Close(DisType::Initiative, "Initiative Disconnect.");
}

// Takes the same steps as Disconnect, but the caller picks the reason and the error text is that
// reason's name.
void NetworkManager::DebugDisconnect(const std::string& ip, int port, DisType type) {
    auto it = socketDic_.find(Key(ip, port));
    if (it == socketDic_.end()) return;
    auto link = it->second;
    socketDic_.erase(it);
    link->Close(type, std::string(DisTypeName(type)));
}

void NetworkManager::OnDestroy() {
    // The map is emptied before the links are told, so code reached from OnRemove can't find or
    // alter the entries being walked. The clear matters because a moved-from map is not guaranteed
    // to be empty.
    auto links = std::move(socketDic_);
    socketDic_.clear();
    for (auto& [key, link] : links) link->OnRemove();
    links.clear();
    {
        std::lock_guard lock(listLock_);
        ignoreList_.clear();
    }
    cleanList_.clear();
    SchedulerService::RemoveLateUpdate(Action::Bind<&NetworkManager::Update>(this));
    engine::Log::Info("NetworkManager was destroy");
}

// Affects messages that arrive from now on; those already in the ordinary queue stay there. Adding
// an op twice has no further effect.
void NetworkManager::AddHeartCmd(uint16_t op) {
    std::lock_guard lock(listLock_);
    if (std::find(heartCmdList_.begin(), heartCmdList_.end(), op) == heartCmdList_.end())
        heartCmdList_.push_back(op);
}

void NetworkManager::ClearHeartCmdList() {
    std::lock_guard lock(listLock_);
    heartCmdList_.clear();
}

// Listing an op does nothing by itself: it counts only while ignoreMode is 1 or 2 and the ordinary
// queue is longer than ignoreThreshold.
void NetworkManager::AddIgnoreMsg(uint16_t op) {
    std::lock_guard lock(listLock_);
    ignoreList_.insert(op);
}

void NetworkManager::ClearIgnoreList() {
    std::lock_guard lock(listLock_);
    ignoreList_.clear();
}

// The clean list has no lock, unlike the ignore list, because the receiving path doesn't read it.
// Keep its changes and ExecuteCleanMsg on one thread.
void NetworkManager::AddCleanMsg(uint16_t op) {
    cleanList_.insert(op);
}
void NetworkManager::ClearCleanList() {
    cleanList_.clear();
}

// A single sweep of the ordinary queue. Heart-beats are not touched, and listed ops that arrive
// later are queued as usual.
void NetworkManager::ExecuteCleanMsg() {
    std::lock_guard lock(msgLock_);
    std::erase_if(msgQueue_,
                  [&](const Queued& q) { return Forget(q, cleanList_.count(q.msg.op) != 0); });
}

bool NetworkManager::IsListed(const std::set<uint16_t>& set, uint16_t op) const {
    std::lock_guard lock(listLock_);
    return set.count(op) != 0;
}

// Takes a message off the shared totals and passes the verdict through, so it can serve as an
// erase predicate. That works because erase_if asks once per element. Every removal from either
// queue has to come through here, or the caps would drift.
bool NetworkManager::Forget(const Queued& q, bool gone) {
    if (gone) {
        queuedBytes_ -= Cost(q);
        --queuedMessages_;
    }
    return gone;
}

// Returns an empty string when the message was queued or deliberately ignored, and a description
// when a cap would be exceeded. In that last case nothing is queued and the totals are unchanged.
std::string NetworkManager::OnReceivedMessage(uint16_t op, std::vector<uint8_t>&& body,
                                              bool isGameServer, LinkTag tag) {
    const int mode = ignoreMode.load();
    // A negative threshold counts as 0. Cast directly, -1 would become the largest size_t and the
    // filter would never start.
    const size_t threshold = static_cast<size_t>(std::max(0, ignoreThreshold.load()));
    if (mode == 1 || mode == 2) {
        size_t queued;
        {
            std::lock_guard lock(msgLock_);
            queued = msgQueue_.size();
        }
        if (queued > threshold) {
            // Mode 1 discards the arriving message if its op is listed. Mode 2 instead purges
            // listed ops already waiting and then queues the arrival, even if it is listed too.
            if (mode == 1) {
                if (IsListed(ignoreList_, op)) return {};
            } else {
                // Working on a copy lets the sweep hold msgLock_ alone, so the two locks are not
                // nested here.
                std::set<uint16_t> listed;
                {
                    std::lock_guard lock(listLock_);
                    listed = ignoreList_;
                }
                const auto start = std::chrono::steady_clock::now();
                size_t removed;
                {
                    std::lock_guard lock(msgLock_);
                    removed = std::erase_if(msgQueue_, [&](const Queued& q) {
                        return Forget(q, listed.count(q.msg.op) != 0);
                    });
                }
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                char text[96];
                std::snprintf(text, sizeof text, "Tavo count = %zu time = = %g", removed, ms);
                engine::Log::Info(text);
            }
        }
    }

    Queued q{Network::ProtoMessage(op, isGameServer, Network::ProtoMessage::WallClock::now(),
                                   std::move(body)),
             tag};
    // The steady clock serves GetSpanOfMsgQueue, so a change of the system time can't distort the
    // measured backlog.
    q.msg.queuedAt = std::chrono::steady_clock::now();
    // Readers of several links may each pass the cap by one message; that is harmless.
    const size_t cost = Cost(q);
    const size_t maxBytes = recvQueueMaxBytes_.load();
    const size_t maxMessages = recvQueueMaxMessages_.load();
    // Reaching a cap exactly is allowed. With a cap of 2 messages, one waiting gives 1 + 1 = 2 and
    // is accepted; two waiting give 3 and are refused.
    if (queuedBytes_.load() + cost > maxBytes || queuedMessages_.load() + 1 > maxMessages) {
        return "the receive queue is full (" + std::to_string(queuedMessages_.load()) +
               " messages, " + std::to_string(queuedBytes_.load()) + " bytes; caps " +
               std::to_string(maxMessages) + " messages, " + std::to_string(maxBytes) + " bytes)";
    }
    // Counted before the push: the main thread could otherwise take the message and subtract its
    // cost before it had been added.
    queuedBytes_ += cost;
    ++queuedMessages_;
    bool heart = false;
    // Only game server messages can be heart-beats; the same op from another kind of link goes to
    // the ordinary queue.
    if (isGameServer) {
        std::lock_guard lock(listLock_);
        heart = std::find(heartCmdList_.begin(), heartCmdList_.end(), op) != heartCmdList_.end();
    }
    if (heart) {
        std::lock_guard lock(heartLock_);
        msgHeartQueue_.push_back(std::move(q));
    } else {
        std::lock_guard lock(msgLock_);
        msgQueue_.push_back(std::move(q));
    }
    return {};
}

// Takes the first deliverable message, discarding outdated ones on the way. With generation 3
// announced for a link, its generation 2 messages are discarded, 3 is delivered and 4 gives Held.
// A held message stays at the front and blocks those behind it, other links' included, so order is
// kept. announced_ is read without a lock of its own, so call this on the main thread only.
NetworkManager::Take NetworkManager::TakeNext(std::deque<Queued>& queue, std::mutex& lock,
                                              Queued& out) {
    std::lock_guard guard(lock);
    while (!queue.empty()) {
        const LinkTag& tag = queue.front().tag;
        // Link 0 marks a message tied to no connection, which is delivered without a generation
        // check.
        if (tag.link != 0) {
            auto it = announced_.find(tag.link);
            const uint64_t known = it == announced_.end() ? 0 : it->second;
            // A connection the scripts have not been told about yet waits for its notice.
            if (tag.generation > known) return Take::Held;
            // A closed connection's late leftovers.
            if (tag.generation < known) {
                Forget(queue.front());
                queue.pop_front();
                continue;
            }
        }
        out = std::move(queue.front());
        queue.pop_front();
        // The cost is taken from out, which now owns the contents; the queue's slot had already
        // been moved from.
        Forget(out);
        return Take::Message;
    }
    return Take::Empty;
}

// Called with no queue lock held, so a handler may call back into the manager. A standard
// exception from a handler is logged and the drain goes on with the next message.
void NetworkManager::Publish(const Network::ProtoMessage& msg) {
    try {
        CorvaMain::Instance()->Notify(HubEvents::Network_RecvMessage, msg);
    } catch (const std::exception& e) {
        engine::Log::Exception(e.what());
    }
}

// Both queue lengths are read once up front, so handlers or readers that keep adding messages
// can't hold the frame here indefinitely. Heart-beats ignore the time budget; force lifts it for
// ordinary messages too, but it doesn't release held ones.
void NetworkManager::ProcessMessage(bool force) {
    size_t hearts;
    {
        std::lock_guard lock(heartLock_);
        hearts = msgHeartQueue_.size();
    }
    Queued q;
    for (size_t i = 0; i < hearts; ++i) {
        if (TakeNext(msgHeartQueue_, heartLock_, q) != Take::Message) break;
        Publish(q.msg);
    }

    size_t count;
    {
        std::lock_guard lock(msgLock_);
        count = msgQueue_.size();
    }
    if (count == 0) return;
    const int64_t start = ProfilerTools::FrameElapsedMS();
    const int64_t budget = ProfilerTools::kNetWorkCPUTimeMs + NetWorkCPUTimeIncMs.load();
    size_t taken = 0;
    while (TakeNext(msgQueue_, msgLock_, q) == Take::Message) {
        Publish(q.msg);
        // Only published messages are counted, not the outdated ones TakeNext discards. If 2 of 5
        // waiting messages are outdated, up to 2 newer arrivals may still go out in this call.
        if (++taken >= count) break;
        // Tested after publishing, so even an exhausted budget lets one message through per call
        // and the queue keeps moving.
        if (!force && ProfilerTools::CheckCostTimeOverflow(start, budget)) break;
    }
}

// May be called off the main thread: the arguments are copied into the action, and the weak flag
// tells it whether the manager still exists when it runs.
void NetworkManager::OnConnected(const std::string& ip, int port, bool isGameServer, LinkTag tag) {
    std::weak_ptr<bool> alive = alive_;
    MainThreadActionQueue::Add([this, alive, ip, port, isGameServer, tag] {
        auto a = alive.lock();
        if (!a || !*a) return;
        ConnectedOnMain(ip, port, isGameServer, tag);
    });
}

void NetworkManager::ConnectedOnMain(std::string ip, int port, bool isGameServer, LinkTag tag) {
    // Every heart-beat and every queued message of this kind of link is dropped, older
    // connections of this key included. Kept: this connection's own first messages, and
    // those of connections the scripts have not been told about yet.
    auto stale = [&](const Queued& q, bool heart) {
        // Say link 2 connects as generation 5. Its generation 4 messages, if announced, are
        // dropped when they are heart-beats or of the same server kind, while its generation 5
        // messages stay.
        if (q.tag.link == tag.link && q.tag.generation >= tag.generation) return false;
        if (q.tag.link != 0) {
            auto it = announced_.find(q.tag.link);
            if (it == announced_.end() || q.tag.generation > it->second) return false;
        }
        return heart || q.msg.isGameServer == isGameServer;
    };
    {
        std::lock_guard lock(heartLock_);
        std::erase_if(msgHeartQueue_, [&](const Queued& q) { return Forget(q, stale(q, true)); });
    }
    {
        std::lock_guard lock(msgLock_);
        std::erase_if(msgQueue_, [&](const Queued& q) { return Forget(q, stale(q, false)); });
    }
    // Has to precede the notice: a handler that drains the queue from inside it would otherwise
    // find this connection's first messages still held.
    announced_[tag.link] = tag.generation;
    CorvaMain::Instance()->Notify(HubEvents::Network_OnConnected, ip, port, isGameServer);
}

void NetworkManager::OnDisconnect(const std::string& ip, int port, DisType type,
                                  const std::string& errorString) {
    std::weak_ptr<bool> alive = alive_;
    MainThreadActionQueue::Add([this, alive, ip, port, type, errorString] {
        auto a = alive.lock();
        if (!a || !*a) return;
        // After an unrequested drop, scripts get the messages that arrived before it ahead of the
        // disconnect notice, without a time limit. A requested disconnect skips this and leaves
        // the queue to the normal drain.
        if (type != DisType::Initiative) ProcessMessage(true);
        CorvaMain::Instance()->Notify(HubEvents::Network_OnDisConnected, ip, port, type,
                                      errorString);
    });
}

// Takes a snapshot for GetMsgInCollect, most frequent op first. The map yields ops in ascending
// order and the stable sort keeps that for ties: queued ops 7, 3, 7, 5 give (7, 2), (3, 1), (5,
// 1).
void NetworkManager::CollectMsg() {
    std::map<uint16_t, int> counts;
    {
        std::lock_guard lock(msgLock_);
        for (const auto& q : msgQueue_) ++counts[q.msg.op];
    }
    collectMsgList_.assign(counts.begin(), counts.end());
    std::stable_sort(collectMsgList_.begin(), collectMsgList_.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
}

// Index 0 is the most frequent op of the last CollectMsg. An index out of range gives {0, 0}, so a
// count of 0 marks the end.
std::pair<int, int> NetworkManager::GetMsgInCollect(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= collectMsgList_.size()) return {0, 0};
    return collectMsgList_[static_cast<size_t>(index)];
}

int NetworkManager::GetMsgCountInQueue() const {
    std::lock_guard lock(msgLock_);
    return static_cast<int>(msgQueue_.size());
}

// Milliseconds between the arrival of the oldest and newest ordinary messages; it shows how far
// delivery lags, not how long the oldest has waited until now.
int64_t NetworkManager::GetSpanOfMsgQueue() const {
    std::lock_guard lock(msgLock_);
    if (msgQueue_.size() < 2) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(msgQueue_.back().msg.queuedAt -
                                                                 msgQueue_.front().msg.queuedAt)
        .count();
}

// Lists ops from the oldest on, each with a leading separator, such as ";7;3". The limit is tested
// after appending, so a non-empty queue yields at least one op.
std::string NetworkManager::DumpMsgQueueToString(int limit) const {
    std::string text;
    std::lock_guard lock(msgLock_);
    int taken = 0;
    for (const auto& q : msgQueue_) {
        text += ";" + std::to_string(q.msg.op);
        if (++taken >= limit) break;
    }
    return text;
}

// Replaces the snapshot that GetMsgInCollect reads, as it runs CollectMsg itself.
void NetworkManager::DumpAll() {
    engine::Log::Info("msgQueue total " + std::to_string(GetMsgCountInQueue()));
    CollectMsg();
    for (const auto& [op, count] : collectMsgList_)
        engine::Log::Info("op " + std::to_string(op) + " count " + std::to_string(count));
}

void NetworkManager::Bind(lua::Module& m) {
    using NM = NetworkManager;
    // Lambdas stand in where scripts can't pass the C++ type directly, such as an enum, a link tag
    // or an atomic setting.
    lua::Class<NM>(m, "NetworkManager")
        .Static("GetInstance", &NM::GetInstance)
        .Method("Init", &NM::Init)
        .Method("Update", &NM::Update)
        .Method("SendConnect", &NM::SendConnect)
        // Scripts write ops as they go on the wire (0-65535); the signed form is taken too.
        .Method("SendMessage",
                [](NM& self, const std::string& key, int op, std::span<const uint8_t> msg) {
                    if (op < -32768 || op > 65535)
                        throw lua::detail::ArgError{3, {"number", false, "number out of range"}};
                    // Both spellings of an op end up as the same 16 bits: 40000 and -25536 are
                    // each sent as int16_t -25536.
                    self.SendMessage(key, static_cast<int16_t>(static_cast<uint16_t>(op)), msg);
                })
        .Method("Disconnect", &NM::Disconnect)
        .Method("DebugDisconnect",
                [](NM& self, const std::string& ip, int port, int type) {
                    self.DebugDisconnect(ip, port, static_cast<DisType>(type));
                })
        .Method("OnDestroy", &NM::OnDestroy)
        .Method("AddHeartCmd", &NM::AddHeartCmd)
        .Method("ClearHeartCmdList", &NM::ClearHeartCmdList)
        .Method("AddIgnoreMsg", &NM::AddIgnoreMsg)
        .Method("ClearIgnoreList", &NM::ClearIgnoreList)
        .Method("AddCleanMsg", &NM::AddCleanMsg)
        .Method("ClearCleanList", &NM::ClearCleanList)
        .Method("ExecuteCleanMsg", &NM::ExecuteCleanMsg)
        .Method("ProcessMessage", &NM::ProcessMessage)
        .Method("OnConnected",
                [](NM& self, const std::string& ip, int port, bool isGameServer) {
                    self.OnConnected(ip, port, isGameServer, {});
                })
        .Method("OnDisconnect",
                [](NM& self, const std::string& ip, int port, int type, const std::string& error) {
                    self.OnDisconnect(ip, port, static_cast<DisType>(type), error);
                })
        .Method("CollectMsg", &NM::CollectMsg)
        .Method("ClearCollectMsg", &NM::ClearCollectMsg)
        .Method("GetMsgInCollect", &NM::GetMsgInCollect)
        .Method("GetMsgCountInQueue", &NM::GetMsgCountInQueue)
        .Method("GetSpanOfMsgQueue", &NM::GetSpanOfMsgQueue)
        .Method("DumpMsgQueueToString", &NM::DumpMsgQueueToString)
        .Method("DumpAll", &NM::DumpAll)
        .Property(
            "CompressLength", [](const NM& self) { return self.CompressLength(); },
            [](NM& self, int v) { self.SetCompressLength(v); })
        .Property(
            "NetWorkCPUTimeIncMs", [](const NM& self) { return self.NetWorkCPUTimeIncMs.load(); },
            [](NM& self, int v) { self.NetWorkCPUTimeIncMs = v; })
        .Property(
            "ignoreMode", [](const NM& self) { return self.ignoreMode.load(); },
            [](NM& self, int v) { self.ignoreMode = v; })
        .Property(
            "ignoreThreshold", [](const NM& self) { return self.ignoreThreshold.load(); },
            [](NM& self, int v) { self.ignoreThreshold = v; })
        .Static("onInternetChangedCall", &NM::onInternetChangedCall);
}

}  // namespace corva
