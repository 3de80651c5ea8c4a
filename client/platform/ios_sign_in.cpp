/*
 * Carries sign-in answers from native code to script callbacks. SignIn stores a function in the
 * helper's static luaCallback; later the native entry copies its texts into a record and queues
 * it, and the queued step calls whatever function is stored by then. The three helpers follow the
 * same path with separate callbacks and record types.
 */
#include "client/platform/ios_sign_in.h"

#include "client/core/main_thread_action_queue.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

namespace {
// Native texts may be null; the records carry "" then.
std::string Text(const char* s) {
    // Building a std::string from a null pointer is undefined, hence the test.
    return s ? std::string(s) : std::string();
}
}  // namespace

void GoogleSignHelper::SignIn(std::function<void(GoogleSignature)> cb) {
    engine::Log::Info("Google SignIn");
    // Replaces any earlier callback. It is not cleared after an answer, so a later answer reaches
    // the same function again.
    luaCallback = std::move(cb);
}
// Only logs; the client id is ignored.
void GoogleSignHelper::InitWithClientId(const std::string&) {
    engine::Log::Info("Google InitWithClientId");
}
void GoogleSignHelper::initWithClientIdAndServerClientId(const std::string&, const std::string&) {
    engine::Log::Info("Google initWithClientIdAndServerClientId");
}
void GoogleSignHelper::callback(const char* payloadString, const char* error) {
    engine::Log::Info("Google Sign in callback");
    // The texts are copied before this returns, because the native pointers need not stay valid
    // until the queue runs.
    GoogleSignature record{Text(payloadString), Text(error)};
    MainThreadActionQueue::Add([record] {
        // Read when the queued step runs: if SignIn(A) is followed by SignIn(B) before that, B
        // gets the answer. With no callback set the answer is dropped.
        if (luaCallback) luaCallback(record);
    });
}

void AppleSignHelper::SignIn(std::function<void(AppleIdSignature)> cb) {
    engine::Log::Info("Apple id SignIn");
    luaCallback = std::move(cb);
}
void AppleSignHelper::callback(const char* payloadString, const char* error) {
    engine::Log::Info("AppleId Sign in callback");
    AppleIdSignature record{Text(payloadString), Text(error)};
    MainThreadActionQueue::Add([record] {
        if (luaCallback) luaCallback(record);
    });
}

void GameCenterHelper::SignIn(std::function<void(GameCenterSignature)> cb) {
    luaCallback = std::move(cb);
}
void GameCenterHelper::callback(const char* pid, const char* pName, const char* publicKeyUrl,
                                const char* signature, const char* salt, uint64_t timestamp,
                                const char* error) {
    engine::Log::Info("Game Center luaCallback");
    // Filled by position, so the arguments must keep the order of the struct's fields. As decimal
    // text the timestamp keeps all its digits, whereas a double is exact only up to 2^53.
    GameCenterSignature record{Text(pid),       Text(pName), Text(publicKeyUrl),
                               Text(signature), Text(salt),  std::to_string(timestamp),
                               Text(error)};
    MainThreadActionQueue::Add([record] {
        if (luaCallback) luaCallback(record);
    });
}

// ---- scripts ----

void GoogleSignature::Bind(lua::Module& m) {
    lua::Class<GoogleSignature>(m, "GoogleSignature")
        .Ctor<>()
        .Field("payloadString", &GoogleSignature::payloadString)
        .Field("error", &GoogleSignature::error);
}
void AppleIdSignature::Bind(lua::Module& m) {
    lua::Class<AppleIdSignature>(m, "AppleIdSignature")
        .Ctor<>()
        .Field("payloadString", &AppleIdSignature::payloadString)
        .Field("error", &AppleIdSignature::error);
}
void GameCenterSignature::Bind(lua::Module& m) {
    lua::Class<GameCenterSignature>(m, "GameCenterSignature")
        .Ctor<>()
        .Field("id", &GameCenterSignature::id)
        .Field("playerName", &GameCenterSignature::playerName)
        .Field("publicKeyUrl", &GameCenterSignature::publicKeyUrl)
        .Field("signature", &GameCenterSignature::signature)
        .Field("salt", &GameCenterSignature::salt)
        .Field("timestamp", &GameCenterSignature::timestamp)
        .Field("error", &GameCenterSignature::error);
}
void GoogleSignHelper::Bind(lua::Module& m) {
    // Scripts can also set luaCallback directly. The native entry, callback, is not exposed to
    // them.
    lua::Class<GoogleSignHelper>(m, "GoogleSignHelper")
        .Static("SignIn", &GoogleSignHelper::SignIn)
        .Static("InitWithClientId", &GoogleSignHelper::InitWithClientId)
        .Static("initWithClientIdAndServerClientId",
                &GoogleSignHelper::initWithClientIdAndServerClientId)
        .Static("luaCallback", &GoogleSignHelper::luaCallback);
}
void AppleSignHelper::Bind(lua::Module& m) {
    lua::Class<AppleSignHelper>(m, "AppleSignHelper")
        .Static("SignIn", &AppleSignHelper::SignIn)
        .Static("IsCurrentPlatformSupported", &AppleSignHelper::IsCurrentPlatformSupported)
        .Static("luaCallback", &AppleSignHelper::luaCallback);
}
void GameCenterHelper::Bind(lua::Module& m) {
    lua::Class<GameCenterHelper>(m, "GameCenterHelper")
        .Static("SignIn", &GameCenterHelper::SignIn)
        .Static("luaCallback", &GameCenterHelper::luaCallback);
}

}  // namespace corva
