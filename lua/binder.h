#pragma once
// Exposing C++ classes to the game scripts. Each class states its bindings in one static
// function that reads like a table of its Lua API:
//
//   void Foo::Bind(lua::Module& m) {
//       lua::Class<Foo>(m, "UIExpand.Foo")          // global table UIExpand, field Foo
//           .Base<Bar>()                             // Bar's members reach Foo; Foo passes as Bar
//           .Ctor<int>()                             // Foo.New(1) or Foo(1): owned by Lua
//           .Method("Get", &Foo::Get)                // obj:Get()
//           .Method("Get", static_cast<int (Foo::*)(int) const>(&Foo::Get))  // overload
//           .Method("TryGet", &Foo::TryGet, lua::OutArgs<2>{})  // ok, value = obj:TryGet(k)
//           .Property("value", &Foo::value, &Foo::SetValue)  // obj.value, obj.value = 2
//           .Field("x", &Foo::x)                     // obj.x read and write
//           .Static("Make", &Foo::Make)              // Foo.Make()
//           .Static("count", &Foo::sCount)           // Foo.count, a static variable
//           .Enum("Mode", {{"Off", 0}, {"On", 1}})   // Foo.Mode.On == 1
//           .Meta("__mul", [](Foo a, float s) { ... })  // a * 2; again = an overload
//           .Meta("__mul", [](float s, Foo a) { ... }); // 2 * a
//       lua::Enum(m, "DisType", {{"Initiative", 0}, {"Passive", 1}});
//   }
//
// Overloads (the same name registered again) are tried in registration order; the first
// whose parameters fit the argument count and types runs. Member names are looked up in the
// class, then its bases; methods before properties.
//
// Value classes (.Inline(), for vectors and the like) are copied on every push and stored
// inside their userdata; two pushes give two values, compared by their own __eq.
//
// Ownership: objects made by a Lua constructor, returned by value or as std::unique_ptr are
// Lua's and deleted when collected. Objects returned or passed as T* or T& are lent: C++
// keeps them and must keep them alive while Lua may use them; engine::Object classes are
// safe here, since their userdata reads as null once the object is destroyed, and using it
// raises "attempt to access 'Get' of a destroyed Foo". std::shared_ptr objects stay alive
// while Lua holds them. One native object is one Lua value: pushing it twice gives the same
// userdata, and == compares identity. Scripts test for a destroyed object with IsNull(obj)
// (true for nil too).
//
// Errors: a wrong argument raises "bad argument #2 to 'Foo.Get' (number expected, got
// string)" (positions count self as #1); a C++ exception raises a Lua error with its
// what() text, after the call's C++ objects have been destroyed.

#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/scene/describe.h"
#include "lua/call.h"
#include "lua/convert.h"
#include "lua/state.h"
#include "lua/value.h"
#include "lua/vm.h"

namespace lua {

namespace detail {

enum class Slot { Method, Getter, Setter, Static, StaticGetter, StaticSetter, Meta, New };

ClassInfo* OpenClass(Vm& vm, std::string_view name, std::type_index type, int typeId,
                     bool engineObject);
void AddBase(Vm& vm, ClassInfo* cls, ClassInfo* base, void* (*up)(void*));
// Adds a bound function to a class; a Method, Static or New name registered again becomes
// an overload set.
void AddMember(Vm& vm, ClassInfo* cls, Slot slot, std::string_view name,
               std::unique_ptr<RecordBase> rec, lua_CFunction thunk);
void AddFree(Vm& vm, std::string_view dottedName, std::unique_ptr<RecordBase> rec,
             lua_CFunction thunk);
// Sets the value on top of the stack (popped) under a dotted global name / in a class table.
void SetDotted(lua_State* L, std::string_view dottedName);
void SetClassValue(lua_State* L, const ClassInfo* cls, std::string_view name);

template <class Rec, class F>
std::unique_ptr<Rec> MakeRecord(F fn) {
    return std::make_unique<Rec>(std::move(fn));
}

}  // namespace detail

// A registration scope over one VM; classes' Bind functions take it.
class Module {
  public:
    explicit Module(State& state) : state_(state) {}
    State& state() const { return state_; }
    lua_State* L() const { return state_.L(); }

