#pragma once
// A list of listeners called in the order they were added. A listener that throws is logged
// and the rest still run. Listeners added or removed during a call take effect on the next
// call. Main thread only.
//
// An event may also hold calls stored with a template (PersistentCall): each names a method
// without arguments of a component of the same template. The template reader binds them
// (engine/assets/event_calls.h) and Instantiate moves them to the copy's components. They
// run before the listeners added by code.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

class Object;
namespace detail {
struct Life;
}  // namespace detail

struct PersistentCall {
    std::string target;  // path from the template's root; "" is the root
    std::string type;    // the target component's type name
    std::string method;  // a method of that type without arguments
    // Set once bound: the call (a no-op once the component is gone), the component's life
    // and the method on any component of that type, for binding a copy.
    std::function<void()> call;
    std::shared_ptr<detail::Life> boundTo;
    std::function<void(Object&)> run;
};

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

    const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }
    std::vector<PersistentCall>& persistentCalls() { return persistent_; }
    int persistentCallCount() const { return static_cast<int>(persistent_.size()); }

    void Invoke(Args... args) const {
        if (!persistent_.empty()) CallPersistent();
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
    void CallPersistent() const {
        // Copied like the listeners: a call may destroy the owner.
        std::vector<std::function<void()>> calls;
        calls.reserve(persistent_.size());
        for (const PersistentCall& p : persistent_)
            if (p.call) calls.push_back(p.call);
        for (const auto& fn : calls) Guarded(fn);
    }
    static void Call(const Listener& fn, Args... args) {
        Guarded([&] { fn(args...); });
    }
    template <class F>
    static void Guarded(const F& fn) {
        try {
            fn();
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
    std::vector<PersistentCall> persistent_;
    uint64_t lastId_ = 0;
};

}  // namespace engine
