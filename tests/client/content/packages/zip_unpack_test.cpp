// Unpacking packages into the content root: worker threads and their limit, progress on the
// main thread, failed and refused packages, and reading the list.

#include <thread>

#include "packages_fixture.h"

namespace corva::testing {
namespace {

// Packs small content folders, or writes broken and hostile packages by hand, and unpacks them
// again through Zip. Each unpack is started by one call and then driven by running frames until
// its finish callback has fired, so results are asserted after RunUntil. What happened in between
// is read from the log, the recorded callbacks and the files on disk. The last test reads a
// package list over HTTP from a local server instead.
class ZipUnpack : public PackagesTest {
  protected:
    // Packs a content folder into the streaming folder and returns its list.
    ZipFileList Ship(const std::vector<std::pair<std::string, std::string>>& files, int64_t block) {
        const std::string src = MakeContent("content", files);
        Zip::ZipAssets(src, Streaming(), "ZEV_", block, "");
        return ZipFileList::FromJson(ReadFile(Streaming("zip.json")));
    }
    // Counts the packages begun so far by their log line. The search from position 0 accepts lines
    // that start with ":zipPath", so the "obb:zipPath" lines of expansion files are not counted.
    size_t Started() const {
        size_t n = 0;
        for (auto& m : log.Messages(engine::LogType::Log)) n += m.rfind(":zipPath", 0) == 0;
        return n;
    }

    struct Run {
        std::vector<float> fractions;
        std::vector<std::thread::id> threads;
        std::vector<std::string> finishes;
    };
    // The callbacks hold a reference to run, and they fire in later frames. The caller must keep
    // run alive until the finish has arrived.
    void Unzip(const ZipFileList& list, Run& run) {
        Zip::UnZipFiles(
            list,
            [&run](float f) {
                run.fractions.push_back(f);
                run.threads.push_back(std::this_thread::get_id());
            },
            [&run](const std::string& s) { run.finishes.push_back(s); });
    }
};

TEST_F(ZipUnpack, TwoPackagesAtATimeWithGrowingProgressOnTheMainThread) {
    engine::DeviceInfo::facts.processorCount = 4;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 9; ++i)
        files.push_back({"Lua/m" + std::to_string(i) + ".lua", Noise(4000, i + 3)});
    files.push_back({"AssetBundle/deep/er/x.ab", Noise(100)});
    // A package closes with the file that fills its block: three files of 4000 bytes reach 12000,
    // so nine Lua files make three packages and the 100-byte bundle goes into a fourth.
    const auto list = Ship(files, 12000);
    ASSERT_EQ(list.zipFiles.size(), 4u);

