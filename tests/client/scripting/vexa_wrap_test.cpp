// Event routing to Lua through the real VM: every routed event, the received-message
// function's one look-up, the quit order, the VM's creation, requests and the debug switch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/core/hub_events.h"
#include "client/scripting/debugger_window.h"
#include "client/scripting/game_helper.h"
#include "client/scripting/lua_helper.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;
namespace E = HubEvents;

// Each test acts by notifying the hub, not by calling handlers, so the hub's lookup and argument
// matching are exercised along with the router. What Lua received is read back from `events`,
// which the routing scripts fill through Record, and failures are read from the log.
class VexaWrapTest : public ScriptingTest {
  protected:
    // The router first, as at launch, then the VM through its creation event.
    // The log keeps the start's lines until the next Clear.
    void Launch(const std::string& set = "routing") {
        // The hub is created first because the router and the VM both hang on its events. The
        // script folder is set before the creation event, since that event starts the VM and runs
        // the scripts found there.
        CorvaMain::Instance();
        VexaWrap::Instance();
        UseScripts(set);
        log.Clear();
        // The cast gives the argument the type AssetBundle pointer. A bare nullptr would travel as
        // std::nullptr_t, and handlers are matched by argument type.
        hub()->Notify("Logic_InitLuaEngine", static_cast<engine::AssetBundle*>(nullptr));
        // Drops the "binder" entry that the fixture adds while the VM is being set up, along with
        // whatever the scripts recorded during start, so a test sees only its own events.
        events.clear();
    }
    CorvaMain* hub() { return CorvaMain::Instance(); }
    // The message is stamped with the current time, so its age starts near zero. A test that needs
    // an old message moves queuedAt back itself.
    static Network::ProtoMessage Message(uint16_t op, std::string body, bool gameServer) {
        return Network::ProtoMessage(op, gameServer, Network::ProtoMessage::WallClock::now(),
                                     std::vector<uint8_t>(body.begin(), body.end()));
    }
    void Receive(const Network::ProtoMessage& m) { hub()->Notify(E::Network_RecvMessage, m); }
};

// The two log lines bracket the start: the first is written when the event arrives, the second
// only when Main has returned without an error, as the failing start below shows.
TEST_F(VexaWrapTest, CreationEventStartsTheVm) {
    Launch();
    EXPECT_TRUE(log.Contains("....InitLuaEngine!"));
    EXPECT_TRUE(log.Contains("Start Main End"));
    ASSERT_NE(LuaClient::GetMainState(), nullptr);
    EXPECT_TRUE(LuaClient::Instance()->started());
}

TEST_F(VexaWrapTest, EveryRoutedEventReachesItsFunctionWithItsArgumentsInOrder) {
    Launch();
    // Emptied here so that the loop at the end can treat every remaining entry as a failure of one
    // of these notifications.
    log.Clear();
    hub()->Notify("SYS_OnValidate");
    // Strings are wrapped in std::string throughout, because a literal would travel as a char
    // pointer and not match a handler that takes a string.
    hub()->Notify("SYS_KeyDown", std::string("F5"));
    hub()->Notify(E::Network_InternetChanged);
    // The last argument tells whether this is the game server. It steers the router and is not
    // passed on: Lua records only the address and the port.
    hub()->Notify(E::Network_OnConnected, std::string("10.0.0.1"), 7001, false);
    // The enum reaches Lua as a plain number, here 1 for ConnTimeout, between the port and the
    // text.
    hub()->Notify(E::Network_OnDisConnected, std::string("10.0.0.1"), 7001, DisType::ConnTimeout,
                  std::string("timed out"));
    hub()->Notify(E::Device_OnDeviceEvent,
                  ObjectArray{std::string("OnRecvPushToken"), std::string("tok")});
    hub()->Notify(E::SDK_CallBack, std::string("{\"a\":1}"));
    // The first argument names the Lua function and the array is unpacked into separate arguments,
    // so {7, true} arrives as a number and a boolean and not as one table.
    hub()->Notify(E::Core_CallLua, std::string("PlayHeroAudio"), ObjectArray{7, true});
    hub()->Notify(E::Core_DoLua, std::string("Record('done')"));
    hub()->Notify(E::ChatSDK_Call, 3, std::string("{}"));
    // The list is compared in order and in full, so a lost, doubled or swapped call fails. Events
    // sent without arguments show up as one empty string, hence "string:" with nothing after it.
    EXPECT_THAT(
        events,
        ElementsAre("UpdateDebugConfig string:", "OnCustomKeyDown string:F5",
                    "OnInternetChanged string:", "OnConnected string:10.0.0.1,number:7001",
                    "OnDisconnect string:10.0.0.1,number:7001,number:1,string:timed out",
                    "OnDeviceEvent string:OnRecvPushToken,string:tok", "OnSDKCall string:{\"a\":1}",
                    "PlayHeroAudio number:7,boolean:true", "done", "SDKHandle number:3,string:{}"));
    // Every handler's types matched: no mismatch line, no failure.
    for (const auto& e : log.entries()) ADD_FAILURE() << e.message;
}

