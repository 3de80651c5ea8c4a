#pragma once
// A list of listeners called in the order they were added. A listener that throws is logged
// and the rest still run. Listeners added or removed during a call take effect on the next
// call. Main thread only.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener; an empty listener is not added (id 0).
    uint64_t AddListener(Listener listener) {
        if (!listener) return 0;
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(uint64_t id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    // Removes every listener the predicate picks (Lua callers compare their functions so).
    template <class Pred>
    int RemoveListenersIf(Pred pred) {
        return static_cast<int>(
            std::erase_if(listeners_, [&](const Entry& e) { return pred(e.fn); }));
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    const Listener& listener(int i) const { return listeners_[static_cast<size_t>(i)].fn; }

    void Invoke(Args... args) const {
        if (listeners_.empty()) return;
        // The listeners are copied first, onto the stack when there are few: an event raised
        // every frame then allocates nothing, and a listener may still destroy the owner.
        constexpr size_t kInline = 4;
        const size_t n = listeners_.size();
        if (n <= kInline) {
            std::array<Listener, kInline> snapshot;
            for (size_t i = 0; i < n; ++i) snapshot[i] = listeners_[i].fn;
            for (size_t i = 0; i < n; ++i) Call(snapshot[i], args...);
            return;
        }
        const std::vector<Entry> snapshot = listeners_;
        for (const Entry& e : snapshot) Call(e.fn, args...);
    }

  private:
    static void Call(const Listener& fn, Args... args) {
        try {
            fn(args...);
        } catch (const std::exception& ex) {
            Log::Exception(std::string("event listener: ") + ex.what());
        } catch (...) {
            Log::Exception("event listener: unknown exception");
        }
    }

    struct Entry {
        uint64_t id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    uint64_t lastId_ = 0;
};

}  // namespace engine
