/*
 * Works out at compile time how each C++ parameter maps to the Lua stack, then runs the call from
 * that plan. Lua enters through Thunk, which takes the record from the closure's upvalue and runs
 * its Invoke. MemberRecord and FreeRecord hand over to Invoker::Call, which converts all arguments
 * into one tuple, calls the function, and pushes the result followed by the out values.
 * OverloadSet first asks Match, which reads the stack without converting, and then invokes the
 * record it picked. Conversion failures travel as exceptions up to Thunk and become Lua errors
 * there.
 */
#pragma once
// Calling C++ functions from Lua: argument unpacking, out parameters, overload matching and
// the lua_CFunction boundary that turns C++ exceptions into Lua errors.

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/convert.h"
#include "lua/error.h"
#include "lua/vm.h"

namespace lua::detail {

// ---- Signatures of callables.

template <class R, class... A>
struct SigBase {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Self = void;
};

// Left undefined, so binding a type that no specialisation covers fails to compile.
template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> : SigBase<R, A...> {};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : SigBase<R, A...> {};
// Qualifiers and noexcept are part of a member function pointer's type, so each combination needs
// its own specialisation.
#define CORVA_LUA_MEMBER_TRAITS(QUAL)                         \
    template <class R, class C, class... A>                   \
    struct FnTraits<R (C::*)(A...) QUAL> : SigBase<R, A...> { \
        using Self = C;                                       \
    };
CORVA_LUA_MEMBER_TRAITS()
CORVA_LUA_MEMBER_TRAITS(const)
CORVA_LUA_MEMBER_TRAITS(noexcept)
CORVA_LUA_MEMBER_TRAITS(const noexcept)
CORVA_LUA_MEMBER_TRAITS(&)
CORVA_LUA_MEMBER_TRAITS(const&)
#undef CORVA_LUA_MEMBER_TRAITS

// Function pointers, member function pointers and function objects (lambdas).
template <class F>
struct CallTraits : FnTraits<F> {};
// Chosen when F has exactly one non-template operator(). With an overloaded or generic one, taking
// its address is ill-formed, the primary template is used instead, and FnTraits has no definition
// for it.
template <class F>
requires requires {
    &F::operator();
}
struct CallTraits<F> {
    using Op = FnTraits<decltype(&F::operator())>;
    using Ret = typename Op::Ret;
    using Args = typename Op::Args;
    using Self = void;
};

template <class F>
constexpr bool kIsMemberFunction = std::is_member_function_pointer_v<F>;

// ---- Parameters.

enum class ParamKind { Normal, OutWrap, OutMark, State, Rest };

template <class T>
struct IsOutWrap : std::false_type {};
template <class T>
struct IsOutWrap<Out<T>> : std::true_type {};

// The order of the tests matters: an Out<T> stays OutWrap even at a marked position, and a mark is
// looked at before the State and Rest types.
template <class A, bool Marked>
constexpr ParamKind KindFor() {
    using B = Bare<A>;
    if constexpr (IsOutWrap<B>::value) {
        return ParamKind::OutWrap;
    } else if constexpr (Marked) {
        static_assert(
            (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) ||
                std::is_pointer_v<A>,
            "an out parameter must be a T& or a T*");
        return ParamKind::OutMark;
    } else if constexpr (std::is_same_v<B, lua_State*>) {
        return ParamKind::State;
    } else if constexpr (std::is_same_v<B, Values>) {
        return ParamKind::Rest;
    } else {
        return ParamKind::Normal;
    }
}

// Uses exactly what Get returns, which need not be the parameter's type: a bound class gives T&,
// so nothing is copied here, and a unique_ptr argument gives an AdoptArg.
template <class A, ParamKind K>
struct HolderFor {
    using type = decltype(Convert<Bare<A>>::Get(std::declval<lua_State*>(), 0));
};
template <class A>
struct HolderFor<A, ParamKind::OutWrap> {
    using type = typename Bare<A>::value_type;
};
// The value itself, without pointer, reference or const, because the C++ function writes into
// storage that CallImpl keeps.
template <class A>
struct HolderFor<A, ParamKind::OutMark> {
    using type = std::remove_cvref_t<std::remove_pointer_t<std::remove_reference_t<A>>>;
};
template <class A>
struct HolderFor<A, ParamKind::State> {
    using type = lua_State*;
};
template <class A>
struct HolderFor<A, ParamKind::Rest> {
    using type = Values;
};

Values RestValues(lua_State* L, int first);  // value.cpp

template <class Outs, class R, class Args>
struct Invoker;

template <int... O, class R, class... A>
struct Invoker<OutArgs<O...>, R, std::tuple<A...>> {
    static constexpr size_t N = sizeof...(A);
    using ArgTuple = std::tuple<A...>;
    template <size_t I>
    using Arg = std::tuple_element_t<I, ArgTuple>;

