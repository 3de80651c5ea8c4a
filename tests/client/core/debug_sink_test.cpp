// The diagnostics sink: line forms, the bounded buffer, the producers' gates, error lines
// and reports, the log files, the script recording and the console switch.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/core/debug.h"
#include "client/core/debug_clock.h"
#include "client/core/debug_ui.h"
#include "core_fixture.h"
#include "engine/core/application.h"
#include "engine/device/device_info.h"
#include "engine/scene/game_object.h"

namespace corva::Core::Corva {
namespace {

namespace fs = std::filesystem;

// Most fields have fewer digits than their printed width, so the expected texts also show the
// padding: this prints as 09:05:03(042).
constexpr LocalDateTime kNow{2024, 7, 1, 9, 5, 3, 42};
// Heads a log file once, before its first line; kEnd is added when the "_Debug" object is
// destroyed.
const std::string kStart =
    "===================================start game=============================\n";
const std::string kEnd =
    "===================================end game=============================\n\n\n\n\n";

// Reads in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Pins whatever would make the expected texts vary: the clock, the device facts and the folders.
// The engine's paths and screen size are static and outlive a test, so they are saved here and put
// back in TearDown.
class DebugSinkTest : public corva::testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        Debug::_ResetState();
        engine::DeviceInfo::Reset();
        LocalClock::SetSource([] { return kNow; });
        savedPath_ = engine::Application::persistentDataPath;
        savedStreaming_ = engine::Application::streamingAssetsPath;
        savedW_ = engine::Screen::width;
        savedH_ = engine::Screen::height;
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("corva-debug-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier run would break the exact-content and is_empty checks.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        // This folder is named but not created, unlike "work", so tests that read the log also
        // show that it gets made.
        engine::Application::persistentDataPath = (dir_ / "persistent").string();
        Debug::workingFolder = (dir_ / "work").string();
    }
    void TearDown() override {
        // Has to come first: the end lines and the recording still need the pinned clock and the
        // temporary folders. The folder itself is removed last.
        CoreTest::TearDown();  // destroys "_Debug": end lines, recording
        Debug::_ResetState();
        LocalClock::SetSource(nullptr);
        engine::DeviceInfo::Reset();
        engine::Application::persistentDataPath = savedPath_;
        engine::Application::streamingAssetsPath = savedStreaming_;
        engine::Screen::width = savedW_;
        engine::Screen::height = savedH_;
        fs::remove_all(dir_);
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& l : *Debug::mLines) out.push_back(l.logText);
        return out;
    }
    fs::path PersistentLog() const { return dir_ / "persistent" / "debug_log.txt"; }

    fs::path dir_;
    std::string savedPath_, savedStreaming_;
    int savedW_ = 0, savedH_ = 0;
};

TEST_F(DebugSinkTest, GetInstanceMakesThePersistentObjectOnce) {
    Debug* d = Debug::GetInstance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gameObject()->name(), "_Debug");
    EXPECT_TRUE(d->enabled());
    EXPECT_TRUE(d->gameObject()->activeSelf());
    EXPECT_EQ(static_cast<int>(Debug::logOpen), 7);
    EXPECT_EQ(static_cast<int>(Debug::logType), 9);
    EXPECT_EQ(Debug::GetInstance(), d);
    EXPECT_EQ(engine::GameObject::Find("_Debug"), d->gameObject());
}

TEST_F(DebugSinkTest, InfoAndWarningLinesAreTimeStamped) {
    // The Warning bit is for LogWarning. Log is let through by logType, so it needs no bit here.
    Debug::logOpen = LogOpen::Warning;
    Debug::Log("hello");
    Debug::LogWarning("a[zkh]b[ykh] {0}");
    ASSERT_EQ(Debug::mLines->size(), 2u);
    EXPECT_EQ(Debug::mLines->at(0).logText, "09:05:03(042): hello");
    EXPECT_EQ(Debug::mLines->at(0).logType, LOG_TYPE::LT_LOG);
    // [zkh] and [ykh] are turned into braces, while the {0} already in the text stays as it is:
    // the line is not treated as a format string.
    EXPECT_EQ(Debug::mLines->at(1).logText, "09:05:03(042): a{b} {0}");
    EXPECT_EQ(Debug::mLines->at(1).logType, LOG_TYPE::LT_WARN);
    EXPECT_EQ(Debug::nowCount, 2);
    // The scroll position grows with the line count, 9999 for each line, which makes 19998 here.
    EXPECT_FLOAT_EQ(Debug::scrollPosition.y, 2 * 9999.0f);
    EXPECT_EQ(Debug::unSee, 2);
    EXPECT_EQ(Debug::unSeeError, 0);
}

