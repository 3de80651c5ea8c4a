// Device facts, capture, posts against a loopback server, the picture cache and sign-in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "api_fixture.h"
#include "api_loopback_server.h"
#include "engine/core/application.h"
#include "engine/device/device_info.h"
#include "engine/device/fakes.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Server = LoopbackServer;

// Three fixtures share the work: device facts, capture and sign-in use the plain API fixture, post
// tests record their callback in an Answer, and picture tests add a small PNG and a Download
// helper that waits. Posts, downloads and sign-in need the host, so a test installs it first, then
// makes the call, then pumps frames until the callback has run. Tests also change static settings
// of GameHelper and the engine, such as time limits, the URL opener and the picture cache hooks.
// Cached pictures land in ImageBuffer under the test's data directory.
class ApiDeviceTest : public ApiTest {};

TEST_F(ApiDeviceTest, PlatformCodesAndReachability) {
    using P = engine::RuntimePlatform;
    // The codes have gaps (2, then 7, 8 and 11), so they cannot come from counting and are pinned
    // one by one.
    const std::pair<P, int> codes[] = {
        {P::OSXEditor, 0},     {P::OSXPlayer, 1},    {P::WindowsPlayer, 2},
        {P::WindowsEditor, 7}, {P::IPhonePlayer, 8}, {P::Android, 11},
        {P::LinuxPlayer, 13},  {P::LinuxEditor, 16}, {P::WebGLPlayer, 17}};
    for (auto [platform, code] : codes) {
        engine::Application::platform = platform;
        EXPECT_EQ(GameHelper::GetApplicationPlatform(), code);
    }
    // The same unreachable state gives 2 in the editor and 0 on Android, which shows that the
    // platform is looked at before the reachability.
    engine::Application::internetReachability = engine::NetworkReachability::NotReachable;
    engine::Application::platform = P::LinuxEditor;
    EXPECT_EQ(GameHelper::GetNetworkReachability(), 2);  // the editor always says 2
    engine::Application::platform = P::Android;
    EXPECT_EQ(GameHelper::GetNetworkReachability(), 0);
    engine::Application::internetReachability =
        engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    EXPECT_EQ(GameHelper::GetNetworkReachability(), 1);

    engine::DeviceInfo::facts.deviceUniqueIdentifier = "device-42";
    EXPECT_EQ(GameHelper::GetDeviceUniqueID(), "device-42");
    // The facts are static, so the altered identifier is dropped once it has been checked.
    engine::DeviceInfo::Reset();
    std::vector<std::string> opened;
    GameHelper::OpenUrl("https://example.org/");  // no opener: nothing happens
    GameHelper::urlOpener = [&](const std::string& url) { opened.push_back(url); };
    GameHelper::OpenUrl("https://example.org/a");
    // The first URL is absent: a call made without an opener is not kept for later.
    EXPECT_THAT(opened, ElementsAre("https://example.org/a"));
}

TEST_F(ApiDeviceTest, IpSkipsLoopbackDownAndLinkLocalInterfaces) {
    using N = GameHelper::NetInterface;
    // The two flags are up, then loopback: "lo" is both, "down0" is neither.
    const std::vector<N> list = {
        N{"lo", true, true, {"127.0.0.1"}},
        N{"v6only", true, false, {}},
        N{"down0", false, false, {"10.0.0.9"}},
        N{"auto0", true, false, {"169.254.3.4"}},
        N{"eth0", true, false, {"10.0.0.5", "10.0.0.6"}},
        N{"eth1", true, false, {"192.168.1.2"}},
    };
    EXPECT_EQ(GameHelper::_PickIP(list), "10.0.0.5");
    EXPECT_EQ(GameHelper::_PickIP({list[0], list[1], list[3]}), std::nullopt);
    EXPECT_EQ(GameHelper::_PickIP({}), std::nullopt);

    // On this machine: an address the system lists, never loopback.
    const std::optional<std::string> ip = GameHelper::GetIP();
    // A machine without a network may have no address, which is not a failure.
    if (ip) {
        EXPECT_FALSE(ip->starts_with("127."));
        if (auto listed = Shell("ip -4 -o addr show 2>/dev/null")) {
            EXPECT_THAT(*listed, HasSubstr("inet " + *ip + "/"));
        }
    }
}

