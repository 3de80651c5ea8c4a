#pragma once
// The shared vocabulary of type descriptions. A class (a component type, or a plain record
// stored inside one) states its script members and stored fields once, in a static
// function template every back-end visits:
//
//   template <class D>
//   static void Describe(D& d) {
//       d.template Base<Component>();                        // the declared base
//       d.Property("color", &Light::color, &Light::SetColor);  // script and stored
//       d.Field("range", &Light::range);                       // data member, both
//       d.Stored("bake", &Light::bake, &Light::SetBake);       // stored only
//       d.Property("isBaked", &Light::isBaked);                // read-only: script only
//       d.ScriptProperty("target", &Light::target, &Light::SetTarget);  // script only
//       d.ScriptField("cache", &Light::cache);
//       d.Method("Reset", &Light::Reset);                      // script only, as lua::Class
//       d.Read([](Light& l, const nlohmann::json& f, TemplateContext& ctx) { ... });
//   }
//
// Methods, statics, enums, constants, constructors and metamethods take the arguments of
// lua::Class<T>. `d.ScriptName("A.B")` (first) gives the Lua name when it is not the type
// name. The engine back-end (ComponentTypes, engine/assets/component_types.h) makes the
// factory, the copy and the template reader; the Lua back-end (lua::BindType, lua/describe.h)
// the binding.

#include <string_view>
#include <tuple>
#include <type_traits>

namespace engine {

// One named value of an enumeration, for d.Enum("Mode", {{"Off", Mode::Off}, ...}).
struct EnumEntry {
    std::string_view name;
    double value;
    template <class E>
    requires std::is_enum_v<E> || std::is_integral_v<E> EnumEntry(std::string_view n, E v)
        : name(n), value(static_cast<double>(v)) {}
};

// The Describe of a class itself (not one it inherits).
template <class T>
concept Described = requires {
    &T::template Describe<int>;
};

namespace describe {

template <class F>
struct Sig;
template <class R, class... A>
struct Sig<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool kMember = false;
};
#define CORVA_DESCRIBE_MEMBER_SIG(QUAL)       \
    template <class R, class C, class... A>   \
    struct Sig<R (C::*)(A...) QUAL> {         \
        using Ret = R;                        \
        using Args = std::tuple<A...>;        \
        static constexpr bool kMember = true; \
    };
CORVA_DESCRIBE_MEMBER_SIG()
CORVA_DESCRIBE_MEMBER_SIG(const)
CORVA_DESCRIBE_MEMBER_SIG(noexcept)
CORVA_DESCRIBE_MEMBER_SIG(const noexcept)
#undef CORVA_DESCRIBE_MEMBER_SIG
template <class F>
requires requires {
    &F::operator();
}
struct Sig<F> {
    using Op = Sig<decltype(&F::operator())>;
    using Ret = typename Op::Ret;
    using Args = typename Op::Args;
    static constexpr bool kMember = false;
};

// The value a setter takes: a member function's only parameter, or a free function's or
// lambda's second (after the object).
template <class S>
using SetterValue =
    std::remove_cvref_t<std::tuple_element_t<Sig<S>::kMember ? 0 : 1, typename Sig<S>::Args>>;

}  // namespace describe

}  // namespace engine