TEST_F(DebugSinkTest, LineTimeFormsPadEveryField) {
    // The year has three digits, the seconds and milliseconds one, so all three need zeros in
    // front. The file form has no milliseconds and no colons, which Windows does not allow in file
    // names.
    const LocalDateTime t{987, 12, 31, 23, 59, 7, 5};
    EXPECT_EQ(LineTime(t), "23:59:07(005)");
    EXPECT_EQ(DateLineTime(t), "0987-12-31 23:59:07(005)");
    EXPECT_EQ(FileStamp(t), "0987-12-31_23-59-07");
}

TEST_F(DebugSinkTest, BufferKeepsTheNewest301Lines) {
    // One line more than fits: adding "302" drops "1", and nowCount follows the size after the
    // drop, not the number of lines ever added.
    for (int i = 1; i <= 302; ++i) Debug::ShowLog(std::to_string(i));
    ASSERT_EQ(Debug::mLines->size(), 301u);
    EXPECT_EQ(Debug::mLines->front().logText, "09:05:03(042): 2");
    EXPECT_EQ(Debug::mLines->back().logText, "09:05:03(042): 302");
    EXPECT_EQ(Debug::nowCount, 301);
}

TEST_F(DebugSinkTest, ProducerGates) {
    // Three separate gates: logType decides for Log, the Warning and Error bits of logOpen decide
    // for their two producers, and ShowLog passes in all three cases.
    struct Case {
        LogLevel logType;
        LogOpen logOpen;
        int plainLog, levelLua, levelNormal, warning, error, show;  // lines each adds
    };
    const Case cases[] = {
        {LogLevel::Nothing, LogOpen::Warning | LogOpen::Error, 0, 0, 0, 1, 1, 1},
        {LogLevel::Lua | LogLevel::Important, LogOpen::Nothing, 1, 1, 0, 0, 0, 1},
        {LogLevel::ALL, LogOpen::Log, 1, 1, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // Measures growth, so the cases can share one buffer without clearing it. That works
        // because they add ten lines in all, far below the 301 at which the size stops growing.
        auto count = [](auto produce) {
            const size_t before = Debug::mLines->size();
            produce();
            return static_cast<int>(Debug::mLines->size() - before);
        };
        Debug::logType = c.logType;
        Debug::logOpen = c.logOpen;
        EXPECT_EQ(count([] { Debug::Log("x"); }), c.plainLog);
        EXPECT_EQ(count([] { Debug::Log("x", LogLevel::Lua); }), c.levelLua);
        EXPECT_EQ(count([] { Debug::Log("x", LogLevel::Normal); }), c.levelNormal);
        EXPECT_EQ(count([] { Debug::LogWarning("x"); }), c.warning);
        EXPECT_EQ(count([] { Debug::LogError("[系统] x"); }), c.error);
        EXPECT_EQ(count([] { Debug::ShowLog("x"); }), c.show);
    }
}

TEST_F(DebugSinkTest, MarkedErrorGetsTheTimeTailOnly) {
    Debug::logOpen = LogOpen::Error;
    Debug::LogError("[系统] it's 'bad'");
    ASSERT_EQ(Debug::mLines->size(), 1u);
    // Apostrophes become backticks, and the time follows after a blank line. The mark in front of
    // the message keeps the stack out.
    const std::string expected = "[系统] it`s `bad`\n\n 客户端时间：2024-07-01 09:05:03(042)";
    EXPECT_EQ(Debug::mLines->front().logText, expected);
    EXPECT_EQ(Debug::mLines->front().logType, LOG_TYPE::LT_ERROR);
    EXPECT_EQ(Debug::lastErrorText, expected);
    EXPECT_EQ(Debug::unSeeError, 1);
    EXPECT_TRUE(Debug::bShowGUI);  // an unseen error opens the panel
}

TEST_F(DebugSinkTest, ErrorCarriesTheClientStack) {
    Debug::logOpen = LogOpen::Error;
    Debug::LogError("boom");
    const std::string& text = Debug::mLines->front().logText;
    // The message and the time come first, then a line that opens with 35 dashes.
    const std::string head =
        "boom\n\n 客户端时间：2024-07-01 09:05:03(042)\n" + std::string(35, '-');
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    // The search starts behind the head, so the first dashes are skipped. The bar of 39 dashes and
    // its line break are 40 characters, so the stack starts at bar + 40; what stands between head
    // and bar is not checked.
    const size_t bar = text.find(std::string(39, '-') + "\n", head.size());
    ASSERT_NE(bar, std::string::npos);
    const std::string stack = text.substr(bar + 40);
    EXPECT_NE(stack.find("  at "), std::string::npos) << stack;
    // A program is started through the C library, so a stack that reaches down to the process
    // entry has a libc frame.
    EXPECT_NE(stack.find("libc.so"), std::string::npos) << stack;
    EXPECT_EQ(stack.find('\''), std::string::npos);
}

TEST_F(DebugSinkTest, RepeatedErrorAddsALineButNoReport) {
    std::vector<ReportMap> sent;
    Debug::bWebPost = true;
    // Takes the place of sending: reports are collected in sent, where their number and field
    // order can be checked.
    Debug::reportTransport = [&sent](std::string_view type, const ReportMap& r) {
        EXPECT_EQ(type, "error");
        sent.push_back(r);
    };
    Debug::logOpen = LogOpen::Error;
    Debug::LogError("[系统] same");
    Debug::LogError("[系统] same");
    // Both errors are buffered, but the second equals the last one reported, down to the pinned
    // time, and is not sent again. A different text goes out.
    EXPECT_EQ(Debug::mLines->size(), 2u);
    ASSERT_EQ(sent.size(), 1u);
    Debug::LogError("[系统] other");
    EXPECT_EQ(sent.size(), 2u);

    std::vector<std::string> keys;
    for (const auto& [k, v] : sent.back()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"device_id", "device_name", "account_id", "player_id",
                                              "player_name", "package_version", "res_version",
                                              "fserver_start_ver", "necessary_info", "info",
                                              "stack_info", "info_type"}));
    // Fields 0 to 8 are the ones get_necessary_info returns; the three about the error follow at
    // 9, 10 and 11.
    EXPECT_EQ(sent.back()[9].second, "[系统] other");
    // The message and what was appended to it are sent apart: info has no time, stack_info has
    // nothing else for a marked error.
    EXPECT_EQ(sent.back()[10].second, "\n\n 客户端时间：2024-07-01 09:05:03(042)");
    EXPECT_EQ(sent.back()[11].second, "error");
}