// The look-up happens on a connect and not on a message. Of the messages sent here, 1, 2 and 3
// come before a successful look-up and are lost, not queued, while 65535, 5 and 6 are delivered.
TEST_F(VexaWrapTest, ReceivedMessagesWaitForTheFirstGameServerConnectThatFindsTheFunction) {
    Launch();
    Receive(Message(1, "early", true));  // no connect yet: dropped
    hub()->Notify(E::Network_OnConnected, std::string("chat"), 1, false);
    EXPECT_FALSE(VexaWrap::Instance()->HasReceiveFunction());
    Receive(Message(2, "chat link", false));  // a non-game-server connect looks nothing up
    hub()->Notify(E::Network_OnConnected, std::string("game"), 2, true);
    EXPECT_FALSE(VexaWrap::Instance()->HasReceiveFunction());  // not defined yet
    Run("DefineReceiver('first')");
    Receive(Message(3, "not looked up again yet", true));
    hub()->Notify(E::Network_OnConnected, std::string("game"), 2, true);
    EXPECT_TRUE(VexaWrap::Instance()->HasReceiveFunction());

    // 65535 is the largest 16-bit opcode, so it would show up as -1 if it were treated as signed
    // on the way. The message is kept in a variable because it is delivered a second time below.
    Network::ProtoMessage m = Message(65535, "body", true);
    m.queuedAt -= std::chrono::milliseconds(1500);
    Receive(m);
    Receive(Message(5, "plain", false));
    // Kept once found: a replacement by the scripts is not seen.
    Run("DefineReceiver('second')");
    Receive(Message(6, "after", true));
    EXPECT_THAT(events,
                ElementsAre("OnConnected string:chat,number:1", "OnConnected string:game,number:2",
                            "OnConnected string:game,number:2", "first 65535 body true age",
                            "first 5 plain false age", "first 6 after true age"));
    // lastAge belongs to message 6, which was built just before delivery, so it must be under a
    // second.
    EXPECT_GE(Global<double>("lastAge"), 0);
    EXPECT_LT(Global<double>("lastAge"), 1000);
    // The age is worked out at delivery from queuedAt. This message was moved back by 1500 ms, so
    // it must now report at least 1500. It is sent after the list was compared and so does not
    // appear there.
    Receive(m);
    EXPECT_GE(Global<double>("lastAge"), 1500);
}

TEST_F(VexaWrapTest, QuitSaysGoodbyeThenFinishesTheHotUpdateThenTheStartUpManager) {
    // The native steps write here while Lua's goodbye goes to `events`. The steps are installed
    // before the launch, but run only on the quit event.
    std::vector<std::string> order;
    VexaWrap::quitSteps.finishHotUpdate = [&] { order.push_back("UpdateManager.OnFinish"); };
    VexaWrap::quitSteps.destroyGameManager = [&] { order.push_back("GameManager.OnDestroy"); };
    Launch();
    Run("LuaGame.OnApplicationQuit = function() Record('goodbye') end");
    hub()->Notify(E::SYS_OnApplicationQuit);
    for (const auto& e : events) order.insert(order.begin(), e);
    EXPECT_THAT(order, ElementsAre("goodbye", "UpdateManager.OnFinish", "GameManager.OnDestroy"));
    // The teardown does not say it twice.
    events.clear();
    AllSingleton::DisposeAll();
    EXPECT_TRUE(events.empty());
}

