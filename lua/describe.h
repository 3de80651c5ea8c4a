#pragma once
// The Lua back-end of a class's Describe (engine/scene/describe.h): binds T as lua::Class<T>
// does, under T::kTypeName (or the name given by d.ScriptName). Stored-only members and Read
// functions are left out. A declared base that is not bound yet in this VM is an error, as
// for lua::Class<T>::Base: bind bases first.
//
//   lua::BindType<engine::Light>(m);

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/scene/describe.h"
#include "lua/binder.h"

namespace lua {

namespace detail {

template <class T>
class ScriptMembers {
  public:
    ScriptMembers(Module& m, std::string_view name) : m_(m), name_(name) {}

    void ScriptName(std::string_view name) {
        if (cls_) throw Error("ScriptName of " + cls_->name() + " comes first in Describe");
        name_ = name;
    }
    template <class B>
    void Base() {
        cls().template Base<B>();
    }
    void Inline() { cls().Inline(); }

    template <class G>
    void Property(std::string_view name, G getter) {
        cls().Property(name, std::move(getter));
    }
    template <class G, class S>
    void Property(std::string_view name, G getter, S setter) {
        cls().Property(name, std::move(getter), std::move(setter));
    }
    template <class... A>
    void ScriptProperty(std::string_view name, A... accessors) {
        cls().Property(name, std::move(accessors)...);
    }
    template <class M, class C>
    void Field(std::string_view name, M C::*field) {
        cls().Field(name, field);
    }
    template <class M, class C>
    void ScriptField(std::string_view name, M C::*field) {
        cls().Field(name, field);
    }
    template <class... A>
    void Stored(A&&...) {}
    template <class F>
    void Read(F) {}

    template <class F, class... O>
    void Method(std::string_view name, F fn, O... outs) {
        cls().Method(name, std::move(fn), outs...);
    }
    template <class F, class... O>
    void Static(std::string_view name, F fn, O... outs) {
        cls().Static(name, std::move(fn), outs...);
    }
    template <class... A>
    void StaticProperty(std::string_view name, A... accessors) {
        cls().StaticProperty(name, std::move(accessors)...);
    }
    template <class V>
    void Constant(std::string_view name, V&& value) {
        cls().Constant(name, std::forward<V>(value));
    }
    void Enum(std::string_view name, std::initializer_list<EnumValue> values) {
        cls().Enum(name, values);
    }
    template <class F>
    void Meta(std::string_view event, F fn) {
        cls().Meta(event, std::move(fn));
    }
    template <class... A, class... F>
    void Ctor(F... factory) {
        if constexpr (sizeof...(F) == 0) {
            cls().template Ctor<A...>();
        } else {
            cls().Ctor(std::move(factory)...);
        }
    }

    // Opens the class when Describe has bound nothing (a type with no script members).
    Class<T>& cls() {
        if (!cls_) cls_.emplace(m_, name_);
        return *cls_;
    }

  private:
    Module& m_;
    std::string name_;
    std::optional<Class<T>> cls_;
};

}  // namespace detail

template <class T>
void BindType(Module& m) {
    static_assert(engine::Described<T>, "T has no Describe");
    std::string_view name;
    if constexpr (requires { T::kTypeName; }) {
        name = T::kTypeName;
    }
    detail::ScriptMembers<T> members(m, name);
    T::Describe(members);
    members.cls();
}

}  // namespace lua
