#pragma once
// Conversions between C++ values and the Lua stack.
//
// lua::Convert<T> is specialised per type (T without const, volatile or reference):
//   static void Push(lua_State*, value)     pushes one value (tuples push several)
//   static H    Get(lua_State*, int index)  reads, throwing detail::TypeError on a mismatch
//   static bool Is(lua_State*, int index)   exact test, used to pick an overload
//   kOptional = true                        the argument may be left out (reads as nil)
// Project types such as vectors may add their own specialisations before they are bound.
//
// Numbers: every integer type and enum is a Lua number; fractions are cut toward zero and a
// value outside the C++ type's range is an error. 64-bit integers are exact up to 2^53.
// Bound classes: T* and T& arguments take the userdata of T or a class derived from it
// (T* also takes nil, and a destroyed engine object reads as nil); a T by value is a copy.
// Pushing T* or T& lends the object (C++ keeps it); pushing a T by value or a
// std::unique_ptr<T> gives Lua a copy or the object to own and delete at collection; a
// std::shared_ptr<T> keeps its object alive while Lua holds it.

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/object.h"
#include "lua/error.h"
#include "lua/vm.h"

namespace lua {

template <class T, class Enable = void>
struct Convert;

// An out parameter of a function written for Lua: it takes no Lua argument, and the value
// written through it is returned after the function's own result.
template <class T>
class Out {
  public:
    using value_type = T;
    explicit Out(T& target) : p_(&target) {}
    T& operator*() const { return *p_; }
    T* operator->() const { return p_; }
    void Set(T value) const { *p_ = std::move(value); }

  private:
    T* p_;
};

// Registration marker for functions with plain T& or T* out parameters: the listed
// 1-based parameter positions are out parameters, e.g. Method("Sample", &Nav::Sample,
// lua::OutArgs<2>{}) for bool Sample(Vector3 from, Hit& hit, float range).
template <int... Positions>
struct OutArgs {};

// Pushes nil.
struct Nil {};

// All remaining arguments (as the last parameter) or all results (as a result type).
struct Values;
class Value;

namespace detail {

template <class T>
struct StripPointeeConst {
    using type = T;
};
template <class T>
struct StripPointeeConst<const T*> {
    using type = std::conditional_t<std::is_class_v<T>, T*, const T*>;
};
// The type a conversion is looked up by: no cv or reference, arrays as pointers, and
// pointers to const classes as pointers to the class (Lua has no const).
template <class T>
using Bare = typename StripPointeeConst<std::decay_t<T>>::type;

template <class T>
concept HasOptional = requires {
    Convert<T>::kOptional;
};
template <class T>
constexpr bool IsOptionalArg() {
    if constexpr (HasOptional<T>) {
        return Convert<T>::kOptional;
    } else {
        return false;
    }
}

template <class T>
concept BoundObject = requires {
    Convert<T>::kIsObject;
};

constexpr double Pow2(int n) {
    double r = 1;
    for (int i = 0; i < n; ++i) r *= 2;
    return r;
}

template <class T>
struct IntConvert {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) throw TypeError{"number"};
        const double d = std::trunc(lua_tonumber(L, i));
        // Exclusive upper bound 2^digits keeps the test exact for 64-bit types.
        constexpr double hi = Pow2(std::numeric_limits<T>::digits);
        constexpr double lo = std::is_signed_v<T> ? -hi : 0.0;
        if (!(d >= lo && d < hi)) throw TypeError{"number", false, "number out of range"};
        return static_cast<T>(d);
    }
};

template <class T>
struct FloatConvert {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) throw TypeError{"number"};
        const double d = lua_tonumber(L, i);
        if constexpr (sizeof(T) < sizeof(double)) {
            // Out of float's range is undefined in C++; Lua's huge numbers become infinities.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<T>::max()) {
                return d > 0 ? std::numeric_limits<T>::infinity()
                             : -std::numeric_limits<T>::infinity();
            }
        }
        return static_cast<T>(d);
    }
};

template <class E>
struct EnumConvert {
    using U = std::underlying_type_t<E>;
    static void Push(lua_State* L, E v) { IntConvert<U>::Push(L, static_cast<U>(v)); }
    static bool Is(lua_State* L, int i) { return IntConvert<U>::Is(L, i); }
    static E Get(lua_State* L, int i) { return static_cast<E>(IntConvert<U>::Get(L, i)); }
};

