/*
 * Matches string-named events and requests to type-erased handlers by an address that stands for
 * their declared types, and casts a handler only once that key is equal. Subscribe wraps a
 * delegate and appends it to the name's list; Notify normalises its arguments and NotifyAs walks
 * the list. Requests keep one handler per name and return its value, or a default-built one when
 * nothing matches. A list's version, walking count and graveyard keep a handler alive when it
 * unsubscribes during its own call, and stop that walk afterwards.
 */
#pragma once
// The string-keyed event hub and the per-frame driver, one component singleton on the
// host object "Singleton". Main thread only.
//
// Publishing reaches, in subscription order, the handlers subscribed with exactly the
// publication's declared argument types; any other handler of the name is skipped with a
// log line. A handler's failure is logged and the walk goes on.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "client/core/delegate.h"
#include "client/core/singleton.h"
#include "client/core/type_name.h"
#include "engine/core/log.h"

namespace corva {

namespace hub {

// Declared argument types as the hub compares them: decayed, C strings as std::string.
template <class T>
struct Norm {
    using type = std::decay_t<T>;
};
// With these mappings a literal passed to Notify reaches handlers declared with std::string or
// std::string_view, since all of them share one key.
template <>
struct Norm<const char*> {
    using type = std::string;
};
template <>
struct Norm<char*> {
    using type = std::string;
};
template <>
struct Norm<std::string_view> {
    using type = std::string;
};
// Decays before the lookup, so that a literal's array type or a const std::string_view& also finds
// its specialisation.
template <class T>
using NormT = typename Norm<std::decay_t<T>>::type;

// A value already of type D passes through by reference, uncopied; anything else is built into a
// D, such as a std::string from a literal. That temporary lives until the caller's full expression
// ends, so it outlasts the publication. A C string must not be null here.
template <class D, class T>
decltype(auto) Conv(T&& v) {
    if constexpr (std::is_same_v<std::decay_t<T>, D>)
        return static_cast<const D&>(v);
    else
        return D(std::forward<T>(v));
}

// One address per list of declared types.
template <class... D>
struct Key {
    // Only the address matters. A static constexpr member is one object across the program's
    // translation units, so keys made in different places compare equal.
    static constexpr char id = 0;
};
// Order counts: KeyOf<int, float>() differs from KeyOf<float, int>(). Requests put their result
// type first.
template <class... D>
constexpr const void* KeyOf() {
    return &Key<D...>::id;
}

struct HandlerBase {
    explicit HandlerBase(const void* k) : key(k) {}
    virtual ~HandlerBase() = default;
    virtual bool Equals(const HandlerBase& other) const = 0;
    // A KeyOf address, or null for a handler that must match nothing. It has to be compared before
    // the static_cast to a typed handler.
    const void* key;
};

template <class... D>
struct TypedHandler : HandlerBase {
    TypedHandler() : HandlerBase(KeyOf<D...>()) {}
    virtual void Invoke(const D&... args) = 0;
};

template <class... A>
struct Handler final : TypedHandler<NormT<A>...> {
    // A null handler matches no publication: it is skipped with the mismatch line.
    explicit Handler(Delegate<void(A...)> d) : fn(std::move(d)) {
        if (!fn) this->key = nullptr;
    }
    void Invoke(const NormT<A>&... args) override { fn(args...); }
    bool Equals(const HandlerBase& other) const override {
        if (other.key != this->key) return false;
        // An equal key is not enough: Handler<std::string> and Handler<std::string_view> share one
        // but are different classes, so the dynamic_cast comes before the delegates are compared.
        auto* o = dynamic_cast<const Handler*>(&other);
        return o && o->fn == fn;
    }
    Delegate<void(A...)> fn;
};

struct RequestBase {
    explicit RequestBase(const void* k) : key(k) {}
    virtual ~RequestBase() = default;
    const void* key;
};

template <class R, class... D>
struct TypedRequest : RequestBase {
    TypedRequest() : RequestBase(KeyOf<R, D...>()) {}
    virtual R Invoke(const D&... args) = 0;
};

template <class R, class... A>
struct Request final : TypedRequest<R, NormT<A>...> {
    // As with Handler, a null delegate clears the key, so a call logs a mismatch and returns R{}
    // instead of invoking it.
    explicit Request(Delegate<R(A...)> d) : fn(std::move(d)) {
        if (!fn) this->key = nullptr;
    }
    R Invoke(const NormT<A>&... args) override { return fn(args...); }
    Delegate<R(A...)> fn;
};

// With std::equal_to<>, is_transparent lets find take a string_view without building a
// std::string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// "String, length 4": the one-argument mismatch line names the value, never shows it, as
// such arguments carry sign-in answers.
template <class T>
std::string Describe(const T& v) {
    std::string name = GameObectExtends::GetTypeName(v);
    if constexpr (std::is_same_v<T, std::string>) {
        return name + ", length " + std::to_string(v.size());
    } else if constexpr (std::is_same_v<T, std::any>) {
        if (auto* s = std::any_cast<std::string>(&v))
            return name + ", length " + std::to_string(s->size());
        // A null C string inside the any falls through to the bare type name, as it has no length
        // to take.
        if (auto* c = std::any_cast<const char*>(&v); c && *c)
            return name + ", length " + std::to_string(std::string_view(*c).size());
        return name;
    } else {
        return name;
    }
}

std::string MismatchText(const std::vector<std::string>& names);

}  // namespace hub

class CorvaMain : public MonoSingleton<CorvaMain> {
  public:
    // ---- events ----
    template <class... A>
    void Subscribe(std::string_view name, Delegate<void(A...)> handler) {
        // Six names also need exactly the five separators that MismatchText has.
        static_assert(sizeof...(A) <= 6, "at most six arguments");
        auto& list = _GetOrAddCallList(name);
        // Duplicates are kept: a delegate subscribed twice is called twice, and one UnSubscribe
        // removes just the earlier entry.
        list.handlers.push_back(std::make_unique<hub::Handler<A...>>(std::move(handler)));
        ++list.version;
    }
    template <class... A>
    void UnSubscribe(std::string_view name, Delegate<void(A...)> handler) {
        auto& list = _GetOrAddCallList(name);
        // The probe must have the same A... as the subscription: a handler subscribed with const
        // std::string& is not found through std::string, though both share a key.
        hub::Handler<A...> probe(std::move(handler));
        for (auto it = list.handlers.begin(); it != list.handlers.end(); ++it) {
            if ((*it)->Equals(probe)) {
                // A handler removed during a walk is freed once the walk is over.
                if (list.walking > 0) list.graveyard.push_back(std::move(*it));
                list.handlers.erase(it);
                ++list.version;
                return;
            }
        }
    }
    void UnSubscribeAll();

