/*
 * Gives each object an increasing id and a life record shared with its handles; destruction clears
 * the record's pointer, so handles that outlive the object read null.
 */
#include "engine/scene/object.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <typeindex>

namespace engine {

namespace {
std::atomic<int> gNextInstanceId{1};
}

Object::Object(std::string name)
    : name_(std::move(name)),
      instanceId_(gNextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      life_(std::make_shared<detail::Life>()) {
    life_->object = this;
}

Object::~Object() {
    life_->object = nullptr;
}

std::string_view ShortTypeName(const std::type_info& type) {
    static std::mutex mutex;
    static std::map<std::type_index, std::string> cache;
    std::lock_guard lock(mutex);
    // Entries are not erased and map nodes do not move, so the returned view stays valid after the
    // lock is released.
    auto [it, inserted] = cache.try_emplace(std::type_index(type));
    if (inserted) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        std::string full = status == 0 && demangled ? demangled : type.name();
        std::free(demangled);
        // Drop template arguments, then namespaces.
        if (auto lt = full.find('<'); lt != std::string::npos) full.resize(lt);
        // Must follow the cut at '<': in a::Foo<b::Bar> the last "::" would otherwise lie inside
        // the argument and leave "Bar>".
        if (auto colon = full.rfind("::"); colon != std::string::npos)
            full = full.substr(colon + 2);
        it->second = full;
    }
    return it->second;
}

std::string_view Object::TypeName() const {
    return ShortTypeName(typeid(*this));
}

}  // namespace engine