struct BoolConvert {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Is(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TBOOLEAN || lua_isnoneornil(L, i);
    }
    // nil reads as false; other values are refused rather than taken as true (0 is true in
    // Lua, a classic slip).
    static bool Get(lua_State* L, int i) {
        if (lua_type(L, i) == LUA_TBOOLEAN) return lua_toboolean(L, i) != 0;
        if (lua_isnoneornil(L, i)) return false;
        throw TypeError{"boolean"};
    }
};

// Objects of bound classes.
template <class T>
ClassInfo* ClassFor(lua_State* L) {
    return ClassOf(L, TypeId<std::remove_cv_t<T>>(), typeid(T));
}

template <class T>
PushRequest RequestFor(lua_State* L, T* p) {
    ClassInfo* ci = ClassFor<T>(L);
    PushRequest s{ci, static_cast<void*>(const_cast<std::remove_cv_t<T>*>(p)), p, {}, {}};
    if constexpr (std::is_polymorphic_v<T>) {
        // One userdata per object whichever base it is pushed through, and of the most
        // derived registered class so that its own members are reachable.
        const void* whole = dynamic_cast<const void*>(p);
        s.key = whole;
        if (typeid(*p) != typeid(T)) {
            const Vm& vm = *VmOf(L);
            auto it = vm.byType.find(std::type_index(typeid(*p)));
            if (it != vm.byType.end() && DerivesFrom(it->second, ci)) {
                s.cls = it->second;
                s.ptr = const_cast<void*>(whole);
            }
        }
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        s.life = p->life();
        s.key = s.life.get();
    }
    return s;
}

template <class T>
void PushOwned(lua_State* L, std::unique_ptr<T> obj) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    PushRequest s = RequestFor<T>(L, obj.get());
    s.ownedPtr = obj.get();
    s.owned = [](void* p) { std::default_delete<T>{}(static_cast<T*>(p)); };
    obj.release();  // the userdata owns it from here (at worst leaked if Lua runs out of memory)
    PushObject(L, std::move(s));
}

// Value classes (Class::Inline) that can live inside a userdata.
template <class T>
constexpr bool kInlineable = std::is_class_v<T> && !std::is_polymorphic_v<T> &&
                             std::is_copy_constructible_v<T> && alignof(T) <= alignof(Box);

// Pushes a copy of v stored inside a fresh userdata: no heap block, no identity cache entry
// (values have no identity). Destroyed in place when collected.
template <class T, class U>
void PushInline(lua_State* L, ClassInfo* ci, U&& v) {
    static_assert(kInlineable<T>);
    constexpr size_t offset = (sizeof(Box) + alignof(T) - 1) / alignof(T) * alignof(T);
    void* mem = lua_newuserdata(L, offset + sizeof(T));
    Box* box = std::construct_at(static_cast<Box*>(mem));
    T* obj = std::construct_at(reinterpret_cast<T*>(static_cast<char*>(mem) + offset),
                               std::forward<U>(v));
    box->ptr = obj;
    box->cls = ci;
    box->key = obj;
    box->ownedPtr = obj;
    box->owned = [](void* p) { std::destroy_at(static_cast<T*>(p)); };
    box->inlineValue = true;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ci->metatableRef);
    lua_setmetatable(L, -2);
}

template <class T>
void PushBorrowed(lua_State* L, T* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    if constexpr (kInlineable<std::remove_cv_t<T>>) {
        // A value is never lent: the address may be a C++ temporary or a member.
        ClassInfo* ci = ClassFor<T>(L);
        if (ci->inlineValue) {
            PushInline<std::remove_cv_t<T>>(L, ci, *p);
            return;
        }
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        if (!p->alive()) {
            lua_pushnil(L);
            return;
        }
    }
    PushObject(L, RequestFor<T>(L, p));
}

