#pragma once
// Every hub event once: its name exactly as the scripts and the script bridge know it, and
// the argument types its publishers send and its subscribers take. CorvaMain's Notify and
// Subscribe take these (a wrong argument type does not compile); the string forms stay for
// names that arrive at run time.

#include <string>
#include <string_view>

#include "client/core/type_name.h"

namespace engine {
class AssetBundle;
}

namespace corva {

enum class DisType : int;
namespace Network {
class ProtoMessage;
}  // namespace Network

template <class... A>
struct HubEvent {
    std::string_view name;
};

namespace HubEvents {

// The application ends: the hot-update downloader and the network stop.
inline constexpr HubEvent<> SYS_OnApplicationQuit{"SYS_OnApplicationQuit"};
inline constexpr HubEvent<> SYS_OnValidate{"SYS_OnValidate"};
// A watched key went down: "A".."Z", "F1".."F15".
inline constexpr HubEvent<std::string> SYS_KeyDown{"SYS_KeyDown"};
// Start the Lua engine; the bundle of the scripts on the web runtime, null elsewhere.
inline constexpr HubEvent<engine::AssetBundle*> Logic_InitLuaEngine{"Logic_InitLuaEngine"};
inline constexpr HubEvent<> Logic_GameGC{"Logic_GameGC"};

inline constexpr HubEvent<> Network_InternetChanged{"Network_InternetChanged"};
inline constexpr HubEvent<Network::ProtoMessage> Network_RecvMessage{"Network_RecvMessage"};
// ip, port, whether it is the game server.
inline constexpr HubEvent<std::string, int, bool> Network_OnConnected{"Network_OnConnected"};
// ip, port, why, the error text.
inline constexpr HubEvent<std::string, int, DisType, std::string> Network_OnDisConnected{
    "Network_OnDisConnected"};

// A Lua call by name with its arguments; also a request of that name answering the results.
inline constexpr HubEvent<std::string, ObjectArray> Core_CallLua{"Core_CallLua"};
inline constexpr HubEvent<std::string> Core_DoLua{"Core_DoLua"};

// The native SDK's own messages.
inline constexpr HubEvent<std::string> SDK_CallBack{"SDK_CallBack"};
// Event name, then its values; strings travel as std::string, flags as bool.
inline constexpr HubEvent<ObjectArray> Device_OnDeviceEvent{"Device_OnDeviceEvent"};
inline constexpr HubEvent<bool> Debug_ShowDebug{"Debug_ShowDebug"};
// One answer of the chat library: its type and text.
inline constexpr HubEvent<int, std::string> ChatSDK_Call{"ChatSDK_Call"};

}  // namespace HubEvents

}  // namespace corva
