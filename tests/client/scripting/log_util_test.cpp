// The scripts' throttled log, its file, its table-dump lines and the profiler marks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/scripting/log_util.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

// Checks queued logging, the log file, table-dump formatting and profiler depth by calling static
// functions and then reading what they left behind. A logged line first waits in a queue, and
// stepping frames moves it to the engine log or the file, so the tests queue, step and then read.
// Switches and paths are set before the lines they should affect, because a line sent while its
// switch is off is lost. Output is read back from the captured engine log or straight from disk
// under the content root.
class LogUtilTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        CorvaMain::Instance();
        // The file tests open streams directly under Root(), and an ofstream does not create
        // missing folders.
        std::filesystem::create_directories(dataDir / "Android");
    }
    std::string Root() const { return (dataDir / "Android").string() + "/"; }
    // Gives an empty string for a missing file as well as for an empty one, so removal has to be
    // tested with exists(). Binary mode keeps the line ends as they were written.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Plain log lines only; warnings such as the dropped-lines notice are not counted here.
    std::vector<std::string> Infos() { return log.Messages(engine::LogType::Log); }
};

TEST_F(LogUtilTest, LinesLoggedWhileOffAreDroppedAndDrainsTakeTwentyAFrame) {
    LogUtil::Log("while off");
    EXPECT_EQ(LogUtil::QueuedLines(), 0u);
    LogUtil::SetShowLog(true);
    for (int i = 0; i < 50; ++i) LogUtil::Log("line " + std::to_string(i));
    std::vector<size_t> perFrame;
    for (int f = 0; f < 4; ++f) {
        // Cleared before each step so that the count belongs to one frame: 50 lines leave as 20,
        // 20, 10 and then none.
        log.Clear();
        Frames(1);
        perFrame.push_back(Infos().size());
    }
    EXPECT_THAT(perFrame, ElementsAre(20u, 20u, 10u, 0u));
    // A limit of zero stops the draining but not the queueing, so the line is still waiting after
    // two frames.
    LogUtil::SetLogCountPerFrame(0);
    LogUtil::Log("held");
    Frames(2);
    EXPECT_EQ(LogUtil::QueuedLines(), 1u);
    LogUtil::SetShowLog(false);
    // A second switch-off must be harmless, and no update action may stay registered afterwards.
    LogUtil::SetShowLog(false);
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 0u);
}

TEST_F(LogUtilTest, FloodingDropsTheOldestLinesAndSaysHowMany) {
    LogUtil::SetShowLog(true);
    LogUtil::SetLogCountPerFrame(3);
    // Seven lines more than the queue holds: l0 to l6 are pushed out, and l7 becomes the oldest
    // one left.
    for (size_t i = 0; i < LogUtil::kMaxQueued + 7; ++i) LogUtil::Log("l" + std::to_string(i));
    EXPECT_EQ(LogUtil::QueuedLines(), LogUtil::kMaxQueued);
    log.Clear();
    Frames(1);
    // The notice comes in the same frame as the drained lines and does not use up the limit of
    // three.
    EXPECT_THAT(log.Messages(engine::LogType::Warning),
                ElementsAre("[LogUtil] 7 lines dropped: the log queue was full"));
    EXPECT_THAT(Infos(), ElementsAre("l7", "l8", "l9"));
}

TEST_F(LogUtilTest, FileLogIsEmptiedOnlyByTheFirstSwitchAndKeepsItsLines) {
    EXPECT_EQ(LogUtil::FileLogPath(), Root() + "log.txt");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the switch empties the file.
    std::ofstream(Root() + "log.txt") << "old run\n";
    LogUtil::SetShowFileLog(true);
    EXPECT_EQ(Read(Root() + "log.txt"), "");
    LogUtil::LogToFile("one");
    Frames(1);
    LogUtil::SetShowFileLog(true);  // again: nothing happens
    LogUtil::LogToFile("two");
    Frames(1);
    EXPECT_EQ(Read(Root() + "log.txt"), "one\ntwo\n");
    LogUtil::SetShowFileLog(false);
    LogUtil::LogToFile("dropped");
    Frames(1);
    EXPECT_EQ(Read(Root() + "log.txt"), "one\ntwo\n");
    LogUtil::ClearFileLog();
    EXPECT_FALSE(std::filesystem::exists(Root() + "log.txt"));
}

