// The scripting API's calls through the hub and delayed calls, and the registration
// forwarders, through the real VM.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "client/core/sched.h"
#include "client/scripting/game_helper.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

// Launch brings up the hub and a VM over the "routing" scripts, which write each call they receive
// into `events` together with the argument types. Tests that need the state before the VM, or no
// VM at all, create the singletons themselves.
class GameHelperTest : public ScriptingTest {
  protected:
    void Launch() {
        // The binder is set before the notification that starts the VM, so the scripts find
        // GameHelper in place. Both records are cleared last, which lets the tests compare them
        // whole.
        extraBinder = [](lua::Module& m) { GameHelper::Bind(m); };
        CorvaMain::Instance();
        VexaWrap::Instance();
        UseScripts("routing");
        CorvaMain::Instance()->Notify("Logic_InitLuaEngine",
                                      static_cast<engine::AssetBundle*>(nullptr));
        events.clear();
        log.Clear();
    }
    void RunFixture(const std::string& rel) {
        std::ifstream in(Fixture(rel));
        Run(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
};

TEST_F(GameHelperTest, PlayAudioPicksTheFunctionByASubstringTest) {
    Launch();
    // "Assets/" counts anywhere in the key, not just at the start: "xAssets/y" goes by path as
    // well. The empty key sends nothing, so four calls leave three events.
    for (const char* key : {"ui_click", "Assets/Audio/a.ogg", "xAssets/y", ""}) {
        GameHelper::PlayAudio2D(key);
    }
    EXPECT_THAT(events, ElementsAre("PlayAudio2D string:ui_click",
                                    "PlayAudio2DByPath string:Assets/Audio/a.ogg",
                                    "PlayAudio2DByPath string:xAssets/y"));
}

// Integers and doubles both arrive as Lua numbers, literals and std::string both as strings, and a
// bool stays a boolean instead of turning into 1 or 0.
TEST_F(GameHelperTest, CallLuaFunctionKeepsEachArgumentsType) {
    Launch();
    GameHelper::CallLuaFunction("PlayHeroAudio", 7, true);
    GameHelper::CallLuaFunction("PlayHeroAudio", "a", std::string("b"), 2.5, false);
    EXPECT_THAT(events, ElementsAre("PlayHeroAudio number:7,boolean:true",
                                    "PlayHeroAudio string:a,string:b,number:2.5,boolean:false"));
}

TEST_F(GameHelperTest, ALuaErrorBehindAPublishedCallIsLoggedOnceAndTheCallerGoesOn) {
    Launch();
    EXPECT_NO_THROW(GameHelper::CallLuaFunction("Fail", 1));
    EXPECT_NO_THROW(GameHelper::Do("error('chunk failed')"));
    const auto entries = log.entries();
    // Two failures, two entries: an error must not be logged again on its way back through the
    // hub.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].message.find("routed failure"), std::string::npos);
    EXPECT_NE(entries[1].message.find("chunk failed"), std::string::npos);
}

TEST_F(GameHelperTest, InvokeGivesTheFirstResultOrNothing) {
    // No Launch yet: the hub exists but no VM has been started.
    CorvaMain::Instance();
    VexaWrap::Instance();
    log.Clear();
    // No VM yet: nothing, after one warning.
    EXPECT_EQ(GameHelper::InvokeLuaFunction<std::string>("GetLanguage", "key"), std::nullopt);
    EXPECT_THAT(log.Messages(engine::LogType::Warning),
                ElementsAre("Can not find luaState to call functionGetLanguage"));
    Launch();
    EXPECT_EQ(GameHelper::InvokeLuaFunction<std::string>("GetLanguage", "key"), "text of key");
    // A function that returns nothing gives an empty optional, the same answer as having no VM.
    EXPECT_EQ(GameHelper::InvokeLuaFunction<std::string>("Nothing", 1), std::nullopt);
    EXPECT_EQ(GameHelper::InvokeLuaFunction<int>("Number", 1), 5);
    // The result's type has to match: the number 5 is not turned into text. A Lua error also
    // reaches the caller here, unlike with CallLuaFunction, which logs it and returns.
    EXPECT_THROW(GameHelper::InvokeLuaFunction<std::string>("Number", 1), std::bad_any_cast);
    EXPECT_THROW(GameHelper::InvokeLuaFunction<std::string>("Fail", 1), lua::Error);
}

TEST_F(GameHelperTest, DelayedCallRunsOnceAndRemoveTimerCancels) {
    CorvaMain::Instance();
    int ran = 0;
    const int kept = GameHelper::DelayedCall(0.1f, Action([&] { ++ran; }));
    // Adding 100 makes a wrongly fired call stand out from a repeat of the first one, which would
    // add 1.
    const int cancelled = GameHelper::DelayedCall(0.5f, Action([&] { ran += 100; }));
    EXPECT_GT(kept, 0);
    EXPECT_NE(kept, cancelled);
    // 15 frames of 0.02 s lie between the two delays of 0.1 and 0.5 s, so the second call is still
    // pending when it is removed. The 30 frames below bring the total to 0.9 s, well past its
    // time.
    Frames(15, 0.02f);  // 0.3 s
    EXPECT_EQ(ran, 1);
    GameHelper::RemoveTimer(cancelled);
    // Ids start above 0, so 0 names no timer; removing it or one that has fired has no effect.
    GameHelper::RemoveTimer(0);
    GameHelper::RemoveTimer(kept);  // already fired
    Frames(30, 0.02f);
    EXPECT_EQ(ran, 1);
}

TEST_F(GameHelperTest, NullOrWrongTypedArgumentsDoNothingWhereTheyMayBeLeftOut) {
    Launch();
    // The download callback raises an error if it is ever called, so the empty error log at the
    // end proves that a nil address is dropped without an answer. The frames give a late callback
    // the chance to show itself.
    Run(R"(
        GameHelper.PlayAudio2D(nil)
        GameHelper.PlayAudio2D({})
        GameHelper.PlayAudio2D()
        assert(GameHelper.IsFileExists(nil) == false)
        assert(GameHelper.IsDirExists(nil) == false)
        assert(GameHelper.CreateDir(nil) == false)
        GameHelper.DownloadTextureToULR(nil, function() error("answered") end)
    )");
    Frames(3, 0.02f);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Contains("The url is empty!!!!!!!!!!!!!!!!!!!!!!"));
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
}

TEST_F(GameHelperTest, BoundMembersWorkFromAScript) {
    Launch();
    RunFixture("bindings/game_helper.lua");
    // 0.2 s of frames let the script's timer run out, so its event comes last.
    Frames(10, 0.02f);
    EXPECT_THAT(events, ElementsAre("did", "PlayAudio2D string:ui_click", "timer fired"));
}

}  // namespace
}  // namespace corva::testing
