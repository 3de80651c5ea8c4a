// The multi-file downloader: five transfers at a time, ends on the main thread, missing and
// short files, pause and clear, and the progress texts.

#include "client/content/packages/http_downloader.h"
#include "packages_fixture.h"

namespace corva::testing {
namespace {

// Drives an HttpDownLoadManager against a loopback server that withholds its twelve good bodies
// until release is set, which lets a test look at a job while it is under way. StartDownload
// begins the transfers, and stepping frames brings their ends to the main thread, where the
// counters advance and waiting files start. Results are judged by the counters, the callbacks and
// the files on disk.
class MultiFile : public PackagesTest {
  protected:
    void SetUp() override {
        PackagesTest::SetUp();
        for (int i = 0; i < 12; ++i) {
            bodies.push_back(Noise(10000 + i, i + 1));
            server.Serve("/f" + std::to_string(i), bodies.back(), [this](size_t, int) {
                HoldFor(10s, release);
                return true;
            });
        }
        server.Serve("/cut", Noise(10000), [](size_t offset, int) { return offset < 4096; });
        server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("missing", "text/plain");
        });
        // The body is exactly as long as the size the test asks for, so only the status tells it
        // from a good file.
        server.http.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(std::string(20000, 'e'), "text/plain");
        });
        server.Start();
    }
    void TearDown() override {
        // Held responses must be let go first, or the server threads could stay in HoldFor for up
        // to 10 s.
        release = true;
        manager.Clear();
        server.Stop();
        PackagesTest::TearDown();
    }
    // Files lie below the data folder under the host name, without the port.
    std::string Local(const std::string& path) const { return Data("127.0.0.1" + path); }

    Server server;
    std::vector<std::string> bodies;
    std::atomic<bool> release{false};
    HttpDownLoadManager manager;
};

TEST_F(MultiFile, FiveRunAtOnceAndEachEndStartsTheNext) {
    release = true;
    // Three files stay below the limit of five, so none has to wait. The same manager then takes a
    // second job, whose counters must start afresh and end at 12/12, not 15.
    std::vector<std::pair<std::string, int64_t>> three;
    for (int i = 0; i < 3; ++i) three.push_back({server.Url("/f" + std::to_string(i)), 10000 + i});
    int done = 0;
    manager.StartDownload(three, {}, [&] { ++done; });
    EXPECT_EQ(manager.runningCount(), 3u);
    ASSERT_TRUE(RunUntil([&] { return done > 0; }));
    // Closes the gate again so that the next job is caught with 5 running and 7 waiting.
    release = false;

    std::vector<std::pair<std::string, int64_t>> job;
    for (int i = 0; i < 12; ++i) job.push_back({server.Url("/f" + std::to_string(i)), 10000 + i});
    std::vector<bool> pauses;
    done = 0;
    manager.StartDownload(
        job, [&](bool b) { pauses.push_back(b); }, [&] { ++done; });
    EXPECT_EQ(pauses, std::vector<bool>{true});
    EXPECT_EQ(manager.runningCount(), 5u);
    EXPECT_EQ(manager.waitingCount(), 7u);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(manager.completedCount(), 0u);
    release = true;
    ASSERT_TRUE(RunUntil([&] { return done > 0; }));
    // Further frames after the first completion give a wrong second call the chance to show up.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(done, 1) << "the job completes once";
    EXPECT_EQ(manager.completedCount(), 12u);
    EXPECT_FALSE(manager.isDownloading());
    EXPECT_EQ(manager.GetDownloadedFilesNumStr(), "12/12");
    EXPECT_FLOAT_EQ(manager.GetProgress(), 1.0f);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ReadFile(Local("/f" + std::to_string(i))), bodies[i]);
    EXPECT_FALSE(fs::exists(Local("/f0.bmp")));
}

TEST_F(MultiFile, MissingShortAndErrorFilesNeverBecomeTheTarget) {
    for (const char* path : {"/missing", "/cut", "/error"}) WriteFile(Local(path), "old");
    int done = 0;
    // "missing" is 7 bytes long, just the size asked for, so a length check alone would accept the
    // 404 page. The /cut route sends one piece of 4096 bytes out of 10000.
    manager.StartDownload(
        {{server.Url("/missing"), 7}, {server.Url("/cut"), 10000}, {server.Url("/error"), 20000}},
        {}, [&] { ++done; });
    ASSERT_TRUE(RunUntil([&] { return done > 0; }));
    EXPECT_TRUE(log.Contains(server.Url("/missing") + " not found!!!"));
    EXPECT_TRUE(log.Contains("can not download full:" + server.Url("/cut") + ","));
    EXPECT_TRUE(log.Contains("can not download full:" + server.Url("/error") + ",0/20000"));
    for (const char* path : {"/missing", "/cut", "/error"})
        EXPECT_EQ(ReadFile(Local(path)), "old") << path;
    EXPECT_EQ(manager.completedCount(), 3u) << "every ended transfer counts, so the job ends";
}