    template <class... T>
    void Notify(std::string_view name, T&&... args) {
        // Notify("x", "abc", 5) publishes as std::string and int. Numbers are not converted, so a
        // handler taking float is skipped.
        NotifyAs<hub::NormT<T>...>(name, hub::Conv<hub::NormT<T>>(std::forward<T>(args))...);
    }

    // D must be normalised types, std::string and not const char*: handlers are keyed by NormT, so
    // another spelling matches none of them.
    template <class... D>
    void NotifyAs(std::string_view name, const D&... args);

    // ---- requests ----
    template <class R, class... A>
    void SetCall(std::string_view name, Delegate<R(A...)> handler) {
        static_assert(sizeof...(A) == 1 || sizeof...(A) == 2);
        // The last SetCall wins: it replaces the name's earlier request, whatever types that one
        // had.
        _CallMap[std::string(name)] = std::make_shared<hub::Request<R, A...>>(std::move(handler));
    }
    // The delegate is not compared; whichever request holds the name is removed.
    template <class R, class... A>
    void UnSetCall(std::string_view name, Delegate<R(A...)> = {}) {
        _CallMap.erase(std::string(name));
    }
    template <class R, class... T>
    R Call(std::string_view name, T&&... args) {
        return CallAs<R, hub::NormT<T>...>(name,
                                           hub::Conv<hub::NormT<T>>(std::forward<T>(args))...);
    }
    template <class R, class... D>
    R CallAs(std::string_view name, const D&... args);

    bool HasHandlers(std::string_view name) const;

    // ---- frame driver ----
    static inline float RealTimeFrame = 0;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationQuit() override;

  protected:
    void OnCreate() override {}
    void OnDispose() override;

  private:
    struct CallList {
        std::vector<std::unique_ptr<hub::HandlerBase>> handlers;
        // Removed handlers that a running walk may still be inside; emptied when walking returns
        // to 0.
        std::vector<std::unique_ptr<hub::HandlerBase>> graveyard;
        // Raised by every change to handlers, so a walk can tell that its list changed.
        uint64_t version = 0;
        // A count and not a flag, because a handler may publish the same name again.
        int walking = 0;
    };
    CallList& _GetOrAddCallList(std::string_view name);
    CallList* _TryGetCallList(std::string_view name);
    [[noreturn]] static void ListChanged(std::string_view name);
    static void LogFailure(size_t arity, const std::exception* e);

