/*
 * Ties hub events to Lua: OnCreate registers the frame update, the event handlers and one request
 * handler, and OnDispose takes them back through the same Subscriptions list. Many handlers pass
 * their arguments straight to a named Lua function, while quitting, the VM's start and the debug
 * window are dealt with by code here. Two members steer the rest: the Lua function kept for
 * network messages, which stays empty until a game server connects, and the list of Home key
 * callbacks, looked at in the frame update.
 */
#include "client/scripting/vexa_wrap.h"

#include <algorithm>
#include <chrono>

#include "client/core/corva_main.h"
#include "client/core/debug.h"
#include "client/core/hub_events.h"
#include "client/core/scheduler_service.h"
#include "client/scripting/debugger_window.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/lua_helper.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace corva {

namespace {

namespace E = HubEvents;

// One call site serves both directions, so the list in Subscriptions cannot drift apart between
// adding and removing. The event's types and the handler's parameter types are deduced as separate
// packs because they need not be spelled alike: handlers take const references.
template <class... T, class... A>
void SubscribeOrNot(CorvaMain* hub, bool subscribe, const HubEvent<T...>& event,
                    Delegate<void(A...)> handler) {
    if (subscribe) {
        hub->Subscribe(event, std::move(handler));
    } else {
        hub->UnSubscribe(event, std::move(handler));
    }
}

}  // namespace

const std::vector<const char*>& VexaWrap::EventNames() {
    // Built on the first call and then shared. The entries are raw pointers into the events' own
    // names, not copies, so they hold as long as those names do. The order follows Subscriptions
    // line by line; an event added there needs its entry at the same place here.
    static const std::vector<const char*> names = {
        E::SYS_OnValidate.name.data(),
        E::SYS_OnApplicationQuit.name.data(),
        E::SYS_KeyDown.name.data(),
        E::Logic_InitLuaEngine.name.data(),
        E::Logic_GameGC.name.data(),
        E::Network_InternetChanged.name.data(),
        E::Network_RecvMessage.name.data(),
        E::Network_OnConnected.name.data(),
        E::Network_OnDisConnected.name.data(),
        E::Device_OnDeviceEvent.name.data(),
        E::SDK_CallBack.name.data(),
        E::Debug_ShowDebug.name.data(),
        E::Core_CallLua.name.data(),
        E::Core_DoLua.name.data(),
        E::ChatSDK_Call.name.data(),
    };
    return names;
}

void VexaWrap::OnCreate() {
    SchedulerService::AddUpdate(Action::Bind<&VexaWrap::_Update>(this));
    Subscriptions(true);
    // Core_CallLua is served twice under one name: as an event, where the Lua results are dropped,
    // and as this request, where the caller gets them back. Subscriptions handles the first kind,
    // SetCall the second.
    CorvaMain::Instance()
        ->SetCall<std::optional<ObjectArray>, const std::string&, const ObjectArray&>(
            E::Core_CallLua.name,
            Delegate<std::optional<ObjectArray>(
                const std::string&, const ObjectArray&)>::Bind<&VexaWrap::_OnCallLuaFuc>(this));
}

void VexaWrap::OnDispose() {
    SchedulerService::RemoveUpdate(Action::Bind<&VexaWrap::_Update>(this));
    // No reference to a Lua function may outlive the VM, which closes after this.
    recviveMessageLuaFunc = {};
    // The hub is asked for only while it exists, so disposal does not go through Instance() when
    // there is nothing to unsubscribe from. The kept Lua function is released above this check
    // because that must happen in either case.
    if (!CorvaMain::IsCreated()) return;
    Subscriptions(false);
    CorvaMain::Instance()
        ->UnSetCall<std::optional<ObjectArray>, const std::string&, const ObjectArray&>(
            E::Core_CallLua.name);
}

