// The start-up manager: resolution cap, the start-up routine and the content checks.

#include <gmock/gmock.h>
#include <httplib.h>

#include <map>
#include <thread>

#include "client/content/resource_helper.h"
#include "client/content/text_maps.h"
#include "client/core/core_helper.h"
#include "client/startup/first_scene.h"
#include "client/startup/game_main.h"
#include "engine/assets/bundle_writer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "startup_fixture.h"

namespace corva {
namespace {

using engine::CanvasScaler;
using startup::GameManager;
using testing::StartupTest;

// Holds what the resolution tests and the start-up tests share: canvases whose scaler has a known
// starting state, and a probe for the moment the scripts are told to start.
class GameManagerTest : public StartupTest {
  protected:
    engine::GameObject* Canvas(float refW, float refH) {
        engine::GameObject* go = engine::GameObject::CreateUI("C");
        auto* s = go->AddComponent<CanvasScaler>();
        s->referenceResolution = {refW, refH};
        // Halfway between 0 (follow the width) and 1 (follow the height), so a test can tell
        // either choice from a scaler that was left alone.
        s->matchWidthOrHeight = 0.5f;
        return go;
    }
    float Match(engine::GameObject* go) {
        return go->GetComponent<CanvasScaler>()->matchWidthOrHeight;
    }

