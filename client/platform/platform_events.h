#pragma once
// The hub events this folder publishes, with their argument types. The script bridge turns
// each into its Lua call.
//   "SDK_CallBack"(string)            the native SDK's own messages
//   "Device_OnDeviceEvent"(object[])  event name, then its values
//   "Debug_ShowDebug"(bool)           the debug console on or off
//   "ChatSDK_Call"(int, string)       one answer of the chat library

#include <string_view>

#include "client/core/type_name.h"

namespace corva::PlatformEvents {

inline constexpr std::string_view SDK_CallBack = "SDK_CallBack";
inline constexpr std::string_view Device_OnDeviceEvent = "Device_OnDeviceEvent";
inline constexpr std::string_view Debug_ShowDebug = "Debug_ShowDebug";
inline constexpr std::string_view ChatSDK_Call = "ChatSDK_Call";

// "Device_OnDeviceEvent" with the array; strings travel as std::string, flags as bool.
void PublishDeviceEvent(const ObjectArray& args);

}  // namespace corva::PlatformEvents