    // Positions are 1-based and count C++ parameters only, without self. With OutArgs<2>, only the
    // parameter at I = 1 is marked.
    static constexpr bool Marked(int position) { return ((position == O) || ...); }

    static constexpr std::array<ParamKind, N> kKinds = []<size_t... I>(std::index_sequence<I...>) {
        return std::array<ParamKind, N>{KindFor<Arg<I>, Marked(static_cast<int>(I) + 1)>()...};
    }
    (std::index_sequence_for<A...>{});

    // Lua stack offset of each parameter, counting only those that take a Lua argument.
    static constexpr std::array<int, N> kOffset = [] {
        // For (Vector3, Hit&, float) with position 2 marked the offsets are 0, 1, 1 and kSlots is
        // 2. The out parameter takes no slot, so in a method, where first is 2, the float is read
        // at index 3.
        std::array<int, N> off{};
        int n = 0;
        for (size_t i = 0; i < N; ++i) {
            off[i] = n;
            if (kKinds[i] == ParamKind::Normal) ++n;
        }
        return off;
    }();
    static constexpr int kSlots = [] {
        int n = 0;
        for (ParamKind k : kKinds) n += k == ParamKind::Normal ? 1 : 0;
        return n;
    }();
    static constexpr bool kHasRest = [] {
        for (ParamKind k : kKinds) {
            if (k == ParamKind::Rest) return true;
        }
        return false;
    }();
    template <size_t I>
    static constexpr bool OptionalParam() {
        if constexpr (kKinds[I] == ParamKind::Normal) {
            return IsOptionalArg<Bare<Arg<I>>>();
        } else {
            return false;
        }
    }
    static constexpr std::array<bool, N> kOptional = []<size_t... I>(std::index_sequence<I...>) {
        return std::array<bool, N>{OptionalParam<I>()...};
    }
    (std::index_sequence_for<A...>{});
    // Arguments that must be present: up to the last one that may not be left out.
    static constexpr int kRequired = [] {
        // An optional parameter before a required one still counts: (int, const char*, int) needs
        // 3 arguments, while (int, const char*) needs 1.
        int req = 0;
        for (size_t i = 0; i < N; ++i) {
            if (kKinds[i] == ParamKind::Normal && !kOptional[i]) req = kOffset[i] + 1;
        }
        return req;
    }();

    template <size_t I>
    using Holder = typename HolderFor<Arg<I>, kKinds[I]>::type;

    template <size_t I>
    static Holder<I> Make(lua_State* L, int first) {
        constexpr ParamKind k = kKinds[I];
        if constexpr (k == ParamKind::Normal) {
            // May lie above the stack top when the argument was left out; Get then sees none,
            // which optional conversions accept and others reject with a TypeError.
            const int idx = first + kOffset[I];
            try {
                return Convert<Bare<Arg<I>>>::Get(L, idx);
            } catch (const TypeError& e) {
                // Adds the absolute stack index to the error, so the first argument of a method is
                // reported as 2, self being 1.
                throw ArgError{idx, e};
            }
        } else if constexpr (k == ParamKind::State) {
            return L;
        } else if constexpr (k == ParamKind::Rest) {
            // Rest has no slot of its own, so its offset equals the number of Normal parameters
            // before it: for (int, Values) called from index 1, it starts at index 2.
            return RestValues(L, first + kOffset[I]);
        } else {
            // Out values start value-initialised, so a number the function never writes comes back
            // as 0. The type must be default constructible.
            return Holder<I>{};
        }
    }

    template <size_t I, class H>
    static decltype(auto) Pass(H& h) {
        constexpr ParamKind k = kKinds[I];
        if constexpr (k == ParamKind::OutWrap) {
            // The temporary Out points into the holder tuple, which is where PushOuts later reads
            // the value.
            return Bare<Arg<I>>(h);
        } else if constexpr (k == ParamKind::OutMark) {
            if constexpr (std::is_pointer_v<Arg<I>>) {
                return &h;
            } else {
                return (h);
            }
        } else if constexpr (std::is_reference_v<Holder<I>> || std::is_lvalue_reference_v<Arg<I>>) {
            // References into Lua-held objects are never moved from.
            return (h);
        } else {
            // For a unique_ptr parameter this passes the AdoptArg on, and its conversion during
            // the call is what takes the object from Lua.
            return std::move(h);
        }
    }

