#pragma once
// The content members of the scripting API: `GameHelper` forwards to these.

#include <string_view>

namespace engine {
class GameObject;
}
namespace lua {
class Module;
}

namespace corva {

struct ContentGameHelper {
    // A new instance of the built-in template of that name, or null (no such template, or
    // it would not build). Works before any bundle exists.
    static engine::GameObject* LoadGOFromResource(std::string_view resName);
};

}  // namespace corva
