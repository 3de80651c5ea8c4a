/*
 * Builds an attribute from a type and values known only at run time. A table maps each type and
 * its exact argument types to a factory; the built-in entries are added on the first lookup.
 * SubDrawerAttribute collects the types of its values, looks up the matching factory and calls it.
 * One mutex guards the table, and factories run outside it.
 */
#include "client/core/inspector_attributes.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "engine/core/log.h"

namespace corva {

namespace {

using Key = std::pair<std::type_index, std::vector<std::type_index>>;

struct Registry {
    std::mutex mutex;
    // Ordered by type, then argument types, so a type's constructors sit together for
    // IsPropertyAttribute.
    std::map<Key, AttributeConstructors::Factory> constructors;
};

Registry& Constructors() {
    static Registry registry;
    return registry;
}

void RegisterBuiltIns() {
    using namespace Qz::CustomAttributes;
    using S = std::string;
    using Strings = std::vector<std::string>;
    AttributeConstructors::Register<HeaderAttribute, S>();
    AttributeConstructors::Register<EnumAttirbute, S>();
    AttributeConstructors::Register<CustomLabelAttribute>();
    AttributeConstructors::Register<CustomLabelAttribute, S>();
    AttributeConstructors::Register<CustomLabelAttribute, S, S>();
    AttributeConstructors::Register<ArrayAttribute>();
    AttributeConstructors::Register<ArrayAttribute, S>();
    AttributeConstructors::Register<ArrayAttribute, S, S>();
    AttributeConstructors::Register<AssetToFilePathAttribute, S>();
    // Two strings here mean label and extension; three mean label, tooltips and extension.
    AttributeConstructors::Register<AssetToFilePathAttribute, S, S>();
    AttributeConstructors::Register<AssetToFilePathAttribute, S, S, S>();
    AttributeConstructors::Register<AssetToFilePathAttribute, S, S, std::type_index>();
    AttributeConstructors::Register<EnumLabelAttribute, S>();
    AttributeConstructors::Register<IntPopupAttribute, S, Strings, std::vector<int>>();
    AttributeConstructors::Register<MaskFieldAttribute, S, Strings>();
    AttributeConstructors::Register<PairedPropertyAttribute, S, S>();
    AttributeConstructors::Register<StringPopupAttribute, S, Strings, Strings>();
}

// Registration must not call Find or IsPropertyAttribute, which would re-enter this call_once
// before it finishes.
void EnsureBuiltIns() {
    static std::once_flag once;
    std::call_once(once, RegisterBuiltIns);
}

}  // namespace

void AttributeConstructors::Add(std::type_index type, std::vector<std::type_index> argTypes,
                                Factory factory) {
    auto& r = Constructors();
    std::lock_guard lock(r.mutex);
    r.constructors[Key{type, std::move(argTypes)}] = std::move(factory);
}

const AttributeConstructors::Factory* AttributeConstructors::Find(
    std::type_index type, std::span<const std::type_index> argTypes) {
    // Must precede the lock: the first call registers through Add, which takes the same
    // non-recursive mutex.
    EnsureBuiltIns();
    auto& r = Constructors();
    std::lock_guard lock(r.mutex);
    auto it = r.constructors.find(Key{type, {argTypes.begin(), argTypes.end()}});
    // Entries are never removed, so the address stays valid.
    return it == r.constructors.end() ? nullptr : &it->second;
}

bool AttributeConstructors::IsPropertyAttribute(std::type_index type) {
    EnsureBuiltIns();
    auto& r = Constructors();
    std::lock_guard lock(r.mutex);
    // An empty argument list sorts first within a type, so the search lands on the type's first
    // constructor even if none takes zero arguments. HeaderAttribute, registered with one string,
    // is found this way; an unregistered type lands on another type or the end.
    auto it = r.constructors.lower_bound(Key{type, {}});
    return it != r.constructors.end() && it->first.first == type;
}

}  // namespace corva

namespace corva::Qz::CustomAttributes {

namespace {

// "PNG" becomes ".png" and ".Prefab" becomes ".prefab". The lambda takes unsigned char because
// tolower is undefined for negative values other than EOF.
std::optional<std::string> NormalisedExtension(std::string_view ext) {
    if (ext.empty()) return std::nullopt;
    std::string out;
    if (ext.front() != '.') out.push_back('.');
    out.append(ext);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

AssetToFilePathAttribute::AssetToFilePathAttribute(std::string label, std::string_view assetExt)
    : Label(std::move(label)), AssetExt(NormalisedExtension(assetExt)) {}

AssetToFilePathAttribute::AssetToFilePathAttribute(std::string label, std::string tooltips,
                                                   std::string_view assetExt)
    : Label(std::move(label)),
      Tooltips(std::move(tooltips)),
      AssetExt(NormalisedExtension(assetExt)) {}

SubDrawerAttribute::SubDrawerAttribute(std::type_index type, const std::vector<std::any>& objects) {
    if (!AttributeConstructors::IsPropertyAttribute(type)) return;
    std::vector<std::type_index> argTypes;
    argTypes.reserve(objects.size());
    // Matching is exact, without conversions: a std::string finds HeaderAttribute's constructor,
    // while a string literal is held as const char* and finds none. The same exactness lets the
    // factory's any_cast succeed.
    for (const auto& o : objects) argTypes.emplace_back(o.type());
    const auto* make = AttributeConstructors::Find(type, argTypes);
    if (!make) {
        engine::Log::Info("GetConstructor Error");
        return;
    }
    SecondAttribute = (*make)(objects);
}

}  // namespace corva::Qz::CustomAttributes
