#pragma once
// The app-tracking authorisation of iOS. This build has no such prompt and answers
// "authorised" ("3"); `callback` is the native entry, callable from any thread.

#include <cstdint>
#include <functional>
#include <string>

namespace lua {
class Module;
}

namespace corva {

struct AppTrackingAuth {
    std::string status;
    static void Bind(lua::Module& m);
};

struct AppTrackingAuthHelper {
    using AppTrackingAuthCallback = void (*)(uint64_t status);
    static inline std::function<void(AppTrackingAuth)> luaCallback;
    // The callback gets "3" from the main-thread queue, never during the call.
    static void RequestAuthorization(std::function<void(AppTrackingAuth)> cb);
    static std::string AuthStatus() { return "3"; }
    static void OpenApplicationSetting();
    static void callback(uint64_t status);
    static void Bind(lua::Module& m);
};

}  // namespace corva