    // Records the start of the Lua engine instead of creating the VM.
    void RecordLuaEngine() {
        CorvaMain::Instance()->Subscribe<engine::AssetBundle* const&>(
            "Logic_InitLuaEngine",
            Delegate<void(engine::AssetBundle* const&)>([this](engine::AssetBundle* const&) {
                // Engine time, so it can be compared with other realtimeSinceStartup readings such
                // as chainStart.
                luaEngineAt = engine::Time::realtimeSinceStartup;
            }));
    }
    // Stays negative until the message arrives; tests wait for a value >= 0 and treat a negative
    // one as "the scripts were not started".
    double luaEngineAt = -1;
};

// The expected sizes fit in 1600x900 with the aspect kept. For 2340x1080 the width limit gives a
// height of 1080 * 1600 / 2340 = 738.46, rounded to 738, and the width is then 738 * 2340 / 1080 =
// 1599, not 1600. For 2048x1536 the height is the tighter limit: 900, and 900 * 4 / 3 = 1200.
TEST_F(GameManagerTest, ResolutionIsCappedAndTheWidthRecomputedFromTheRoundedHeight) {
    struct Case {
        int w, h, outW, outH;
    };
    const Case cases[] = {
        {2400, 1080, 1600, 720}, {2048, 1536, 1200, 900}, {1280, 720, 1280, 720},
        {1600, 900, 1600, 900},  {1920, 1200, 1440, 900}, {2340, 1080, 1599, 738},
    };
    for (const Case& c : cases) {
        // Both sides are set again for each case because SetResolution writes the capped size back
        // to the screen.
        engine::Screen::width = c.w;
        engine::Screen::height = c.h;
        GameManager::GetInstance()->SetResolution({});
        EXPECT_EQ(GameManager::screenWidth, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(GameManager::screenHeight, c.outH) << c.w << "x" << c.h;
        EXPECT_EQ(engine::Screen::width, c.outW);
        EXPECT_TRUE(engine::Screen::fullScreen);
    }
}

// The screen's aspect is cut to a whole number q and compared with the reference aspect r: r below
// q gives 1 (height), r above q gives 0 (width), and equality changes nothing.
TEST_F(GameManagerTest, ScalersFollowHeightOrWidthByTheWholeNumberAspect) {
    auto* wide = Canvas(1600, 900);   // r = 1.78
    auto* square = Canvas(900, 900);  // r = 1
    auto* none = engine::GameObject::CreateUI("NoScaler");
    // 2400 / 1080 = 2.22, cut to 2. Both references, 1.78 and 1, lie below that, so both scalers
    // go to 1.
    engine::Screen::width = 2400;  // q = 2: a 16:9 reference follows the height
    engine::Screen::height = 1080;
    // The object without a scaler stands between the other two, so the check on the square one
    // also shows that the loop passes over it and carries on.
    GameManager::GetInstance()->SetResolution({wide, none, square});
    EXPECT_FLOAT_EQ(Match(wide), 1);
    EXPECT_FLOAT_EQ(Match(square), 1);
    EXPECT_EQ(wide->GetComponent<CanvasScaler>()->screenMatchMode,
              CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    // 2048 / 1536 = 1.33, cut to 1. The wide reference is above it and goes to 0; the square one
    // is equal to it.
    engine::Screen::width = 2048;  // q = 1: it follows the width, the square one is left
    engine::Screen::height = 1536;
    // The first call left both scalers at 1; without this reset an untouched square scaler could
    // not be recognised by its 0.5.
    wide->GetComponent<CanvasScaler>()->matchWidthOrHeight = 0.5f;
    square->GetComponent<CanvasScaler>()->matchWidthOrHeight = 0.5f;
    GameManager::GetInstance()->SetResolution({wide, square});
    EXPECT_FLOAT_EQ(Match(wide), 0);
    EXPECT_FLOAT_EQ(Match(square), 0.5f);
}

TEST_F(GameManagerTest, AScreenWithoutSizeOrAnOddOneNeverGivesAnUndefinedResolution) {
    // A height of 0 would make the aspect a division by zero, and a zero or negative side has no
    // meaningful scale. For such sizes the call must leave both the stored and the real resolution
    // as they were.
    for (auto [w, h] : {std::pair{0, 0}, {1920, 0}, {0, 1080}, {-5, 10}}) {
        engine::Screen::width = w;
        engine::Screen::height = h;
        // A marker value that matches none of the widths in the loop, so any write to it shows.
        GameManager::screenWidth = 1440;
        GameManager::GetInstance()->SetResolution({Canvas(1600, 900)});
        EXPECT_EQ(GameManager::screenWidth, 1440);
        EXPECT_EQ(engine::Screen::width, w);
    }
    EXPECT_TRUE(log.Contains("SetResolution: the screen is 0x0"));
    // Extreme aspects still give at least one pixel each way.
    for (auto [w, h] : {std::pair{1, 100000}, {100000, 1}}) {
        engine::Screen::width = w;
        engine::Screen::height = h;
        GameManager::GetInstance()->SetResolution({Canvas(1600, 900)});
        EXPECT_GE(GameManager::screenWidth, 1);
        EXPECT_GE(GameManager::screenHeight, 1);
    }
}

// Runs the real first scene until the audio manager exists, then inspects the scheduler's lists to
// see what has been registered by that point.
TEST_F(GameManagerTest, RoutineRegistersTheManagersInOrderBetweenTheKeyCheckAndTheScripts) {
    startup::FirstScene::Build([](GameMain& m) {});
    Frames(1);
    ASSERT_TRUE(RunUntil([] { return AudioManager::IsCreated(); }));
    EXPECT_TRUE(log.Contains("SplashUI:Close"));
    EXPECT_GE(engine::Time::realtimeSinceStartup, 1.5);
    EXPECT_TRUE(DecompressedUI::GetInstance().isOpen());
    EXPECT_FLOAT_EQ(DecompressedUI::GetInstance().barValue(), 0.01f);
    // These actions are bound afresh here. Contains and RemoveUpdate find the registered ones
    // because actions bound to the same method and object compare equal.
    const Action audio = Action::Bind<&AudioManager::Update>(AudioManager::GetInstance());
    const Action units = Action::Bind<&ControllerManager::Update>(ControllerManager::GetInstance());
    const Action skills = Action::Bind<&SkillManager::FixedUpdate>(SkillManager::GetInstance());
    ASSERT_EQ(SchedulerService::UpdateActions.size(), 3u) << "key check, audio, units";
    EXPECT_TRUE(SchedulerService::UpdateActions.Contains(audio));
    EXPECT_TRUE(SchedulerService::UpdateActions.Contains(units));
    EXPECT_TRUE(SchedulerService::FixedUpdateActions.Contains(skills));
    EXPECT_EQ(SchedulerService::LateUpdateActions.size(), 1u) << "the network";
    // Audio before units: an extra action shows the order by running last.
    std::vector<std::string> order;
    SchedulerService::AddUpdate(Action([&order] { order.push_back("scripts"); }));
    SchedulerService::RemoveUpdate(audio);
    // Added after the scripts' action, so it has to run after it: a new action goes to the end of
    // the list, even when an earlier one has just been removed.
    SchedulerService::AddUpdate(Action([&order] { order.push_back("audio again"); }));
    SchedulerService::UpdateActions.Invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"scripts", "audio again"}));
}

// The expansion-file step runs on Android only; these set the platform and record the VM.
class ObbChainTest : public GameManagerTest {
  protected:
    void SetUp() override {
        GameManagerTest::SetUp();
        engine::Application::platform = engine::RuntimePlatform::Android;
        // On the phone the shipped folder is an archive only web requests read: a URL.
        engine::Application::streamingAssetsPath = "file://" + contentDir.string();
        obbDir = root / "obb";
        std::filesystem::create_directories(obbDir);
        ObbFolder::SetSource([this] { return std::optional<std::string>(obbDir.string()); });
        // Stands in for the download: it notes the request, waits a frame and reports success
        // without writing a file. The arguments are taken by value because the coroutine outlives
        // the call that starts it.
        startup::StartupSeams::loadObb = [this](std::string url, std::string target,
                                                std::string md5, std::function<void(float)>,
                                                std::function<void()> done) -> engine::Routine {
            downloads.push_back(url + " " + target + " " + md5);
            // Looked up at the moment of the request, since a check after the run could not tell
            // whether the old file was deleted before or after it.
            existedAtDownload = std::filesystem::exists(target);
            co_await engine::NextFrame{};
            // Lets the chain go on; without this call it would wait for the download and the
            // scripts would not start.
            done();
        };
        main = engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
        main->SetEnabled(false);             // only the host of the routines
        main->SetUseReleaseResource(false);  // no unpacking: the chain goes straight on
        GameClient::Set(main);
        RecordLuaEngine();
    }
    // Writes the list that comes with the shipped content. Its md5 serves both as the value
    // compared with the stored list and as the expected digest of the expansion file.
    void ShipList(const std::string& md5, const std::string& obbName) {
        ZipFileList list;
        list.md5 = md5;
        list.obbName = obbName;
        list.obbUrl = "http://127.0.0.1:1/" + obbName;
        list.allCompressSize = 3 << 20;
        Write(contentDir / "zip.json", list.ToJson());
    }
    // Writes the list an earlier install would have left in the data folder. Only the md5 is
    // filled in, and an equal md5 marks the content as unchanged.
    void StoreList(const std::string& md5) {
        ZipFileList list;
        list.md5 = md5;
        Write(dataDir / "Android" / "zip.json", list.ToJson());
    }
    void StartChain() {
        // The routine's third step runs the chain; its start is the reference time.
        main->StartRoutine(GameManager::GetInstance()->Start());
        // A failed assertion leaves only this helper, not the calling test; chainStart then stays
        // 0 and the test continues.
        ASSERT_TRUE(RunUntil(
            [] { return SkillManager::GetInstance() != nullptr && AudioManager::IsCreated(); }));
        chainStart = engine::Time::realtimeSinceStartup;
    }