TEST_F(LogUtilTest, FilePathStaysInsideTheContentRoot) {
    LogUtil::SetFileLogPath("logs/run.txt");
    EXPECT_EQ(LogUtil::FileLogPath(), Root() + "logs/run.txt");
    // The third path climbs out of the root after first entering a folder, and the last two name
    // no file at all. A refusal logs one error and keeps the earlier path.
    for (const char* bad : {"../outside.txt", "/tmp/corva_log.txt", "logs/../../x.txt", "", "."}) {
        log.Clear();
        LogUtil::SetFileLogPath(bad);
        EXPECT_EQ(LogUtil::FileLogPath(), Root() + "logs/run.txt") << bad;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << bad;
    }
    // An absolute path is accepted as long as it lies under the content root.
    LogUtil::SetFileLogPath(Root() + "abs.txt");
    EXPECT_EQ(LogUtil::FileLogPath(), Root() + "abs.txt");
    // The path is fixed while file logging is on, so a later change is refused with an error.
    LogUtil::SetShowFileLog(true);
    log.Clear();
    LogUtil::SetFileLogPath("other.txt");
    EXPECT_THAT(log.Messages(engine::LogType::Error),
                ElementsAre("Set FileLogPath before ShowFileLog!"));
    EXPECT_EQ(LogUtil::FileLogPath(), Root() + "abs.txt");
}

TEST_F(LogUtilTest, AnUnwritableFileIsReportedOnceAndTheScriptsKeepRunning) {
    StartLua("start");
    LogUtil::SetShowFileLog(true);
    // The file turns into a folder: every append fails from now on.
    std::filesystem::remove(Root() + "log.txt");
    std::filesystem::create_directories(Root() + "log.txt");
    events.clear();
    log.Clear();
    for (int f = 0; f < 5; ++f) {
        LogUtil::LogToFile("line");
        Frames(1);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains("cannot write the log file"));
    size_t updates = 0;
    // rfind at position 0 is a starts-with test, and its bool adds 0 or 1. "LateUpdate" does not
    // start with "Update", so it is not counted.
    for (const auto& e : events) updates += e.rfind("Update", 0) == 0;
    EXPECT_EQ(updates, 5u);
}

TEST_F(LogUtilTest, CreatingTheFileFailsLoudly) {
    // A folder stands where the file should go, so opening it for writing must fail; the inner
    // folder also keeps a plain remove from clearing the way.
    std::filesystem::create_directories(Root() + "blocked/log.txt/inner");
    LogUtil::SetFileLogPath("blocked/log.txt");
    EXPECT_THROW(LogUtil::SetShowFileLog(true), std::runtime_error);
    // The switch must stay off after the throw, or later lines would be queued for a file that was
    // never opened.
    EXPECT_FALSE(LogUtil::ShowFileLog());
}

TEST_F(LogUtilTest, CaptureWritesEngineLinesToTheFileAndSubscribesOnce) {
    LogUtil::SetShowLog(true);
    LogUtil::SetShowFileLog(true);
    LogUtil::SetAppendCorvaLogToFile(true);
    LogUtil::SetAppendCorvaLogToFile(false);
    LogUtil::SetAppendCorvaLogToFile(true);  // three changes, three queued actions
    Frames(1);                               // the queue runs in the late step
    LogUtil::Log("script line");
    Frames(1);  // engine log now, captured into the file queue
    Frames(1);  // and written
    // A single copy of the line shows that going on, off and on again left one subscription; two
    // would write it twice.
    EXPECT_EQ(Read(Root() + "log.txt"), "script line\n");
    // Switching off is queued as well, so a frame has to pass before the next engine line goes
    // uncaptured.
    LogUtil::SetAppendCorvaLogToFile(false);
    Frames(1);
    engine::Log::Info("not captured");
    Frames(2);
    EXPECT_EQ(Read(Root() + "log.txt"), "script line\n");
}