template <class T>
struct ObjectConvert {
    static constexpr bool kIsObject = true;
    template <class U>
    static void Push(lua_State* L, U&& v) {
        if constexpr (kInlineable<T>) {
            ClassInfo* ci = ClassFor<T>(L);
            if (ci->inlineValue) {
                PushInline<T>(L, ci, std::forward<U>(v));
                return;
            }
        }
        PushOwned(L, std::make_unique<T>(std::forward<U>(v)));
    }
    static bool Is(lua_State* L, int i) {
        bool destroyed = false;
        return ObjectAt(L, i, ClassFor<T>(L), &destroyed) || destroyed;
    }
    static T& Get(lua_State* L, int i) {
        const ClassInfo* ci = ClassFor<T>(L);
        bool destroyed = false;
        if (void* p = ObjectAt(L, i, ci, &destroyed)) return *static_cast<T*>(p);
        throw TypeError{ci->name.c_str(), destroyed};
    }
};

template <class T>
using DefaultConvert = std::conditional_t<
    std::is_same_v<T, bool>, BoolConvert,
    std::conditional_t<std::is_integral_v<T>, IntConvert<T>,
                       std::conditional_t<std::is_enum_v<T>, EnumConvert<T>,
                                          std::conditional_t<std::is_floating_point_v<T>,
                                                             FloatConvert<T>, ObjectConvert<T>>>>>;

inline std::string_view StringAt(lua_State* L, int i) {
    const int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) throw detail::TypeError{"string"};
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return {s, n};
}

// Number of stack values a push of T leaves (tuples push one per element).
template <class T>
struct PushCount {
    static constexpr int value = 1;
};

}  // namespace detail

template <class T, class Enable>
struct Convert : detail::DefaultConvert<T> {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_class_v<T>,
                  "no Lua conversion for this type");
};

template <>
struct Convert<std::string> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int i) { return std::string(detail::StringAt(L, i)); }
};

// A view into the Lua string; valid while the value stays on the stack (during the call).
template <>
struct Convert<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string_view Get(lua_State* L, int i) { return detail::StringAt(L, i); }
};

template <>
struct Convert<const char*> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const char* v) {
        if (v) {
            lua_pushstring(L, v);
        } else {
            lua_pushnil(L);
        }
    }
    static bool Is(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TSTRING || lua_isnoneornil(L, i);
    }
    static const char* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        return detail::StringAt(L, i).data();
    }
};

// Byte arrays are Lua strings, copied once each way.
template <>
struct Convert<std::vector<uint8_t>> {
    static void Push(lua_State* L, const std::vector<uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::vector<uint8_t> Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) throw detail::TypeError{"string"};
        size_t n = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, i, &n));
        return std::vector<uint8_t>(s, s + n);
    }
};

template <>
struct Convert<std::span<const uint8_t>> {
    static void Push(lua_State* L, std::span<const uint8_t> v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::span<const uint8_t> Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TSTRING) throw detail::TypeError{"string"};
        size_t n = 0;
        const auto* s = reinterpret_cast<const uint8_t*>(lua_tolstring(L, i, &n));
        return {s, n};
    }
};

template <>
struct Convert<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Convert<Nil> {
    static void Push(lua_State* L, Nil) { lua_pushnil(L); }
};

// Native pointers are light userdata.
template <>
struct Convert<void*> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, void* p) {
        if (p) {
            lua_pushlightuserdata(L, p);
        } else {
            lua_pushnil(L);
        }
    }
    static bool Is(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TLIGHTUSERDATA || lua_isnoneornil(L, i);
    }
    static void* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        if (lua_type(L, i) != LUA_TLIGHTUSERDATA) throw detail::TypeError{"light userdata"};
        return lua_touserdata(L, i);
    }
};

template <class T>
struct Convert<std::optional<T>> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) {
            Convert<T>::Push(L, *v);
        } else {
            lua_pushnil(L);
        }
    }
    static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Convert<T>::Is(L, i); }
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return std::optional<T>(Convert<T>::Get(L, i));
    }
};

// Arrays are tables with keys 1..n.
template <class T>
struct Convert<std::vector<T>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            if constexpr (std::is_same_v<T, bool>) {
                lua_pushboolean(L, v[k]);
            } else {
                Convert<T>::Push(L, v[k]);
            }
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static std::vector<T> Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) throw detail::TypeError{"table"};
        i = detail::AbsIndex(L, i);
        const size_t n = lua_objlen(L, i);
        std::vector<T> out;
        out.reserve(n);
        for (size_t k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, static_cast<int>(k));
            try {
                out.emplace_back(Convert<T>::Get(L, -1));
            } catch (const detail::TypeError&) {
                lua_pop(L, 1);
                throw detail::TypeError{"table", false, "table element has the wrong type"};
            }
            lua_pop(L, 1);
        }
        return out;
    }
};

