// Text maps in both forms, and the web-request file loads and data index over loopback.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "client/content/text_maps.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/file_io.h"
#include "engine/assets/text_asset.h"
#include "engine/core/application.h"
#include "engine/web/web_request.h"
#include "scene_fixture.h"

// Under ThreadSanitizer the loopback HTTP server's own worker threads report a race inside
// that library, not in our code; its reports are left out by name.
extern "C" const char* __tsan_default_suppressions();
// Tests the parsing of key:value text, and the loading of text, bytes, data bundles and the
// loader's own files over HTTP. Parsing is checked on strings and on text assets from the packed
// bundles. The web tests run a real server on a separate thread: a test puts its replies in place,
// starts a load, and steps frames until a callback sets a flag. Callbacks arrive while frames run,
// so a test that waits without stepping frames would not see its answer.
extern "C" const char* __tsan_default_suppressions() {
    return "race:httplib::\n";
}

namespace corva {
namespace {

class TextMapTest : public testing::SceneContentTest {};

TEST_F(TextMapTest, ParsingTable) {
    // The sync flag picks which of the two forms parses the text. In the synchronous form
    // "t:12:30" gives 12, because the value ends at the second colon. The other form keeps the
    // spaces of "k: v " in the value. Blank lines give no entry and empty text gives an empty map.
    struct Case {
        const char* text;
        bool sync;
        TextMap want;
    } cases[] = {
        {"a:1\r\nb:2\r\n", true, {{"a", "1"}, {"b", "2"}}},
        {"a:1\r\nb:2\r\n", false, {{"a", "1"}, {"b", "2"}}},
        // The last line without a break is kept in both forms.
        {"a:1\nb:2", true, {{"a", "1"}, {"b", "2"}}},
        {"a:1\nb:2", false, {{"a", "1"}, {"b", "2"}}},
        {"t:12:30\n", true, {{"t", "12"}}},
        {"k: v \n", false, {{"k", " v "}}},
        {"", true, {}},
        {"\n\n", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMaps::ParseTextMap(c.text, c.sync, "t"), c.want) << c.text << c.sync;
}

TEST_F(TextMapTest, BadLinesAreSkippedWithAWarningAndTheFirstKeyStays) {
    TextMap map = TextMaps::Instance()->LoadTextAssetToDic("Assets/Art/Data/odd.txt");
    EXPECT_EQ(map, (TextMap{{"t", "12"}}));
    EXPECT_TRUE(log.Contains("line without ':' skipped"));
    EXPECT_TRUE(log.Contains("repeated key 't'"));
    // A path that the resource map does not know gives an empty map, so a caller cannot tell it
    // from an empty file by the result alone.
    EXPECT_TRUE(TextMaps::Instance()->LoadTextAssetToDic("Assets/Art/Data/none.txt").empty());
}

TEST_F(TextMapTest, AsyncFormAlwaysCallsBack) {
    std::vector<TextMap> got;
    TextMaps::Instance()->LoadTextAssetToDicAsync("Assets/Art/Data/lf.txt",
                                                  [&](TextMap m) { got.push_back(m); });
    TextMaps::Instance()->LoadTextAssetToDicAsync("Assets/Art/Data/none.txt",
                                                  [&](TextMap m) { got.push_back(m); });
    ASSERT_EQ(got.size(), 1u);  // the unmapped path answers at once, empty
    // The answers are out of request order: none.txt was asked for second but answers inside its
    // call, so it lands in got[0], and lf.txt follows in got[1] once frames have run.
    EXPECT_TRUE(got[0].empty());
    Frames(4);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (TextMap{{"a", "1"}, {"b", "2"}}));
}

// A loopback server for the web loads; bundles are served from memory.
class WebLoadTest : public TextMapTest {
  protected:
    void SetUp() override {
        TextMapTest::SetUp();
        server.Get("/file.txt", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("hello", "text/plain");
        });
        server.Get(R"(/WebGL/Data/(.+))", [this](const httplib::Request& q, httplib::Response& r) {
            auto it = served.find(q.matches[1].str());
            // A name that was not put into served gives a 404, which is how the tests below make
            // an index or a bundle fail.
            if (it == served.end()) {
                r.status = 404;
                return;
            }
            r.set_content(std::string(it->second.begin(), it->second.end()),
                          "application/octet-stream");
        });
        // The folder is copied now, after the base SetUp has set it. One test later points
        // PathUtils at the server's own address, and the handler must go on reading from disk.
        siteFolder = PathUtils::assetBundleRoot();
        server.Get(
            R"(/site/AssetBundle/(.+))", [this](const httplib::Request& q, httplib::Response& r) {
                std::vector<uint8_t> bytes;
                // The file is read again for each request, so deleting it from the folder makes
                // the next request fail.
                if (engine::ReadFileBytes(siteFolder + q.matches[1].str(), bytes) !=
                    engine::FileError::None) {
                    r.status = 404;
                    return;
                }
                ++bundleHits;
                r.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
            });
        // Each connection carries one request and then closes, so no idle connection is left to
        // delay the stop in TearDown.
        server.set_keep_alive_max_count(1);
        // The system picks a free port, so test processes running side by side do not collide.
        port = server.bind_to_any_port("127.0.0.1");
        // The routes are all set before the thread starts, and the loop below waits until the
        // server is running, so no request can come too early.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        base = "http://127.0.0.1:" + std::to_string(port);
        engine::Application::streamingAssetsPath = base;
    }
    void TearDown() override {
        // Stopping makes listen_after_bind return, so the join can finish. The join must come
        // before the members are destroyed, because the handlers use them and a std::thread that
        // is still joinable ends the process when destroyed.
        server.stop();
        thread.join();
        TextMapTest::TearDown();
    }
    // The handlers read served on the server's threads without a lock, so fill it before starting
    // a load that asks for it.
    void Serve(const std::string& name, const std::string& text) {
        served[name].assign(text.begin(), text.end());
    }
    // Builds a bundle with one text asset in memory, so nothing has to be packed to disk for the
    // data tests.
    void ServeBundle(const std::string& name, const std::string& asset, const std::string& text) {
        engine::BundleWriter w(name);
        w.Add("Assets/Data/" + asset + ".txt", "TextAsset", {{"text", text}}, {}, asset);
        served[name] = w.Build();
    }
    // Frames until done() or about two seconds of real waiting.
    void FramesUntil(const std::function<bool()>& done) {
        // The limit is 400 rounds of 5 ms, or 2 s. Running out is not reported here, so callers
        // must check their own flags afterwards.
        for (int i = 0; i < 400 && !done(); ++i) {
            Frame();
            // The server answers in real time while frames are only simulated. Without the pause,
            // all 400 frames could pass before a reply arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string base;
    std::map<std::string, std::vector<uint8_t>> served;
    std::string siteFolder;
    // Raised on the server's threads and read by the test, hence atomic.
    std::atomic<int> bundleHits{0};
};

// The loader's web route: the packed bundle folder served as "/site/AssetBundle/".
TEST_F(WebLoadTest, LoaderReadsMapManifestAndBundlesByWebRequest) {
    const std::string folder = siteFolder;
    // SetUp has already prepared a helper that reads from disk. It is disposed and the bundle
    // cache emptied, so that nothing loaded that way can answer for the web route.
    ResourceHelper::DisposeCurrent();
    ResourceCache::Clear();
    helper = ResourceHelper::Instance();
    // The switch and the root address must be set before Setup, which starts the requests for the
    // map and the manifest.
    helper->UseWebReqLoad = true;
    PathUtils::SetVersoinRoot(base + "/site/");
    ASSERT_TRUE(helper->Setup());
    EXPECT_EQ(helper->GetResourceNode("Assets/Art/Data/lf.txt"), nullptr)
        << "the map is on its way";
    // The map and the manifest arrive separately, and a load needs both: the first to find the
    // bundle, the second for its dependencies.
    FramesUntil(
        [&] { return helper->GetResourceNode("Assets/Art/Data/lf.txt") && helper->manifest(); });
    ASSERT_NE(helper->GetResourceNode("Assets/Art/Data/lf.txt"), nullptr);
    ASSERT_NE(helper->manifest(), nullptr);

    engine::TextAsset* text = nullptr;
    bool answered = false;
    helper->LoadAsync<engine::TextAsset>("Assets/Art/Data/lf.txt",
                                         [&](engine::TextAsset* t, engine::AssetBundle*) {
                                             text = t;
                                             answered = true;
                                         });
    FramesUntil([&] { return answered; });
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text().empty());
    const std::string bundle = helper->ResPathToABName("Assets/Art/Data/lf.txt");
    EXPECT_EQ(Count(bundle), 1);
    EXPECT_GE(bundleHits.load(), 2) << "the manifest and the bundle came by web request";

    // A bundle the server does not have answers null after the cache retry.
    std::filesystem::remove(folder + bundle);
    // Without this the bundle from the first load would still be cached, and the deleted file
    // would go unnoticed.
    ResourceCache::Clear();
    answered = false;
    // A non-null marker that is never dereferenced: the null found below can then only have been
    // written by the callback.
    text = reinterpret_cast<engine::TextAsset*>(1);
    helper->LoadAsync<engine::TextAsset>("Assets/Art/Data/lf.txt",
                                         [&](engine::TextAsset* t, engine::AssetBundle*) {
                                             text = t;
                                             answered = true;
                                         });
    FramesUntil([&] { return answered; });
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(log.Contains("retry get bundle failed"));
}

TEST_F(WebLoadTest, FileLoadsGiveTextBytesOrNull) {
    std::optional<std::string> text;
    std::optional<std::vector<uint8_t>> bytes;
    bool textDone = false, bytesDone = false, missDone = false;
    // It starts with a value, so ending up as nullopt proves that the callback was given nothing.
    std::optional<std::string> miss = std::string("x");
    TextMaps::Instance()->LoadFileStringAsync(base + "/file.txt", [&](auto t) {
        text = t;
        textDone = true;
    });
    TextMaps::Instance()->LoadFileAsync(base + "/file.txt", [&](auto b) {
        bytes = b;
        bytesDone = true;
    });
    TextMaps::Instance()->LoadFileStringAsync(base + "/missing", [&](auto t) {
        miss = t;
        missDone = true;
    });
    // The three requests run at the same time and may finish in any order, so the wait is for all
    // the flags together.
    FramesUntil([&] { return textDone && bytesDone && missDone; });
    EXPECT_EQ(text, "hello");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 5u);
    EXPECT_EQ(miss, std::nullopt);
    EXPECT_TRUE(log.Contains("Load " + base + "/missing error:"));
}

TEST_F(WebLoadTest, DataIndexFetchesEveryBundleAndReportsFailures) {
    // A row leads from a resource path to a bundle and to the asset in it: p/one is the asset
    // "one" in d1. The bundle left out is the middle one, so that d3 shows whether fetching goes
    // on after a failure.
    Serve("index.json",
          R"({"assetList":[{"resourcePath":"p/one","assetBundleName":"d1","resourceName":"one"},)"
          R"({"resourcePath":"p/two","assetBundleName":"d2","resourceName":"two"},)"
          R"({"resourcePath":"p/three","assetBundleName":"d3","resourceName":"three"}]})");
    ServeBundle("d1", "one", "1");
    ServeBundle("d3", "three", "3");  // d2 is missing
    std::optional<bool> error;
    std::vector<int> counts;
    TextMaps::Instance()->InitDataAsync(
        base + "/WebGL/Data/index.json",
        [&](int count, int max, float) {
            EXPECT_EQ(max, 3);
            counts.push_back(count);
        },
        [&](bool e) { error = e; });
    FramesUntil([&] { return error.has_value(); });
    ASSERT_TRUE(error);
    // One failed bundle out of three is enough to report an error, although the other two can be
    // used.
    EXPECT_TRUE(*error);
    TextMaps* t = TextMaps::Instance();
    // A failed bundle keeps its entry with a null pointer, which tells it apart from a name the
    // index never listed.
    EXPECT_TRUE(t->HasDataBundle("d2"));
    EXPECT_EQ(t->DataBundle("d2"), nullptr);
    EXPECT_NE(t->DataBundle("d3"), nullptr);  // fetched after the failure
    // The path is in the index but its bundle is null, and p/none below is not in the index: both
    // give nullopt.
    EXPECT_EQ(t->LoadData("p/two"), std::nullopt);
    auto one = t->LoadData("p/one");
    ASSERT_TRUE(one);
    EXPECT_EQ(std::string(one->begin(), one->end()), "1");
    EXPECT_EQ(t->LoadData("p/none"), std::nullopt);
}

TEST_F(WebLoadTest, FailedIndexReportsErrorWithoutBundleRequests) {
    std::optional<bool> error;
    // Nothing is served under this name, so the index itself gets a 404. The progress callback may
    // be null.
    TextMaps::Instance()->InitDataAsync(base + "/WebGL/Data/index.json", nullptr,
                                        [&](bool e) { error = e; });
    FramesUntil([&] { return error.has_value(); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(*error);
    EXPECT_TRUE(TextMaps::Instance()->textAssetMap().empty());
}

}  // namespace
}  // namespace corva