TEST_F(MultiFile, SizeZeroMakesNoRequestAndPlacesAnEmptyFile) {
    int done = 0;
    // The size given by the caller decides, not the server, which has 10000 bytes for this path.
    manager.StartDownload({{server.Url("/f0"), 0}}, {}, [&] { ++done; });
    ASSERT_TRUE(RunUntil([&] { return done > 0; }));
    EXPECT_EQ(server.requests, 0);
    ASSERT_TRUE(fs::exists(Local("/f0")));
    EXPECT_EQ(fs::file_size(Local("/f0")), 0u);

    // An empty job completes once, too.
    done = 0;
    manager.StartDownload({}, {}, [&] { ++done; });
    Frame();
    EXPECT_EQ(done, 1);
}

TEST_F(MultiFile, PauseTellsTheStateAndClearEndsPausedTransfers) {
    release = true;
    std::vector<bool> pauses;
    manager.StartDownload({{server.Url("/f1"), 10001}, {server.Url("/f2"), 10002}},
                          [&](bool b) { pauses.push_back(b); }, {});
    manager.Pause(true);
    manager.Pause(false);
    manager.Pause(true);
    // The flag means downloading, not paused: the start reports true, and Pause(true) reports
    // false.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(manager.isDownloading());
    // Clear during the pause returns with every transfer thread joined.
    manager.Clear();
    EXPECT_EQ(manager.runningCount(), 0u);
    // The transfer may have finished before Clear, so the file may be absent or whole, but never
    // partial.
    EXPECT_FALSE(fs::exists(Local("/f1")) && ReadFile(Local("/f1")) != bodies[1]);
}

TEST_F(MultiFile, AddressesAreCheckedBeforeAnythingStarts) {
    // The valid address comes first, so a check made file by file would already have started it.
    EXPECT_THROW(manager.StartDownload({{server.Url("/f0"), 1}, {"not/a/url", 1}}, {}, {}),
                 std::invalid_argument);
    EXPECT_EQ(manager.runningCount(), 0u);
    EXPECT_EQ(server.requests, 0);
    EXPECT_THROW(HttpDownloader("ftp://h/x", 1), std::invalid_argument);
    // An address ending in a slash has no file name to store under.
    EXPECT_THROW(HttpDownloader("http://h/dir/", 1), std::invalid_argument);
    // Dot segments are resolved in the address; the file stays in the data folder.
    HttpDownloader d("http://h/a/../../../x.txt", 1);
    EXPECT_EQ(d.realFilePath(), Data("h/x.txt"));
    HttpDownloader encoded("http://h/%2e%2e/y.txt", 1);
    EXPECT_EQ(encoded.realFilePath().rfind(Data("h/"), 0), 0u);
    EXPECT_EQ(d.tempFilePath(), Data("h/x.txt.bmp"));
}

TEST_F(MultiFile, SpeedIsSampledOncePerSecondAndTextsRound) {
    EXPECT_EQ(manager.GetDownloadSpeed(), 0.0f);
    engine::Time::realtimeSinceStartup = 10.0;
    const float first = manager.GetDownloadSpeed();
    // Only half a second has passed since the sample at 10.0, so the earlier value is returned
    // again.
    engine::Time::realtimeSinceStartup = 10.5;
    EXPECT_EQ(manager.GetDownloadSpeed(), first);
    struct Case {
        float kb;
        bool perSecond;
        const char* text;
    };
    // Megabytes begin at 1024 KB, so 2560 gives 2560 / 1024 = 2.5MB. Below that the text has no
    // decimals, and the tie 12.5 goes up to 13.
    for (const Case& c :
         {Case{0, false, "0KB"}, Case{1023.4f, false, "1023KB"}, Case{1024, false, "1.0MB"},
          Case{2560, true, "2.5MB/S"}, Case{12.5f, true, "13KB/S"}}) {
        EXPECT_EQ(HttpDownLoadManager::SizeText(c.kb, c.perSecond), c.text) << c.kb;
    }
    EXPECT_EQ(manager.GetDownloadedFilesNumStr(), "0/0");
    EXPECT_EQ(manager.GetProgress(), 0.0f) << "an empty job divides nothing";
}

}  // namespace
}  // namespace corva::testing