    template <size_t I, class Tuple>
    static int PushOut(lua_State* L, Tuple& h) {
        if constexpr (kKinds[I] == ParamKind::OutWrap || kKinds[I] == ParamKind::OutMark) {
            // Holder is not a reference type here, so the value is pushed by value and Lua never
            // gets a pointer into the tuple, which dies with the call.
            return PushValue<Holder<I>>(L, std::move(std::get<I>(h)));
        } else {
            return 0;
        }
    }

    template <class Tuple, size_t... I>
    static int PushOuts([[maybe_unused]] lua_State* L, [[maybe_unused]] Tuple& h,
                        std::index_sequence<I...>) {
        // The comma fold runs left to right, so out values are returned in parameter order.
        int n = 0;
        ((n += PushOut<I>(L, h)), ...);
        return n;
    }

    // Calls f with the converted arguments and pushes its result, then the out values.
    template <class F, size_t... I>
    static int CallImpl(lua_State* L, [[maybe_unused]] int first, F&& f,
                        std::index_sequence<I...> seq) {
        // Braces force left-to-right conversion, so the first bad argument is the one reported.
        // All conversions finish before f runs, so a failure here means the function was not
        // entered.
        std::tuple<Holder<I>...> h{Make<I>(L, first)...};
        if constexpr (std::is_void_v<R>) {
            f(Pass<I>(std::get<I>(h))...);
            return PushOuts(L, h, seq);
        } else {
            // Keeps a returned reference as a reference. The cast below then gives an lvalue for R
            // = T&, which lets PushValue lend the object, and an rvalue for a plain T, which can
            // be moved.
            decltype(auto) r = f(Pass<I>(std::get<I>(h))...);
            const int n = PushValue<R>(L, static_cast<R&&>(r));
            return n + PushOuts(L, h, seq);
        }
    }

    template <class F>
    static int Call(lua_State* L, int first, F&& f) {
        return CallImpl(L, first, std::forward<F>(f), std::index_sequence_for<A...>{});
    }

    template <size_t I>
    static bool MatchOne(lua_State* L, int first, int present) {
        if constexpr (kKinds[I] == ParamKind::Normal) {
            // An argument beyond those present counts as a match, since Match has already checked
            // that kRequired are there.
            return kOffset[I] >= present || Convert<Bare<Arg<I>>>::Is(L, first + kOffset[I]);
        } else {
            return true;
        }
    }

    template <size_t... I>
    static bool MatchEach([[maybe_unused]] lua_State* L, [[maybe_unused]] int first,
                          [[maybe_unused]] int present, std::index_sequence<I...>) {
        return (MatchOne<I>(L, first, present) && ...);
    }

