#pragma once
// Lua values held from C++: lua::Value (any value), lua::Table, and the typed delegate
// lua::Function<R(Args...)>.
//
// Each holds a registry reference. The same Lua value always gets the same reference, so
// two handles made from one Lua function (or table) compare equal and hash alike. Handles
// may be copied and dropped on any thread: a dropped reference is queued and released on
// the main thread at State::Tick(). Once the VM is closed every handle is inert: reads give
// nothing, writes are ignored and calls do nothing.
//
// Calling a Function: a Lua error is thrown as lua::Error (message and traceback); a result
// that does not convert to R is a lua::Error too. After the VM closed the call does nothing
// and returns R{} (logged once per VM). Calls are made on the main thread only; from any
// other thread they throw lua::Error.

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/call.h"
#include "lua/convert.h"
#include "lua/error.h"
#include "lua/vm.h"

namespace lua {

namespace detail {

// Restores the stack top when a C++ scope that pushed onto it ends, however it ends.
struct StackGuard {
    lua_State* L;
    int top;
    explicit StackGuard(lua_State* l) : L(l), top(lua_gettop(l)) {}
    ~StackGuard() { lua_settop(L, top); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
};

void WarnClosed(Shared& shared);
std::string ResultError(lua_State* L, int index, const TypeError& e);

}  // namespace detail

class Value {
  public:
    Value() = default;
    // The value at index of L's stack; nil gives an empty Value.
    static Value At(lua_State* L, int index);
    template <class T>
    static Value Make(lua_State* L, T&& v) {
        detail::StackGuard g(L);
        Push(L, std::forward<T>(v));
        return At(L, -1);
    }

    bool IsNil() const { return !ref_; }
    // LUA_TNIL, LUA_TNUMBER, ...; LUA_TNIL too once the VM is closed.
    int Type() const;
    // The value as T, or nothing when it does not convert (or the VM is closed).
    template <class T>
    std::optional<T> As() const {
        static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, const char*>,
                      "a view would outlive the value it looks at");
        lua_State* L = Open();
        if (!L) return std::nullopt;
        detail::StackGuard g(L);
        PushTo(L);
        try {
            return std::optional<T>(Convert<detail::Bare<T>>::Get(L, -1));
        } catch (const detail::TypeError&) {
            return std::nullopt;
        }
    }
    void PushTo(lua_State* L) const { detail::PushHandle(L, ref_.get()); }
    size_t Hash() const { return ref_ ? std::hash<int>{}(ref_->ref) : 0; }

    // Same Lua value (raw equality) in the same VM.
    friend bool operator==(const Value& a, const Value& b) {
        if (!a.ref_ || !b.ref_) return !a.ref_ && !b.ref_;
        return a.ref_->ref == b.ref_->ref && a.ref_->shared == b.ref_->shared;
    }

  protected:
    // The VM when it is open, else null; throws lua::Error off the main thread.
    lua_State* Open() const { return ref_ ? ref_->shared->Acquire() : nullptr; }

    std::shared_ptr<const detail::RefHandle> ref_;
};

struct Values : std::vector<Value> {
    using std::vector<Value>::vector;
};

// Plain (raw) access to a Lua table: no metamethods run.
class Table : public Value {
  public:
    Table() = default;
    static Table New(lua_State* L);
    // The table at index; an empty Table for anything else.
    static Table At(lua_State* L, int index);

    template <class T = Value, class K>
    std::optional<T> Get(const K& key) const {
        lua_State* L = Open();
        if (!L) return std::nullopt;
        detail::StackGuard g(L);
        PushTo(L);
        lua::Push(L, key);
        lua_rawget(L, -2);
        if (lua_isnil(L, -1) && !std::is_same_v<T, Value>) return std::nullopt;
        try {
            return std::optional<T>(Convert<detail::Bare<T>>::Get(L, -1));
        } catch (const detail::TypeError&) {
            return std::nullopt;
        }
    }
    template <class K, class V>
    void Set(const K& key, V&& value) const {
        lua_State* L = Open();
        if (!L) return;
        detail::StackGuard g(L);
        PushTo(L);
        lua::Push(L, key);
        lua::Push(L, std::forward<V>(value));
        lua_rawset(L, -3);
    }
    size_t Length() const;
    // f(Value key, Value value) for every entry, in Lua's traversal order.
    template <class F>
    void ForEach(F&& f) const {
        lua_State* L = Open();
        if (!L) return;
        detail::StackGuard g(L);
        PushTo(L);
        const int t = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, t)) {
            Value k = Value::At(L, -2);
            Value v = Value::At(L, -1);
            lua_pop(L, 1);
            f(k, v);
        }
    }
};

