// The watchdog: when it asks for a break, what it logs, and that it stops and never
// touches a closed VM.

#include <gtest/gtest.h>

#include "client/scripting/lua_helper.h"
#include "client/scripting/lua_watchdog.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

class LuaWatchdogTest : public ScriptingTest {
  protected:
    LuaWatchdog::Options Fake() {
        LuaWatchdog::Options o;
        o.clock = clock;
        o.debuggerAttached = [this] { return debugger; };
        o.requestBreak = [this] {
            ++asked;
            return vmOpen;
        };
        return o;
    }
    bool debugger = false;
    bool vmOpen = true;
    int asked = 0;
};

TEST_F(LuaWatchdogTest, BreaksOnlyPastTheThresholdWhileTheFrameRunsEveryPass) {
    LuaWatchdog dog(Fake());
    EXPECT_FALSE(dog.CheckOnce());  // no frame begun yet
    dog.FrameBegin();
    clock->Advance(6.0);
    EXPECT_FALSE(dog.CheckOnce());
    clock->Advance(0.01);
    EXPECT_TRUE(dog.CheckOnce());
    clock->Advance(0.1);
    EXPECT_TRUE(dog.CheckOnce());  // asked again while the span keeps growing
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(MainThreadActionQueue::Count(), 2u);
    MainThreadActionQueue::Process();
    MainThreadActionQueue::Process();
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{LuaWatchdog::kBreakLine, LuaWatchdog::kBreakLine}));

    dog.FrameEnd();
    EXPECT_FALSE(dog.CheckOnce());
    dog.FrameBegin();  // a new frame starts a new span
    clock->Advance(1.0);
    EXPECT_FALSE(dog.CheckOnce());
    EXPECT_EQ(dog.breaks(), 2);
}

TEST_F(LuaWatchdogTest, NothingWithADebuggerAttachedOrWithoutAVm) {
    LuaWatchdog dog(Fake());
    dog.FrameBegin();
    clock->Advance(10.0);
    debugger = true;
    EXPECT_FALSE(dog.CheckOnce());
    EXPECT_EQ(asked, 0);
    debugger = false;
    vmOpen = false;
    EXPECT_FALSE(dog.CheckOnce());
    EXPECT_EQ(MainThreadActionQueue::Count(), 0u);
}

TEST_F(LuaWatchdogTest, StopJoinsAtOnceAndCanBeCalledTwice) {
    LuaWatchdog::Options o = Fake();
    o.clock = std::make_shared<engine::RealClock>();
    o.periodMs = 60000;  // Stop must not wait a period
    LuaWatchdog dog(o);
    dog.Start();
    EXPECT_TRUE(dog.running());
    dog.Stop();
    EXPECT_FALSE(dog.running());
    dog.Stop();
}

TEST_F(LuaWatchdogTest, BreaksAnEndlessLoopOfTheMainVmAndSwitchesTheJitBack) {
    StartLua("calls");
    LuaWatchdog::Options o;
    o.clock = std::make_shared<engine::RealClock>();
    o.thresholdMs = 30;
    o.periodMs = 2;
    o.debuggerAttached = [] { return false; };
    LuaWatchdog dog(o);
    dog.Start();
    Run("assert(jit.status() == false, 'JIT still on')");
    dog.FrameBegin();
    try {
        // Gives up by itself after 20 s, so a broken watchdog fails instead of hanging.
        LuaHelper::Do(
            "local t = os.clock() while true do if os.clock() - t > 20 then "
            "error('not broken') end end");
        ADD_FAILURE() << "the loop ended by itself";
    } catch (const lua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("interrupted"), std::string::npos) << e.what();
    }
    dog.FrameEnd();
    dog.Stop();
    EXPECT_GE(dog.breaks(), 1);
    // The watchdog may have asked again between the loop's error and FrameEnd (a slow
    // machine); such a pending break hits the next chunk, so one throwaway chunk takes it.
    (void)LuaClient::GetMainState()->DoString("local _ = 0");
    Run("assert(jit.status() == true, 'JIT still off')");
    // The VM is fine afterwards.
    Run("x = 1 + 1");
}

TEST_F(LuaWatchdogTest, APendingBreakHitsTheNextLuaCodeAndClosedVmsAreLeftAlone) {
    EXPECT_FALSE(LuaClient::RequestBreak());
    StartLua("start");
    ASSERT_TRUE(LuaClient::RequestBreak());
    const lua::Result r = LuaClient::GetMainState()->DoString("x = 1");
    EXPECT_NE(r.error.find("interrupted"), std::string::npos) << r.error;
    Run("x = 2");  // the break fired once
    // A break still pending at quit interrupts the goodbye, and closing goes on.
    ASSERT_TRUE(LuaClient::RequestBreak());
    AllSingleton::DisposeAll();
    EXPECT_TRUE(log.Contains("interrupted"));
    EXPECT_EQ(LuaClient::GetMainState(), nullptr);
    EXPECT_FALSE(LuaClient::RequestBreak());
}

TEST_F(LuaWatchdogTest, DebuggerProbeReadsTheTracer) {
    // Tests do not run under a debugger.
    EXPECT_FALSE(LuaWatchdog::DebuggerAttached());
}

}  // namespace
}  // namespace corva::testing