// Runs the same fifteen lines for both directions. On removal each handler is bound anew from the
// same method and object as on creation, so changing a binding here changes both sides together.
void VexaWrap::Subscriptions(bool on) {
    CorvaMain* hub = CorvaMain::Instance();
    using V = VexaWrap;
    SubscribeOrNot(hub, on, E::SYS_OnValidate, Delegate<void()>::Bind<&V::_OnValidate>(this));
    SubscribeOrNot(hub, on, E::SYS_OnApplicationQuit,
                   Delegate<void()>::Bind<&V::_OnApplicationQuit>(this));
    SubscribeOrNot(hub, on, E::SYS_KeyDown,
                   Delegate<void(const std::string&)>::Bind<&V::_OnKeyDown>(this));
    SubscribeOrNot(hub, on, E::Logic_InitLuaEngine,
                   Delegate<void(engine::AssetBundle* const&)>::Bind<&V::_InitLuaEngine>(this));
    SubscribeOrNot(hub, on, E::Logic_GameGC, Delegate<void()>::Bind<&V::_OnGameGC>(this));
    SubscribeOrNot(hub, on, E::Network_InternetChanged,
                   Delegate<void()>::Bind<&V::_OnNetworkInternetChanged>(this));
    SubscribeOrNot(
        hub, on, E::Network_RecvMessage,
        Delegate<void(const Network::ProtoMessage&)>::Bind<&V::_OnNetworkRecvMessage>(this));
    SubscribeOrNot(
        hub, on, E::Network_OnConnected,
        Delegate<void(const std::string&, const int&, const bool&)>::Bind<&V::_OnNetworkConnected>(
            this));
    SubscribeOrNot(hub, on, E::Network_OnDisConnected,
                   Delegate<void(const std::string&, const int&, const DisType&,
                                 const std::string&)>::Bind<&V::_OnNetworkDisConnected>(this));
    SubscribeOrNot(hub, on, E::Device_OnDeviceEvent,
                   Delegate<void(const ObjectArray&)>::Bind<&V::_OnDeviceEvent>(this));
    SubscribeOrNot(hub, on, E::SDK_CallBack,
                   Delegate<void(const std::string&)>::Bind<&V::_OnSDKCallBack>(this));
    SubscribeOrNot(hub, on, E::Debug_ShowDebug,
                   Delegate<void(const bool&)>::Bind<&V::_OnShowDebug>(this));
    SubscribeOrNot(
        hub, on, E::Core_CallLua,
        Delegate<void(const std::string&, const ObjectArray&)>::Bind<&V::_OnCallLua>(this));
    SubscribeOrNot(hub, on, E::Core_DoLua,
                   Delegate<void(const std::string&)>::Bind<&V::_OnDoLua>(this));
    SubscribeOrNot(hub, on, E::ChatSDK_Call,
                   Delegate<void(const int&, const std::string&)>::Bind<&V::_OnCallChatSDK>(this));
}

void VexaWrap::AddAndroidHomeDelegate(const Action& callback) {
    if (callback) androidHomeDelegate.push_back(callback);
}

void VexaWrap::RemoveAndroidHomeDelegate(const Action& callback) {
    auto it = std::find(androidHomeDelegate.rbegin(), androidHomeDelegate.rend(), callback);
    // A reverse iterator's base() points one element past the one it names, hence the step with
    // next. With [A, B, A] and A to remove, the search stops at index 2, next(it).base() is index
    // 2 again, and [A, B] remains. An unknown callback changes nothing.
    if (it != androidHomeDelegate.rend()) androidHomeDelegate.erase(std::next(it).base());
}

void VexaWrap::_Update() {
    _CheckAndroidEscapeAndHome();
}

// Escape wins: when both keys go down in the same frame, the script is told of Escape and the Home
// callbacks do not run.
void VexaWrap::_CheckAndroidEscapeAndHome() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        LuaHelper::CallLuaFunction("LuaGame.OnEscapeReleased", std::string());
        return;
    }
    if (engine::Input::GetKeyDown(kHomeKey) && !androidHomeDelegate.empty()) {
        // A copy: a callback may add or remove callbacks.
        const std::vector<Action> callbacks = androidHomeDelegate;
        for (const Action& cb : callbacks) cb();
    }
}

void VexaWrap::_OnValidate() {
    LuaHelper::CallLuaFunction("LuaGame.UpdateDebugConfig", std::string());
}

void VexaWrap::_OnApplicationQuit() {
    // The scripts say goodbye first, while the network and the other services still run;
    // a Lua error there still lets the remaining steps run, then reaches the hub's log.
    auto steps = [] {
        if (quitSteps.finishHotUpdate) quitSteps.finishHotUpdate();
        if (quitSteps.destroyGameManager) quitSteps.destroyGameManager();
    };
    try {
        // IsCreated keeps a quit without scripts from reaching for a Lua client that was not made.
        // When the goodbye throws, the steps run in the catch block and the same exception then
        // travels on; otherwise they run once below.
        if (LuaClient::IsCreated()) LuaClient::Instance()->SayGoodbye();
    } catch (...) {
        steps();
        throw;
    }
    steps();
}

void VexaWrap::_OnKeyDown(const std::string& key) {
    LuaHelper::CallLuaFunction("CustomKeyEvent.OnCustomKeyDown", key);
}