TEST_F(ApiDeviceTest, CaptureRendersTheGivenCamerasIntoAJpegOfTheRectanglesSize) {
    const std::string file = (dataDir / "shot.jpg").string();
    // The file exists beforehand, so decoding it later proves that the capture replaced its
    // contents.
    WriteFile(file, "old contents");
    auto* first = engine::GameObject::Create("first")->AddComponent<engine::Camera>();
    auto* second = engine::GameObject::Create("second")->AddComponent<engine::Camera>();
    // The second camera fills the picture with green, so a green pixel shows that it drew after
    // the first one and into the same target.
    second->clearFlags = engine::CameraClearFlags::SolidColor;
    second->backgroundColor = engine::Color::green();
    // The null in the middle is skipped, leaving two render calls, and the width of 64.5 is cut
    // down to 64.
    engine::Texture2D* shot =
        GameHelper::CameraCapture(first, nullptr, second, engine::Rect{0, 0, 64.5f, 32}, file);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 64);
    EXPECT_EQ(shot->height(), 32);
    EXPECT_EQ(shot->GetPixel(10, 10), (engine::Color32{0, 255, 0, 255}));
    const auto& calls = engine::RenderLog::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].camera, "first");
    EXPECT_EQ(calls[1].camera, "second");
    // The camera must get its target back; if the capture's texture stayed set, later frames would
    // go there instead of to the screen.
    EXPECT_EQ(second->targetTexture.get(), nullptr);
    const std::string bytes = ReadFile(file);
    engine::DecodedImage image;
    ASSERT_TRUE(engine::DecodeJpeg(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        image));
    // JPEG is lossy, so the file is checked for its size, while the exact colour is checked on the
    // returned texture.
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    // The three refusals are an empty rectangle, a missing first camera even though another is
    // given, and a path that cannot be written: /proc takes no new files, even from root.
    EXPECT_THROW(GameHelper::CameraCapture(first, nullptr, nullptr, engine::Rect{0, 0, 0, 8}, file),
                 std::invalid_argument);
    EXPECT_THROW(
        GameHelper::CameraCapture(nullptr, second, nullptr, engine::Rect{0, 0, 8, 8}, file),
        std::invalid_argument);
    EXPECT_THROW(GameHelper::CameraCapture(first, nullptr, nullptr, engine::Rect{0, 0, 8, 8},
                                           "/proc/corva_shot.jpg"),
                 std::invalid_argument);
}

// ---- posts ----

struct Answer {
    // Tells a callback that has not run from one that reported success with empty text.
    bool called = false;
    bool failed = false;
    std::string text;
    // Holds whether the log already contained "failed" when the callback ran, which fixes the
    // order of the two.
    bool failureLoggedFirst = false;
};

class ApiPostTest : public ApiTest {
  protected:
    // The callback keeps a reference to the Answer, so the Answer must outlive the request. The
    // tests pump until called is set before they leave.
    GameHelper::PostCallback Record(Answer& a) {
        return [this, &a](bool failed, const std::string& text) {
            a.called = true;
            a.failed = failed;
            a.text = text;
            // The log has to be read here: once the pump returns, both the callback and the log
            // line may have happened.
            a.failureLoggedFirst = log.Contains("failed");
        };
    }
};

TEST_F(ApiPostTest, FormPostSendsThePairsAndLogsKeysOnly) {
    InstallHost();
    Server server([](const Server::Request&) { return Server::Response{200, "welcome"}; });
    Answer a;
    // The list alternates keys and values. The last key, "b", has no value, so it appears neither
    // in the body nor in the log.
    const std::vector<std::string> list = {"a", "1", "token", "s3cret", "b"};
    GameHelper::PostSync(server.Url("/login"), list, Record(a));
    ASSERT_TRUE(PumpUntil([&] { return a.called; }));
    EXPECT_FALSE(a.failed);
    EXPECT_EQ(a.text, "welcome");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/login");
    EXPECT_EQ(requests[0].body, "a=1&token=s3cret");
    EXPECT_EQ(requests[0].Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_THAT(log.Messages(engine::LogType::Log),
                ElementsAre("_PostSync Param a  ***", "_PostSync Param token  ***"));
    EXPECT_FALSE(log.Contains("s3cret"));
}

TEST_F(ApiPostTest, HttpErrorReachesTheCallbackBeforeTheFailureLine) {
    InstallHost();
    Server server([](const Server::Request&) { return Server::Response{500, "boom"}; });
    Answer a;
    const std::string url = server.Url("/x");
    GameHelper::PostSync(url, std::vector<std::string>{}, Record(a));
    ASSERT_TRUE(PumpUntil([&] { return a.called; }));
    EXPECT_TRUE(a.failed);
    // The wording belongs to the network layer, so just the status code is looked for.
    EXPECT_THAT(a.text, HasSubstr("500"));
    EXPECT_FALSE(a.failureLoggedFirst);
    // The log line repeats the very text that the callback was given.
    EXPECT_TRUE(log.Contains("Post " + url + " failed " + a.text));
    // Without a callback only the line is written.
    log.Clear();
    GameHelper::PostJsonSync(url, "{}", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("failed"); }));
}

