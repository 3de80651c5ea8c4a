#pragma once
// Component types by name, from each class's Describe (engine/scene/describe.h): the
// factory of AddComponent, the copy of Instantiate and the reader of a template's stored
// fields all come from that one description.
//
//   ComponentTypes::Register<Light>();   // in the module's Register…Types()
//
// Registration is explicit: each module has one function that registers its types, called
// at start-up and by the test fixtures that need them. Registering again is harmless.
//
// Stored fields: every Property with a setter, Field and Stored, under its name, read with
// TemplateValue (template_value.h) when the template's component entry has the key (absent
// keys leave the fresh component's value), in declaration order, bases first; then every
// Read function. A bad value is reported naming the field; the other fields are still read.
//
// Event fields are stored as lists of calls (event_calls.h).
//
// Copies: a copyable component is copy-constructed; another is made fresh and given every
// stored field of the original. Either way, references to objects of the copied tree (for
// example a renderer of the same template) are moved over to their copies.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/assets/event_calls.h"
#include "engine/assets/template_fields.h"
#include "engine/assets/template_value.h"
#include "engine/scene/describe.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"

namespace engine {

namespace detail {

// Changes pointers and handles to objects of an original tree into their copies; true when
// something changed.
template <class V>
bool RemapValue(V& v, const ComponentRegistry::ObjectMap& map);

template <class V>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {
    using Target = X;
};

template <class T>
struct StoredEntry {
    std::string_view name;
    std::function<void(T&, const nlohmann::json&, TemplateContext&)> read;
    std::function<void(T&, const T&)> copy;
    std::function<bool(T&, const ComponentRegistry::ObjectMap&)> remap;
};

// The engine back-end of Describe: collects the stored members of T and of its described
// bases; script-only members cost nothing here.
template <class T>
class StoredMembers {
  public:
    std::vector<StoredEntry<T>> entries;
    std::vector<std::function<void(T&, const nlohmann::json&, TemplateContext&)>> reads;

    void ScriptName(std::string_view) {}
    template <class B>
    void Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base class");
        if constexpr (Described<B>) B::Describe(*this);
    }

    template <class G>
    void Property(std::string_view, G) {}  // read-only: script only
    template <class G, class S>
    void Property(std::string_view name, G getter, S setter) {
        Stored(name, std::move(getter), std::move(setter));
    }
    template <class M, class C>
    void Field(std::string_view name, M C::*field) {
        Stored(name, field);
    }

    template <class M, class C>
    void Stored(std::string_view name, M C::*field) {
        static_assert(std::is_base_of_v<C, T>, "not a member of this class");
        static_assert(!std::is_const_v<M>, "a stored field must be writable");
        static_assert(kHasTemplateValue<M>,
                      "no stored form for this field's type: make it script-only "
                      "(ScriptField) or give its type a TemplateValue");
        entries.push_back({name,
                           [field](T& self, const nlohmann::json& j, TemplateContext& ctx) {
                               ReadTemplateValue(j, ctx, self.*field);
                           },
                           [field](T& self, const T& from) { self.*field = from.*field; },
                           [field](T& self, const ComponentRegistry::ObjectMap& map) {
                               return RemapValue(self.*field, map);
                           }});
    }
    template <class G, class S>
    void Stored(std::string_view name, G getter, S setter) {
        using V = describe::SetterValue<S>;
        static_assert(kHasTemplateValue<V>,
                      "no stored form for this property's type: make it script-only "
                      "(ScriptProperty) or give its type a TemplateValue");
        entries.push_back(
            {name,
             [getter, setter](T& self, const nlohmann::json& j, TemplateContext& ctx) {
                 V v = static_cast<V>(std::invoke(getter, std::as_const(self)));
                 ReadTemplateValue(j, ctx, v);
                 std::invoke(setter, self, std::move(v));
             },
             [getter, setter](T& self, const T& from) {
                 std::invoke(setter, self, static_cast<V>(std::invoke(getter, from)));
             },
             [getter, setter](T& self, const ComponentRegistry::ObjectMap& map) {
                 V v = static_cast<V>(std::invoke(getter, std::as_const(self)));
                 if (!RemapValue(v, map)) return false;
                 std::invoke(setter, self, std::move(v));
                 return true;
             }});
    }

    template <class F>
    void Read(F fn) {
        reads.emplace_back(std::move(fn));
    }

    // Script-only members.
    template <class... A>
    void ScriptProperty(A&&...) {}
    template <class... A>
    void ScriptField(A&&...) {}
    template <class... A>
    void Method(A&&...) {}
    template <class... A>
    void Static(A&&...) {}
    template <class... A>
    void StaticProperty(A&&...) {}
    template <class... A>
    void Constant(A&&...) {}
    template <class... A>
    void Meta(A&&...) {}
    void Enum(std::string_view, std::initializer_list<EnumEntry>) {}
    template <class... A, class... F>
    void Ctor(F&&...) {}
    void Inline() {}