TEST_F(DebugSinkTest, ReportsGoNowhereUnlessPostingIsAllowed) {
    int calls = 0;
    Debug::reportTransport = [&calls](std::string_view, const ReportMap&) { ++calls; };
    Debug::push_web_info("error", {});  // bWebPost off
    Debug::bWebPost = true;
    // Each call meets one more obstacle after the last is cleared: posting switched off, then an
    // empty type, then an empty address.
    Debug::push_web_info("", {});
    Debug::httppost_url.clear();
    Debug::push_web_info("error", {});
    EXPECT_EQ(calls, 0);
    // The caller supplies the host alone; the scheme, port and path are added to it.
    Debug::SetReportHost("reports.example");
    EXPECT_EQ(Debug::httppost_url, "http://reports.example:30001/brisk_error/webpost_brisk.php");
    Debug::push_web_info("error", {});
    EXPECT_EQ(calls, 1);
}

TEST_F(DebugSinkTest, NecessaryInfoListsTheDeviceFacts) {
    auto& d = engine::DeviceInfo::facts;
    d.deviceUniqueIdentifier = "dev-1";
    d.deviceName = "Pixel";
    d.operatingSystem = "Android 14";
    d.systemMemorySize = 8000;
    d.graphicsMemorySize = 1024;
    d.graphicsDeviceName = "Adreno";
    d.graphicsDeviceVersion = "GLES 3.2";
    d.graphicsShaderLevel = 45;
    d.processorType = "ARM64";
    d.processorCount = 8;
    engine::Screen::width = 1920;
    engine::Screen::height = 1080;
    // The enum value goes into the text as a number, and carrier data is 1.
    engine::Application::internetReachability =
        engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    engine::Application::streamingAssetsPath = "shipped";
    // The running time is printed with one decimal, so 12.34 becomes 12.3.
    engine::Time::realtimeSinceStartup = 12.34;

    const ReportMap r = Debug::get_necessary_info();
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0], (std::pair<std::string, std::string>{"device_id", "dev-1"}));
    EXPECT_EQ(r[1], (std::pair<std::string, std::string>{"device_name", "Pixel"}));
    // The account, player and version fields have no value in this test; they stay in the list as
    // empty strings, so the positions do not shift.
    for (size_t i = 2; i < 8; ++i) EXPECT_EQ(r[i].second, "") << r[i].first;
    EXPECT_EQ(r[8].first, "necessary_info");
    EXPECT_EQ(
        r[8].second,
        "\n设备名字：Pixel\n操作系统：Android 14\n网络2WIFI：1\n分辨率：1920x1080\n内存：8000\n"
        "显存：1024\n游戏运行时间：12.3\n显卡：Adreno\n显卡版本：GLES 3.2\nShader版本：45\n"
        "CPU架构：ARM64\nCPU核心数：8\nip：\n持久保存路径：" +
            engine::Application::persistentDataPath + "\n内部资源路径：shipped\n");
}

