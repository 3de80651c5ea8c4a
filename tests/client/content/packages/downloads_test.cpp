// The streaming download handler and the hot-update downloader against loopback servers:
// progress, errors, cut and stalled transfers, checks before a file is replaced.

#include "client/content/packages/large_file_download_handler.h"
#include "client/content/packages/update_manager.h"
#include "client/core/core_helper.h"
#include "engine/web/web_request.h"
#include "packages_fixture.h"

namespace corva::testing {
namespace {

// Tests two ways of downloading to disk: LargeFileDownloadHandler, fed by hand and by a real
// WebRequest, and UpdateManager, which queues downloads for a worker and reports through the
// callbacks given to Init. Those reports arrive by way of the main-thread queue, so the tests must
// keep stepping frames with RunUntil to see them. UpdateManager outlives each test, which is why
// HotUpdate stops and empties it in TearDown. Bytes lends ReceiveData a view of a string without
// copying, so the string must live until that call returns.
std::span<const std::byte> Bytes(const std::string& s) {
    return std::as_bytes(std::span(s.data(), s.size()));
}

// Starting at offset 1000 in a 1500-byte file drops the 500 old bytes behind the offset, and new
// pieces are appended from there. Positions passed to DownloadProcess are places in the file, not
// amounts received: 1000 + 4 = 1004, then 1008.
TEST_F(PackagesTest, StreamingHandlerKeepsItsOffsetAndCancels) {
    const std::string path = Data("piece.bin");
    WriteFile(path, std::string(1500, 'a'));
    std::vector<int64_t> positions;
    {
        LargeFileDownloadHandler h({}, path, 1000);
        h.DownloadProcess = [&](int64_t p) { positions.push_back(p); };
        EXPECT_EQ(h.GetProgress(), 0.0f) << "no length announced yet";
        EXPECT_TRUE(h.ReceiveData(Bytes("bbbb")));
        EXPECT_FALSE(h.ReceiveData({})) << "an empty piece stops the request";
        h.ReceiveContentLength(0);
        EXPECT_EQ(h.GetProgress(), 0.0f) << "a zero length divides nothing";
        // The four bytes that came before the length was known count as well, so 4 + 4 of 8 gives
        // a progress of 1.0.
        h.ReceiveContentLength(8);
        EXPECT_TRUE(h.ReceiveData(Bytes("cccc")));
        EXPECT_FLOAT_EQ(h.GetProgress(), 1.0f);
        h.CompleteContent();
    }
    EXPECT_EQ(positions, (std::vector<int64_t>{1004, 1008}));
    EXPECT_EQ(ReadFile(path), std::string(1000, 'a') + "bbbbcccc");

    LargeFileDownloadHandler h({}, path, 0);
    EXPECT_EQ(fs::file_size(path), 0u) << "offset 0 empties the file";
    h.Cancel();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(h.ReceiveData(Bytes("late")));
    EXPECT_EQ(h.received(), 4);
    EXPECT_FALSE(fs::exists(path)) << "pieces after a cancel are counted, not written";
}

TEST_F(PackagesTest, StreamingHandlerUnderARealRequest) {
    Server server;
    const std::string body = Noise(300000, 4);
    server.Serve("/file", body);
    server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server.Start();
    const std::string path = Data("dl.bin");
    std::vector<int64_t> positions;
    auto handler =
        std::make_unique<LargeFileDownloadHandler>(std::vector<std::byte>(65536), path, 0);
    handler->DownloadProcess = [&](int64_t p) { positions.push_back(p); };
    // The request takes over the handler, whose callback refers to positions. That vector is
    // declared earlier and therefore outlives both.
    engine::web::WebRequest request(server.Url("/file"), "GET", std::move(handler), nullptr);
    request.SendWebRequest();
    ASSERT_TRUE(RunUntil([&] { return request.isDone(); }));
    EXPECT_FALSE(CoreHelper::IsWebRequestError(&request));
    EXPECT_EQ(ReadFile(path), body);
    // 300000 bytes through a 65536-byte buffer need at least five pieces, as four hold only
    // 262144.
    ASSERT_GE(positions.size(), 5u) << "pieces of at most the buffer's size";
    EXPECT_EQ(positions.back(), static_cast<int64_t>(body.size()));

    engine::web::WebRequest missing(
        server.Url("/missing"), "GET",
        std::make_unique<LargeFileDownloadHandler>(std::vector<std::byte>(1024), Data("m.bin"), 0),
        nullptr);
    missing.SendWebRequest();
    // isDone says only that the request has ended, with or without success. A 404 gets this far
    // too, so callers have to ask IsWebRequestError before they use the file.
    ASSERT_TRUE(RunUntil([&] { return missing.isDone(); }));
    EXPECT_TRUE(CoreHelper::IsWebRequestError(&missing)) << "an error page is no finished file";
}

class HotUpdate : public PackagesTest {
  protected:
    void SetUp() override {
        PackagesTest::SetUp();
        UpdateManager::stallTimeout = 5000ms;
    }
    void TearDown() override {
        // The order matters. Stopping the worker first keeps queued downloads from starting, and
        // waiting for running transfers lets their last events reach the queue. The Init with
        // empty callbacks then drains that queue and also drops the callbacks that capture this
        // fixture, which is about to be destroyed.
        UpdateManager::GetInstance().OnFinish();
        RunUntil([] { return UpdateManager::RunningTransfers() == 0; });
        // Results left over from this test must not reach the next one.
        UpdateManager::GetInstance().Init({}, {}, {});
        RunUntil([] { return UpdateManager::QueuedEvents() == 0; }, 2s);
        UpdateManager::GetInstance().OnFinish();
        UpdateManager::stallTimeout = 5000ms;
        PackagesTest::TearDown();
    }
    void Init() {
        // The callbacks capture the fixture and append to its lists while frames are stepped, so
        // the lists need no lock.
        UpdateManager::GetInstance().Init([this](const std::string& t) { progress.push_back(t); },
                                          [this](const std::string& t) { messages.push_back(t); },
                                          [this](const std::string& t) { completes.push_back(t); });
    }
    std::vector<std::string> progress, messages, completes;
};

TEST_F(HotUpdate, ParallelTransfersReplaceTheirTargetsOnlyWhenChecked) {
    Server server;
    std::vector<std::string> bodies;
    for (int i = 0; i < 10; ++i) {
        // Every body has its own length and seed, so content that ends up in the wrong target
        // cannot pass the comparison.
        bodies.push_back(Noise(20000 + i, i + 1));
        server.Serve("/f" + std::to_string(i), bodies.back());
    }
    server.Start();
    auto& um = UpdateManager::GetInstance();
    // Queued before Init: the requests wait for the worker.
    for (int i = 0; i < 10; ++i) {
        const std::string target = Data("Android/Lua/f" + std::to_string(i) + ".lua");
        WriteFile(target, "old");
        um.BeginDownload(server.Url("/f" + std::to_string(i)), target,
                         "Lua/f" + std::to_string(i) + ".lua", CoreHelper::GetMD5(bodies[i]),
                         static_cast<int64_t>(bodies[i].size()));
    }
    Frame();
    // A frame has passed, yet nothing was requested: BeginDownload only queues, and the worker
    // that acts on the queue starts with Init.
    EXPECT_EQ(server.requests, 0);
    Init();
    ASSERT_TRUE(RunUntil([&] { return completes.size() == 10; }));
    for (int i = 0; i < 10; ++i) {
        const std::string target = Data("Android/Lua/f" + std::to_string(i) + ".lua");
        EXPECT_EQ(ReadFile(target), bodies[i]);
        // Data is collected in a neighbouring .qmztmp file, which must be gone once the target has
        // been replaced.
        EXPECT_FALSE(fs::exists(target + ".qmztmp"));
    }
    // A completion text is name|md5|size, here with the 20000 bytes of body 0.
    const std::string first = "Lua/f0.lua|" + CoreHelper::GetMD5(bodies[0]) + "|20000";
    EXPECT_NE(std::find(completes.begin(), completes.end(), first), completes.end());
    EXPECT_TRUE(messages.empty());
    ASSERT_FALSE(progress.empty());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(progress[0].rfind("Lua/f", 0), 0u);
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Lua/f3.lua|20003|20003"),
              progress.end());
}

TEST_F(HotUpdate, FailuresKeepTheOldFileAndReportText) {
    Server server;
    const std::string body = Noise(50000, 7);
    server.Serve("/good", body);
    // Pieces are 4096 bytes, so the gate passes offsets 0 to 16384 and refuses 20480. The client
    // gets 20480 of the 50000 announced bytes.
    server.Serve("/cut", body, [](size_t offset, int) { return offset < 20000; });
    server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>missing</html>", "text/html");
    });
    server.Start();
    Init();
    struct Case {
        const char* label;
        const char* path;
        std::string md5;
        int64_t size;
        const char* text;
    };
    // The md5 and size rows download a complete body and spoil one expectation each. 49999 is a
    // single byte off and comes with the correct md5, so the size has to be checked in its own
    // right.
    const Case cases[] = {
        {"404", "/missing", CoreHelper::GetMD5(body), 50000, "FAILED|"},
        {"cut off", "/cut", CoreHelper::GetMD5(body), 50000, "FAILED|"},
        {"md5", "/good", std::string(32, 'f'), 50000, "FAILED|md5 mismatch"},
        {"size", "/good", CoreHelper::GetMD5(body), 49999, "FAILED|size mismatch"},
        {"bad url", "::nonsense", "", 1, "FAILED|"},
    };
    for (const auto& c : cases) {
        // Each round waits for the first message to appear, so one left from the previous case
        // would end the wait too early.
        messages.clear();
        const std::string target = Data(std::string("Android/") + c.label + ".bin");
        WriteFile(target, "old");
        const std::string url = c.path[0] == '/' ? server.Url(c.path) : c.path;
        UpdateManager::GetInstance().BeginDownload(url, target, std::string("file-") + c.label,
                                                   c.md5, c.size);
        ASSERT_TRUE(RunUntil([&] { return !messages.empty(); })) << c.label;
        EXPECT_EQ(messages[0].rfind(c.text, 0), 0u) << c.label << ": " << messages[0];
        EXPECT_EQ(messages[0].find("file-"), std::string::npos) << "no file name in the text";
        EXPECT_EQ(ReadFile(target), "old") << c.label;
        EXPECT_FALSE(fs::exists(target + ".qmztmp")) << c.label;
    }
    EXPECT_TRUE(completes.empty());
}