    static const StoredMembers& Of() {
        static const StoredMembers members = [] {
            StoredMembers m;
            T::Describe(m);
            return m;
        }();
        return members;
    }
};

// Reads the fields of j that T stores; throws one error naming every bad field after
// reading the good ones.
template <class T>
void ReadStored(T& self, const nlohmann::json& j, TemplateContext& ctx) {
    const auto& members = StoredMembers<T>::Of();
    std::string errors;
    for (const auto& e : members.entries) {
        auto it = j.find(e.name);
        if (it == j.end()) continue;
        try {
            e.read(self, *it, ctx);
        } catch (const std::exception& ex) {
            if (!errors.empty()) errors += "; ";
            errors += "'" + std::string(e.name) + "': " + ex.what();
        }
    }
    for (const auto& read : members.reads) {
        try {
            read(self, j, ctx);
        } catch (const std::exception& ex) {
            if (!errors.empty()) errors += "; ";
            errors += ex.what();
        }
    }
    if (!errors.empty()) throw TemplateValueError(errors);
}

template <class V>
bool RemapValue(V& v, const ComponentRegistry::ObjectMap& map) {
    if constexpr (IsRef<V>::value) {
        using X = typename IsRef<V>::Target;
        if (Object* p = v.get()) {
            if (auto* to = dynamic_cast<X*>(map(p)); to && to != p) {
                v = Ref<X>(to);
                return true;
            }
        }
        return false;
    } else if constexpr (std::is_pointer_v<V> &&
                         std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<V>>>) {
        using X = std::remove_pointer_t<V>;
        if (v) {
            if (auto* to = dynamic_cast<X*>(map(const_cast<std::remove_cv_t<X>*>(v)));
                to && to != v) {
                v = to;
                return true;
            }
        }
        return false;
    } else if constexpr (requires {
                             v.begin();
                             v.end();
                             typename V::value_type;
                         } &&
                         !std::is_same_v<V, std::string>) {
        bool changed = false;
        for (auto& x : v) changed = RemapValue(x, map) || changed;
        return changed;
    } else if constexpr (IsEvent<V>::value) {
        return RemapPersistentCalls(v.persistentCalls(), map);
    } else if constexpr (Described<V> && !std::is_base_of_v<Object, V>) {
        bool changed = false;
        for (const auto& e : StoredMembers<V>::Of().entries) changed = e.remap(v, map) || changed;
        return changed;
    } else {
        return false;
    }
}

}  // namespace detail

template <class R>
void ReadTemplateRecord(const nlohmann::json& j, TemplateContext& ctx, R& out) {
    if (!j.is_object()) throw TemplateValueError("an object expected");
    R v = out;
    detail::ReadStored(v, j, ctx);
    out = std::move(v);
}

class ComponentTypes {
  public:
    template <class T>
    static void Register() {
        static_assert(std::is_base_of_v<Component, T>, "not a component");
        static_assert(std::is_default_constructible_v<T>,
                      "a component type is default-constructible");
        const std::string name(T::kTypeName);
        // A template entry's "type" key names the component; a member stored under it would
        // read the type name as its value.
        for (const auto& e : detail::StoredMembers<T>::Of().entries)
            if (e.name == "type")
                throw std::logic_error(name + ": no stored member may be named \"type\"");
        ComponentRegistry::Cloner clone = [](const Component& c) -> std::unique_ptr<Component> {
            const T& from = static_cast<const T&>(c);
            if constexpr (std::is_copy_constructible_v<T>) {
                return std::make_unique<T>(from);
            } else {
                auto copy = std::make_unique<T>();
                for (const auto& e : detail::StoredMembers<T>::Of().entries) e.copy(*copy, from);
                return copy;
            }
        };
        ComponentRegistry::Remapper remap = [](Component& c,
                                               const ComponentRegistry::ObjectMap& map) {
            for (const auto& e : detail::StoredMembers<T>::Of().entries)
                (void)e.remap(static_cast<T&>(c), map);
        };
        ComponentRegistry::Add(
            name, [] { return std::make_unique<T>(); }, std::move(clone), std::move(remap));
        // Methods without arguments, for event calls stored with templates.
        detail::NoArgMethods<T> methods;
        T::Describe(methods);
        for (auto& [method, fn] : methods.methods)
            ComponentMethods::Add(name, method, [fn = std::move(fn)](Object& o) {
                if (auto* t = dynamic_cast<T*>(&o)) fn(*t);
            });
        TemplateFields::Add(name, [](Component& c, const nlohmann::json& f, TemplateContext& ctx) {
            if (auto* t = dynamic_cast<T*>(&c)) detail::ReadStored(*t, f, ctx);
        });
    }

    static bool Has(std::string_view name) { return ComponentRegistry::Has(name); }
    // Every registered type name, sorted.
    static std::vector<std::string> Names() { return ComponentRegistry::Names(); }
};

}  // namespace engine