    // A function under a global name ("Print" or "GameUtil.Print"); again = an overload.
    template <class F, int... P>
    Module& Func(std::string_view name, F fn, OutArgs<P...> = {}) {
        using Rec = detail::FreeRecord<F, OutArgs<P...>>;
        auto rec = detail::MakeRecord<Rec>(std::move(fn));
        rec->name = std::string(name);
        rec->member = rec->name;
        detail::AddFree(state_.vm(), name, std::move(rec), &detail::Thunk<Rec>);
        return *this;
    }
    // A value under a global name.
    template <class V>
    Module& Set(std::string_view name, V&& value) {
        lua_State* L = state_.L();
        lua::Push(L, std::forward<V>(value));
        detail::SetDotted(L, name);
        return *this;
    }

  private:
    State& state_;
};

// One named value of an enumeration; values pass as plain numbers. The same record as the
// enumerations of type descriptions.
using EnumValue = engine::EnumEntry;

// A table of named numbers under a global name, e.g. DisType.Initiative == 0.
void Enum(Module& m, std::string_view name, std::initializer_list<EnumValue> values);

template <class T>
class Class {
  public:
    // Registers T under name, or reopens it to add members.
    Class(Module& m, std::string_view name)
        : vm_(m.state().vm()),
          cls_(detail::OpenClass(vm_, name, std::type_index(typeid(T)), detail::TypeId<T>(),
                                 std::is_base_of_v<engine::Object, T>)) {}