void VexaWrap::_InitLuaEngine(engine::AssetBundle* const& bundle) {
    // The bundle is stored before Instance() is called, so it is already in place if that call is
    // what creates the client and starts the VM.
    LuaClient::luaAB = bundle;
    engine::Log::Info("....InitLuaEngine!");
    // A failed start leaves the VM up without hooks; the hub logs the failure.
    LuaClient::Instance()->RethrowStartFailure();
}

void VexaWrap::_OnGameGC() {
    LuaHelper::GameGC();
}

void VexaWrap::_OnNetworkInternetChanged() {
    LuaHelper::CallLuaFunction("Network.OnInternetChanged", std::string());
}

void VexaWrap::_OnNetworkRecvMessage(const Network::ProtoMessage& message) {
    // Messages that arrive before the Lua receiver has been looked up are dropped here, not
    // queued.
    if (!recviveMessageLuaFunc) return;
    // The age on the monotonic clock: wall-clock changes must not make it jump.
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - message.queuedAt)
                         .count();
    // The bytes go over as a view of message.data, with no copy made at this point. The age is in
    // whole milliseconds and rounded down, so a message queued 12.9 ms ago reports 12.
    recviveMessageLuaFunc(static_cast<int>(message.op), std::span<const uint8_t>(message.data),
                          message.isGameServer, static_cast<int64_t>(age));
}

void VexaWrap::_OnNetworkConnected(const std::string& ip, const int& port,
                                   const bool& isGameServer) {
    // The receiver is looked up at the first game server connection and then kept, which spares a
    // lookup by name for each message. Without a VM, or when the script has no such function, it
    // stays empty and the next game server connection tries again. The lookup comes before the
    // OnConnected call below, so the receiver is ready by the time the script reacts.
    if (isGameServer && !recviveMessageLuaFunc) {
        if (lua::State* vm = LuaClient::GetMainState()) {
            recviveMessageLuaFunc =
                vm->Lookup<ReceiveFunc>("Network.OnReceivedMessage").value_or(ReceiveFunc{});
        }
    }
    LuaHelper::CallLuaFunction("Network.OnConnected", ip, port);
}

void VexaWrap::_OnNetworkDisConnected(const std::string& ip, const int& port, const DisType& type,
                                      const std::string& error) {
    LuaHelper::CallLuaFunction("Network.OnDisconnect", ip, port, type, error);
}

void VexaWrap::_OnDeviceEvent(const ObjectArray& args) {
    LuaHelper::Call("DeviceModel.OnDeviceEvent", args);
}

void VexaWrap::_OnSDKCallBack(const std::string& json) {
    LuaHelper::CallLuaFunction("SDKModel.OnSDKCall", json);
}

void VexaWrap::_OnShowDebug(const bool& show) {
    using namespace Core::Corva;
    if (show) {
        Debug::logType = LogLevel::ALL;
        engine::GameObject* go = Debug::GetInstance()->gameObject();
        DebuggerWindow* window = go->GetComponent<DebuggerWindow>();
        if (!window) {
            // The window is added once and afterwards switched on and off, so fullWindow gets its
            // start value here and later openings keep whatever it was changed to.
            window = go->AddComponent<DebuggerWindow>();
            window->fullWindow = false;
        }
        if (!window->enabled()) window->SetEnabled(true);
    } else {
        Debug::logType = LogLevel::Nothing;
        // Hiding reads mInstance directly instead of calling GetInstance, so switching debug off
        // does not create the debug object just to hide a window on it.
        if (Debug* d = Debug::mInstance.get()) {
            DebuggerWindow* window = d->gameObject()->GetComponent<DebuggerWindow>();
            if (window && window->enabled()) window->SetEnabled(false);
        }
    }
    Debug::bDebug = show;
}

void VexaWrap::_OnCallLua(const std::string& name, const ObjectArray& args) {
    LuaHelper::Call(name, args);
}

void VexaWrap::_OnDoLua(const std::string& code) {
    LuaHelper::Do(code);
}

void VexaWrap::_OnCallChatSDK(const int& type, const std::string& json) {
    LuaHelper::CallLuaFunction("ChatSDKModel.SDKHandle", type, json);
}

std::optional<ObjectArray> VexaWrap::_OnCallLuaFuc(const std::string& name,
                                                   const ObjectArray& args) {
    // An empty optional or an empty array is passed on as it comes from LuaHelper; nothing is
    // turned into a default here.
    return LuaHelper::Call(name, args);
}

}  // namespace corva