TEST_F(VexaWrapTest, AFailingGoodbyeStillRunsTheQuitSteps) {
    std::vector<std::string> order;
    VexaWrap::quitSteps.finishHotUpdate = [&] { order.push_back("UpdateManager.OnFinish"); };
    VexaWrap::quitSteps.destroyGameManager = [&] { order.push_back("GameManager.OnDestroy"); };
    Launch();
    // Replaces the goodbye with one that raises. The error has to end up in the log and must not
    // keep the two native steps from running.
    Run("LuaGame.OnApplicationQuit = function() error('quit broke') end");
    hub()->Notify(E::SYS_OnApplicationQuit);
    EXPECT_THAT(order, ElementsAre("UpdateManager.OnFinish", "GameManager.OnDestroy"));
    EXPECT_TRUE(log.Contains("quit broke"));
}

TEST_F(VexaWrapTest, FailedStartIsLoggedByTheHubAndTheVmStaysReachable) {
    // Main raises in this script set, yet the creation event returns normally and the VM is kept,
    // so Lua functions can still be called: Probe(1, 2) gives 3.
    Launch("start_main_raises");
    EXPECT_TRUE(log.Contains("Main failed"));
    EXPECT_FALSE(log.Contains("Start Main End"));
    EXPECT_EQ(LuaHelper::InvokeLuaFunction<double>("Probe", 1, 2), 3);
}

TEST_F(VexaWrapTest, CallRequestReturnsTheLuaResults) {
    CorvaMain::Instance();
    // Before the router exists nobody answers.
    EXPECT_EQ(GameHelper::Call("Echo", {}), std::nullopt);
    Launch();
    auto r = GameHelper::Call("Echo", ObjectArray{1, std::string("a")});
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    // Lua numbers come back as double even though an int went in, so casting the result to int
    // would throw.
    EXPECT_EQ(std::any_cast<double>((*r)[0]), 1);
    EXPECT_EQ(std::any_cast<std::string>((*r)[1]), "a");
    // A function that does not exist gives an empty optional, just like having nobody to answer,
    // while a function that exists but raises throws to the caller.
    EXPECT_EQ(GameHelper::Call("Missing.f", {}), std::nullopt);
    // A Lua error inside the request reaches the requester.
    EXPECT_THROW(GameHelper::Call("Fail", {}), lua::Error);
}

TEST_F(VexaWrapTest, WithoutAVmCallsWarnWithTheNameAndRequestsGiveNothing) {
    CorvaMain::Instance();
    VexaWrap::Instance();
    log.Clear();
    hub()->Notify(E::Core_CallLua, std::string("GMModel.OpenGMUI"), ObjectArray{});
    EXPECT_EQ(GameHelper::Call("GMModel.OpenGMUI", {}), std::nullopt);
    // The event and the request each leave one warning with the same text, and the name follows
    // the word "function" without a space.
    EXPECT_THAT(log.Messages(engine::LogType::Warning),
                ElementsAre("Can not find luaState to call functionGMModel.OpenGMUI",
                            "Can not find luaState to call functionGMModel.OpenGMUI"));
    // No function is cached, so messages are dropped silently.
    Receive(Message(1, "x", true));
    EXPECT_EQ(log.entries().size(), 2u);
}

// Registering one callback twice runs it twice per press, so the counter goes from 0 to 2.
// Removing it once takes away one registration, and the next press brings the counter to 3.
TEST_F(VexaWrapTest, EscapeWinsOverHomeAndHomeRunsItsCallbacks) {
    Launch();
    int home = 0;
    Action cb([&] { ++home; });
    VexaWrap::Instance()->AddAndroidHomeDelegate(cb);
    VexaWrap::Instance()->AddAndroidHomeDelegate(cb);
    // Both keys go down in the same frame. The presses must be queued before Frames, which runs
    // the update that reads them.
    engine::Input::PressKeysNextFrame({engine::KeyCode::Escape, VexaWrap::kHomeKey});
    Frames(1);
    EXPECT_THAT(events, ElementsAre("OnEscapeReleased string:"));
    EXPECT_EQ(home, 0);
    engine::Input::PressKeysNextFrame({VexaWrap::kHomeKey});
    Frames(1);
    EXPECT_EQ(home, 2);
    VexaWrap::Instance()->RemoveAndroidHomeDelegate(cb);
    engine::Input::PressKeysNextFrame({VexaWrap::kHomeKey});
    Frames(1);
    EXPECT_EQ(home, 3);
}