    std::filesystem::path obbDir;
    std::vector<std::string> downloads;
    bool existedAtDownload = false;
    GameMain* main = nullptr;
    double chainStart = 0;
};

// The md5 "abc" cannot be the digest of "data", so a verification would have led to a download. An
// empty download list therefore shows that the check was skipped.
TEST_F(ObbChainTest, UnchangedContentSkipsVerificationAndStartsAfterTwoDelays) {
    ShipList("abc", "main.1.obb");
    StoreList("abc");
    Write(obbDir / "main.1.obb", "data");
    StartChain();
    ASSERT_TRUE(RunUntil([this] { return luaEngineAt >= 0; }));
    EXPECT_TRUE(downloads.empty());
    EXPECT_FALSE(
        log.Contains("DecompressedUI:UpdateProgress(float progress, string barState, string "
                     "progressState) : 1 "));
    // The two delays add up to 0.1 s; the small allowance absorbs floating-point rounding.
    EXPECT_GE(luaEngineAt - chainStart, 0.1 - 1e-6);
    EXPECT_TRUE(log.Contains("InitLuaEngine!"));
}

// No list is stored, so the file is checked, and the digest of "corrupt" does not match the listed
// one.
TEST_F(ObbChainTest, ABadExpansionFileIsDeletedBeforeItIsDownloaded) {
    ShipList("0123456789abcdef0123456789abcdef", "main.1.obb");
    Write(obbDir / "main.1.obb", "corrupt");
    StartChain();
    ASSERT_TRUE(RunUntil([this] { return luaEngineAt >= 0; }));
    ASSERT_EQ(downloads.size(), 1u);
    const std::string target = (obbDir / "main.1.obb").string();
    EXPECT_EQ(downloads[0],
              "http://127.0.0.1:1/main.1.obb " + target + " 0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(existedAtDownload);
    EXPECT_TRUE(log.Contains(
        "---------------obb下载地址---------------------http://127.0.0.1:1/main.1.obb"));
}

TEST_F(ObbChainTest, AGoodFileIsKeptAndItsDigestComparesWithoutLetterCase) {
    Write(obbDir / "main.1.obb", "payload");
    std::string md5 = CoreHelper::GetMD5(std::string_view("payload"));
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ShipList(md5, "main.1.obb");
    StartChain();
    ASSERT_TRUE(RunUntil([this] { return luaEngineAt >= 0; }));
    EXPECT_TRUE(downloads.empty());
    EXPECT_TRUE(std::filesystem::exists(obbDir / "main.1.obb"));
    EXPECT_TRUE(log.Contains("---------存在--------------data：------"));
}

// The lists agree as in the unchanged case, but no expansion file is written, so its absence alone
// must cause the one download.
TEST_F(ObbChainTest, ACleanedExpansionFolderIsNoticedEvenWhenTheContentIsUnchanged) {
    ShipList("abc", "main.1.obb");
    StoreList("abc");
    StartChain();
    ASSERT_TRUE(RunUntil([this] { return luaEngineAt >= 0; }));
    EXPECT_EQ(downloads.size(), 1u);
}

TEST_F(ObbChainTest, AListWithoutExpansionFileGoesStraightOn) {
    ShipList("abc", "");
    StartChain();
    ASSERT_TRUE(RunUntil([this] { return luaEngineAt >= 0; }));
    EXPECT_TRUE(log.Contains("---------_zipFileInfo.obbName------"));
    EXPECT_TRUE(downloads.empty());
}

TEST_F(ObbChainTest, AnUnreadableListStopsStartUpWithAClearError) {
    Write(contentDir / "zip.json", "{ not json");
    StartChain();
    ASSERT_TRUE(RunUntil([] { return GameManager::failed(); }));
    // Gives a chain that wrongly carried on enough frames to reach the script start before its
    // absence is checked.
    Frames(100);
    EXPECT_LT(luaEngineAt, 0);
    EXPECT_TRUE(log.Contains("Start-up stopped: the shipped zip.json could not be read"));
    // The bar still shows the value it had when the unpacking screen opened.
    EXPECT_FLOAT_EQ(DecompressedUI::GetInstance().barValue(), 0.01f);
}

TEST_F(ObbChainTest, NoExpansionFolderIsAStartUpErrorNotAPathAtTheRoot) {
    ShipList("abc", "main.1.obb");
    // Replaces the folder set in SetUp by no value at all. Treating that as an empty string would
    // turn the target into "/main.1.obb".
    ObbFolder::SetSource([] { return std::optional<std::string>(); });
    StartChain();
    ASSERT_TRUE(RunUntil([] { return GameManager::failed(); }));
    EXPECT_TRUE(downloads.empty());
    EXPECT_TRUE(log.Contains(
        "Start-up stopped: the device reports no folder for the expansion file main.1.obb"));
}

TEST_F(ObbChainTest, TheEditorSkipsBothStepsAndStartsTheScriptsAfterTwoDelays) {
    engine::Application::platform = engine::RuntimePlatform::LinuxEditor;
    // Release resources are switched on so that the skip must come from the editor platform and
    // not from this flag. The test also ships no list, so a chain that tried to read one would not
    // get through.
    main->SetUseReleaseResource(true);
    StartChain();
    ASSERT_TRUE(RunUntil([this] { return luaEngineAt >= 0; }));
    // The tolerance is roughly 0.02 s for each delay, hence 0.041 for two here and 0.021 where a
    // single delay is measured.
    EXPECT_NEAR(luaEngineAt - chainStart, 0.1, 0.041);
    EXPECT_FALSE(log.Contains("zipPath:"));
}

// The Lua start is not recorded here, so the real one runs and fails. CheckBaseResource is called
// directly, which is why the scene objects and the open screen are prepared by hand.
TEST_F(GameManagerTest, ScriptsThatDidNotStartAreAStartUpFailure) {
    engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    VexaWrap::Instance();
    // This folder is not created by the test, so there is no Main to find.
    LuaConst::SetLuaResDir((root / "no-scripts").string());
    auto* ui = engine::GameObject::CreateUI("UI");
    engine::GameObject::CreateUI("Canvas")->transform()->SetParent(ui->transform(), false);
    ASSERT_TRUE(DecompressedUI::GetInstance().Open());
    GameManager::GetInstance()->CheckBaseResource();
    // This flag turns true even though Main did not run; failed() is what tells the outcome.
    ASSERT_TRUE(RunUntil([] { return GameManager::luaEngineStarted(); }));
    EXPECT_TRUE(GameManager::failed());
    EXPECT_THAT(GameManager::failure(), ::testing::StartsWith("the scripts' Main did not run"));
    EXPECT_TRUE(log.Contains("Start-up stopped: the scripts' Main did not run"));
    // The unpacking screen still closes 0.05 s later.
    const double failedAt = engine::Time::realtimeSinceStartup;
    ASSERT_TRUE(RunUntil([] { return !DecompressedUI::GetInstance().isOpen(); }));
    EXPECT_NEAR(engine::Time::realtimeSinceStartup - failedAt, 0.05, 0.021);
    EXPECT_TRUE(log.Contains("Splash close!!"));
}

// The web runtime fetches its scripts and data from the shipped folder by web request.
TEST_F(GameManagerTest, TheWebRuntimeFetchesScriptsAndDataThenStartsTheScripts) {
    auto bytes = [](const engine::BundleWriter& w) {
        const std::vector<uint8_t> b = w.Build();
        return std::string(b.begin(), b.end());
    };
    engine::BundleWriter lua("lua");
    lua.Add("Assets/Lua/Main.lua", "TextAsset", {{"text", "-- main"}}, {}, "Main");
    engine::BundleWriter data("data1");
    data.Add("Assets/Data/a.txt", "TextAsset", {{"text", "a:1\n"}}, {}, "a");
    // Maps request paths to bodies. The handler reads it on the server's thread without a lock,
    // which works because it is not changed once the server runs.
    std::map<std::string, std::string> site = {
        {"/WebGL/lua.corva3d", bytes(lua)},
        {"/WebGL/Data/index.json",
         R"({"assetList":[{"resourcePath":"Assets/Data/a.txt","assetBundleName":"data1",)"
         R"("resourceName":"a"}]})"},
        {"/WebGL/Data/data1", bytes(data)},
        {"/WebGL/AssetBundle/ResourceMap.json", engine::ResourceMapJson({}, {})},
        {"/WebGL/AssetBundle/AssetBundle", bytes(engine::ManifestBundle({}))},
    };
    httplib::Server server;
    server.Get(".*", [&](const httplib::Request& q, httplib::Response& r) {
        auto it = site.find(q.path);
        if (it == site.end()) {
            r.status = 404;
            return;
        }
        r.set_content(it->second, "application/octet-stream");
    });
    // Binding before the thread starts makes the port known here, ready for the content URL, and
    // avoids a fixed port that might be taken.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine::Application::streamingAssetsPath = "http://127.0.0.1:" + std::to_string(port);

    std::string scriptsBundle;
    CorvaMain::Instance()->Subscribe<engine::AssetBundle* const&>(
        "Logic_InitLuaEngine",
        Delegate<void(engine::AssetBundle* const&)>(
            [&](engine::AssetBundle* const& b) { scriptsBundle = b ? b->name() : "null"; }));
    // "null" keeps a message without a bundle apart from no message at all, which leaves the
    // string empty and the wait below running.
    GameMain::IsWebGLRuntime = true;
    auto* main = engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    main->SetEnabled(false);
    GameClient::Set(main);
    main->StartRoutine(GameManager::GetInstance()->Start());
    const bool started = RunUntil([&] {
        // The server answers in real time on another thread, while frames can pass much faster;
        // the pause gives the requests time to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !scriptsBundle.empty();
    });
    // Clean-up comes before the assertion on purpose. A failed ASSERT_TRUE returns at once, and
    // destroying a thread that has not been joined ends the whole process; the static flag would
    // also leak into later tests.
    GameMain::IsWebGLRuntime = false;
    server.stop();
    serving.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(scriptsBundle, "lua");
    EXPECT_TRUE(ResourceHelper::Instance()->UseWebReqLoad);
    EXPECT_EQ(PathUtils::versoinRoot(), engine::Application::streamingAssetsPath + "/WebGL/");
    // Goes through the fetched index: the path leads to the bundle data1 and to the resource "a"
    // inside it.
    EXPECT_TRUE(TextMaps::Instance()->LoadData("Assets/Data/a.txt").has_value());
    const std::string url = engine::Application::streamingAssetsPath + "/WebGL/lua.corva3d";
    EXPECT_TRUE(log.Contains("_PredownloadWebGL:Start:" + url));
    EXPECT_TRUE(log.Contains("_PredownloadWebGL:End:" + url));
    EXPECT_TRUE(log.Contains("Load Data End!"));
    EXPECT_TRUE(log.Contains("InitLuaEngine!"));
    EXPECT_FALSE(log.Contains("zipPath:")) << "the content checks are replaced";
}

}  // namespace
}  // namespace corva
