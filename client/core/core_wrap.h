/*
 * Compile-time string constants for hub events, each spelled exactly like the constant that holds
 * it.
 */
#pragma once
// Hub event names: area, underscore, event.

namespace corva {

struct CoreWrap {
    struct Events {
        static constexpr const char* Network_InternetChanged = "Network_InternetChanged";
        static constexpr const char* Network_OnConnected = "Network_OnConnected";
        // The capital C in "DisConnected" is part of the text, so code that writes the name by
        // hand must copy it, or it names another event.
        static constexpr const char* Network_OnDisConnected = "Network_OnDisConnected";
        static constexpr const char* Network_RecvMessage = "Network_RecvMessage";
        static constexpr const char* SYS_OnApplicationQuit = "SYS_OnApplicationQuit";
        static constexpr const char* Core_CallLua = "Core_CallLua";
        static constexpr const char* Core_DoLua = "Core_DoLua";
        static constexpr const char* Device_OnDeviceEvent = "Device_OnDeviceEvent";
        static constexpr const char* SDK_CallBack = "SDK_CallBack";
        static constexpr const char* ChatSDK_Call = "ChatSDK_Call";
        static constexpr const char* Debug_ShowDebug = "Debug_ShowDebug";
    };
};

}  // namespace corva