    static bool Match(lua_State* L, int first) {
        // With self at index 1, first is 2, so a stack of 3 values means 2 arguments. Too many
        // arguments rule out an overload, but a function bound alone goes straight to Invoke,
        // which ignores extras.
        const int present = lua_gettop(L) - first + 1;
        if (present < kRequired) return false;
        if (!kHasRest && present > kSlots) return false;
        return MatchEach(L, first, present, std::index_sequence_for<A...>{});
    }
};

// ---- Records: one per bound function, owned by the VM (or by a Lua userdata for
// C++ callables pushed as values).

template <class T>
T* SelfArg(lua_State* L, const ClassInfo* cls) {
    bool destroyed = false;
    if (void* p = ObjectAt(L, 1, cls, &destroyed)) return static_cast<T*>(p);
    // Reached for a missing self, a wrong type or a destroyed object; the flag tells the last case
    // apart.
    throw ArgError{1, TypeError{cls->name.c_str(), destroyed}};
}

// A member function of T (or of one of its C++ bases), called with self at index 1.
template <class T, class F, class Outs>
struct MemberRecord final : RecordBase {
    using Tr = CallTraits<F>;
    using Inv = Invoker<Outs, typename Tr::Ret, typename Tr::Args>;
    using R = typename Tr::Ret;
    F fn;
    // cls is not set here, but it must be before the first Invoke, because SelfArg looks self up
    // by it.
    explicit MemberRecord(F f) : fn(f) { method = true; }
    // Only arguments from index 2 on are compared; self is checked later, in Invoke.
    bool Match(lua_State* L) const override { return Inv::Match(L, 2); }
    int Invoke(lua_State* L) override {
        T* self = SelfArg<T>(L, cls);
        return Inv::Call(
            L, 2, [&](auto&&... a) -> R { return (self->*fn)(std::forward<decltype(a)>(a)...); });
    }
};

// A function pointer or function object; arguments from index 1.
template <class F, class Outs>
struct FreeRecord final : RecordBase {
    using Tr = CallTraits<F>;
    using Inv = Invoker<Outs, typename Tr::Ret, typename Tr::Args>;
    using R = typename Tr::Ret;
    F fn;
    explicit FreeRecord(F f) : fn(std::move(f)) {}
    bool Match(lua_State* L) const override { return Inv::Match(L, 1); }
    int Invoke(lua_State* L) override {
        // The explicit R matters: a deduced return type would turn a returned reference into a
        // copy.
        return Inv::Call(L, 1,
                         [&](auto&&... a) -> R { return fn(std::forward<decltype(a)>(a)...); });
    }
};

// Several functions under one name: the first whose parameters fit the arguments runs.
struct OverloadSet final : RecordBase {
    // Order is priority. With f(int) ahead of f(double), a call with 2.5 runs f(int) with 2, as
    // both accept any Lua number. The set does not delete these records.
    std::vector<RecordBase*> items;
    bool Match(lua_State* L) const override {
        for (const RecordBase* r : items) {
            if (r->Match(L)) return true;
        }
        return false;
    }
    int Invoke(lua_State* L) override {
        for (RecordBase* r : items) {
            // The choice is final: if the chosen record then fails to convert, say on a number out
            // of range, later ones are not tried.
            if (r->Match(L)) return r->Invoke(L);
        }
        throw NoOverload{};
    }
};

// Error texts at the boundary (binder.cpp); each leaves one string on the stack.
void PushArgError(lua_State* L, const RecordBase& rec, const ArgError& e);
void PushNoOverload(lua_State* L, const RecordBase& rec);
void PushErrorText(lua_State* L, const char* what);

// The lua_CFunction of every bound function; its upvalue is the record. Errors are turned
// into Lua errors only after every C++ object of the call has been destroyed.
template <class Rec>
int Thunk(lua_State* L) {
    Rec* rec = static_cast<Rec*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        // The qualified name skips virtual dispatch, so Rec must be the record's concrete type.
        return rec->Rec::Invoke(L);
    } catch (const ArgError& e) {
        PushArgError(L, *rec, e);
    } catch (const NoOverload&) {
        PushNoOverload(L, *rec);
    } catch (const TypeError& e) {
        PushErrorText(L, e.problem ? e.problem : "value of the wrong type");
    } catch (const Error& e) {
        lua_pushstring(L, e.what());  // a Lua error from a nested call: it has its position
    } catch (const std::exception& e) {
        PushErrorText(L, e.what());
    }
    // Raises the message that the handler left on top of the stack, and does not return.
    return lua_error(L);
}

// Rec is deduced from the pointer's static type and Thunk casts back to that same type, so pass
// the concrete record type, not a RecordBase*. Light userdata is not collected, so the record must
// outlive the closure.
template <class Rec>
void PushRecord(lua_State* L, Rec* rec) {
    lua_pushlightuserdata(L, rec);
    lua_pushcclosure(L, &Thunk<Rec>, 1);
}

template <class T>
int DestroyUserdata(lua_State* L) {
    if (void* p = lua_touserdata(L, 1)) {
        // Make a second call harmless: only the first destroys.
        auto* alive = static_cast<bool*>(static_cast<void*>(static_cast<char*>(p) + sizeof(T)));
        // The flag sits directly behind the T, at sizeof(T), where PushCallable placed it.
        if (*alive) {
            *alive = false;
            std::destroy_at(static_cast<T*>(p));
        }
    }
    return 0;
}

// Pushes a C++ callable as a Lua function that owns it (collected with the function).
template <class F>
void PushCallable(lua_State* L, F fn) {
    using Rec = FreeRecord<F, OutArgs<>>;
    void* mem = lua_newuserdata(L, sizeof(Rec) + sizeof(bool));
    Rec* rec = std::construct_at(static_cast<Rec*>(mem), std::move(fn));
    *static_cast<bool*>(static_cast<void*>(static_cast<char*>(mem) + sizeof(Rec))) = true;
    rec->name = "callback";
    rec->member = "callback";
    // The metatable is created per callable and exists only to run the destructor at collection.
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &DestroyUserdata<Rec>);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // Pops the userdata into the closure as its upvalue, leaving one function on the stack. Thunk
    // gets the record's address from it just as from light userdata.
    lua_pushcclosure(L, &Thunk<Rec>, 1);
}

}  // namespace lua::detail