    // Lists are never erased while the hub lives, so a walk keeps its list.
    std::unordered_map<std::string, std::unique_ptr<CallList>, hub::StringHash, std::equal_to<>>
        EventMap;
    std::unordered_map<std::string, std::shared_ptr<hub::RequestBase>, hub::StringHash,
                       std::equal_to<>>
        _CallMap;
};

template <class... D>
void CorvaMain::NotifyAs(std::string_view name, const D&... args) {
    CallList* list = _TryGetCallList(name);
    if (!list) return;
    constexpr const void* key = hub::KeyOf<D...>();
    ++list->walking;
    // A destructor restores the count even when ListChanged throws.
    struct Leave {
        CallList& l;
        ~Leave() {
            if (--l.walking == 0) l.graveyard.clear();
        }
    } leave{*list};
    // Three subscriptions give version 3. If the first handler unsubscribes itself, the version
    // becomes 4, its call still completes, and ListChanged then throws past the try block to the
    // publisher; the other two are not called.
    const uint64_t version = list->version;
    for (size_t i = 0; i < list->handlers.size(); ++i) {
        hub::HandlerBase* h = list->handlers[i].get();
        if (h && h->key == key) {
            try {
                static_cast<hub::TypedHandler<D...>*>(h)->Invoke(args...);
            } catch (const std::exception& e) {
                LogFailure(sizeof...(D), &e);
            } catch (...) {
                LogFailure(sizeof...(D), nullptr);
            }
        } else if constexpr (sizeof...(D) == 0) {
            // With no arguments there are no types to list, so the event name is logged.
            engine::Log::Error(name);
        } else if constexpr (sizeof...(D) == 1) {
            engine::Log::Warning((hub::Describe(args), ...));
        } else {
            engine::Log::Error(hub::MismatchText({GameObectExtends::GetTypeName(args)...}));
        }
        // Changing this name's list from inside its own publication stops the walk.
        if (list->version != version) ListChanged(name);
    }
}

template <class R, class... D>
R CorvaMain::CallAs(std::string_view name, const D&... args) {
    auto it = _CallMap.find(name);
    // A name without a request gives R{} silently; only a type mismatch is logged, with the
    // argument types first and the result type last.
    if (it == _CallMap.end() || !it->second) return R{};
    auto handler = it->second;  // survives a SetCall from inside the call
    if (handler->key == hub::KeyOf<R, D...>())
        return static_cast<hub::TypedRequest<R, D...>*>(handler.get())->Invoke(args...);
    std::string text;
    ((text += GameObectExtends::GetTypeName(args) + " "), ...);
    engine::Log::Error(text + std::string(detail::BuiltinTypeName(typeid(R))));
    return R{};
}

// A request map of the same kind for editor tooling.
class CorvaMainEditor {
  public:
    static void SetCall(std::string_view name, Action action);
    template <class T1, class T2, class R>
    static void SetCall(std::string_view name, Delegate<R(T1, T2)> handler) {
        Map()[std::string(name)] = std::make_shared<hub::Request<R, T1, T2>>(std::move(handler));
    }
    static void UnSetCall(std::string_view name);
    static void Call(std::string_view name);
    template <class R, class T1, class T2>
    static R Call(std::string_view name, const T1& a1, const T2& a2) {
        using D1 = hub::NormT<T1>;
        using D2 = hub::NormT<T2>;
        auto& map = Map();
        auto it = map.find(name);
        if (it == map.end() || !it->second) return R{};
        auto handler = it->second;
        // Zero-argument actions and two-argument requests share this map, so the key must be
        // checked before the cast.
        if (handler->key == hub::KeyOf<R, D1, D2>())
            return static_cast<hub::TypedRequest<R, D1, D2>*>(handler.get())->Invoke(a1, a2);
        engine::Log::Error(GameObectExtends::GetTypeName(a1) + " " +
                           GameObectExtends::GetTypeName(a2) + " " +
                           std::string(detail::BuiltinTypeName(typeid(R))));
        return R{};
    }

  private:
    using RequestMap = std::unordered_map<std::string, std::shared_ptr<hub::RequestBase>,
                                          hub::StringHash, std::equal_to<>>;
    static RequestMap& Map();
};

}  // namespace corva