TEST_F(DebugSinkTest, FilesGetLinesEvenWhenTheBufferIsOff) {
    Debug::bFile = true;
    // Switches off the buffer but neither the file nor the unseen counter, which still reaches 2.
    Debug::isConsoleAuto = false;
    Debug::ShowLog("one");
    Debug::ShowLog("two");
    EXPECT_TRUE(Debug::mLines->empty());
    EXPECT_EQ(Debug::unSee, 2);
    // The file is read while the sink is still running, so the lines have to be written through at
    // once. The heading appears once, not before each line.
    EXPECT_EQ(ReadFile(PersistentLog()), kStart + "09:05:03(042): one\n09:05:03(042): two\n");
    // Not a desktop editor: no dated copy.
    EXPECT_TRUE(fs::is_empty(dir_ / "work"));
}

TEST_F(DebugSinkTest, DesktopEditorsAlsoKeepADatedFileClosedAtDestroy) {
    engine::Application::platform = engine::RuntimePlatform::WindowsEditor;
    Debug::bFile = true;
    Debug* d = Debug::GetInstance();
    Debug::ShowLog("line");
    // The name is built from FileStamp of the pinned clock and lies in workingFolder, apart from
    // the persistent log.
    const fs::path dated = dir_ / "work" / "debug_log[2024-07-01_09-05-03].txt";
    EXPECT_EQ(ReadFile(dated), kStart + "09:05:03(042): line\n");
    // Destroying the object closes both files; the check just above shows that no end line was
    // there before.
    engine::DestroyImmediate(d->gameObject());
    EXPECT_EQ(ReadFile(dated), kStart + "09:05:03(042): line\n" + kEnd);
    EXPECT_EQ(ReadFile(PersistentLog()), kStart + "09:05:03(042): line\n" + kEnd);
}

TEST_F(DebugSinkTest, FileErrorsReachTheCaller) {
    std::ofstream(dir_ / "blocker") << "x";
    // A regular file stands where the folder is needed, so nothing can be created below it.
    // std::filesystem::filesystem_error derives from std::runtime_error and would satisfy the
    // check as well.
    engine::Application::persistentDataPath = (dir_ / "blocker").string();
    Debug::bFile = true;
    EXPECT_THROW(Debug::ShowLog("x"), std::runtime_error);
}

TEST_F(DebugSinkTest, LinesFromOtherThreadsAreBufferedButNotWritten) {
    Debug::bFile = true;
    // Joining first makes the buffer safe to read here without a lock.
    std::thread([] { Debug::ShowLog("elsewhere"); }).join();
    EXPECT_EQ(Debug::mLines->size(), 1u);
    EXPECT_FALSE(fs::exists(PersistentLog()));
}

TEST_F(DebugSinkTest, QuitClearsTheBufferForGood) {
    Debug::GetInstance();
    Debug::logOpen = LogOpen::Log | LogOpen::Warning | LogOpen::Error;
    player->Quit();
    EXPECT_EQ(Debug::mLines, nullptr);
    EXPECT_FALSE(Debug::mInstance);
    // From here on mLines is null, not just empty, so the producers must cope without a buffer and
    // must not make a new one.
    Debug::Log("after");
    Debug::LogWarning("after");
    Debug::LogError("after");
    EXPECT_EQ(Debug::mLines, nullptr);
    EXPECT_EQ(Debug::last_error, "after");  // the report was refreshed, not handed on
}

