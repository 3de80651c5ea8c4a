#pragma once
// What the scripts may reach, as data: the client's own classes by the name the scripts use
// (namespaced ones under their namespace table), the callback types a Lua function may
// become, the value types that cross as copies with their members, and the members kept
// from the scripts. The start-up binder registers the classes and then holds the VM to this
// list (CheckBindings); the binding tests walk it.

#include <span>
#include <string_view>
#include <vector>

namespace lua {
class State;
}

namespace corva::startup {

struct VexaGenCfg {
    struct OwnClass {
        std::string_view name;  // as the scripts see it: "UIExpand.TableView"
        int subsystem;          // 1 to 9
    };
    struct CallbackType {
        std::string_view name;       // what the callback is for
        std::string_view signature;  // C++ form of the Lua function it becomes
    };
    struct GlobalName {
        std::string_view listed;  // "UIExpand.TableView"
        std::string_view bound;   // "TableView"
    };
    struct ValueType {
        std::string_view name;
        std::vector<std::string_view> members;
    };

    // The own classes of the scripting interface.
    static std::span<const OwnClass> OwnClasses();
    // Own classes a build of this client does not have yet: listed so the walk can say so,
    // never silently dropped.
    static std::span<const std::string_view> NotBuiltYet();
    // Own classes bound beyond the list: what the scripts reach through the binding layer's
    // reflection access elsewhere (C++ has none, so they are registered explicitly).
    static std::span<const std::string_view> ReflectionOnly();
    // Listed classes bound under their bare name instead of their namespace.
    static std::span<const GlobalName> UnderGlobalName();
    // The name a listed class is bound under when it is one of those; empty otherwise.
    static std::string_view GlobalNameOf(std::string_view listedName);
    // Client classes that must never be reachable.
    static std::span<const std::string_view> Hidden();
    // The callback types: the list's 55 and 1, then the binding layer's 6 defaults.
    static std::span<const CallbackType> CallbackTypes();
    // Value types passed without allocation, and the members the scripts read on them.
    static std::vector<std::string_view> GCOptimize();
    static std::vector<ValueType> AdditionalProperties();

    // Logs an error for every bound client class the lists do not allow, and for every
    // listed class that is not bound and not marked as not built; the number of both.
    static int CheckBindings(lua::State& vm);
};

}  // namespace corva::startup
