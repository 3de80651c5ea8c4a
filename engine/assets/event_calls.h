#pragma once
// Event calls stored with a template: an event field of a component is stored as a list of
//
//   [{"target": "Path/From/Root", "type": "ComponentType", "method": "MethodName"}, ...]
//
// each naming a component of the same template ("" is the root) and a method without
// arguments that the component type's description declares (d.Method). The calls are bound
// when the template is read; Instantiate moves them to the copy's components. An entry that
// names no object, no such component on it or no such method is logged and left out.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/assets/template_fields.h"
#include "engine/assets/template_value.h"
#include "engine/core/event.h"
#include "engine/scene/describe.h"
#include "engine/scene/registry.h"

namespace engine {

// The methods without arguments of each registered component type, by type and name.
class ComponentMethods {
  public:
    using Run = std::function<void(Object&)>;
    static void Add(std::string_view type, std::string_view method, Run run);
    static const Run* Find(std::string_view type, std::string_view method);
};

namespace detail {

// Binds the stored calls of j (the list above); throws only when j is not a list.
std::vector<PersistentCall> ReadPersistentCalls(const nlohmann::json& j, TemplateContext& ctx);
// Moves calls bound to components of an original tree over to their copies.
bool RemapPersistentCalls(std::vector<PersistentCall>& calls,
                          const ComponentRegistry::ObjectMap& map);

template <class V>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<Event<A...>> : std::true_type {};

// The back-end of Describe that keeps the methods callable without arguments.
template <class T>
class NoArgMethods {
  public:
    void ScriptName(std::string_view) {}
    template <class B>
    void Base() {
        if constexpr (Described<B>) B::Describe(*this);
    }
    template <class F, class... O>
    void Method(std::string_view name, F fn, O...) {
        if constexpr (requires { typename describe::Sig<F>::Args; }) {
            using S = describe::Sig<F>;
            using A = typename S::Args;
            if constexpr (S::kMember && std::tuple_size_v<A> == 0) {
                Keep(name, [fn](T& t) { (t.*fn)(); });
            } else if constexpr (!S::kMember && std::tuple_size_v<A> == 1) {
                using Self = std::remove_cvref_t<std::tuple_element_t<0, A>>;
                if constexpr (std::is_base_of_v<Self, T> &&
                              std::is_lvalue_reference_v<std::tuple_element_t<0, A>>)
                    Keep(name, [fn](T& t) { fn(t); });
            }
        }
    }
    template <class... X>
    void Property(X&&...) {}
    template <class... X>
    void Field(X&&...) {}
    template <class... X>
    void Stored(X&&...) {}
    template <class... X>
    void ScriptProperty(X&&...) {}
    template <class... X>
    void ScriptField(X&&...) {}
    template <class... X>
    void Read(X&&...) {}
    template <class... X>
    void Static(X&&...) {}
    template <class... X>
    void StaticProperty(X&&...) {}
    template <class... X>
    void Constant(X&&...) {}
    template <class... X>
    void Meta(X&&...) {}
    void Enum(std::string_view, std::initializer_list<EnumEntry>) {}
    template <class... X, class... F>
    void Ctor(F&&...) {}
    void Inline() {}

    std::vector<std::pair<std::string_view, std::function<void(T&)>>> methods;

  private:
    void Keep(std::string_view name, std::function<void(T&)> fn) {
        methods.emplace_back(name, std::move(fn));
    }
};

}  // namespace detail

template <class... A>
struct TemplateValue<Event<A...>> {
    static void Read(const nlohmann::json& j, TemplateContext& ctx, Event<A...>& out) {
        out.persistentCalls() = detail::ReadPersistentCalls(j, ctx);
    }
};

}  // namespace engine