TEST_F(DebugSinkTest, ScriptRecordingIsWrittenAsLuaAtDestroy) {
    Debug* d = Debug::GetInstance();
    // The number is the wait before the step runs: 100 ends up in the last line of the script, 250
    // inside cb1.
    Debug::WriteScriptRecording(100, "gnet.send(1)\n");
    Debug::WriteScriptRecording(250, "gnet.send(2)\n");
    engine::DestroyImmediate(d->gameObject());

    const fs::path file = dir_ / "work" / "script_recording[2024-07-01_09-05-03].lua";
    const std::string text = ReadFile(file);
    // Each callback runs its step and then schedules the next one; the last reports the end
    // instead. Lua looks up the global cb2 when cb1 runs, so defining it later is fine, but the
    // line that starts cb1 has to follow its definition.
    EXPECT_EQ(text,
              "glog(\"script recording start\")\n"
              "step_log = function(a)end\n"
              "function cb1()\n"
              "    gnet.send(1)\n"
              "    step_log(tostring(client_id)..\" finish cb1\")\n"
              "    gnet.sleep(1, 250, cb2)\n"
              "end\n"
              "function cb2()\n"
              "    gnet.send(2)\n"
              "    step_log(tostring(client_id)..\" finish cb2\")\n"
              "    glog(\"script recording over\")\n"
              "end\n"
              "gnet.sleep(1, 100, cb1)\n");
    lua_State* L = luaL_newstate();
    // The chunk is compiled and not run, since a bare state has no gnet or glog. The message on
    // the right is evaluated only when loading fails and the error text is on the stack.
    EXPECT_EQ(luaL_loadbuffer(L, text.data(), text.size(), "recording"), 0) << lua_tostring(L, -1);
    lua_close(L);
}

TEST_F(DebugSinkTest, NoRecordingFileWithoutSteps) {
    engine::DestroyImmediate(Debug::GetInstance()->gameObject());
    EXPECT_TRUE(fs::is_empty(dir_ / "work"));
}

TEST_F(DebugSinkTest, DebugSwitchAddsEnablesAndDisablesTheConsole) {
    Debug* d = Debug::GetInstance();
    Frames(1);
    EXPECT_EQ(d->gameObject()->GetComponent<DebugUI>(), nullptr);

    Debug::bDebug = true;
    // The switch is read once a frame, so a change shows after the next frame and not at the
    // assignment.
    Frames(1);
    DebugUI* ui = d->gameObject()->GetComponent<DebugUI>();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->enabled());
    EXPECT_EQ(Debug::debugUI.get(), ui);

    Debug::bDebug = false;
    Frames(1);
    // Switching off keeps the component and disables it; switching on again enables the same one,
    // hence the single DebugUI at the end.
    EXPECT_FALSE(ui->enabled());

    Debug::bDebug = true;
    Frames(1);
    EXPECT_TRUE(ui->enabled());
    EXPECT_EQ(d->gameObject()->GetComponents<DebugUI>().size(), 1u);
}

TEST_F(DebugSinkTest, CornerGesturesWalkTheQuarters) {
    // Set before the instance is made, because the quarters are worked out from the screen size:
    // 1000x600 puts the upper right one at 500,300 with a size of 500x300.
    engine::Screen::width = 1000;
    engine::Screen::height = 600;
    Debug* d = Debug::GetInstance();
    EXPECT_EQ(d->mTopRightRect, (engine::Rect{500, 300, 500, 300}));
    const engine::Vector2 upLeft{10, 590}, upRight{990, 590}, downLeft{10, 10}, downRight{990, 10};

    // IsCheckOpenLog (on): upper-left, upper-right, lower-left, then stays.
    d->TrackCornerTouch(downLeft);
    EXPECT_EQ(d->mOpenDebugNum, 0);
    d->TrackCornerTouch(upLeft);
    d->TrackCornerTouch(upRight);
    EXPECT_EQ(d->mOpenDebugNum, 2);
    // The first corner is now expected again, and this touch does not count towards the new
    // sequence.
    d->TrackCornerTouch(upRight);  // wrong quarter: start over
    EXPECT_EQ(d->mOpenDebugNum, 0);
    // The first three touches count 1, 2, 3; the last two leave the finished sequence at 3.
    for (auto p : {upLeft, upRight, downLeft, downRight, upLeft}) d->TrackCornerTouch(p);
    EXPECT_EQ(d->mOpenDebugNum, 3);
    EXPECT_EQ(d->mOpenDebugLogNum, 0);  // IsCheckOpenDebug is off

    Debug::IsCheckOpenDebug = true;
    // This sequence has its own order and its own counter, and starts counting once its switch is
    // on.
    for (auto p : {downRight, downLeft, upRight}) d->TrackCornerTouch(p);
    EXPECT_EQ(d->mOpenDebugLogNum, 3);
}

}  // namespace
}  // namespace corva::Core::Corva
