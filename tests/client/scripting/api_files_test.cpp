// Content paths and the file members of the scripting API on a temporary tree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "api_fixture.h"
#include "client/content/obb_folder.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;

// Content paths are relative to the working directory: run these in the test's folder.
class ApiFilesTest : public ApiTest {
  protected:
    // The base set-up runs first because the switch needs dataDir, and fs::current_path throws for
    // a folder that does not exist. The old folder is noted before the switch, or there would be
    // nothing to return to.
    void SetUp() override {
        ApiTest::SetUp();
        saved = fs::current_path();
        fs::current_path(dataDir);
    }
    void TearDown() override {
        // Back to the old folder first, so the process no longer stands in dataDir when the base
        // teardown runs.
        fs::current_path(saved);
        ApiTest::TearDown();
    }
    // Resolved against the working folder, so the file lands in dataDir. The content is a dummy:
    // these tests ask whether a file exists, and WriteFile makes the parent folders.
    static void Touch(const std::string& rel) { WriteFile(rel, "x"); }
    std::string Abs(const std::string& rel) const { return (dataDir / rel).string(); }

    fs::path saved;
};

// Level n starts at the suffix _LOD(n-1) and steps down to _LOD1, then to the plain template. For
// c at level 3 that gives c_LOD2 although c_LOD3 exists; at level 9 the suffixes 8 to 4 are absent
// and c_LOD3 is the first match.
TEST_F(ApiFilesTest, LodPathFallsBackTowardsTheTemplate) {
    Touch("Assets/Art/Units/a_LOD1.prefab");
    Touch("Assets/Art/Units/b.prefab");
    Touch("Assets/Art/Units/c_LOD3.prefab");
    Touch("Assets/Art/Units/c_LOD2.prefab");
    struct Case {
        const char* path;
        int lod;
        // nullopt stands for neither a variant nor the template on disk. That is why a.prefab at
        // level 1 has no result even though a_LOD1 exists.
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"Assets/Art/Units/a.prefab", 3, "Assets/Art/Units/a_LOD1.prefab"},
        {"Assets/Art/Units/a.prefab", 1, std::nullopt},  // level 1 is the template itself
        {"Assets/Art/Units/none.prefab", 4, std::nullopt},
        {"Assets/Art/Units/b.prefab", 0, "Assets/Art/Units/b.prefab"},
        {"Assets/Art/Units/b.prefab", 4, "Assets/Art/Units/b.prefab"},
        {"Assets/Art/Units/c.prefab", 9, "Assets/Art/Units/c_LOD3.prefab"},
        {"Assets/Art/Units/c.prefab", 3, "Assets/Art/Units/c_LOD2.prefab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameHelper::GetLODPath(c.path, c.lod), c.result) << c.path;
}

TEST_F(ApiFilesTest, BaseFolderOfTheArtGatesBothReplacements) {
    Touch("Assets/Levels/_Base/map.prefab");
    // Matters twice: it creates the "Assets/Art/_Base" folder that the level path depends on, and
    // it is the variant that the LOD lookup finds further down.
    Touch("Assets/Art/_Base/Units/u_LOD2.prefab");
    // No "Assets/Art/_Base/" folder yet for the level path: only the path itself counts.
    fs::rename("Assets/Art/_Base", "Assets/Art/_Hidden");
    // The "_Base/" file of the level is on disk already, yet it does not count while the art
    // folder is renamed away. GetFilePath then hands the path back as it came.
    EXPECT_FALSE(GameHelper::IsFileValid("Assets/Levels/map.prefab"));
    EXPECT_EQ(GameHelper::GetFilePath("Assets/Levels/map.prefab"), "Assets/Levels/map.prefab");
    fs::rename("Assets/Art/_Hidden", "Assets/Art/_Base");
    EXPECT_TRUE(GameHelper::IsFileValid("Assets/Levels/map.prefab"));
    EXPECT_EQ(GameHelper::GetFilePath("Assets/Levels/map.prefab"),
              "Assets/Levels/_Base/map.prefab");
    // A variant that exists only in the "_Base/" form is found; the plain name is returned.
    EXPECT_EQ(GameHelper::GetLODPath("Assets/Art/Units/u.prefab", 3),
              "Assets/Art/Units/u_LOD2.prefab");
    EXPECT_EQ(GameHelper::GetFilePath("Assets/Art/Units/u_LOD2.prefab"),
              "Assets/Art/_Base/Units/u_LOD2.prefab");
    // Neither form of this path exists, and the path comes back unchanged instead of as an error.
    EXPECT_EQ(GameHelper::GetFilePath("Assets/Other/x.prefab"), "Assets/Other/x.prefab");
}

// The exception count is never cleared here, so it runs on from 0 to 3 and shows which call added
// a line.
TEST_F(ApiFilesTest, FileMembersReportFailuresAsFalseWithALogLine) {
    EXPECT_TRUE(GameHelper::CreateDir(Abs("a/b/c")));
    EXPECT_TRUE(GameHelper::CreateDir(Abs("a/b/c")));  // already there
    EXPECT_TRUE(GameHelper::IsDirExists(Abs("a/b")));
    // An empty path, like the bare file name below, gives false without an exception line: the
    // count is still 0 after both.
    EXPECT_FALSE(GameHelper::CreateDir(""));
    EXPECT_TRUE(GameHelper::CreateDirByFilePath(Abs("d/e/file.txt")));
    EXPECT_TRUE(fs::is_directory(dataDir / "d/e"));
    EXPECT_FALSE(GameHelper::CreateDirByFilePath("file.txt"));  // no folder part
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0u);

    Touch("a/f.txt");
    EXPECT_TRUE(GameHelper::IsFileExists(Abs("a/f.txt")));
    EXPECT_FALSE(GameHelper::IsFileExists(Abs("a")));  // a folder is no file
    EXPECT_TRUE(GameHelper::DeleteFile(Abs("a/f.txt")));
    EXPECT_TRUE(GameHelper::DeleteFile(Abs("a/f.txt")));  // absent from an existing folder
    EXPECT_FALSE(GameHelper::IsFileExists(Abs("a/f.txt")));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0u);

    // Here the parent folder is missing, which is a failure. A missing file in an existing folder
    // was a success above.
    EXPECT_FALSE(GameHelper::DeleteFile(Abs("missing/f.txt")));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1u);
    EXPECT_FALSE(GameHelper::DeleteDir(Abs("missing")));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 2u);
    // The folder still holds b/c, so the delete has to be recursive.
    EXPECT_TRUE(GameHelper::DeleteDir(Abs("a")));
    EXPECT_FALSE(fs::exists(dataDir / "a"));
    // The result of a copy is not looked at; a failure shows in the log and in the absent target.
    GameHelper::FileCopy(Abs("missing.txt"), Abs("copy.txt"), true);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 3u);
    EXPECT_FALSE(fs::exists(dataDir / "copy.txt"));
}