TEST_F(HotUpdate, StalledTransferStartsAgainFromByteZero) {
    // Much shorter than the 10 s for which the server holds the line, so the client gives up
    // first.
    UpdateManager::stallTimeout = 300ms;
    Server server;
    const std::string body = Noise(40000, 3);
    std::atomic<bool> release{false};
    // The first request stops sending halfway and then holds the line open.
    server.Serve("/stall", body, [&](size_t offset, int request) {
        // Request numbers start at 1. Four pieces of 4096 bytes reach offset 16384, where the
        // first request halts; the second one passes the gate freely.
        if (request == 1 && offset >= 16384) HoldFor(10s, release);
        return !(request == 1 && offset >= 16384);
    });
    server.Start();
    Init();
    const std::string target = Data("Android/stall.bin");
    UpdateManager::GetInstance().BeginDownload(server.Url("/stall"), target, "stall.bin",
                                               CoreHelper::GetMD5(body), 40000);
    ASSERT_TRUE(RunUntil([&] { return !completes.empty(); }));
    // Frees the server thread still waiting in HoldFor, so stopping the server does not have to
    // sit out the 10 s.
    release = true;
    EXPECT_EQ(server.requests, 2);
    EXPECT_TRUE(messages.empty()) << "a stall is no failure";
    // The whole body from the second request: the client restarts, it never resumes.
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_FALSE(fs::exists(target + ".qmztmp"));
}