TEST_F(ApiPostTest, JsonPostSetsBothHeaders) {
    InstallHost();
    Server server([](const Server::Request& r) { return Server::Response{200, "echo:" + r.body}; });
    Answer a;
    GameHelper::PostJsonSync(server.Url("/j"), "{\"name\":\"王\"}", Record(a));
    ASSERT_TRUE(PumpUntil([&] { return a.called; }));
    EXPECT_FALSE(a.failed);
    // The server returns the body it received, so equality shows that the non-ASCII character
    // travelled unescaped and undamaged.
    EXPECT_EQ(a.text, "echo:{\"name\":\"王\"}");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("content-type"), "application/json");
    EXPECT_EQ(requests[0].Header("accept"), "application/json");
}

TEST_F(ApiPostTest, AStalledServerTimesOutAsANetworkError) {
    InstallHost();
    // The limit must be shortened before the posts start, or the stalled server would hold the
    // test for the normal time.
    GameHelper::postTimeout = std::chrono::milliseconds(300);
    Server server([](const Server::Request&) {
        Server::Response r;
        r.stall = true;
        return r;
    });
    Answer form, json;
    GameHelper::PostSync(server.Url("/slow"), std::vector<std::string>{"a", "1"}, Record(form));
    ASSERT_TRUE(PumpUntil([&] { return form.called; }));
    GameHelper::PostJsonSync(server.Url("/slow"), "{}", Record(json));
    ASSERT_TRUE(PumpUntil([&] { return json.called; }));
    EXPECT_TRUE(form.failed);
    EXPECT_TRUE(json.failed);
    // Scripts get some description even when no HTTP status exists; its wording is left open.
    EXPECT_FALSE(form.text.empty());
}

TEST_F(ApiPostTest, WithoutTheEntryComponentRoutinesFailToTheCaller) {
    // This test leaves out InstallHost, so nothing can run the routine. The error has to come out
    // of the call itself, since the callback is null.
    EXPECT_THROW(GameHelper::PostSync("http://127.0.0.1:1/", std::vector<std::string>{}, nullptr),
                 std::runtime_error);
    EXPECT_THROW(GameHelper::PostJsonSync("http://127.0.0.1:1/", "{}", nullptr),
                 std::runtime_error);
    EXPECT_THROW(GameHelper::GoogleSignIn("id", nullptr), std::runtime_error);
}

// ---- pictures ----

class ApiPictureTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        InstallHost();
        // Two wide and three high at four bytes a pixel. The sides differ so that swapped
        // dimensions would be noticed.
        std::vector<uint8_t> rgba(2 * 3 * 4, 200);
        png = engine::EncodePng(2, 3, rgba);
    }
    Server::Response Serve(const Server::Request& r) {
        // Everything else gets the PNG whatever its extension, so /other/x.jpg and /pics/ are good
        // pictures too.
        if (r.target.starts_with("/missing")) return Server::Response{404, "no"};
        return Server::Response{200, std::string(png.begin(), png.end()), "image/png"};
    }
    // Calls and waits; counts whether the callback ran before the call returned.
    engine::Texture2D* Download(const std::string& url, std::optional<std::string> picName,
                                bool* atOnce = nullptr) {
        // Null is a valid answer for a failed download, so the texture pointer alone cannot say
        // that the callback has run.
        bool called = false;
        engine::Texture2D* got = nullptr;
        GameHelper::DownloadTextureToULR(
            url,
            [&](engine::Texture2D* t) {
                called = true;
                got = t;
            },
            picName);
        // This must be read before pumping, as afterwards it would be true for a download as well.
        if (atOnce) *atOnce = called;
        EXPECT_TRUE(PumpUntil([&] { return called; }));
        return got;
    }
    // The key is the whole file name; no extension is added.
    fs::path Cached(const std::string& name) const { return dataDir / "ImageBuffer" / name; }

    std::vector<uint8_t> png;
};

