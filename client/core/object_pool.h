#pragma once
// A stack of parked objects handed out again before new ones are made, with optional
// callbacks for taking, returning, making and discarding, and a trim by idle time. T is what
// the pool hands out: a handle such as std::unique_ptr<U> (the taker owns the object until
// it returns it), an engine::Ref or pointer whose object lives elsewhere, or a plain value.
// Main thread only; nothing is locked.
//
// The pool does not detect an object returned twice; with std::unique_ptr that cannot
// happen. Failures inside the callbacks reach the caller.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/core/game_client.h"

namespace corva::Core {

namespace pool_detail {
template <class T>
struct IsUniquePtr : std::false_type {};
template <class U, class D>
struct IsUniquePtr<std::unique_ptr<U, D>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};

// Handles that can be null (pointers, smart pointers, engine::Ref); numbers never are.
template <class T>
bool IsNull(const T& v) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return false;
    else if constexpr (requires { static_cast<bool>(v); })
        return !static_cast<bool>(v);
    else
        return false;
}

template <class T>
const void* Address(const T& v) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<const void*>(v);
    else if constexpr (requires { v.get(); })
        return static_cast<const void*>(v.get());
    else
        return &v;
}
}  // namespace pool_detail

template <class T>
class ObjectPool {
  public:
    using Action = std::function<void(T&)>;
    using Create = std::function<T(const T&)>;
    static constexpr size_t kInitialCapacity = 128;

    explicit ObjectPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr,
                        Create create = nullptr, Action actionOnGC = nullptr, T templ = T{})
        : m_Create(std::move(create)),
          m_ActionOnGet(std::move(actionOnGet)),
          m_ActionOnRelease(std::move(actionOnRelease)),
          m_ActionOnGC(std::move(actionOnGC)),
          _Template(std::move(templ)) {
        m_Stack.reserve(kInitialCapacity);
    }

    T Get() {
        // A pool whose last operation was a take is never trimmed.
        m_LastReleaseTime = std::numeric_limits<float>::max();
        T element;
        if (!m_Stack.empty()) {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
        } else {
            element = Make();
            ++m_CountAll;
        }
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    void Release(T element) {
        if (pool_detail::IsNull(element)) return;
        if (IGameClient* client = GameClient::Get()) m_LastReleaseTime = client->RealTimeFrame();
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push_back(std::move(element));
    }

    // Discards parked objects, the last returned first, until at most `limit` are left.
    void Clear(int limit = 0) {
        const size_t keep = limit > 0 ? static_cast<size_t>(limit) : 0;
        while (m_Stack.size() > keep) {
            T element = std::move(m_Stack.back());
            m_Stack.pop_back();
            if (m_ActionOnGC) m_ActionOnGC(element);
            --m_CountAll;
        }
    }

    // An idle pool keeps at most FreeCount parked objects. Without a client there is no
    // frame clock to measure idleness by, so nothing is trimmed.
    void GC(float gcTimeS) {
        IGameClient* client = GameClient::Get();
        if (!client) return;
        if (client->RealTimeFrame() - m_LastReleaseTime >= gcTimeS) Clear(FreeCount);
    }

    // Whether obj is among the parked objects; handles compare by the object they hold.
    template <class U>
    bool Contains(const U& obj) const {
        for (const T& e : m_Stack) {
            if constexpr (requires { e == obj; }) {
                if (e == obj) return true;
            } else {
                if (pool_detail::Address(e) == pool_detail::Address(obj)) return true;
            }
        }
        return false;
    }

    float LastReleaseTime() const { return m_LastReleaseTime; }
    int countAll() const { return m_CountAll; }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return m_CountAll - countInactive(); }

    int FreeCount = 10;

  private:
    T Make() {
        if (m_Create) return m_Create(_Template);
        if constexpr (pool_detail::IsUniquePtr<T>::value) {
            return std::make_unique<typename T::element_type>();
        } else if constexpr (pool_detail::IsSharedPtr<T>::value) {
            return std::make_shared<typename T::element_type>();
        } else if constexpr (std::is_pointer_v<T>) {
            throw std::logic_error("ObjectPool of pointers needs a create function");
        } else {
            return T{};
        }
    }

    std::vector<T> m_Stack;
    Create m_Create;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    Action m_ActionOnGC;
    float m_LastReleaseTime = 0;
    int m_CountAll = 0;
    T _Template;
};

}  // namespace corva::Core
