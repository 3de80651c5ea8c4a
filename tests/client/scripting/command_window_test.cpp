// The debugger's command window in a developer build, reached the way the scripts reach it
// (the debug switch adds the debugger; its tab is entered and drawn pass by pass): the fixed
// commands, the setting switches and their saves, the command line, the chunk runner and the
// help text, over a real VM with a recording "GMModel".

#include <gtest/gtest.h>

#ifdef CORVA_DEVELOPER_TOOLS

#include <string>
#include <vector>

#include "client/core/debug.h"
#include "client/core/hub_events.h"
#include "client/scripting/command_window.h"
#include "client/scripting/debugger_window.h"
#include "engine/core/prefs.h"
#include "engine/imgui/dev_gui.h"
#include "scripting_fixture.h"
#include "support/fake_game_client.h"

namespace corva {
namespace {

using engine::DevGui;

// Each test calls Open to build the debugger and, unless told otherwise, a VM over the "gm"
// scripts, then drives the window through DevGui. What the scripts are asked to do lands in the
// inherited `events`, which is compared whole and in order; settings are read back from `client`
// and from engine::Prefs.
class CommandWindowTest : public testing::ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        // The global client points at a member of this fixture, so TearDown resets it to null
        // before the base class is torn down and the member goes away.
        GameClient::Set(&client);
    }
    void TearDown() override {
        GameClient::Set(nullptr);
        ScriptingTest::TearDown();
    }
    // The VM over the recording scripts, then the scripts' debug switch.
    DebuggerWindow* Open(bool withVm = true) {
        CorvaMain::Instance();
        VexaWrap::Instance();
        if (withVm) {
            UseScripts("gm");
            CorvaMain::Instance()->Notify("Logic_InitLuaEngine",
                                          static_cast<engine::AssetBundle*>(nullptr));
        }
        // This has to come before the lookup below, which dereferences Debug::mInstance to find
        // the window. The frame that follows gives the window a first pass, and the record is then
        // emptied so that a test sees just its own commands.
        CorvaMain::Instance()->Notify(HubEvents::Debug_ShowDebug, true);
        auto* window = Core::Corva::Debug::mInstance->gameObject()->GetComponent<DebuggerWindow>();
        Frames(1);
        events.clear();
        return window;
    }
    // A click takes effect when the window is next drawn, hence the frame after it. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void Click(std::string_view text) {
        ASSERT_TRUE(DevGui::ClickControl(text)) << "not drawn: " << text;
        Frames(1);
    }
    testing::FakeGameClient client;
};

TEST_F(CommandWindowTest, TheTabIsRegisteredAtCreationAndEnteringItOpensTheScriptsPanel) {
    // Stored before Open, because the value is read once at registration; set later, it would not
    // reach the client.
    engine::Prefs::SetInt("skipTutorial", 1);
    DebuggerWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->tabs().size(), 1u);
    EXPECT_EQ(window->tabs()[0].path, "GM命令");
    EXPECT_TRUE(client.skipTutorial) << "read from the store when the tab is registered";
    EXPECT_EQ(DevGui::Find("获得资源"), nullptr) << "not drawn before the tab is shown";
    Click("GM命令");
    EXPECT_EQ(events, (std::vector<std::string>{"OpenGMUI []"}));
    EXPECT_NE(DevGui::Find("<b>GM命令配置</b>"), nullptr);
    Click("GM命令");
    EXPECT_EQ(events.size(), 1u) << "entered once, not on every click";
}

TEST_F(CommandWindowTest, EachButtonSendsItsCommandsInOrderWithinOneDraw) {
    DebuggerWindow* window = Open();
    window->ShowTab(CommandWindow::kTabPath);
    Frames(1);
    struct Case {
        std::string caption;
        std::vector<std::string> sent;
    };
    std::vector<std::string> troops;
    // Three kinds times five levels give 15 commands, 1001 to 1005, then 2001 to 2005, then 3001
    // to 3005. The vector comparison fixes that order as well as the content.
    for (int kind : {1000, 2000, 3000})
        for (int i = 1; i <= 5; ++i)
            troops.push_back("ReqGmAction #7 " + std::to_string(kind + i) + " 10000");
    const std::vector<Case> cases = {
        {"获得资源", {"ReqGmAction #3 100000 100000 100000 100000"}},
        {"获得宝石", {"ReqGmAction #2 100000"}},
        {"获得联盟资源", {"ReqGmAction #29 100000"}},
        {"获得彩钻", {"ReqGmAction #1 1100001 10000"}},
        {"市政厅满级", {"ReqGmAction #112 1 30"}},
        {"解锁怪物等级", {"ReqGmAction #33 25"}},
        {"减少资源", {"ReqGmAction #3 -100000 -100000 -100000 -100000"}},
        {"增加兵力", troops},
        {"战斗buff", {"ReqGmAction #34 999991"}},
    };
    for (const Case& c : cases) {
        // Emptied for each caption, so a button that sent too much or too little can't be hidden
        // by its neighbour.
        events.clear();
        Click(c.caption);
        EXPECT_EQ(events, c.sent) << c.caption;
    }
    // Rows of 100 by 50 with a gap of 10.
    EXPECT_EQ(DevGui::Find("获得宝石")->rect.x, 110);
    // One row down is the height plus the gap, 50 + 10 = 60; in the same way the second column
    // above starts at 100 + 10 = 110.
    EXPECT_EQ(DevGui::Find("市政厅满级")->rect.y, DevGui::Find("获得资源")->rect.y + 60);

    events.clear();
    Click("常用道具");
    ASSERT_EQ(events.size(), 1u);
    const std::string items = events[0].substr(std::string("ReqGmAction ").size());
    EXPECT_TRUE(items.starts_with("#1 3785011 999 3785012 999 3785013 999 3785014 999 250001 999"));
    EXPECT_TRUE(items.ends_with("420001 999 540001 999 540002 999 540003 999"));
    EXPECT_NE(items.find("3785008 999 3784001 999"), std::string::npos);
    EXPECT_NE(items.find("400004 999 410001 999"), std::string::npos);
    // Counts spaces: the text is "#1" followed by " id count" for each item, so an item adds two
    // spaces and 51 items make 102.
    int pairs = 0;
    for (char ch : items) pairs += ch == ' ';
    EXPECT_EQ(pairs, 2 * 51);
}

