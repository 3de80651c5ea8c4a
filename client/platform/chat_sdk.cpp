/*
 * Connects the scripts to a native library found at run time. Commands go straight through a
 * looked-up function pointer, while answers cross from the library's threads through a
 * mutex-guarded queue that Update empties one by one. ChatSDKModule makes the hub the handler and
 * puts Update on the scheduler's list. Its Awake has to run before answers can arrive, and Release
 * stops delivery but leaves the native callback registered.
 */
#include "client/platform/chat_sdk.h"

#include <dlfcn.h>

#include <stdexcept>

#include "client/core/corva_main.h"
#include "client/core/scheduler_service.h"
#include "client/platform/platform_events.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

namespace {

using MessageFn = void (*)(int, const char*);
using SetCallbackFn = void (*)(ChatSDK::NativeCallback);

struct Library {
    MessageFn message = nullptr;
    SetCallbackFn setCallback = nullptr;
};

// Loaded on first use and kept for the process: its threads may call back at any time.
const Library& Load() {
    static std::mutex lock;
    static Library lib;
    // Held for the whole load, so two first callers cannot both open the library. Once filled, the
    // struct is not written again, which lets callers use the returned reference without the lock.
    std::lock_guard guard(lock);
    if (lib.message && lib.setCallback) return lib;
    const std::string path = ChatSDK::libraryPath.empty()
                                 ? "lib" + std::string(ChatSDK::DllName) + ".so"
                                 : ChatSDK::libraryPath;
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the library's symbols from resolving those of others.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read and may return null, so it is read once and tested.
        const char* why = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (why ? why : "unknown error"));
    }
    auto message = reinterpret_cast<MessageFn>(dlsym(handle, "NativeMessage"));
    auto setCallback = reinterpret_cast<SetCallbackFn>(dlsym(handle, "NativeSetCallback"));
    if (!message || !setCallback)
        throw std::runtime_error(path + " lacks NativeMessage or NativeSetCallback");
    // Stored only when both entries were found, so after a failure the next call tries to load
    // again.
    lib.message = message;
    lib.setCallback = setCallback;
    return lib;
}

}  // namespace

void ChatSDK::Awake(Handler sdkHandler) {
    SDKHandler = std::move(sdkHandler);
    Load().setCallback(&ChatSDK::OnNativeCallback);
}

void ChatSDK::Release() {
    // An answer arriving after Release is still queued, and stays there until Update runs again or
    // ClearMsg is called.
    SDKHandler = nullptr;
    ClearMsg();
}

void ChatSDK::ClearMsg() {
    std::lock_guard lock(SyncObject);
    NativeCBQueue.clear();
}

void ChatSDK::CallSDK(int type, const engine::device::JString& json) {
    // A null text reaches the library as a null pointer, distinct from an empty string.
    Load().message(type, json ? json->c_str() : nullptr);
}

int ChatSDK::OnNativeCallback(int type, const char* json) {
    // The text is copied because the pointer is the library's, and before locking to keep the lock
    // short.
    Message m{type, json ? std::string(json) : std::string()};
    std::lock_guard lock(SyncObject);
    NativeCBQueue.push_back(std::move(m));
    return 0;
}

void ChatSDK::Update() {
    Message m;
    Handler handler;
    {
        std::lock_guard lock(SyncObject);
        if (NativeCBQueue.empty()) return;
        m = std::move(NativeCBQueue.front());
        NativeCBQueue.pop_front();
        // Copied so that the handler runs without the lock: it may call ClearMsg or Release, which
        // would otherwise deadlock on this mutex or destroy the function being run.
        handler = SDKHandler;
    }
    // The message is already off the queue, so without a handler it is dropped.
    if (!handler) return;
    engine::Guarded(engine::LogType::Error,
                    "ChatSDK handler failed on message " + std::to_string(m.Type) + ": ",
                    [&] { handler(m.Type, m.Json); });
}

size_t ChatSDK::QueuedCount() {
    std::lock_guard lock(SyncObject);
    return NativeCBQueue.size();
}

// ---- module ----

void ChatSDKModule::_Publish(int type, const std::string& json) {
    CorvaMain::Instance()->Notify(HubEvents::ChatSDK_Call, type, json);
}

int ChatSDKModule::Awake() {
    // A load failure throws from here, before the update is added, so isOpen keeps its earlier
    // value.
    ChatSDK::Awake(&ChatSDKModule::_Publish);
    // The same action every time, so the update list holds it once.
    SchedulerService::AddUpdate(Action::From<&ChatSDK::Update>());
    updateAction = true;
    return 0;
}

int ChatSDKModule::Release() {
    if (updateAction) {
        SchedulerService::RemoveUpdate(Action::From<&ChatSDK::Update>());
        updateAction = false;
    }
    ChatSDK::Release();
    return 0;
}

void ChatSDKModule::CallSDK(int type, const engine::device::JString& json) {
    ChatSDK::CallSDK(type, json);
}

void ChatSDKModule::Bind(lua::Module& m) {
    lua::Class<ChatSDKModule>(m, "ChatSDKModule")
        .Static("Awake", &ChatSDKModule::Awake)
        .Static("Release", &ChatSDKModule::Release)
        .Static("CallSDK", &ChatSDKModule::CallSDK);
}

}  // namespace corva
