// Log capture and notification, the settings store and the clocks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class CoreServicesTest : public corva::testing::EngineTest {};

TEST_F(CoreServicesTest, ListenersHearOtherThreadsOnlyOnTheMainThreadNextFrame) {
    std::vector<std::pair<std::string, LogType>> heard;
    // Overwritten at each call, so after the frame it tells which thread delivered the worker's
    // message.
    std::thread::id listenerThread;
    auto id = Log::AddListener([&](const std::string& m, const std::string&, LogType t) {
        heard.emplace_back(m, t);
        listenerThread = std::this_thread::get_id();
    });
    Log::Warning("main");
    // The join makes the next check certain: the worker has finished logging, so a count of 1
    // means that delivery waits for the frame, not that the thread was slow.
    std::thread([] { Log::Error("worker"); }).join();
    ASSERT_EQ(heard.size(), 1u);
    Frames(1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], std::make_pair(std::string("worker"), LogType::Error));
    EXPECT_EQ(listenerThread, std::this_thread::get_id());
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{"worker"});
    // The listener holds references to heard and listenerThread and has to be gone before they
    // are.
    Log::RemoveListener(id);
}

// A guarded step that throws is logged at the caller's level with its prefix, and the
// caller goes on; one that completes logs nothing.
TEST_F(CoreServicesTest, GuardedStepsLogAndGoOn) {
    // Not derived from std::exception, so it has no what() text and is reported as an unknown
    // exception.
    struct Odd {};
    EXPECT_TRUE(engine::Guarded(engine::LogType::Error, "step: ", [] {}));
    EXPECT_FALSE(engine::Guarded(engine::LogType::Warning,
                                 "step: ", [] { throw std::runtime_error("broke"); }));
    EXPECT_FALSE(engine::Guarded(engine::LogType::Exception, "odd: ", [] { throw Odd{}; }));
    // Three guarded calls give two entries, because the step that completed logged nothing.
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, engine::LogType::Warning);
    EXPECT_EQ(entries[0].message, "step: broke");
    EXPECT_EQ(entries[1].type, engine::LogType::Exception);
    EXPECT_EQ(entries[1].message, "odd: unknown exception");
}

#ifndef NDEBUG
// Main-thread-only code entered from another thread stops a debug build with the place.
TEST_F(CoreServicesTest, MainThreadOnlyCodeAssertsItsThread) {
    // This style runs the test program again for the death test instead of only forking it, which
    // suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_TRUE(engine::MainThread::IsCurrent());
    // The statement runs in a child process, so the abort does not end this one. The text is
    // matched against the child's error output.
    EXPECT_DEATH(std::thread([] { engine::GameObject::Create("off main"); }).join(),
                 "main thread only");
}
#endif

TEST_F(CoreServicesTest, PrefsAreTypedAndSurviveARestart) {
    // The process id keeps test programs running side by side out of each other's folder, and the
    // removal below clears leftovers from an earlier process with the same id.
    auto dir =
        std::filesystem::temp_directory_path() / ("corva-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Application::persistentDataPath = dir.string();
    // Drops values held in memory, so the store starts from the new path.
    Prefs::Unload();
    Prefs::SetInt("FirebaseAnalytics_SetConsent", 6);
    Prefs::SetString("gameLanguage", "de");
    Prefs::SetFloat("volume", 0.5f);
    // The stored type counts: the integer 6 is not converted to a float, and the caller gets the
    // default -1.
    EXPECT_EQ(Prefs::GetFloat("FirebaseAnalytics_SetConsent", -1), -1);  // wrong type: default
    Prefs::Save();
    // Stands in for a restart. Everything read below has to come from the file just saved.
    Prefs::Unload();
    EXPECT_EQ(Prefs::GetInt("FirebaseAnalytics_SetConsent"), 6);
    EXPECT_EQ(Prefs::GetString("gameLanguage"), "de");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.5f);
    EXPECT_FALSE(Prefs::HasKey("skipTutorial"));
    Prefs::DeleteKey("gameLanguage");
    EXPECT_EQ(Prefs::GetString("gameLanguage", "en"), "en");
    // A damaged file is reported and read as empty, not a crash.
    Prefs::Unload();
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "prefs.json") << "{not json"; }
    // The answer is the default 3 and not the 6 saved earlier, so the damaged file was really read
    // again and no old value was kept.
    EXPECT_EQ(Prefs::GetInt("FirebaseAnalytics_SetConsent", 3), 3);
    EXPECT_TRUE(log.Contains("prefs"));
    Prefs::Unload();
    std::filesystem::remove_all(dir);
}

TEST_F(CoreServicesTest, PlatformFlagsAreSettable) {
    EXPECT_FALSE(Application::isEditor());
    EXPECT_EQ(Application::PlatformName(), "LinuxPlayer");
    // The helper functions look at this variable on each call, so an assignment takes effect at
    // once.
    Application::platform = RuntimePlatform::Android;
    EXPECT_TRUE(Application::isMobilePlatform());
    Application::platform = RuntimePlatform::WindowsEditor;
    EXPECT_TRUE(Application::isEditor());
}

TEST_F(CoreServicesTest, StopwatchReadsTheInjectedClock) {
    Stopwatch sw;
    sw.Restart();
    // 0.0129 s is 12.9 ms; the reading of 12 shows that the fraction is cut off, not rounded up to
    // 13.
    clock->Advance(0.0129);
    EXPECT_EQ(sw.ElapsedMilliseconds(), 12);
}

}  // namespace