TEST_F(ApiPictureTest, MissDownloadsAndStoresThenHitAnswersAtOnce) {
    Server server([this](const Server::Request& r) { return Serve(r); });
    const std::string url = server.Url("/avatars/x.png?id=1");
    // Starts as true, so the false expected below can come only from Download.
    bool atOnce = true;
    engine::Texture2D* first = Download(url, std::nullopt, &atOnce);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(atOnce);
    EXPECT_EQ(first->width(), 2);
    EXPECT_EQ(first->height(), 3);
    // The key is the URL's file name without its extension.
    EXPECT_EQ(GameHelper::PictureKey(url), "x");
    const fs::path file = Cached("x");
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string stored = ReadFile(file);
    // The cache keeps the bytes as the server sent them.
    EXPECT_EQ(stored, std::string(png.begin(), png.end()));

    engine::Texture2D* second = Download(url, std::nullopt, &atOnce);
    // On a hit the callback runs inside the call, so a caller must be ready for it before
    // DownloadTextureToULR returns.
    EXPECT_TRUE(atOnce);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->height(), 3);
    // Still one request: the hit did not touch the network.
    EXPECT_EQ(server.requests().size(), 1u);

    // The same file name elsewhere is the same picture: answered from the cache.
    ASSERT_NE(Download(server.Url("/other/x.jpg"), std::nullopt, &atOnce), nullptr);
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(server.requests().size(), 1u);
    // Only the last extension is cut, so face.small.png keeps "face.small". A name that is nothing
    // but an extension, or a URL ending in a slash, gives an empty key.
    struct Case {
        const char* url;
        const char* key;
    } keys[] = {{"http://h/a/face.small.png", "face.small"},
                {"http://h/a/plain", "plain"},
                {"http://h/a/.png", ""},
                {"http://h/dir/", ""}};
    for (const Case& c : keys) EXPECT_EQ(GameHelper::PictureKey(c.url), c.key) << c.url;
}

TEST_F(ApiPictureTest, PictureNameIsStoredButTheUrlIsLookedUpByItsOwnKey) {
    Server server([this](const Server::Request& r) { return Serve(r); });
    const std::string url = server.Url("/p/face.png");
    // The lookup uses "face" but the store uses "head_7", so this URL misses each time it is asked
    // for with that name.
    ASSERT_NE(Download(url, "head_7"), nullptr);
    EXPECT_TRUE(fs::is_regular_file(Cached("head_7")));
    EXPECT_FALSE(fs::exists(Cached(GameHelper::PictureKey(url))));
    // Downloaded again; the store is skipped, the first file stays.
    const auto written = fs::last_write_time(Cached("head_7"));
    ASSERT_NE(Download(url, "head_7"), nullptr);
    EXPECT_EQ(server.requests().size(), 2u);
    // The unchanged time shows that an existing file is left alone, not rewritten with the same
    // bytes.
    EXPECT_EQ(fs::last_write_time(Cached("head_7")), written);
}

TEST_F(ApiPictureTest, FailuresAreNotCachedAndBadNamesAreRefused) {
    Server server([this](const Server::Request& r) { return Serve(r); });
    const std::string missing = server.Url("/missing.png");
    EXPECT_EQ(Download(missing, std::nullopt), nullptr);
    // The logged text is Chinese for "picture download failed".
    EXPECT_TRUE(log.Contains("图片下载失败url=" + missing));
    EXPECT_EQ(Download(missing, std::nullopt), nullptr);  // tried again
    EXPECT_EQ(server.requests().size(), 2u);
    // The folder may or may not have been created, but it must hold nothing. Existence is tested
    // first because is_empty throws on a missing path.
    EXPECT_FALSE(fs::exists(dataDir / "ImageBuffer") && !fs::is_empty(dataDir / "ImageBuffer"));

    // A bad name costs only the caching: the texture still arrives, with one error logged. The
    // lookup goes by the key "ok", which is never stored, so each round downloads afresh.
    for (const char* bad : {"../escape", "a/b", "..", ""}) {
        log.Clear();
        ASSERT_NE(Download(server.Url("/ok.png"), std::string(bad)), nullptr) << bad;
        EXPECT_THAT(log.Messages(engine::LogType::Error),
                    ElementsAre(HasSubstr("refused picture name")))
            << bad;
    }
    // This is where "../escape" would have landed, one level above ImageBuffer.
    EXPECT_FALSE(fs::exists(dataDir / "escape"));
    // A URL without a usable file name is downloaded but never cached.
    for (const char* url : {"/pics/", "/pics/..png"}) {
        log.Clear();
        ASSERT_NE(Download(server.Url(url), std::nullopt), nullptr) << url;
        EXPECT_THAT(log.Messages(engine::LogType::Error),
                    ElementsAre(HasSubstr("refused picture name")))
            << url;
    }
    EXPECT_FALSE(fs::exists(dataDir / "ImageBuffer") && !fs::is_empty(dataDir / "ImageBuffer"));

    log.Clear();
    // An empty URL ends the call early: the callback is never run, so a script waiting for it gets
    // no answer.
    GameHelper::DownloadTextureToULR(
        "", [](engine::Texture2D*) { FAIL(); }, std::nullopt);
    EXPECT_THAT(log.Messages(engine::LogType::Log),
                ElementsAre("The url is empty!!!!!!!!!!!!!!!!!!!!!!"));
}

