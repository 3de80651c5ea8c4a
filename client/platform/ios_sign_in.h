#pragma once
// The iOS sign-in services (Google, Apple, Game Center). This build has no iOS plug-in:
// SignIn only records the callback. The static `callback` entries are what the plug-in
// calls, on any thread; they hand the answer to the main thread, where the callback set
// at that moment receives it.

#include <cstdint>
#include <functional>
#include <string>

namespace lua {
class Module;
}

namespace corva {

struct GoogleSignature {
    std::string payloadString;
    std::string error;
    static void Bind(lua::Module& m);
};

struct AppleIdSignature {
    std::string payloadString;
    std::string error;
    static void Bind(lua::Module& m);
};

struct GameCenterSignature {
    std::string id;
    std::string playerName;
    std::string publicKeyUrl;
    std::string signature;
    std::string salt;
    std::string timestamp;  // the native unsigned 64-bit value as decimal text
    std::string error;
    static void Bind(lua::Module& m);
};

struct GoogleSignHelper {
    using GoogleSignatureCallback = void (*)(const char* payloadString, const char* error);
    static inline std::function<void(GoogleSignature)> luaCallback;
    static void SignIn(std::function<void(GoogleSignature)> cb);
    static void InitWithClientId(const std::string& clientId);
    static void initWithClientIdAndServerClientId(const std::string& clientId,
                                                  const std::string& serverId);
    static void callback(const char* payloadString, const char* error);
    static void Bind(lua::Module& m);
};

struct AppleSignHelper {
    using AppleIdSignatureCallback = void (*)(const char* payloadString, const char* error);
    static inline std::function<void(AppleIdSignature)> luaCallback;
    static void SignIn(std::function<void(AppleIdSignature)> cb);
    static bool IsCurrentPlatformSupported() { return false; }
    static void callback(const char* payloadString, const char* error);
    static void Bind(lua::Module& m);
};

struct GameCenterHelper {
    using IdentityVerificationSignatureCallback = void (*)(const char* pid, const char* pName,
                                                           const char* publicKeyUrl,
                                                           const char* signature, const char* salt,
                                                           uint64_t timestamp, const char* error);
    static inline std::function<void(GameCenterSignature)> luaCallback;
    static void SignIn(std::function<void(GameCenterSignature)> cb);
    static void callback(const char* pid, const char* pName, const char* publicKeyUrl,
                         const char* signature, const char* salt, uint64_t timestamp,
                         const char* error);
    static void Bind(lua::Module& m);
};

}  // namespace corva