TEST_F(CommandWindowTest, SwitchesWriteTheSettingsAndSaveOnlyWhenTheyChange) {
    DebuggerWindow* window = Open();
    window->ShowTab(CommandWindow::kTabPath);
    Frames(3);
    // The baseline is taken after three draws, so whatever opening the tab may have saved is not
    // counted against the switches.
    const int saves = engine::Prefs::saveCount();
    EXPECT_EQ(saves, engine::Prefs::saveCount()) << "drawing alone saves nothing";
    Frames(5);
    EXPECT_EQ(engine::Prefs::saveCount(), saves);

    Click("跳过引导");
    EXPECT_TRUE(client.skipTutorial);
    EXPECT_EQ(engine::Prefs::GetInt("skipTutorial"), 1);
    EXPECT_EQ(engine::Prefs::saveCount(), saves + 1);
    Click("关闭引导");
    EXPECT_TRUE(client.closeTutorial);
    EXPECT_EQ(engine::Prefs::GetInt("closeTutorial"), 1);
    Click("关闭客户端屏蔽字检测");
    EXPECT_TRUE(client.disableIllegalWords);
    // This switch sets the client's flag but leaves no such key in the store. Its click still
    // counts as a save: the four clicks of this test add up to `saves + 4` below.
    EXPECT_FALSE(engine::Prefs::HasKey("DisableInllegalWordsCheck"));
    Click("跳过引导");
    EXPECT_FALSE(client.skipTutorial);
    // The default of 5 tells a stored 0 from a missing key, so switching off must write the value
    // and not just drop it.
    EXPECT_EQ(engine::Prefs::GetInt("skipTutorial", 5), 0);
    EXPECT_EQ(engine::Prefs::saveCount(), saves + 4);
    // A setting changed elsewhere is what the switch shows.
    client.closeTutorial = false;
    Frames(1);
    EXPECT_EQ(DevGui::Find("关闭引导")->value, 0.0f);
}

TEST_F(CommandWindowTest, TheCommandLineTheHelpAndTheChunkRunner) {
    DebuggerWindow* window = Open();
    window->ShowTab(CommandWindow::kTabPath);
    Frames(1);
    events.clear();  // entering the tab opened the scripts' panel
    // The typed text needs a draw of its own to reach the window before the button that sends it
    // is clicked.
    DevGui::Type("gmValue", "#5 42");
    Frames(1);
    Click("确定");
    Click("指令帮助");
    EXPECT_EQ(events, (std::vector<std::string>{"ReqGmAction #5 42", "ReqGmHelp []"}));
    EXPECT_GT(Global<int>("helpCalls"), 0) << "asked on every draw";
    EXPECT_NE(DevGui::Find("help text"), nullptr);

    events.clear();
    Click("执行");  // the sample chunk
    EXPECT_EQ(events, (std::vector<std::string>{"SendMessage ReqAllianceBossInfo true"}));
    // Replaces the sample chunk. The log is cleared after the typing frame, so the message found
    // below comes from this run.
    DevGui::Type("LuaCode", "error('bad chunk')");
    Frames(1);
    log.Clear();
    Click("执行");
    EXPECT_TRUE(log.Contains("bad chunk")) << "a failing chunk is logged";
}

TEST_F(CommandWindowTest, WithoutAVmTheRunnerSaysSoAndTheCommandsGoNowhere) {
    // The debugger opens without a VM too. The runner reports the missing state in the log, while
    // a command button leaves no event behind.
    DebuggerWindow* window = Open(false);
    window->ShowTab(CommandWindow::kTabPath);
    Frames(1);
    log.Clear();
    Click("执行");
    EXPECT_TRUE(log.Contains("Can not find luaState run！！"));
    Click("获得宝石");
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace corva

#else

// Keeps the suite's name in builds without the tools, where it shows up as skipped instead of
// vanishing from the results.
TEST(CommandWindowTest, IsLeftOutOfBuildsForPlayers) {
    GTEST_SKIP() << "built without the developer tools";
}

#endif
