// The scripts' settings facade: values round-trip through the engine's store and its file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/key_value_store.h"
#include "core_fixture.h"
#include "engine/core/application.h"
#include "engine/core/prefs.h"

namespace corva {
namespace {

using JSLib::KeyValueStore;

// Each test points the engine's preferences at a directory of its own and works on them through
// KeyValueStore. Setters change values in memory, Save writes them to the file, and Prefs::Unload
// drops the memory so that the next read comes from the file, which imitates a restart. The data
// path is shared by the whole process, so it is saved before each test and put back after it.
class KeyValueStoreTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        savedPath_ = engine::Application::persistentDataPath;
        // The process id and the test name keep test processes running at the same time out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("corva-kvs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Application::persistentDataPath = dir_.string();
        // Unloading has to follow the path change; values already loaded from the previous path
        // would otherwise still be in use.
        engine::Prefs::Unload();
        KeyValueStore::DeleteAll();
    }
    void TearDown() override {
        // Dropped while the path still points here, so this test's values do not stay loaded for
        // the next one.
        engine::Prefs::Unload();
        engine::Application::persistentDataPath = savedPath_;
        std::filesystem::remove_all(dir_);
        CoreTest::TearDown();
    }

    std::filesystem::path dir_;
    std::string savedPath_;
};

TEST_F(KeyValueStoreTest, ValuesSurviveSaveAndRestart) {
    KeyValueStore::SetInt("skipTutorial", 1);
    KeyValueStore::SetString("gameLanguage", "zh-CN 中文");
    KeyValueStore::SetFloat("volume", 0.75f);
    KeyValueStore::Save();
    engine::Prefs::Unload();  // a new run reads the file

    EXPECT_EQ(KeyValueStore::GetInt("skipTutorial", 0), 1);
    EXPECT_EQ(KeyValueStore::GetString("gameLanguage", ""), "zh-CN 中文");
    EXPECT_FLOAT_EQ(KeyValueStore::GetFloat("volume", 0), 0.75f);
    EXPECT_TRUE(KeyValueStore::HasKey("volume"));
}

TEST_F(KeyValueStoreTest, MissingKeysGiveTheDefault) {
    EXPECT_EQ(KeyValueStore::GetInt("none", 42), 42);
    EXPECT_EQ(KeyValueStore::GetString("none", "fallback"), "fallback");
    EXPECT_FLOAT_EQ(KeyValueStore::GetFloat("none", -1.5f), -1.5f);
    EXPECT_FALSE(KeyValueStore::HasKey("none"));
    // Another type under the key counts as missing for this one.
    KeyValueStore::SetString("mixed", "text");
    EXPECT_EQ(KeyValueStore::GetInt("mixed", 7), 7);
}

TEST_F(KeyValueStoreTest, DeleteKeyAndDeleteAll) {
    KeyValueStore::SetInt("a", 1);
    KeyValueStore::SetInt("b", 2);
    KeyValueStore::DeleteKey("a");
    EXPECT_FALSE(KeyValueStore::HasKey("a"));
    EXPECT_TRUE(KeyValueStore::HasKey("b"));
    KeyValueStore::DeleteAll();
    EXPECT_FALSE(KeyValueStore::HasKey("b"));
    // Deletions need saving as well: the reload below must find a file without the key.
    KeyValueStore::Save();
    engine::Prefs::Unload();
    EXPECT_FALSE(KeyValueStore::HasKey("b"));
}

TEST_F(KeyValueStoreTest, UnsavedChangesAreNotOnDisk) {
    KeyValueStore::SetInt("pending", 5);
    // Unloading discards the pending value instead of writing it.
    engine::Prefs::Unload();
    EXPECT_FALSE(KeyValueStore::HasKey("pending"));
}

}  // namespace
}  // namespace corva
