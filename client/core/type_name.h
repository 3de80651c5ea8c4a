#pragma once
// The short run-time type name the hub's error lines use: "nil" for null, else the
// simple name of the value's type ("String", "Int32", "Boolean", "Object[]", a class's
// own name).

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/object.h"

namespace corva {

// "object" values: an empty std::any is null.
using ObjectArray = std::vector<std::any>;

namespace detail {
// Names of the built-in value types, by their C++ type.
std::string_view BuiltinTypeName(const std::type_info& type);
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<engine::Ref<T>> : std::true_type {};
}  // namespace detail

struct GameObectExtends {
    template <class T>
    static std::string GetTypeName(const T& value) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, std::any>) {
            if (!value.has_value()) return "nil";
            return std::string(detail::BuiltinTypeName(value.type()));
        } else if constexpr (std::is_pointer_v<D>) {
            if (!value) return "nil";
            if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) return "String";
            else return GetTypeName(*value);
        } else if constexpr (detail::IsOptional<D>::value || detail::IsSharedPtr<D>::value) {
            if (!value) return "nil";
            return GetTypeName(*value);
        } else if constexpr (detail::IsRef<D>::value) {
            if (!value) return "nil";
            return GetTypeName(*value.get());
        } else if constexpr (std::is_polymorphic_v<D>) {
            return std::string(detail::BuiltinTypeName(typeid(value)));
        } else {
            return std::string(detail::BuiltinTypeName(typeid(D)));
        }
    }
};

}  // namespace corva