namespace detail {
template <class M>
struct MapConvert {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            Convert<K>::Push(L, k);
            Convert<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static M Get(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TTABLE) throw TypeError{"table"};
        i = AbsIndex(L, i);
        M out;
        lua_pushnil(L);
        while (lua_next(L, i)) {
            // Convert a copy of the key: reading a number as a string would change it in
            // place and break the traversal.
            lua_pushvalue(L, -2);
            try {
                out.emplace(K(Convert<K>::Get(L, -1)), V(Convert<V>::Get(L, -2)));
            } catch (const TypeError&) {
                lua_pop(L, 3);
                throw TypeError{"table", false, "table entry has the wrong type"};
            }
            lua_pop(L, 2);
        }
        return out;
    }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Convert<std::map<K, V, C, A>> : detail::MapConvert<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Convert<std::unordered_map<K, V, H, E, A>>
    : detail::MapConvert<std::unordered_map<K, V, H, E, A>> {};

// Several values at once: multiple returns of a function, several results of a Lua call.
template <class... T>
struct Convert<std::tuple<T...>> {
    template <class Tuple>
    static void Push(lua_State* L, Tuple&& t) {
        std::apply(
            [L](auto&&... v) {
                (Convert<detail::Bare<decltype(v)>>::Push(L, std::forward<decltype(v)>(v)), ...);
            },
            std::forward<Tuple>(t));
    }
    static std::tuple<T...> Get(lua_State* L, int i) {
        i = detail::AbsIndex(L, i);
        return GetAt(L, i, std::index_sequence_for<T...>{});
    }

  private:
    template <size_t... I>
    static std::tuple<T...> GetAt(lua_State* L, int i, std::index_sequence<I...>) {
        return std::tuple<T...>{T(Convert<T>::Get(L, i + static_cast<int>(I)))...};
    }
};
template <class A, class B>
struct Convert<std::pair<A, B>> {
    template <class P>
    static void Push(lua_State* L, P&& p) {
        Convert<A>::Push(L, std::forward<P>(p).first);
        Convert<B>::Push(L, std::forward<P>(p).second);
    }
    static std::pair<A, B> Get(lua_State* L, int i) {
        i = detail::AbsIndex(L, i);
        return {A(Convert<A>::Get(L, i)), B(Convert<B>::Get(L, i + 1))};
    }
};
namespace detail {
template <class... T>
struct PushCount<std::tuple<T...>> {
    static constexpr int value = sizeof...(T);
};
template <class A, class B>
struct PushCount<std::pair<A, B>> {
    static constexpr int value = 2;
};
}  // namespace detail

// Pointers to bound classes: borrowed when pushed; nil (and destroyed objects) read as null.
template <class T>
requires std::is_class_v<T>
struct Convert<T*> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, T* p) { detail::PushBorrowed(L, p); }
    static bool Is(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return true;
        bool destroyed = false;
        return detail::ObjectAt(L, i, detail::ClassFor<T>(L), &destroyed) || destroyed;
    }
    static T* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        const detail::ClassInfo* ci = detail::ClassFor<T>(L);
        bool destroyed = false;
        if (void* p = detail::ObjectAt(L, i, ci, &destroyed)) return static_cast<T*>(p);
        if (destroyed) return nullptr;
        throw detail::TypeError{ci->name.c_str()};
    }
};

// An argument a function ignores unless it has the wanted type: nil, a missing argument and
// a value of another type arrive as not given, instead of raising. For the members whose
// callers may pass anything and which then do nothing.
template <class T>
struct Lenient {
    T value{};
    bool given = false;
};

template <class T>
struct Convert<Lenient<T>> {
    static constexpr bool kOptional = true;
    static bool Is(lua_State*, int) { return true; }
    static Lenient<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i) || !Convert<T>::Is(L, i)) return {};
        try {
            return {Convert<T>::Get(L, i), true};
        } catch (const detail::TypeError&) {
            return {};
        }
    }
};