TEST_F(ApiPictureTest, DamagedCachedPictureIsReplacedByADownload) {
    Server server([this](const Server::Request& r) { return Serve(r); });
    const std::string url = server.Url("/d.png");
    // The bad file is planted under the URL's own key, so the lookup finds it and has to fall back
    // to a download.
    WriteFile(Cached(GameHelper::PictureKey(url)), "not a picture");
    engine::Texture2D* got = Download(url, std::nullopt);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(log.Contains("damaged picture"));
    // The store leaves an existing file alone, as the head_7 case shows, so the damaged one has to
    // be out of the way before the new bytes can be kept.
    const std::string stored = ReadFile(Cached(GameHelper::PictureKey(url)));
    EXPECT_EQ(stored, std::string(png.begin(), png.end()));
    // A server that stalls leaves the caller with null after the time limit.
    GameHelper::pictureTimeout = std::chrono::milliseconds(300);
    Server stalled([](const Server::Request&) {
        Server::Response r;
        r.stall = true;
        return r;
    });
    EXPECT_EQ(Download(stalled.Url("/s.png"), std::nullopt), nullptr);
}

TEST_F(ApiPictureTest, InstalledCacheIsUsed) {
    std::vector<std::string> calls;
    // Answering null makes each lookup a miss, which forces the download and then the call to add.
    GameHelper::pictureCache.load = [&](const std::string& name) -> engine::Texture2D* {
        calls.push_back("load " + name);
        return nullptr;
    };
    GameHelper::pictureCache.add = [&](engine::Texture2D* t, const std::string& name) {
        calls.push_back("add " + name + " " + std::to_string(t->width()));
    };
    Server server([this](const Server::Request& r) { return Serve(r); });
    const std::string url = server.Url("/i.png");
    ASSERT_NE(Download(url, "pic"), nullptr);
    // The hooks see the same split of names: load gets the URL's key "i", add gets the given name
    // "pic" with the texture, here 2 wide.
    EXPECT_THAT(calls, ElementsAre("load " + GameHelper::PictureKey(url), "add pic 2"));
}

// ---- sign-in ----

TEST_F(ApiDeviceTest, SignInConfiguresStartsAndContinuesOnTheMainThread) {
    InstallHost();
    auto fake = std::make_shared<engine::device::FakeGoogleSignIn>();
    engine::device::GoogleSignInService::Set(fake);
    std::shared_ptr<GameHelper::SignInTask> seen;
    std::thread::id thread;
    GameHelper::GoogleSignIn("web-client", [&](std::shared_ptr<GameHelper::SignInTask> t) {
        seen = std::move(t);
        thread = std::this_thread::get_id();
    });
    // The configuration is set within the call itself, before a frame has passed; signing in
    // starts on the next one.
    EXPECT_THAT(fake->log.all(),
                ElementsAre("SetConfiguration web-client games=false idToken=true email=false"));
    Frames(1);
    EXPECT_EQ(fake->log.all().back(), "SignIn");
    Frames(2);
    ASSERT_NE(fake->signInTask, nullptr);
    // The thread is joined at once, so completion is over by the next check, and seen is null
    // because the callback waits for a frame, not because the thread is slow.
    std::thread([task = fake->signInTask] {
        task->Complete(engine::device::GoogleSignInUser{"id-token", "a@b"});
    }).join();
    EXPECT_EQ(seen, nullptr);  // handed over, not run on the completing thread
    Frames(1);
    ASSERT_NE(seen, nullptr);
    // Scripts run on the main thread, so the callback has to arrive there whichever thread
    // completed the task.
    EXPECT_EQ(thread, std::this_thread::get_id());
    EXPECT_TRUE(seen->IsCompletedSuccessfully());
    EXPECT_EQ(seen->result().idToken, "id-token");
}

}  // namespace
}  // namespace corva::testing