    // The second round unpacks over the files of the first, so existing targets must not disturb
    // the count, the progress or the finish text.
    for (int round = 0; round < 2; ++round) {
        // Started() counts over the whole log. Without clearing it, the second round would begin
        // at 4 and read 6 here.
        log.Clear();
        Run run;
        Unzip(list, run);
        // Checked before any frame runs, so this sees just the packages started by the call
        // itself. The other two follow while RunUntil turns the frames.
        EXPECT_EQ(Started(), 2u) << "two packages start at once";
        ASSERT_TRUE(RunUntil([&] { return !run.finishes.empty(); }));
        EXPECT_EQ(Started(), 4u);
        EXPECT_EQ(run.finishes, std::vector<std::string>{"Unzip Finish"});
        // Progress is reported per unpacked file, not per package: ten files in four packages give
        // ten fractions.
        ASSERT_EQ(run.fractions.size(), files.size());
        EXPECT_TRUE(std::is_sorted(run.fractions.begin(), run.fractions.end()));
        EXPECT_FLOAT_EQ(run.fractions.back(), 1.0f);
        for (auto id : run.threads) EXPECT_EQ(id, std::this_thread::get_id());
        EXPECT_EQ(ReadFile(ContentRoot() + "Lua/m4.lua"), files[4].second);
        EXPECT_TRUE(fs::exists(ContentRoot() + "AssetBundle/deep/er/x.ab"));
        EXPECT_TRUE(fs::is_empty(Data("Cache"))) << "the cache copies are gone";
        // The byte counter has to begin again for each unpack. Both rounds end at 9 * 4000 + 100 =
        // 36100; a counter carried over would show 72200 in the second.
        EXPECT_EQ(Zip::decompressCurrentSize(), list.allSize);
    }
}

TEST_F(ZipUnpack, OneProcessorUnpacksInListOrder) {
    engine::DeviceInfo::facts.processorCount = 1;
    // Files a and b each exceed the 2000-byte block alone and close a package, which leaves c for
    // a third.
    const auto list =
        Ship({{"Data/a", Noise(3000, 1)}, {"Data/b", Noise(3000, 2)}, {"Data/c", "c"}}, 2000);
    ASSERT_EQ(list.zipFiles.size(), 3u);
    Run run;
    Unzip(list, run);
    EXPECT_EQ(Started(), 1u);
    ASSERT_TRUE(RunUntil([&] { return !run.finishes.empty(); }));
    std::vector<std::string> order;
    for (auto& m : log.Messages(engine::LogType::Log)) {
        // The log line ends with the package's path, so the part after the last slash is the name
        // as it stands in the list.
        if (m.rfind(":zipPath", 0) == 0) order.push_back(m.substr(m.find_last_of('/') + 1));
    }
    EXPECT_EQ(order, list.zipFiles);
}

TEST_F(ZipUnpack, FailedPackagesEndTheUnpackWithoutSuccess) {
    const auto good = Ship({{"Data/good.txt", "fine"}}, 1 << 20);
    WriteFile(Streaming("damaged.obb"), "PK\x03\x04 this is not a zip");
    WriteFile(Streaming("empty.obb"), "");
    ZipFileList list = good;
    // The good package comes last, behind three that fail in different ways: its file must still
    // be unpacked, and the failures must be summed up in a single finish.
    list.zipFiles = {"damaged.obb", "missing.obb", "empty.obb", good.zipFiles[0]};
    Run run;
    Unzip(list, run);
    ASSERT_TRUE(RunUntil([&] { return !run.finishes.empty(); }));
    ASSERT_EQ(run.finishes.size(), 1u);
    EXPECT_EQ(run.finishes[0].rfind("Unzip Failed: 3 of 4 packages failed:", 0), 0u)
        << run.finishes[0];
    EXPECT_EQ(ReadFile(ContentRoot() + "Data/good.txt"), "fine");
    EXPECT_TRUE(log.Contains("<color=#00ff00>[Unzip]</color>Unzip exception :Cannot open package"));
    EXPECT_TRUE(log.Contains("the file is empty"));
    EXPECT_TRUE(log.Contains("<color=#00ff00>[Unzip]</color>zip : file:///"));
    EXPECT_TRUE(fs::is_empty(Data("Cache")));
}

TEST_F(ZipUnpack, EntriesThatLeaveTheTargetRefuseTheWholePackage) {
    const std::string target = Data("target/");
    struct Case {
        const char* label;
        std::vector<RawEntry> entries;
    };
    // Every case puts a harmless ok.txt before the bad entry. Were entries checked one at a time
    // while writing, ok.txt would already be on disk when the bad one is met, so its absence shows
    // that the refusal comes before the first write.
    const std::vector<Case> cases = {
        {"parent", {{"ok.txt", "1"}, {"../evil.txt", "x"}}},
        {"nested parent", {{"ok.txt", "1"}, {"a/../../evil.txt", "x"}}},
        {"double slash", {{"ok.txt", "1"}, {"//tmp/evil.txt", "x"}}},
        {"drive", {{"ok.txt", "1"}, {"C:/evil.txt", "x"}}},
        {"backslash", {{"ok.txt", "1"}, {"..\\evil.txt", "x"}}},
        {"link", {{"ok.txt", "1"}, {"link", "/etc/passwd", true}}},
    };
    for (const auto& c : cases) {
        const std::string package = Data(std::string("slip-") + c.label + ".zip");
        WriteRawZip(package, c.entries);
        std::vector<std::string> ends;
        // This call reads one package directly, without a list. The empty progress callback is
        // allowed, and the finish text is the package's own message rather than the "Unzip Failed"
        // summary of UnZipFiles.
        Zip::DoUnObbStreamingAsset(package, target, {},
                                   [&](const std::string& s) { ends.push_back(s); });
        ASSERT_TRUE(RunUntil([&] { return !ends.empty(); })) << c.label;
        EXPECT_EQ(ends[0].rfind("Unzip exception :refused entry", 0), 0u)
            << c.label << ": " << ends[0];
        EXPECT_FALSE(fs::exists(target + "ok.txt")) << c.label << ": nothing is written";
        EXPECT_FALSE(fs::exists(Data("evil.txt"))) << c.label;
        EXPECT_FALSE(fs::exists(target + "link")) << c.label;
        EXPECT_TRUE(fs::exists(package)) << "the package read in place stays";
    }
    // The packer's own form with a leading "/" lands inside, folder entries add no progress.
    const std::string package = Data("plain.zip");
    WriteRawZip(package, {{"/Lua/", ""}, {"/Lua/a.lua", "a"}, {"b.txt", "bb"}});
    std::vector<std::string> ends;
    std::vector<float> fractions;
    Zip::DoUnObbStreamingAsset(
        package, target, [&](float f) { fractions.push_back(f); },
        [&](const std::string& s) { ends.push_back(s); });
    ASSERT_TRUE(RunUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(ends[0], "Unzip succeed!");
    EXPECT_EQ(ReadFile(target + "Lua/a.lua"), "a");
    // Three entries, one of them the folder "/Lua/", leave two files and so two progress calls.
    EXPECT_EQ(fractions.size(), 2u);
}

TEST_F(ZipUnpack, ExpansionFileThatCannotBeOpenedStillEndsTheUnpack) {
    fs::create_directories(root / "obb");
    // The folder is copied into the source function. It exists but holds no such file, so the
    // look-up succeeds and the failure comes from opening the package.
    ObbFolder::SetSource(
        [dir = (root / "obb").string()] { return std::optional<std::string>(dir); });
    ZipFileList list;
    list.zipFiles = {"main.3.com.corva.obb"};
    Run run;
    Unzip(list, run);
    ASSERT_TRUE(RunUntil([&] { return !run.finishes.empty(); }));
    EXPECT_EQ(run.finishes[0].rfind("Unzip Failed:", 0), 0u);
    EXPECT_TRUE(log.Contains("obb:zipPath" + (root / "obb").string() + "/main.3.com.corva.obb"));

    // A list without packages completes too, once.
    Run empty;
    Unzip(ZipFileList{}, empty);
    ASSERT_TRUE(RunUntil([&] { return !empty.finishes.empty(); }));
    // One more frame gives a second finish the chance to arrive; without it, a double call could
    // go unnoticed.
    Frame();
    EXPECT_EQ(empty.finishes, std::vector<std::string>{"Unzip Finish"});
}

TEST_F(ZipUnpack, ListIsReadAgainOnceAfterAFailedRead) {
    Server server;
    server.http.Get("/zip.json", [&](const httplib::Request&, httplib::Response& res) {
        // The first request is answered with an error and the second with the list, so success
        // depends on exactly one repeat.
        if (++server.requests == 1) {
            res.status = 500;
            res.set_content("busy", "text/plain");
            return;
        }
        res.set_content(R"({"zipFiles":["ZEV_1.obb"],"md5":"m"})", "application/json");
    });
    server.http.Get("/broken.json",
                    [&](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server.Start();

    std::vector<std::optional<ZipFileList>> got;
    // The callback gets a null pointer when the read has failed. The list is copied here, so the
    // checks don't depend on how long the pointer stays valid.
    auto keep = [&](const ZipFileList* l) { got.push_back(l ? std::optional(*l) : std::nullopt); };
    client->StartRoutine(Zip::GetZipFileInfo(server.Url("/zip.json"), keep));
    ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->md5, "m");
    // The failed first attempt is logged even though the read as a whole succeeds.
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);

    got.clear();
    log.Clear();
    client->StartRoutine(Zip::GetZipFileInfo(server.Url("/broken.json"), keep));
    ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
    EXPECT_FALSE(got[0]);
    const auto errors = log.Messages(engine::LogType::Error);
    // Both attempts fail and each logs an error. Only then does the callback receive null.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Read " + server.Url("/broken.json") + " failed: ", 0), 0u);
}

}  // namespace
}  // namespace corva::testing
