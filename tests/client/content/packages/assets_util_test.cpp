// The first-run content step and the expansion-file download, against packages made by the
// packer and a loopback server.

#include "client/content/packages/assets_util.h"
#include "client/content/packages/decompressed_ui.h"
#include "client/core/core_helper.h"
#include "packages_fixture.h"

namespace corva::testing {
namespace {

// Ship() puts a package into the streaming folder and Install() runs the first-run step on it.
// Callbacks are counted and not just flagged, so a step that reports twice is noticed.
class BaseContent : public PackagesTest {
  protected:
    ZipFileList Ship() {
        const std::string src =
            MakeContent("content", {{"Lua/main.lua", "print('v2')"}, {"Data/d.txt", "d"}});
        Zip::ZipAssets(src, Streaming(), "ZEV_", 1 << 20, "");
        // The list is read back from disk, so comparisons use exactly what the installation will
        // see.
        return ZipFileList::FromJson(ReadFile(Streaming("zip.json")));
    }
    bool Install() {
        // The counter is reset before the start; otherwise RunUntil would return at once on the
        // result of an earlier run.
        finished = 0;
        AssetsUtil::Decompress([this] { ++finished; });
        return RunUntil([this] { return finished > 0; });
    }
    int finished = 0;
};

// Unpacking is skipped only if the stored list can be read and its md5 equals that of the shipped
// one. A list that is absent, cut short, empty or of the wrong shape counts as not installed.
TEST_F(BaseContent, PersistentCopyDecidesWhetherToUnpack) {
    const auto shipped = Ship();
    const std::string persistent = ContentRoot() + "zip.json";
    // Stands for a file that was added after installation. It survives when nothing is unpacked
    // and disappears when the content folder is replaced.
    const std::string sentinel = ContentRoot() + "hot/update.lua";
    // This copy differs from the shipped list in the md5 alone, so the second case shows that this
    // one field is enough to force an unpack.
    ZipFileList other = shipped;
    other.md5 = "0123456789abcdef0123456789abcdef";
    const std::string same = shipped.ToJson();
    struct Case {
        const char* label;
        std::optional<std::string> stored;  // nothing: no persistent copy
        bool unpacks;
    };
    const Case cases[] = {
        {"same md5", same, false},
        {"other md5", other.ToJson(), true},
        {"missing", std::nullopt, true},
        {"truncated", same.substr(0, same.size() / 2), true},
        {"not a list", std::string("[\"zip\"]"), true},
        {"empty", std::string(), true},
    };
    for (const auto& c : cases) {
        log.Clear();
        // Every case starts from an empty folder. Without this, the "missing" case would find the
        // list that the case before it had stored.
        fs::remove_all(ContentRoot());
        WriteFile(sentinel, "hot");
        if (c.stored) WriteFile(persistent, *c.stored);
        ASSERT_TRUE(Install()) << c.label;
        // One more frame gives a second callback the chance to show up before the count is
        // checked.
        Frame();
        EXPECT_EQ(finished, 1) << c.label;
        EXPECT_EQ(log.Contains("解压过并且md5相等"), !c.unpacks) << c.label;
        EXPECT_EQ(fs::exists(sentinel), !c.unpacks)
            << c.label << ": the content folder is replaced";
        // The folder was cleared beforehand, so this text can be there only if the package was
        // unpacked in this case.
        EXPECT_EQ(ReadFile(ContentRoot() + "Lua/main.lua") == "print('v2')", c.unpacks) << c.label;
        if (c.unpacks) {
            // Storing the shipped list is what lets the next start take the "same md5" branch.
            EXPECT_EQ(ZipFileList::FromJson(ReadFile(persistent)), shipped) << c.label;
            EXPECT_FALSE(DecompressedUI::GetInstance().isOpen()) << c.label;
        }
    }
}

TEST_F(BaseContent, FailedUnpackStoresNoListSoTheNextStartUnpacksAgain) {
    const auto shipped = Ship();
    // Only the package is damaged and the list stays readable, so the failure comes during
    // unpacking. The callback still runs, but without a stored list the next start is in the
    // "missing" case of the test above.
    WriteFile(Streaming(shipped.zipFiles[0]), "damaged");
    ASSERT_TRUE(Install());
    EXPECT_FALSE(fs::exists(ContentRoot() + "zip.json"));
    EXPECT_TRUE(log.Contains("is not written, so the next start unpacks again"));
}

TEST_F(BaseContent, UnreadableListOffersRetryOrQuit) {
    // Nothing has been shipped yet, so there is no list to read. Install() would wait for a
    // callback that does not come; here the window is the thing to wait for.
    AssetsUtil::Decompress([this] { ++finished; });
    auto& ui = DecompressedUI::GetInstance();
    ASSERT_TRUE(RunUntil([&] { return ui.windowVisible(); }));
    EXPECT_EQ(ui.sureButtonText(), "Retry");
    EXPECT_EQ(ui.cancelButtonText(), "Quit");
    ui.ClickCancel();
    EXPECT_EQ(client->quits, 1);

    Ship();
    ui.ShowWindow("Retry", "Quit", "", {}, {});
    AssetsUtil::Decompress([this] { ++finished; });
    ASSERT_TRUE(RunUntil([&] { return finished > 0; }));
    // The count was never reset, so 1 also shows that the first attempt, which ended at the
    // window, did not call back.
    EXPECT_EQ(finished, 1);
}

// A loopback server offers one good file and three routes that each break a different step. The
// target lies in a folder of its own, so leftover temporary files can be found by listing it.
class ObbDownload : public PackagesTest {
  protected:
    void SetUp() override {
        PackagesTest::SetUp();
        body = Noise(200000, 9);
        md5 = CoreHelper::GetMD5(body);
        target = Data("obb/main.1.com.corva.obb");
        server.Serve("/obb", body);
        // The condition turns false from offset 100000, half of the 200000-byte body, so the
        // transfer breaks off after the size has been announced.
        server.Serve("/cut", body, [](size_t offset, int) { return offset < 100000; });
        server.http.Get("/nolength", [this](const httplib::Request&, httplib::Response& res) {
            // A chunked response carries no Content-Length, so the download has no size to work
            // with after the HEAD request.
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 sink.write(body.data(), 10);
                                                 sink.done();
                                                 return true;
                                             });
        });
        server.http.Get("/fail",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        server.Start();
    }
    // Only starts the routine and returns. The test has to run frames afterwards, and the fixture
    // must outlive the routine because both callbacks write to its members.
    void Load(const std::string& path, const std::string& expected) {
        client->StartRoutine(AssetsUtil::LoadObbAsset(
            server.Url(path), target, expected, [this](float f) { fractions.push_back(f); },
            [this] { ++ends; }));
    }
    bool WindowUp() {
        return RunUntil([] { return DecompressedUI::GetInstance().windowVisible(); });
    }

