#pragma once
// The bridge to the native chat library "native-api": the scripts send numbered commands
// with a JSON text; the library answers on its own threads into a locked queue, and the
// main thread hands at most one answer per frame to the hub as "ChatSDK_Call"(type, json).
// The bridge never reads the texts; a null answer text arrives as "".

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/device/java_bridge.h"

namespace lua {
class Module;
}

namespace corva {

class ChatSDK {
  public:
    static constexpr std::string_view DllName = "native-api";

    enum MessageType {
        Init = 100,
        Pause = 101,
        Resume = 102,
        Restart = 103,
        Stop = 104,
        Chat_ShowUI = 200,
        Chat_HideUI = 201,
        Chat_ShowUI_GroupChat = 202,
        Chat_ShowUI_FriendChat = 203,
        Chat_ShowUI_WorldChat = 204,
        Chat_ShowUI_RoomChat = 205,
        Chat_ShowUI_SessionList = 206,
        Chat_ShowUI_AddContact = 207,
        Chat_ShowUI_NewFriendReq = 208,
        Chat_ShowUI_CustomGroupChat = 209,
        Chat_ShowUI_UserProfile = 210,
        Chat_ShowUI_ShareModal = 211,
        ChatCB_NewMessage = 300,
        ChatCB_MessageUnreadCount = 301,
        ChatCB_UI_Show = 302,
        ChatCB_UI_Hide = 303,
        ChatCB_PlayBattleVideo = 304,
        ChatCB_ChatCommand = 305,
        ChatCB_GetUserInfo = 306,
        ChatCB_SendNewMessage = 307,
        ChatCB_ChatMessageList = 308,
        ChatCB_ShowUI_AllianceModal = 309,
        ChatCB_ShowUI_SharModal = 310,
        Chat_Net_OnConnected = 1000,
        Chat_Net_MessageReceived = 1001,
        Chat_Net_MessageSend = 1002,
        Chat_Net_OnConnectLost = 1003,
    };

    struct Message {
        int Type = 0;
        std::string Json;
    };
    using NativeCallback = int (*)(int type, const char* json);
    using Handler = std::function<void(int, const std::string&)>;

    // Where the library is loaded from: this path when set, else "libnative-api.so" on the
    // system's library path. Read at the first load; the library then stays loaded.
    static inline std::string libraryPath;

    // Stores the handler and registers the answer callback with the library. A library
    // that cannot be loaded, or lacks an entry, throws std::runtime_error.
    static void Awake(Handler sdkHandler);
    static void Release();
    static void ClearMsg();
    // Sends the command synchronously on the calling (main) thread.
    static void CallSDK(int type, const engine::device::JString& json);
    // The library's callback; any thread, does nothing but enqueue.
    static int OnNativeCallback(int type, const char* json);
    // One queued answer to the handler, outside the lock; a failing handler loses only it.
    static void Update();
    static size_t QueuedCount();

  private:
    static inline std::mutex SyncObject;
    static inline std::deque<Message> NativeCBQueue;
    static inline Handler SDKHandler;
};

// The scripts' side: open, close, send.
class ChatSDKModule {
  public:
    static int Awake();
    static int Release();
    static void CallSDK(int type, const engine::device::JString& json);
    static bool isOpen() { return updateAction; }
    static void Bind(lua::Module& m);

  private:
    static void _Publish(int type, const std::string& json);
    static inline bool updateAction = false;
};

}  // namespace corva