TEST_F(HotUpdate, InitAgainRedirectsQueuedTextsAndSurvivesQueuedEvents) {
    Server server;
    server.Serve("/a", "abc");
    server.Start();
    Init();
    UpdateManager::GetInstance().BeginDownload(server.Url("/a"), Data("Android/a.txt"), "a.txt", "",
                                               3);
    ASSERT_TRUE(
        RunUntil([&] { return MainThreadActionQueue::Count() > 0 || !completes.empty(); }, 5s));
    // Whatever is queued now goes to the newest callbacks.
    std::vector<std::string> later;
    UpdateManager::GetInstance().Init({}, {}, [&](const std::string& t) { later.push_back(t); });
    ASSERT_TRUE(RunUntil([&] { return !later.empty() || !completes.empty(); }));
    // Whether the old or the new callback gets the text depends on timing, since RunUntil may
    // already have delivered it. The sum proves it arrives exactly once.
    EXPECT_EQ(later.size() + completes.size(), 1u);
    EXPECT_EQ(ReadFile(Data("Android/a.txt")), "abc");

    // After OnFinish the result waits in the queue until a new Init.
    later.clear();
    completes.clear();
    UpdateManager::GetInstance().OnFinish();
    EXPECT_FALSE(UpdateManager::GetInstance().workerRunning());
    UpdateManager::GetInstance().BeginDownload(server.Url("/a"), Data("Android/b.txt"), "b.txt", "",
                                               3);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(later.empty());
    // No worker is running, so the one event from BeginDownload is still queued after twenty
    // frames.
    EXPECT_EQ(UpdateManager::QueuedEvents(), 1u);
    // This also replaces the callback that refers to the local vector later.
    Init();
    ASSERT_TRUE(RunUntil([&] { return !completes.empty(); }));
    EXPECT_EQ(completes[0], "b.txt||3");

    // A size that is no number: logged, dropped, the worker goes on.
    UpdateManager::GetInstance().AddEvent(ThreadEvent{"StartDownload", {"u", "p", "r", "m", "x"}});
    // This event follows the one with the bad size, so its own log line shows that the worker
    // survived the first.
    UpdateManager::GetInstance().AddEvent(ThreadEvent{"StartDownload", {"too few"}});
    ASSERT_TRUE(RunUntil(
        [&] { return log.Contains("size is not an integer") && log.Contains("needs 5"); }));
}

}  // namespace
}  // namespace corva::testing