namespace detail {

template <class R>
constexpr int ResultCount() {
    if constexpr (std::is_void_v<R>) {
        return 0;
    } else if constexpr (std::is_same_v<R, Values>) {
        return LUA_MULTRET;
    } else {
        return PushCount<R>::value;
    }
}

Values RestValues(lua_State* L, int first);

template <class R>
R ReadResults(lua_State* L, int first) {
    if constexpr (std::is_same_v<R, Values>) {
        return RestValues(L, first);
    } else {
        try {
            return R(Convert<R>::Get(L, first));
        } catch (const TypeError& e) {
            throw Error(ResultError(L, first, e));
        }
    }
}

}  // namespace detail

template <class Sig>
class Function;

template <class R, class... A>
class Function<R(A...)> : public Value {
  public:
    Function() = default;
    // The function at index; an empty Function for anything else.
    static Function At(lua_State* L, int index) {
        Function f;
        if (lua_type(L, index) == LUA_TFUNCTION) f.ref_ = detail::MakeHandle(L, index);
        return f;
    }
    explicit operator bool() const { return ref_ != nullptr; }

    R operator()(A... args) const {
        if (!ref_) throw Error("call of an empty Lua function");
        lua_State* L = ref_->shared->Acquire();
        if (!L) {
            detail::WarnClosed(*ref_->shared);
            if constexpr (std::is_void_v<R>) {
                return;
            } else if constexpr (std::is_default_constructible_v<R>) {
                return R{};
            } else {
                throw Error("VM closed");
            }
        }
        detail::StackGuard g(L);
        PushTo(L);
        (detail::PushValue<A>(L, std::forward<A>(args)), ...);
        std::string message;
        std::string traceback;
        if (detail::ProtectedCall(L, static_cast<int>(sizeof...(A)), detail::ResultCount<R>(),
                                  &message, &traceback)) {
            throw Error(message, traceback);
        }
        if constexpr (!std::is_void_v<R>) return detail::ReadResults<R>(L, g.top + 1);
    }
};

// Conversions of the handle types.

template <>
struct Convert<Value> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const Value& v) { v.PushTo(L); }
    static bool Is(lua_State*, int) { return true; }
    static Value Get(lua_State* L, int i) { return Value::At(L, i); }
};

template <>
struct Convert<Table> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const Table& v) { v.PushTo(L); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static Table Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return Table();
        if (lua_type(L, i) != LUA_TTABLE) throw detail::TypeError{"table"};
        return Table::At(L, i);
    }
};

template <class R, class... A>
struct Convert<Function<R(A...)>> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const Function<R(A...)>& f) { f.PushTo(L); }
    static bool Is(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TFUNCTION || lua_isnoneornil(L, i);
    }
    static Function<R(A...)> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (lua_type(L, i) != LUA_TFUNCTION) throw detail::TypeError{"function"};
        return Function<R(A...)>::At(L, i);
    }
};

namespace detail {
// A Lua function inside a std::function; pushing it back gives the Lua function itself.
template <class R, class... A>
struct LuaCallable {
    Function<R(A...)> fn;
    R operator()(A... args) const { return fn(std::forward<A>(args)...); }
};
}  // namespace detail

// Lua functions where C++ takes a std::function, and C++ callables handed to Lua.
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const std::function<R(A...)>& f) {
        if (!f) {
            lua_pushnil(L);
        } else if (const auto* c = f.template target<detail::LuaCallable<R, A...>>()) {
            c->fn.PushTo(L);
        } else {
            detail::PushCallable(L, f);
        }
    }
    static bool Is(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TFUNCTION || lua_isnoneornil(L, i);
    }
    static std::function<R(A...)> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (lua_type(L, i) != LUA_TFUNCTION) throw detail::TypeError{"function"};
        return detail::LuaCallable<R, A...>{Function<R(A...)>::At(L, i)};
    }
};

}  // namespace lua

template <>
struct std::hash<lua::Value> {
    size_t operator()(const lua::Value& v) const { return v.Hash(); }
};
template <>
struct std::hash<lua::Table> {
    size_t operator()(const lua::Table& v) const { return v.Hash(); }
};
template <class Sig>
struct std::hash<lua::Function<Sig>> {
    size_t operator()(const lua::Function<Sig>& v) const { return v.Hash(); }
};