TEST_F(ApiFilesTest, CopyAlwaysReplacesAndWarnsWhenAskedNotTo) {
    WriteFile("src.txt", "new");
    WriteFile("dest.txt", "old");
    // The false does not protect the target: the copy goes ahead and leaves one warning that names
    // the replaced file.
    GameHelper::FileCopy(Abs("src.txt"), Abs("dest.txt"), false);
    EXPECT_EQ(ReadFile("dest.txt"), "new");
    EXPECT_THAT(log.Messages(engine::LogType::Warning),
                ::testing::ElementsAre(::testing::HasSubstr("dest.txt")));
    // Cleared so that the final count of 0 covers just the two copies that follow.
    log.Clear();
    WriteFile("src.txt", "newer");
    GameHelper::FileCopy(Abs("src.txt"), Abs("dest.txt"), true);
    GameHelper::FileCopy(Abs("src.txt"), Abs("fresh.txt"), false);  // nothing replaced
    EXPECT_EQ(ReadFile("dest.txt"), "newer");
    EXPECT_EQ(ReadFile("fresh.txt"), "newer");
    EXPECT_EQ(log.entries().size(), 0u);
}

TEST_F(ApiFilesTest, PathsOutsideTheApplicationFoldersAreRefused) {
    // A sibling of the test's folder under the temporary directory; the process id keeps parallel
    // runs apart.
    const fs::path outside =
        fs::temp_directory_path() / ("corva_api_outside_" + std::to_string(::getpid()));
    fs::create_directories(outside);
    WriteFile(outside / "keep.txt", "keep");
    fs::create_symlink(outside, dataDir / "link");
    // Four ways out: a relative climb, a climb hidden in an absolute path, a plain outside path,
    // and a symbolic link. The second starts with dataDir as text, so comparing prefixes without
    // resolving ".." would let it through.
    const std::string escapes[] = {
        "../x.txt", Abs("sub/../../x.txt"), (outside / "keep.txt").string(),
        Abs("link/keep.txt"),  // a link inside that leads out
    };
    for (const std::string& path : escapes) {
        log.Clear();
        EXPECT_FALSE(GameHelper::IsFileExists(path)) << path;
        EXPECT_FALSE(GameHelper::DeleteFile(path)) << path;
        EXPECT_FALSE(GameHelper::CreateDirByFilePath(path)) << path;
        // The missing source would be logged as an exception, so the fourth error line belongs to
        // the refused target.
        GameHelper::FileCopy(Abs("nothing"), path, true);
        const auto errors = log.Messages(engine::LogType::Error);
        // An ASSERT, because errors[0] is read next and must exist.
        ASSERT_EQ(errors.size(), 4u) << path;
        EXPECT_THAT(errors[0], ::testing::HasSubstr("refused a path outside")) << path;
        EXPECT_THAT(errors[0], ::testing::HasSubstr(path));
    }
    EXPECT_FALSE(GameHelper::DeleteDir(outside.string()));
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");
    // The persistent folder itself is inside.
    EXPECT_TRUE(GameHelper::IsDirExists(engine::Application::persistentDataPath));
    // So is the expansion-file folder, wherever the device keeps it.
    ObbFolder::SetSource([outside] { return std::optional<std::string>(outside.string()); });
    log.Clear();
    EXPECT_TRUE(GameHelper::IsFileExists((outside / "keep.txt").string()));
    EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());
    // The source is static state and would otherwise stay set for later tests.
    ObbFolder::Reset();
    fs::remove_all(outside);
}

// The folder the process was started in is none of the application's: a file there is out
// of reach by a relative path and by its full path alike.
TEST_F(ApiFilesTest, TheWorkingFolderIsNotAnApplicationFolder) {
    const fs::path work =
        fs::temp_directory_path() / ("corva_api_work_" + std::to_string(::getpid()));
    fs::create_directories(work);
    WriteFile(work / "victim.txt", "keep");
    fs::current_path(work);
    for (const std::string& path : {std::string("victim.txt"), (work / "victim.txt").string()}) {
        log.Clear();
        EXPECT_FALSE(GameHelper::DeleteFile(path)) << path;
        // The file does exist, so false alone would be ambiguous; the error line below shows a
        // refusal and not a missing file.
        EXPECT_FALSE(GameHelper::IsFileExists(path)) << path;
        EXPECT_THAT(log.Messages(engine::LogType::Error),
                    ::testing::Contains(::testing::HasSubstr("refused a path outside")))
            << path;
    }
    EXPECT_EQ(ReadFile(work / "victim.txt"), "keep");
    // Leave the folder before it is removed, so that the process does not stand in a deleted
    // directory.
    fs::current_path(saved);
    fs::remove_all(work);
}

}  // namespace
}  // namespace corva::testing