namespace detail {
// The holder of a unique_ptr argument: ownership moves out of Lua only when the call is
// made, so a later argument's error leaves the object with Lua.
template <class T>
struct AdoptArg {
    Box* box;
    T* ptr;
    operator std::unique_ptr<T>() {
        if (!box) return nullptr;
        box->owned = nullptr;
        box->ownedPtr = nullptr;
        // A plain object is C++'s now and may go at any time: Lua loses access to it. An
        // engine object keeps its life block, so the userdata reads as null once it is gone.
        if (!box->life) box->ptr = nullptr;
        return std::unique_ptr<T>(ptr);
    }
};
}  // namespace detail

template <class T>
struct Convert<std::unique_ptr<T>> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, std::unique_ptr<T> p) { detail::PushOwned(L, std::move(p)); }
    static bool Is(lua_State* L, int i) { return Convert<T*>::Is(L, i); }
    static detail::AdoptArg<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {nullptr, nullptr};
        const detail::ClassInfo* ci = detail::ClassFor<T>(L);
        bool destroyed = false;
        void* p = detail::ObjectAt(L, i, ci, &destroyed);
        if (!p) throw detail::TypeError{ci->name.c_str(), destroyed};
        detail::Box* box = detail::ToBox(L, i);
        if (!box->owned || box->inlineValue) {
            throw detail::TypeError{ci->name.c_str(), false, "object not owned by Lua"};
        }
        return {box, static_cast<T*>(p)};
    }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, std::shared_ptr<T> p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        detail::PushRequest s = detail::RequestFor<T>(L, p.get());
        s.holder = std::shared_ptr<void>(std::move(p));
        detail::PushObject(L, std::move(s));
    }
    static bool Is(lua_State* L, int i) { return Convert<T*>::Is(L, i); }
    static std::shared_ptr<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        const detail::ClassInfo* ci = detail::ClassFor<T>(L);
        bool destroyed = false;
        void* p = detail::ObjectAt(L, i, ci, &destroyed);
        if (!p) {
            if (destroyed) return nullptr;
            throw detail::TypeError{ci->name.c_str()};
        }
        detail::Box* box = detail::ToBox(L, i);
        if (!box->holder && box->owned && !box->inlineValue) {
            // A Lua-owned object becomes shared between Lua and C++.
            box->holder = std::shared_ptr<void>(box->ownedPtr, box->owned);
            box->owned = nullptr;
            box->ownedPtr = nullptr;
        }
        if (!box->holder) throw detail::TypeError{ci->name.c_str(), false, "object not shared"};
        return std::shared_ptr<T>(box->holder, static_cast<T*>(p));
    }
};

template <class T>
struct Convert<engine::Ref<T>> {
    static constexpr bool kOptional = true;
    static void Push(lua_State* L, const engine::Ref<T>& r) { detail::PushBorrowed(L, r.get()); }
    static bool Is(lua_State* L, int i) { return Convert<T*>::Is(L, i); }
    static engine::Ref<T> Get(lua_State* L, int i) {
        return engine::Ref<T>(Convert<T*>::Get(L, i));
    }
};

namespace detail {

// Pushes a function's result or a callback's argument. A reference to a bound object lends
// the object itself; anything else is converted by value.
template <class R, class V>
int PushValue(lua_State* L, V&& v) {
    using B = Bare<R>;
    if constexpr (std::is_lvalue_reference_v<R> && BoundObject<B>) {
        PushBorrowed(L, &v);
        return 1;
    } else if constexpr (std::is_same_v<B, Values>) {
        for (const auto& x : v) Convert<std::remove_cvref_t<decltype(x)>>::Push(L, x);
        return static_cast<int>(v.size());
    } else {
        Convert<B>::Push(L, std::forward<V>(v));
        return PushCount<B>::value;
    }
}

}  // namespace detail

// Reads the value at index as T; throws lua::Error when it does not convert.
template <class T>
decltype(auto) Get(lua_State* L, int index) {
    try {
        return Convert<detail::Bare<T>>::Get(L, index);
    } catch (const detail::TypeError& e) {
        std::string what =
            e.problem ? e.problem
                      : std::string(e.expected) + " expected, got " + detail::TypeNameAt(L, index);
        throw Error("bad value (" + what + ")");
    }
}

template <class T>
void Push(lua_State* L, T&& value) {
    detail::PushValue<std::decay_t<T>>(L, std::forward<T>(value));
}

// True for nil, a destroyed engine object or a released object.
inline bool IsNull(lua_State* L, int index) {
    return detail::IsNullAt(L, index);
}

}  // namespace lua
