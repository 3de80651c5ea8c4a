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

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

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

// Parenting, aligned children, safe destruction and the type name of the hub's error lines.
// Client code only.
struct GameObectExtends {
    // Under `parent`'s transform, or to the top level for null; the world position stays.
    static void SetParent(engine::GameObject* obj, engine::GameObject* parent);
    static void SetParent(engine::GameObject* obj, engine::Transform* parent);
    // SetParent, then local position zero.
    static void SetParentAndAlignPos(engine::GameObject* obj, engine::GameObject* parent);
    static void SetParentAndAlignPos(engine::GameObject* obj, engine::Transform* parent);
    // A new empty object named `name`, placed with SetParentAndAlignPos.
    static engine::GameObject* AddChildAndAlignPos(engine::GameObject* parent,
                                                   std::string_view name);
    // Destroys the object when it is not null (or already destroyed).
    static void SafeRelease(engine::GameObject* obj);

    template <class T>
    static std::string GetTypeName(const T& value) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, std::any>) {
            if (!value.has_value()) return "nil";
            return std::string(detail::BuiltinTypeName(value.type()));
        } else if constexpr (std::is_pointer_v<D>) {
            if (!value) return "nil";
            if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
                return "String";
            else
                return GetTypeName(*value);
        } else if constexpr (detail::IsOptional<D>::value || detail::IsSharedPtr<D>::value) {
            if (!value) return "nil";
            return GetTypeName(*value);
        } else if constexpr (detail::IsRef<D>::value) {
            if (!value) return "nil";
            return GetTypeName(*value.get());
        } else if constexpr (std::is_base_of_v<engine::Object, D>) {
            // Engine objects name themselves (a component's class name).
            return std::string(value.TypeName());
        } else if constexpr (std::is_polymorphic_v<D>) {
            return std::string(detail::BuiltinTypeName(typeid(value)));
        } else {
            return std::string(detail::BuiltinTypeName(typeid(D)));
        }
    }
};

}  // namespace corva
