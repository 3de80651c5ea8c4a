#include "engine/device/native_dispatch.h"

#include <deque>
#include <mutex>
#include <utility>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/player.h"

namespace engine::device {

namespace {

struct Item {
    std::string object;  // empty for a posted action
    std::string method;
    std::string text;
    std::function<void()> action;
};

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::deque<Item>& Queue() {
    static std::deque<Item> q;
    return q;
}

void Deliver(Item& item) {
    if (item.action) {
        item.action();
        return;
    }
    GameObject* go = GameObject::Find(item.object);
    if (!go) {
        Log::Warning("native message " + item.method + " for a missing object " + item.object);
        return;
    }
    if (!go->SendMessage(item.method, item.text))
        Log::Warning("native message " + item.method + " has no receiver on " + item.object);
}

// Registered with the frame loop once, when the first message is sent from the main thread
// or delivered; the engine's own systems are registered the same way.
void EnsureFrameSystem() {
    static std::once_flag once;
    std::call_once(once, [] {
        Player::AddSystem(Player::Phase::FrameStart, [] { DeliverNativeMessages(); });
    });
}

const bool kRegistered = (EnsureFrameSystem(), true);

void Push(Item item) {
    std::lock_guard lock(Lock());
    Queue().push_back(std::move(item));
}

}  // namespace

void SendMessageToObject(std::string objectName, std::string method, std::string text) {
    Push(Item{std::move(objectName), std::move(method), std::move(text), {}});
}

void PostToMainThread(std::function<void()> action) {
    if (!action) return;
    Push(Item{{}, {}, {}, std::move(action)});
}

size_t DeliverNativeMessages() {
    (void)kRegistered;
    // Most frames have nothing to deliver: no batch is made for them (an empty deque
    // still allocates).
    {
        std::lock_guard lock(Lock());
        if (Queue().empty()) return 0;
    }
    std::deque<Item> batch;
    {
        std::lock_guard lock(Lock());
        batch.swap(Queue());
    }
    size_t ran = 0;
    for (Item& item : batch) {
        ++ran;
        Guarded(LogType::Exception, "native message: ", [&] { Deliver(item); });
    }
    return ran;
}

size_t PendingNativeMessages() {
    std::lock_guard lock(Lock());
    return Queue().size();
}

void ClearNativeMessages() {
    std::lock_guard lock(Lock());
    Queue().clear();
}

}  // namespace engine::device