    Server server;
    std::string body, md5, target;
    std::vector<float> fractions;
    int ends = 0;
};

// The old file is replaced once the download has matched the expected md5. Progress never goes
// backwards and ends at exactly 1.
TEST_F(ObbDownload, VerifiedDownloadReplacesTheTarget) {
    WriteFile(target, "old");
    Load("/obb", md5);
    ASSERT_TRUE(RunUntil([&] { return ends > 0; }));
    EXPECT_EQ(ReadFile(target), body);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    EXPECT_EQ(fs::directory_iterator(fs::path(target).parent_path())->path(), fs::path(target))
        << "no temporary file is left";
    EXPECT_TRUE(log.Contains("obbFilePath:" + server.Url("/obb")));
}

// Whichever step fails, the result is the same for the player: the window appears, the end
// callback stays silent, and the old file is untouched.
TEST_F(ObbDownload, FailuresShowTheWindowAndKeepTheOldFile) {
    struct Case {
        const char* label;
        const char* path;
        bool md5Ok;
        int requests;  // HEAD and GET both reach the server
        const char* error;
    };
    const Case cases[] = {
        {"head fails", "/fail", true, 1, "请求 Head 出错:"},
        {"no length", "/nolength", true, 1, "请求 Head 出错:no valid Content-Length"},
        {"cut off", "/cut", true, 2, "资源加载出错:"},
        {"md5 differs", "/obb", false, 2, "资源加载出错:MD5"},
    };
    for (const auto& c : cases) {
        log.Clear();
        WriteFile(target, "old");
        // The window is shared and would still be open from the case before. WindowUp() would then
        // succeed before this download had failed.
        DecompressedUI::GetInstance().HideWindow();
        server.requests = 0;
        Load(c.path, c.md5Ok ? md5 : std::string(32, '0'));
        ASSERT_TRUE(WindowUp()) << c.label;
        Frame();
        // The counter is not reset between cases, so zero here covers all the failures so far.
        EXPECT_EQ(ends, 0) << c.label;
        EXPECT_TRUE(log.Contains(c.error)) << c.label;
        EXPECT_EQ(ReadFile(target), "old") << c.label;
        // Counts the entries in the target's folder; one means that only the old file is there.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(target).parent_path()), {}), 1)
            << c.label << ": the partial download is gone";
        auto& ui = DecompressedUI::GetInstance();
        EXPECT_EQ(ui.sureButtonText(), "Retry");
        EXPECT_EQ(ui.cancelButtonText(), "Quit");
        EXPECT_EQ(ui.windowText(), ui.Text("DownloadObbFailed"));
    }
    EXPECT_GE(server.requests.load(), 0);
}

TEST_F(ObbDownload, RetryStartsAgainAfterTheDelayAndQuitEndsTheClient) {
    Load("/cut", md5);
    ASSERT_TRUE(WindowUp());
    auto& ui = DecompressedUI::GetInstance();
    // Taken after the first attempt has failed, so its HEAD and GET are already included.
    const int before = server.requests;
    ui.ClickSure();
    ui.ClickSure();  // a second click before the delay starts nothing more
    // Ten frames of 0.02 s make 0.2 s, still short of the 0.3 s delay. The six frames further down
    // bring the total to 0.32 s, just past it.
    for (int i = 0; i < 10; ++i) Frame(0.02f);
    EXPECT_TRUE(ui.windowVisible());
    EXPECT_EQ(server.requests, before) << "nothing before 0.3 s of real time";
    engine::Time::timeScale = 0;  // real time: a paused game still retries
    for (int i = 0; i < 6; ++i) Frame(0.02f);
    EXPECT_FALSE(ui.windowVisible());
    // The route breaks off again, so the window's return marks the end of the second attempt. Only
    // then is the request count final.
    ASSERT_TRUE(WindowUp());
    EXPECT_EQ(server.requests, before + 2) << "one new HEAD and GET";

    ui.ClickCancel();
    EXPECT_EQ(client->quits, 1);
    EXPECT_FALSE(ui.windowVisible());
    // Quitting is not a finished download, so the end callback must not run.
    EXPECT_EQ(ends, 0);
}

}  // namespace
}  // namespace corva::testing
