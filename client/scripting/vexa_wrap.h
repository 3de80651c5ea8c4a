#pragma once
// The one subscriber that turns hub events into calls of the scripts' functions: network,
// device, SDK, chat, key and Lua-call events go to fixed Lua functions through LuaHelper,
// and four events are handled here (quit, the VM's creation, a full collection, the debug
// switch). It also answers the "Core_CallLua" request and checks Escape and Home every
// frame. Created first at launch, disposed first at quit. Main thread only; not visible to
// the scripts.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "client/core/delegate.h"
#include "client/core/singleton.h"
#include "client/core/type_name.h"
#include "client/net/proto_message.h"
#include "engine/assets/asset_bundle.h"
#include "engine/input/input.h"
#include "lua/value.h"

namespace corva {

class VexaWrap : public Singleton<VexaWrap> {
  public:
    // The Android Home key.
    static constexpr engine::KeyCode kHomeKey = engine::KeyCode::Home;

    // The quit steps of services built later: the hot-update downloader's finish, then the
    // start-up manager's teardown (which closes every network link). Unset steps are skipped.
    struct QuitSteps {
        std::function<void()> finishHotUpdate;
        std::function<void()> destroyGameManager;
    };
    static inline QuitSteps quitSteps;

    using ReceiveFunc = lua::Function<void(int, std::span<const uint8_t>, bool, int64_t)>;

    // Client callbacks for the Home key; Remove takes out the last occurrence.
    void AddAndroidHomeDelegate(const Action& callback);
    void RemoveAndroidHomeDelegate(const Action& callback);

    // Whether "Network.OnReceivedMessage" has been looked up and kept.
    bool HasReceiveFunction() const { return static_cast<bool>(recviveMessageLuaFunc); }

    // The event names handled here, in subscription order.
    static const std::vector<const char*>& EventNames();

  protected:
    friend class Singleton<VexaWrap>;
    VexaWrap() = default;
    void OnCreate() override;
    void OnDispose() override;

  private:
    void _Update();
    void _CheckAndroidEscapeAndHome();
    void _OnValidate();
    void _OnApplicationQuit();
    void _OnKeyDown(const std::string& key);
    void _InitLuaEngine(engine::AssetBundle* const& bundle);
    void _OnGameGC();
    void _OnNetworkInternetChanged();
    void _OnNetworkRecvMessage(const Network::ProtoMessage& message);
    void _OnNetworkConnected(const std::string& ip, const int& port, const bool& isGameServer);
    void _OnNetworkDisConnected(const std::string& ip, const int& port, const DisType& type,
                                const std::string& error);
    void _OnDeviceEvent(const ObjectArray& args);
    void _OnSDKCallBack(const std::string& json);
    void _OnShowDebug(const bool& show);
    void _OnCallLua(const std::string& name, const ObjectArray& args);
    void _OnDoLua(const std::string& code);
    void _OnCallChatSDK(const int& type, const std::string& json);
    std::optional<ObjectArray> _OnCallLuaFuc(const std::string& name, const ObjectArray& args);

    void Subscriptions(bool subscribe);

    ReceiveFunc recviveMessageLuaFunc;
    std::vector<Action> androidHomeDelegate;
};

}  // namespace corva
