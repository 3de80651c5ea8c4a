// Content root, bundle root and the URLs of shipped files.

#include <gtest/gtest.h>

#include <string>

#include "client/content/obb_folder.h"
#include "client/content/path_utils.h"
#include "client/core/lua_const.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

// Checks the strings PathUtils builds from the engine's two base folders and from the
// expansion-file folder. The roots are computed on first use and then kept in static state, as are
// the engine's paths and the folder source. The fixture therefore sets the paths and resets that
// state before each test, and restores it afterwards. Paths are compared as text, so the folders
// named here need not exist.
class PathUtilsTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::persistentDataPath = "/data/user";
        engine::Application::streamingAssetsPath = "/app/streaming";
        LuaConst::Reset();
        PathUtils::Reset();
        ObbFolder::Reset();
    }
    // The engine paths are static and outlive the test. They go back to the values that other
    // tests in the same program may expect.
    void TearDown() override {
        engine::Application::persistentDataPath = "run-data";
        engine::Application::streamingAssetsPath = "content";
        PathUtils::Reset();
        ObbFolder::Reset();
        EngineTest::TearDown();
    }
};

TEST_F(PathUtilsTest, RootsComeFromTheDataFolderOnFirstUse) {
    EXPECT_EQ(PathUtils::versoinRoot(), "/data/user/Android/");
    EXPECT_EQ(PathUtils::assetBundleRoot(), "/data/user/Android/AssetBundle/");
    EXPECT_EQ(PathUtils::GetAssetBundlePath("ResourceMap.json"),
              "/data/user/Android/AssetBundle/ResourceMap.json");
    EXPECT_EQ(PathUtils::GetVersionPath("zip.json"), "/data/user/Android/zip.json");
    EXPECT_EQ(PathUtils::GetPersistentPath("Cache/a"), "/data/user/Cache/a");
    EXPECT_EQ(PathUtils::SteamingAssetsPath("zip.json"), "/app/streaming/zip.json");
    // Computed once: a later change of the data folder does not move the roots.
    engine::Application::persistentDataPath = "/elsewhere";
    EXPECT_EQ(PathUtils::versoinRoot(), "/data/user/Android/");
}

TEST_F(PathUtilsTest, SetVersoinRootTurnsBackslashesAndKeepsTheCallersEnding) {
    PathUtils::SetVersoinRoot("C:\\game\\Android\\");
    EXPECT_EQ(PathUtils::versoinRoot(), "C:/game/Android/");
    EXPECT_EQ(PathUtils::assetBundleRoot(), "C:/game/Android/AssetBundle/");
    PathUtils::SetVersoinRoot("/x/root");
    // The root is used as a plain prefix, with no separator added: "/x/root" and "a" give
    // "/x/roota". Callers must pass a root that ends in a slash to get a path below it.
    EXPECT_EQ(PathUtils::GetVersionPath("a"), "/x/roota");
    EXPECT_EQ(PathUtils::assetBundleRoot(), "/x/rootAssetBundle/");
}

TEST_F(PathUtilsTest, StreamingUrlPerPlatformAndName) {
    ObbFolder::SetSource([] { return std::optional<std::string>("/sdcard/obb/com.corva"); });
    struct Case {
        engine::RuntimePlatform platform;
        const char* name;
        const char* url;
    } cases[] = {
        {engine::RuntimePlatform::Android, "zip.json", "/app/streaming/zip.json"},
        {engine::RuntimePlatform::WindowsEditor, "zip.json", "file:///app/streaming/zip.json"},
        {engine::RuntimePlatform::WindowsPlayer, "zip.json", "file:///app/streaming/zip.json"},
        {engine::RuntimePlatform::OSXPlayer, "zip.json", "file:////app/streaming/zip.json"},
        {engine::RuntimePlatform::IPhonePlayer, "base.obb", "file:////app/streaming/base.obb"},
        // The expansion file lies in the SDK's folder on every platform.
        {engine::RuntimePlatform::Android, "main.12.com.corva.obb",
         "file:///sdcard/obb/com.corva/main.12.com.corva.obb"},
        {engine::RuntimePlatform::LinuxPlayer, "main.12.com.corva.obb",
         "file:///sdcard/obb/com.corva/main.12.com.corva.obb"},
        // The test is a plain substring test: any name containing the marker goes there.
        {engine::RuntimePlatform::Android, "domain.json",
         "file:///sdcard/obb/com.corva/domain.json"},
        {engine::RuntimePlatform::Android, "remain.dat", "file:///sdcard/obb/com.corva/remain.dat"},
        {engine::RuntimePlatform::Android, "main.x/file.txt",
         "file:///sdcard/obb/com.corva/main.x/file.txt"},
        {engine::RuntimePlatform::Android, "main/x.txt", "/app/streaming/main/x.txt"},
    };
    for (const Case& c : cases) {
        // The platform is switched inside the loop because the URL is worked out on each call and,
        // unlike the roots, not kept.
        engine::Application::platform = c.platform;
        EXPECT_EQ(PathUtils::ConvertToStreamingURL(c.name), c.url) << c.name;
    }
}

TEST_F(PathUtilsTest, ExpansionFileWithoutFolderFailsClearly) {
    // A source may report no folder at all or an empty one. Both must give an empty URL and a log
    // line, not a URL that points at the file system's root.
    for (auto folder : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ObbFolder::SetSource([folder] { return folder; });
        // Clearing the log makes the second pass prove its own message instead of finding the one
        // from the first.
        log.Clear();
        EXPECT_EQ(PathUtils::ConvertToStreamingURL("main.3.pkg.obb"), "");
        EXPECT_TRUE(log.Contains("no expansion-file folder for main.3.pkg.obb"));
    }
    // A folder that already ends in a slash gets no second one, while "/sdcard/obb/com.corva" in
    // the table above has one added.
    ObbFolder::SetSource([] { return std::optional<std::string>("/obb/"); });
    EXPECT_EQ(PathUtils::ConvertToStreamingURL("main.3.pkg.obb"), "file:///obb/main.3.pkg.obb");
}

}  // namespace
}  // namespace corva