    // Marks T as a value class: instances pushed by value (or through a pointer or
    // reference) are copies stored inside their userdata, with no heap block and no identity
    // cache entry, and they never pass to C++ ownership. Give it == through Meta("__eq").
    Class& Inline() {
        static_assert(detail::kInlineable<T>,
                      "an inline value class is a copyable, non-polymorphic class");
        cls_->inlineValue = true;
        return *this;
    }

    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
        detail::ClassInfo* base = vm_.Find(detail::TypeId<B>());
        if (!base) throw Error("base class of " + cls_->name + " is not registered yet");
        detail::AddBase(vm_, cls_, base,
                        [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }

    // A constructor from these argument types; the object belongs to Lua. Aggregates (plain
    // value records) are brace-initialised: not every compiler takes them in parentheses.
    template <class... A>
    Class& Ctor() {
        if constexpr (std::is_constructible_v<T, A...>) {
            return Ctor([](A... a) { return std::make_unique<T>(std::forward<A>(a)...); });
        } else {
            static_assert(std::is_aggregate_v<T>, "no such constructor");
            return Ctor([](A... a) { return std::make_unique<T>(T{std::forward<A>(a)...}); });
        }
    }
    // A factory as constructor: its result type decides ownership (see the top).
    template <class F>
    Class& Ctor(F factory) {
        return AddFree<F, OutArgs<>>(detail::Slot::New, "New", std::move(factory), false);
    }

    template <class F, int... P>
    Class& Method(std::string_view name, F fn, OutArgs<P...> = {}) {
        if constexpr (detail::kIsMemberFunction<F>) {
            using Rec = detail::MemberRecord<T, F, OutArgs<P...>>;
            return Add<Rec>(detail::Slot::Method, name, detail::MakeRecord<Rec>(fn), true);
        } else {
            // A free function whose first parameter is the object.
            return AddFree<F, OutArgs<P...>>(detail::Slot::Method, name, std::move(fn), true);
        }
    }

    template <class G>
    Class& Property(std::string_view name, G getter) {
        AddAccessor(detail::Slot::Getter, name, std::move(getter));
        return *this;
    }
    template <class G, class S>
    Class& Property(std::string_view name, G getter, S setter) {
        AddAccessor(detail::Slot::Getter, name, std::move(getter));
        AddAccessor(detail::Slot::Setter, name, std::move(setter));
        return *this;
    }

    // A data member, read-only when it is const.
    template <class M, class C>
    Class& Field(std::string_view name, M C::*field) {
        static_assert(std::is_base_of_v<C, T>, "not a member of this class");
        using V = std::remove_cv_t<M>;
        AddAccessor(detail::Slot::Getter, name,
                    [field](const T& self) -> V { return self.*field; });
        if constexpr (!std::is_const_v<M>) {
            AddAccessor(detail::Slot::Setter, name,
                        [field](T& self, const V& v) { self.*field = v; });
        }
        return *this;
    }

    // A static function, or a static variable (read-only when const) given by its address.
    template <class F, int... P>
    Class& Static(std::string_view name, F fn, OutArgs<P...> = {}) {
        if constexpr (std::is_pointer_v<F> && !std::is_function_v<std::remove_pointer_t<F>>) {
            using V = std::remove_cv_t<std::remove_pointer_t<F>>;
            AddFree<>(
                detail::Slot::StaticGetter, name, [fn]() -> V { return *fn; }, false);
            if constexpr (!std::is_const_v<std::remove_pointer_t<F>>) {
                AddFree<>(
                    detail::Slot::StaticSetter, name, [fn](const V& v) { *fn = v; }, false);
            }
            return *this;
        } else {
            return AddFree<F, OutArgs<P...>>(detail::Slot::Static, name, std::move(fn), false);
        }
    }
    template <class G>
    Class& StaticProperty(std::string_view name, G getter) {
        return AddFree<G, OutArgs<>>(detail::Slot::StaticGetter, name, std::move(getter), false);
    }
    template <class G, class S>
    Class& StaticProperty(std::string_view name, G getter, S setter) {
        AddFree<G, OutArgs<>>(detail::Slot::StaticGetter, name, std::move(getter), false);
        return AddFree<S, OutArgs<>>(detail::Slot::StaticSetter, name, std::move(setter), false);
    }
    // A value in the class table.
    template <class V>
    Class& Constant(std::string_view name, V&& value) {
        lua_State* L = vm_.L;
        lua::Push(L, std::forward<V>(value));
        detail::SetClassValue(L, cls_, name);
        return *this;
    }
    // A nested table of named numbers, e.g. Foo.Mode.On.
    Class& Enum(std::string_view name, std::initializer_list<EnumValue> values) {
        lua_State* L = vm_.L;
        lua_createtable(L, 0, static_cast<int>(values.size()));
        for (const EnumValue& v : values) {
            lua_pushlstring(L, v.name.data(), v.name.size());
            lua_pushnumber(L, v.value);
            lua_rawset(L, -3);
        }
        detail::SetClassValue(L, cls_, name);
        return *this;
    }
    // A metamethod such as "__add", "__lt", "__len", "__concat", "__call" or "__tostring".
    template <class F>
    Class& Meta(std::string_view event, F fn) {
        if constexpr (detail::kIsMemberFunction<F>) {
            using Rec = detail::MemberRecord<T, F, OutArgs<>>;
            return Add<Rec>(detail::Slot::Meta, event, detail::MakeRecord<Rec>(fn), true);
        } else {
            return AddFree<F, OutArgs<>>(detail::Slot::Meta, event, std::move(fn), false);
        }
    }

    const std::string& name() const { return cls_->name; }

  private:
    template <class Rec>
    Class& Add(detail::Slot slot, std::string_view member, std::unique_ptr<Rec> rec, bool method) {
        rec->name = cls_->name + "." + std::string(member);
        rec->member = std::string(member);
        rec->cls = cls_;
        rec->method = method;
        detail::AddMember(vm_, cls_, slot, member, std::move(rec), &detail::Thunk<Rec>);
        return *this;
    }
    template <class F, class Outs = OutArgs<>>
    Class& AddFree(detail::Slot slot, std::string_view member, F fn, bool method) {
        using Rec = detail::FreeRecord<F, Outs>;
        return Add<Rec>(slot, member, detail::MakeRecord<Rec>(std::move(fn)), method);
    }
    template <class F>
    void AddAccessor(detail::Slot slot, std::string_view name, F fn) {
        if constexpr (detail::kIsMemberFunction<F>) {
            using Rec = detail::MemberRecord<T, F, OutArgs<>>;
            Add<Rec>(slot, name, detail::MakeRecord<Rec>(fn), true);
        } else {
            AddFree<F, OutArgs<>>(slot, name, std::move(fn), true);
        }
    }

    detail::Vm& vm_;
    detail::ClassInfo* cls_;
};

}  // namespace lua
