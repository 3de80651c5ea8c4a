// Log capture and notification, the settings store and the clocks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class CoreServicesTest : public corva::testing::EngineTest {};

TEST_F(CoreServicesTest, ListenersHearOtherThreadsOnlyOnTheMainThreadNextFrame) {
    std::vector<std::pair<std::string, LogType>> heard;
    std::thread::id listenerThread;
    auto id = Log::AddListener([&](const std::string& m, const std::string&, LogType t) {
        heard.emplace_back(m, t);
        listenerThread = std::this_thread::get_id();
    });
    Log::Warning("main");
    std::thread([] { Log::Error("worker"); }).join();
    ASSERT_EQ(heard.size(), 1u);
    Frames(1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], std::make_pair(std::string("worker"), LogType::Error));
    EXPECT_EQ(listenerThread, std::this_thread::get_id());
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{"worker"});
    Log::RemoveListener(id);
}

TEST_F(CoreServicesTest, PrefsAreTypedAndSurviveARestart) {
    auto dir = std::filesystem::temp_directory_path() / ("corva-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Application::persistentDataPath = dir.string();
    Prefs::Unload();
    Prefs::SetInt("FirebaseAnalytics_SetConsent", 6);
    Prefs::SetString("gameLanguage", "de");
    Prefs::SetFloat("volume", 0.5f);
    EXPECT_EQ(Prefs::GetFloat("FirebaseAnalytics_SetConsent", -1), -1);  // wrong type: default
    Prefs::Save();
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
    EXPECT_EQ(Prefs::GetInt("FirebaseAnalytics_SetConsent", 3), 3);
    EXPECT_TRUE(log.Contains("prefs"));
    Prefs::Unload();
    std::filesystem::remove_all(dir);
}

TEST_F(CoreServicesTest, PlatformFlagsAreSettable) {
    EXPECT_FALSE(Application::isEditor());
    EXPECT_EQ(Application::PlatformName(), "LinuxPlayer");
    Application::platform = RuntimePlatform::Android;
    EXPECT_TRUE(Application::isMobilePlatform());
    Application::platform = RuntimePlatform::WindowsEditor;
    EXPECT_TRUE(Application::isEditor());
}

TEST_F(CoreServicesTest, StopwatchReadsTheInjectedClock) {
    Stopwatch sw;
    sw.Restart();
    clock->Advance(0.0129);
    EXPECT_EQ(sw.ElapsedMilliseconds(), 12);
}

}  // namespace
