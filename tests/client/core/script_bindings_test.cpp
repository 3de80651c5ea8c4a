// The script bindings of the framework logger and the settings facade, called from a
// fixture script in a real VM.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/bh_log.h"
#include "client/core/debug_clock.h"
#include "client/core/key_value_store.h"
#include "core_fixture.h"
#include "engine/core/application.h"
#include "engine/core/prefs.h"
#include "lua/binder.h"

namespace corva {
namespace {

using engine::LogType;

// Reads the whole file into one string. A file that cannot be opened gives an empty string and no
// error here.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(CORVA_FIXTURES) + "/core/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ScriptBindingsTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The fixed time makes the logger's prefix predictable: these fields come out as
        // "[07/01/2024 09:05:03] :", and the last value, 42, does not appear in it.
        LocalClock::SetSource([] { return LocalDateTime{2024, 7, 1, 9, 5, 3, 42}; });
        savedPath_ = engine::Application::persistentDataPath;
        // Process id plus test name keeps test processes running side by side out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("corva-bind-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The path is redirected before Unload and DeleteAll, so the wipe applies to the temporary
        // directory and not to the settings at the previous path.
        engine::Application::persistentDataPath = dir_.string();
        engine::Prefs::Unload();
        engine::Prefs::DeleteAll();

        lua::Module m(vm);
        BrightHarborFramework::BHLog::Bind(m);
        JSLib::KeyValueStore::Bind(m);
        lua::Result loaded = vm.DoString(ReadFixture("bindings.lua"), "@bindings.lua");
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so the clock and
        // path are restored.
        ASSERT_TRUE(loaded.ok()) << loaded.Text();
    }
    void TearDown() override {
        LocalClock::SetSource(nullptr);
        // Unload comes before the path is restored, so values loaded from the temporary directory
        // are not carried into the next test.
        engine::Prefs::Unload();
        engine::Application::persistentDataPath = savedPath_;
        std::filesystem::remove_all(dir_);
        CoreTest::TearDown();
    }
    // ASSERT_EQ leaves only this helper; the calling test goes on to its own checks.
    void RunFixture(const char* name) {
        lua::CallResult<void> r = vm.Call(std::string("Tests.") + name);
        ASSERT_EQ(r.status, lua::CallStatus::Ok) << r.Text();
    }

    lua::State vm;
    std::filesystem::path dir_;
    std::string savedPath_;
};

TEST_F(ScriptBindingsTest, FrameworkLogger) {
    RunFixture("bhlog");
    const std::string p = "[07/01/2024 09:05:03] :";
    // Whole lists are compared, so order counts and an extra line fails. "bare {0}" is expected
    // without the time prefix and with its braces untouched.
    EXPECT_EQ(log.Messages(LogType::Log),
              (std::vector<std::string>{"bare {0}", p + "fmt 7-x", p + "inst True"}));
    EXPECT_EQ(log.Messages(LogType::Warning),
              (std::vector<std::string>{p + "warn {0}", p + "warn 2.5"}));
    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{"err {0}", p + "err y", p + "failed  table"}));
}

TEST_F(ScriptBindingsTest, SettingsFacadeReachesTheStore) {
    RunFixture("key_value_store");
    // The default of 0 differs from the expected 1, so a missing key cannot pass.
    EXPECT_EQ(engine::Prefs::GetInt("kept", 0), 1);
    EXPECT_FALSE(engine::Prefs::HasKey("s"));
    EXPECT_GE(engine::Prefs::saveCount(), 2);
    // Saved to storage: a fresh load still has it.
    engine::Prefs::Unload();
    EXPECT_EQ(engine::Prefs::GetInt("kept", 0), 1);
}

}  // namespace
}  // namespace corva
