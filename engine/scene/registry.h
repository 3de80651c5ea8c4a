#pragma once
// Component types by name: AddComponent by name, templates read from bundles, and copies
// made by Instantiate.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Cloner = std::function<std::unique_ptr<Component>(const Component&)>;
    // The copy of an object of the original tree, or null when it is outside the tree.
    using ObjectMap = std::function<Object*(Object*)>;
    // Moves a copy's references to objects of the copied tree over to their copies.
    using Remapper = std::function<void(Component&, const ObjectMap&)>;

    // The table under ComponentTypes::Register<T>() (engine/assets/component_types.h),
    // which fills every entry from the type's description.
    static void Add(std::string name, Factory factory, Cloner clone = {}, Remapper remap = {});
    static bool Has(std::string_view name);
    // Every registered name, sorted.
    static std::vector<std::string> Names();
    static std::unique_ptr<Component> Create(std::string_view name);
    // A copy through the registered cloner, else a fresh instance of the same type name.
    static std::unique_ptr<Component> Clone(const Component& source);
    static void Remap(Component& copy, const ObjectMap& map);
};

}  // namespace engine