TEST_F(VexaWrapTest, KeyCheckIsTheFirstUpdateEntry) {
    CorvaMain::Instance();
    VexaWrap::Instance();
    std::vector<std::string> order;
    SchedulerService::AddUpdate(Action([&] { order.push_back("later"); }));
    UseScripts("routing");
    hub()->Notify("Logic_InitLuaEngine", static_cast<engine::AssetBundle*>(nullptr));
    events.clear();
    engine::Input::PressKeysNextFrame({engine::KeyCode::Escape});
    // This action is added after the VM's creation and reads what has been recorded by its turn.
    // It would note an empty string if the key check had not yet run in this frame.
    SchedulerService::AddUpdate(Action([&] { order.push_back(events.empty() ? "" : events[0]); }));
    Frames(1);
    EXPECT_THAT(order, ElementsAre("later", "OnEscapeReleased string:"));
}

TEST_F(VexaWrapTest, GameGcRunsAFullCollection) {
    Launch();
    lua::State* vm = LuaClient::GetMainState();
    // Builds 20000 small tables and then drops the only reference to them, which leaves garbage
    // that a full collection can free.
    Run("junk = {} for i = 1, 20000 do junk[i] = {i} end junk = nil");
    // The count is in kilobytes and is taken after the garbage was made, so a collection that does
    // its work must lower it.
    const int before = lua_gc(vm->L(), LUA_GCCOUNT, 0);
    GameHelper::GameGC();
    EXPECT_LT(lua_gc(vm->L(), LUA_GCCOUNT, 0), before);
}

TEST_F(VexaWrapTest, DebugSwitchAddsOneWindowAndTurnsItOnAndOff) {
    using Core::Corva::Debug;
    using Core::Corva::LogLevel;
    Launch();
    // Hiding before any show only clears the mask and the flag.
    hub()->Notify(E::Debug_ShowDebug, false);
    EXPECT_EQ(Debug::logType, LogLevel::Nothing);
    EXPECT_FALSE(Debug::bDebug);
    EXPECT_FALSE(Debug::mInstance);

    hub()->Notify(E::Debug_ShowDebug, true);
    // Showing twice must reuse the window: the component count below stays at one.
    hub()->Notify(E::Debug_ShowDebug, true);
    ASSERT_TRUE(Debug::mInstance);
    auto windows = Debug::mInstance->gameObject()->GetComponents<DebuggerWindow>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->enabled());
    EXPECT_FALSE(windows[0]->fullWindow);
    EXPECT_EQ(Debug::logType, LogLevel::ALL);
    EXPECT_TRUE(Debug::bDebug);

    // Hiding disables the window but keeps the component, so the pointer fetched above is still
    // valid for the check.
    hub()->Notify(E::Debug_ShowDebug, false);
    EXPECT_FALSE(windows[0]->enabled());
    EXPECT_EQ(Debug::logType, LogLevel::Nothing);
    EXPECT_FALSE(Debug::bDebug);
}

TEST_F(VexaWrapTest, DisposeRemovesEveryHandlerTheRequestAndTheKeyCheck) {
    Launch();
    hub()->Notify(E::Network_OnConnected, std::string("game"), 2, true);
    // Counted before the disposal, since other update entries may exist. Exactly one, the key
    // check, has to go.
    const size_t updates = SchedulerService::UpdateActions.size();
    VexaWrap::DisposeCurrent();
    for (const char* name : VexaWrap::EventNames()) {
        EXPECT_FALSE(hub()->HasHandlers(name)) << name;
    }
    EXPECT_EQ(SchedulerService::UpdateActions.size(), updates - 1);
    log.Clear();
    // With the router gone the request has no answerer, so nothing is logged. A router without a
    // VM would have left a warning instead.
    EXPECT_EQ(GameHelper::Call("Echo", ObjectArray{1}), std::nullopt);
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace corva::testing