TEST_F(LogUtilTest, TableDumpLines) {
    // An empty line means that the entry type is unknown and yields no text.
    struct Case {
        const char* type;
        std::any description, value;
        std::optional<std::string> line;
    };
    // Strings are quoted and numbers are not, and 12.0 prints as 12. The "default" type ignores
    // the two-space indent that the loop passes to each case.
    const std::vector<Case> cases = {
        {"default", std::string("plain"), {}, "plain"},
        {"normal", std::string("hp"), 12.0, "  \"hp\" = 12"},
        {"normal", 1.5, std::string("x"), "  1.5 = \"x\""},
        {"normal", std::string("ok"), true, "  \"ok\" = true"},
        {"lookup", std::string("t"), {}, "  \"t\" = *REF*"},
        {"maxNesting", std::string("t"), {}, "  \"t\" = *MAX NESTING*"},
        {"tablePrefix", 3.0, {}, "  3 = {"},
        {"tableSuffix", {}, {}, "  }"},
        {"other", std::string("t"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogUtil::DealLog(c.type, "  ", c.description, c.value), c.line) << c.type;
    }
    // Missing or mistyped parts throw: "default" wants a string, "normal" a value and "lookup" a
    // description.
    EXPECT_THROW(LogUtil::DealLog("default", "", 1.0, {}), std::invalid_argument);
    EXPECT_THROW(LogUtil::DealLog("normal", "", std::string("k"), {}), std::invalid_argument);
    EXPECT_THROW(LogUtil::DealLog("lookup", "", {}, {}), std::invalid_argument);

    LogUtil::SetShowLog(true);
    LogUtil::LogItem("normal", "  ", std::string("hp"), 12.0);
    log.Clear();
    Frames(1);
    EXPECT_THAT(Infos(), ElementsAre("  \"hp\" = 12"));
}

TEST_F(LogUtilTest, ProfilerKeepsDepthAndNames) {
    ClientLuaProfiler::EndSample();
    EXPECT_EQ(ClientLuaProfiler::depth(), 0);
    ClientLuaProfiler::BeginSample(1);
    ClientLuaProfiler::BeginSample(2, "first");
    // Beginning the same id again with another name replaces the stored name and still adds a
    // level.
    ClientLuaProfiler::BeginSample(2, "second");
    ClientLuaProfiler::BeginSample("named");
    EXPECT_EQ(ClientLuaProfiler::depth(), 4);
    EXPECT_EQ(ClientLuaProfiler::Name(2), "second");
    EXPECT_EQ(ClientLuaProfiler::Name(1), std::nullopt);
    // Six ends against four begins: the depth stops at 0 instead of going negative.
    for (int i = 0; i < 6; ++i) ClientLuaProfiler::EndSample();
    EXPECT_EQ(ClientLuaProfiler::depth(), 0);
}

TEST_F(LogUtilTest, BoundMembersWorkFromAScript) {
    // Has to be set before StartLua, since binding takes place during the start.
    extraBinder = [](lua::Module& m) {
        LogUtil::Bind(m);
        ClientLuaProfiler::Bind(m);
    };
    StartLua("start");
    std::ifstream in(Fixture("bindings/log_util.lua"));
    Run(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    EXPECT_TRUE(LogUtil::ShowLog());
    EXPECT_TRUE(LogUtil::ShowFileLog());
    EXPECT_EQ(LogUtil::LogCountPerFrame(), 5);
    EXPECT_TRUE(LogUtil::AppendCorvaLogToFile());
    EXPECT_EQ(LogUtil::FileLogPath(), Root() + "script.log");
    EXPECT_EQ(ClientLuaProfiler::depth(), 2);
    EXPECT_EQ(ClientLuaProfiler::Name(2), "named");
    log.Clear();
    Frames(2);
    EXPECT_TRUE(log.Contains("after clear"));
    EXPECT_FALSE(log.Contains("to the engine log"));
    // Searches instead of comparing the whole file, which may hold other lines too.
    EXPECT_NE(Read(Root() + "script.log").find("after file clear\n"), std::string::npos);
}

}  // namespace
}  // namespace corva::testing
