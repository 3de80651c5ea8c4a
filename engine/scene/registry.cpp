/*
 * Keeps one process-wide table from a component type's name to the functions that create, copy and
 * remap it. Create takes the name from the caller, while Clone and Remap use the component's own
 * TypeName(), so a type must be added under exactly that name. Clone does not call Remap; moving
 * references over is a separate step.
 */
#include "engine/scene/registry.h"

#include <map>
#include <mutex>

namespace engine {

namespace {
struct Entry {
    ComponentRegistry::Factory factory;
    ComponentRegistry::Cloner clone;
    ComponentRegistry::Remapper remap;
};
// The transparent comparator std::less<> allows lookup by string_view without building a
// std::string.
std::map<std::string, Entry, std::less<>>& Table() {
    static std::map<std::string, Entry, std::less<>> t;
    return t;
}
}  // namespace

void ComponentRegistry::Add(std::string name, Factory factory, Cloner clone, Remapper remap) {
    // Adding a name again replaces its whole entry.
    Table()[std::move(name)] = Entry{std::move(factory), std::move(clone), std::move(remap)};
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Table()) names.push_back(name);
    return names;
}

void ComponentRegistry::Remap(Component& copy, const ObjectMap& map) {
    auto it = Table().find(copy.TypeName());
    if (it != Table().end() && it->second.remap) it->second.remap(copy, map);
}

bool ComponentRegistry::Has(std::string_view name) {
    return Table().find(name) != Table().end();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    auto it = Table().find(name);
    if (it == Table().end() || !it->second.factory) return nullptr;
    return it->second.factory();
}

std::unique_ptr<Component> ComponentRegistry::Clone(const Component& source) {
    auto it = Table().find(source.TypeName());
    if (it == Table().end()) return nullptr;
    if (it->second.clone) return it->second.clone(source);
    // Without a cloner the result is newly made and takes no values from the source.
    return it->second.factory ? it->second.factory() : nullptr;
}

}  // namespace engine
