// The entry components' first frame and the native SDKs' set-up, one step per frame.

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>

#include "client/content/packages/update_manager.h"
#include "client/core/debug.h"
#include "client/map/render_features.h"
#include "client/platform/platform_settings.h"
#include "client/startup/first_scene.h"
#include "client/startup/game_main.h"
#include "client/startup/launcher.h"
#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "startup_fixture.h"

namespace corva {
namespace {

using ::testing::ElementsAre;
using testing::StartupTest;

class EntryTest : public StartupTest {};

// The EU look-up as a routine that answers one frame later.
engine::Routine AnswerEU(int* checks, bool eu, std::function<void(bool)> cb) {
    // The count tells how often the look-up was used, the co_await puts the answer a frame later.
    // The callback is taken by value so that it lives in the coroutine while it is suspended.
    ++*checks;
    co_await engine::NextFrame{};
    cb(eu);
}

TEST_F(EntryTest, FirstFramePreparesTheClientAndHandsOverInOrder) {
    // These four values stand for what a scene might have stored. The first frame must reset the
    // first three and leave pveCameraY at 40.
    GameMain* main = startup::FirstScene::Build([](GameMain& m) {
        m.skipTutorial = true;
        m.debugLogin = true;
        m.debugEvent = GameMain::EventDebugType::ShowAllEvent;
        m.pveCameraY = 40;
    });
    EXPECT_TRUE(VexaWrap::IsCreated()) << "the router exists before any frame";
    Frames(1);

    // Position is negative for a missing line, so checking the first one is enough: each later
    // position must be greater than the one before it, which a missing line could not be.
    const long start = Position("Start !!");
    const long initGame = Position("InitGame !!");
    const long splash = Position("Begin ShowSplash");
    const long sdk = Position("InitSDKAsync !!");
    ASSERT_GE(start, 0);
    EXPECT_LT(start, initGame);
    EXPECT_LT(initGame, splash);
    EXPECT_LT(splash, sdk);

    // The static instance and the client facade must lead to the same object, as code elsewhere
    // reaches it by either way.
    EXPECT_EQ(GameMain::instance, main);
    EXPECT_EQ(GameClient::Get(), main);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime, 0.05f);
    EXPECT_EQ(engine::Canvas::GetDefaultCanvasMaterial().shaderName(), "Custom/UI/Default(DIY)");
    EXPECT_EQ(engine::tween::Tweens::Get().tweenCapacity(), 500);
    EXPECT_EQ(engine::tween::Tweens::Get().sequenceCapacity(), 200);
    // The ten resets, and what the scene authored beyond them is kept.
    EXPECT_FALSE(main->skipTutorial);
    EXPECT_FALSE(main->debugLogin);
    EXPECT_EQ(main->debugEvent, GameMain::EventDebugType::None);
    EXPECT_TRUE(main->enableHotUpdate);
    EXPECT_FLOAT_EQ(main->pveCameraY, 40);
    // A player build always uses released content and scripts.
    EXPECT_TRUE(main->useReleaseResource && main->useReleaseLua && LuaConst::useReleaseConfig);
    EXPECT_TRUE(LuaConst::useReleaseResource);
    // Asserted first because the next line dereferences the result.
    ASSERT_NE(engine::GameObject::Find("GameMain"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("GameMain")->scene(),
              engine::GameObject::Find("EventSystem")->scene());
    EXPECT_NE(startup::GameManager::GetInstance()->splashUI.gameObject(), nullptr);
}

// A camera with post-processing and a volume with an overridden intensity are added to the first
// scene, and the draw log of a single frame shows whether the effect took part.
TEST_F(EntryTest, TheVolumetricLightRunsForAPostProcessedCameraFromTheFirstScene) {
    startup::FirstScene::Build({});
    auto* camera = engine::GameObject::Create("World Camera")->AddComponent<engine::Camera>();
    camera->renderPostProcessing = true;
    engine::GameObject::Create("Volume")->AddComponent<VolumLighting>()->lightIntensity.Override(1);
    // Clearing after the set-up leaves just the calls of the coming frame to count.
    engine::RenderLog::Clear();
    Frames(1);
    // A blit may have no material, so that is checked before its shader name is read.
    int effectBlits = 0;
    for (const engine::RenderCall& c : engine::RenderLog::calls())
        if (c.kind == engine::RenderCall::Kind::Blit && c.material &&
            c.material->shaderName() == "Custom/VolumeLighting")
            ++effectBlits;
    // Exactly one: zero would mean that the effect never ran, two that it was applied twice in the
    // frame.
    EXPECT_EQ(effectBlits, 1);
    EXPECT_EQ(engine::RenderPipeline::features().size(), 1u);
}

// The set-up is followed frame by frame: nothing in frame 1, DelayInit in 2, the failing
// InitChatSDK in 3, crash reports in 4, the message receiver in 5, analytics and attribution in 6.
// Moving a step to another frame breaks the checks around it.
TEST_F(EntryTest, SdkStepsRunOneAFrameAndAFailingStepDoesNotStopTheRest) {
    // Set before the first frame, so the call already fails when its turn comes. The fixture still
    // records it, which is why it appears in sdkCalls below.
    failingSdkCall = "InitChatSDK";
    startup::FirstScene::Build();
    Frames(1);
    EXPECT_TRUE(sdkCalls.empty());
    Frames(1);
    EXPECT_THAT(sdkCalls, ElementsAre("DelayInit"));
    Frames(1);
    EXPECT_THAT(sdkCalls, ElementsAre("DelayInit", "InitChatSDK"));
    EXPECT_TRUE(log.Contains("no InitChatSDK here"));
    // The crash reporter waits for its own frame, even though the step before it has just failed.
    EXPECT_TRUE(crash->log.all().empty());
    Frames(1);
    EXPECT_THAT(crash->log.all(),
                ElementsAre("SetDebugMode false", "Init ", "EnableExceptionHandler"));
    // The receiver must not exist yet; the same look-up succeeds one frame later.
    EXPECT_EQ(engine::GameObject::Find("_PluginsMsgReceiver"), nullptr);
    Frames(1);
    ASSERT_NE(engine::GameObject::Find("_PluginsMsgReceiver"), nullptr);
    ASSERT_NE(engine::GameObject::Find("IOSAlbumCamera"), nullptr);
    EXPECT_TRUE(analytics->log.all().empty());
    Frames(1);
    // Analytics and attribution share this frame, and attribution carries the id that links its
    // data to analytics.
    EXPECT_FALSE(analytics->log.all().empty());
    EXPECT_TRUE(attribution->log.Contains("Start"));
    EXPECT_EQ(attribution->additionalData.count("ta_distinct_id"), 1u);
    // The customer-service callback may come on any thread; its line arrives on the main one.
    std::thread([this] { customer->FireInit(); }).join();
    // The thread has been joined, so the callback has already run. The line is still absent
    // because it waits for the main thread's next frame.
    EXPECT_FALSE(log.Contains("AIhelpInitCallback is called"));
    Frames(1);
    EXPECT_TRUE(log.Contains("AIhelpInitCallback is called"));
}

// Leaving out one canvas separates the two paths of the first frame: the splash and all that
// follows it depend on the canvas, the SDK steps do not.
TEST_F(EntryTest, WithoutTheForwardCanvasNothingStartsButTheSdkSetUp) {
    startup::FirstScene::Build();
    engine::DestroyImmediate(engine::GameObject::Find("UI/CanvasForward"));
    // Three frames are just enough for both SDK calls, which come in frames 2 and 3.
    Frames(3);
    EXPECT_TRUE(log.Contains("Can't find UICanvas"));
    EXPECT_FALSE(log.Contains("Begin ShowSplash"));
    EXPECT_FALSE(log.Contains("分辨率"));
    EXPECT_THAT(sdkCalls, ElementsAre("DelayInit", "InitChatSDK"));
    // Many more frames pass, so the missing splash and Lua engine are known to be absent and not
    // merely late.
    Frames(200);
    EXPECT_FALSE(log.Contains("SplashUI:Close"));
    EXPECT_FALSE(startup::GameManager::luaEngineStarted());
}

// Consent of the attribution SDK by the stored bits, the edition and the EU answer.
TEST_F(EntryTest, AttributionConsentFollowsTheStoredBitsForTheMainEditionOnly) {
    using engine::device::AttributionConsent;
    // One row holds the stored preference, the answer of the EU look-up and the edition, followed
    // by the consent expected and whether the SDK may start.
    struct Case {
        int stored;
        bool eu;
        bool mainEdition;
        AttributionConsent consent;
        bool started;
    };
    // In the main edition, 2 sets the first consent flag and 4 the second, so 6 gives true, true;
    // 1 gives neither but still starts. A stored value outweighs the EU answer: 4 outside the EU
    // still yields the GDPR form. With 0 the look-up decides, and an EU user is not started. The
    // other edition ignores both and starts as non-GDPR.
    const Case cases[] = {
        {0, true, true, AttributionConsent::ForGdprUser(false, false), false},
        {0, false, true, AttributionConsent::ForNonGdprUser(), true},
        {1, true, true, AttributionConsent::ForGdprUser(false, false), true},
        {2, true, true, AttributionConsent::ForGdprUser(true, false), true},
        {4, false, true, AttributionConsent::ForGdprUser(false, true), true},
        {6, true, true, AttributionConsent::ForGdprUser(true, true), true},
        {0, true, false, AttributionConsent::ForNonGdprUser(), true},
        {6, true, false, AttributionConsent::ForNonGdprUser(), true},
    };
    GameMain* main = engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    main->SetEnabled(false);  // hosts the EU check, without a first frame of its own
    int euChecks = 0;
    for (const Case& c : cases) {
        // Names the row in each failure message, as all rows run through the same checks.
        SCOPED_TRACE("stored " + std::to_string(c.stored) + (c.eu ? " EU" : "") +
                     (c.mainEdition ? " main" : " other"));
        // The attribution fake is shared by all rows, so a Start line or a consent from the row
        // before would spoil this one.
        attribution->log.Clear();
        attribution->consent.reset();
        engine::Prefs::SetInt("FirebaseAnalytics_SetConsent", c.stored);
        euChecks = 0;
        // The look-up is replaced for each row; eu is copied into the closure, while the counter
        // is shared by reference so that the checks can read it.
        startup::StartupSeams::checkIsEU = [&euChecks, eu = c.eu](std::function<void(bool)> cb) {
            return AnswerEU(&euChecks, eu, std::move(cb));
        };
        main->_InitAF("dev-key", "com.app", c.mainEdition, false);
        // The look-up answers a frame after it starts, so the consent is not settled until these
        // frames have passed.
        Frames(2);
        // An optional must hold a value before it is dereferenced on the next line.
        ASSERT_TRUE(attribution->consent.has_value());
        EXPECT_EQ(*attribution->consent, c.consent);
        EXPECT_EQ(attribution->log.Contains("Start"), c.started);
        EXPECT_TRUE(attribution->log.Contains("Init dev-key com.app"));
        // The look-up runs once when the main edition has nothing stored, which is the first two
        // rows, and not at all in the others.
        EXPECT_EQ(euChecks, c.mainEdition && c.stored == 0 ? 1 : 0);
        // A player build keeps the SDK's identifier-laden debug output off.
        EXPECT_TRUE(attribution->log.Contains("SetIsDebug false"));
    }
}

TEST_F(EntryTest, FrameRateIsSmoothedAndTheLowMarkResetsEveryTenSeconds) {
    GameMain* main = engine::GameObject::Create("GameMain")->AddComponent<GameMain>();
    // The SDK calls are replaced by one that does nothing, so the set-up steps cannot disturb the
    // long run of frames.
    startup::StartupSeams::sdkCall = [](std::string_view, const startup::StartupSeams::JString&) {};
    int n = 0;
    while (engine::Time::realtimeSinceStartup <= 10.0) {
        Frames(1);
        ++n;
        // The time is read again because the frame just run may have passed 10 s, and that frame
        // is the one that resets the mark. Until then the mark stays at its initial 0.
        if (engine::Time::realtimeSinceStartup <= 10.0) {
            ASSERT_EQ(main->LowFPS(), 0) << n;
        }
    }
    // The first frame past 10 s resets to 300, then takes the lower rate.
    EXPECT_FLOAT_EQ(main->LowFPS(), std::min(300.0f, main->FPS()));
    Frames(1);
    ++n;
    // The smoothed frame time starts at 0 and closes a tenth of the gap to 0.02 s each frame,
    // which gives 0.02 * (1 - 0.9^n) after n frames. One frame gives 0.002 s, or 500 frames per
    // second; after some 500 frames the power has all but vanished and the rate is 50.
    const double expected = 1.0 / (0.02 * (1.0 - std::pow(0.9, n)));
    EXPECT_NEAR(main->FPS(), expected, expected * 1e-3);
    EXPECT_NEAR(main->RealTimeFrame(), engine::Time::realtimeSinceStartup, 1e-3);
}

// Never ends by itself, so the count stops growing when the routine is stopped and at no other
// time.
engine::Routine CountFrames(int* n) {
    for (;;) {
        ++*n;
        co_await engine::NextFrame{};
    }
}

TEST_F(EntryTest, ClientFacadeStopsARoutineByTheObjectItWasStartedFrom) {
    startup::FirstScene::Build();
    Frames(1);
    int a = 0, b = 0;
    engine::Routine ra = CountFrames(&a);
    engine::Routine rb = CountFrames(&b);
    // The routine is moved into the facade, yet ra is what StopRoutine gets below: the facade has
    // to recognise the routine by the object it came from.
    GameClient::Get()->StartRoutine(std::move(ra));
    GameClient::Get()->StartRoutineAuto(std::move(rb));
    Frames(2);
    GameClient::Get()->StopRoutine(ra);
    GameClient::Get()->StopRoutine(engine::Routine());  // an empty routine stops nothing
    Frames(2);
    // Each routine counts once on starting and once a frame. Two frames make 3 for both; then a is
    // stopped, and two more frames bring b to 5.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
}

TEST_F(EntryTest, LogHookForwardsToTheConsoleOnTheWebRuntimeOnly) {
    using Core::Corva::Debug;
    using Core::Corva::LOG_TYPE;
    GameMain* main = startup::FirstScene::Build();
    Frames(1);
    // Called for its effect alone, before mLines is first dereferenced.
    Debug::GetInstance();
    Debug::mLines->clear();
    main->OnLogMessageReceived("boom", "at x", engine::LogType::Error);
    EXPECT_TRUE(Debug::mLines->empty()) << "off the web runtime nothing reaches the console";
    // The switch is static, so it is flipped for the table below and set back at the end of the
    // test.
    GameMain::IsWebGLRuntime = true;
    // Errors and exceptions are shown as errors and warnings as warnings; asserts fall in with
    // plain log lines.
    struct Case {
        engine::LogType type;
        LOG_TYPE shown;
    } cases[] = {{engine::LogType::Error, LOG_TYPE::LT_ERROR},
                 {engine::LogType::Exception, LOG_TYPE::LT_ERROR},
                 {engine::LogType::Warning, LOG_TYPE::LT_WARN},
                 {engine::LogType::Log, LOG_TYPE::LT_LOG},
                 {engine::LogType::Assert, LOG_TYPE::LT_LOG}};
    for (const Case& c : cases) {
        // Emptied for each row, so that back() can be nothing but a line from this call.
        Debug::mLines->clear();
        main->OnLogMessageReceived("boom", "at x", c.type);
        // back() on an empty container is undefined, so the test stops here if nothing was
        // forwarded.
        ASSERT_FALSE(Debug::mLines->empty()) << static_cast<int>(c.type);
        EXPECT_EQ(Debug::mLines->back().logType, c.shown);
        EXPECT_NE(Debug::mLines->back().logText.find("condition:boom\n, stackTrace:at x\n"),
                  std::string::npos)
            << Debug::mLines->back().logText;
    }
    GameMain::IsWebGLRuntime = false;
}

TEST_F(EntryTest, QuitStopsTheHotUpdateDownloader) {
    startup::FirstScene::Build();
    Frames(1);
    // The callbacks may be null here: what matters is that Init starts the worker, which the next
    // line confirms. Without that the check after Quit would prove nothing.
    UpdateManager::GetInstance().Init(nullptr, nullptr, nullptr);
    ASSERT_TRUE(UpdateManager::GetInstance().workerRunning());
    player->Quit();
    EXPECT_FALSE(UpdateManager::GetInstance().workerRunning());
    EXPECT_TRUE(log.Contains("NetworkManager was destroy"));
}

TEST_F(EntryTest, TheExpansionFolderComesFromTheSdkBridgeForEveryReader) {
    startup::FirstScene::Build();
    Frames(1);
    // No native side on the desktop: the shipped content folder, unless the settings name one.
    EXPECT_EQ(ObbFolder::Get().value_or(""), contentDir.string());
    // A bare package name becomes a file URL inside the expansion folder.
    EXPECT_EQ(PathUtils::ConvertToStreamingURL("main.1.com.x.obb"),
              "file://" + contentDir.string() + "/main.1.com.x.obb");
    // A folder named in the settings takes precedence over the shipped content folder.
    PlatformSettings::desktopObbFolder = (root / "obb").string();
    EXPECT_EQ(ObbFolder::Get().value_or(""), (root / "obb").string());
    // Both ways of asking must agree, or two readers could look for the package in different
    // places.
    EXPECT_EQ(ObbFolder::Get(), SDKInterface::GetInstance()->GetObbPath());
    // The setting is static; resetting it brings back the default folder for later tests.
    PlatformSettings::desktopObbFolder.reset();
}

TEST_F(EntryTest, TheServicesSettingsShippedBesideTheContentAreReadAtStart) {
    // Written before the scene is built, since the file is read during start-up. Being a
    // temporary, the stream is closed by the end of the statement.
    std::ofstream(contentDir / "platform.json")
        << R"({"customerServiceDomain": "help.example", "desktopObbFolder": "/srv/obb"})";
    startup::FirstScene::Build();
    Frames(1);
    EXPECT_EQ(PlatformSettings::customerServiceDomain, "help.example");
    EXPECT_EQ(ObbFolder::Get().value_or(""), "/srv/obb");
    // The values read from the file are static and would otherwise reach the next test.
    PlatformSettings::Reset();
}

TEST_F(EntryTest, ABadServicesSettingsFileIsReportedAndChangesNothing) {
    // A number where a string is expected: the JSON itself is well formed, so it is the type check
    // that has to catch this.
    std::ofstream(contentDir / "platform.json") << R"({"customerServiceDomain": 7})";
    startup::FirstScene::Build();
    Frames(1);
    EXPECT_TRUE(log.Contains("platform settings: customerServiceDomain is not a string"));
    EXPECT_EQ(PlatformSettings::customerServiceDomain, "");
}

TEST_F(EntryTest, PermissionDialogShowsItsTextAndWiresItsTwoButtons) {
    startup::FirstScene::Build();
    Frames(1);
    startup::ExitGameUI dialog;
    // Asserted because the checks below use the dialog's object, which needs an open dialog.
    ASSERT_TRUE(dialog.Open("Storage access is needed"));
    EXPECT_EQ(dialog.text(), "Storage access is needed");
    EXPECT_EQ(dialog.gameObject()->transform()->parent()->gameObject()->name(), "Canvas");
    EXPECT_FALSE(dialog.isGetLimits);
    dialog.ClickSure();
    EXPECT_TRUE(dialog.isGetLimits) << "confirm starts the permission poll";
    // Cleared so that the line looked for next can come from the close button alone.
    log.Clear();
    dialog.ClickClose();
    EXPECT_TRUE(log.Contains("没有权限"));
}

TEST_F(EntryTest, DestroyingGameMainClosesTheNetworkAndClearsTheInstance) {
    GameMain* main = startup::FirstScene::Build();
    Frames(1);
    // main points to a destroyed component after this, so the checks use the static instance and
    // the log.
    engine::DestroyImmediate(main->gameObject());
    EXPECT_EQ(GameMain::instance, nullptr);
    EXPECT_TRUE(log.Contains("NetworkManager was destroy"));
}

TEST_F(EntryTest, LauncherHostsTheWatchdogOnlyWhenSwitchedOn) {
    startup::FirstScene::Build();
    Frames(1);
    // The first scene brings its own launcher, which ran with the switch off and so has no
    // watchdog.
    auto* launcher = engine::GameObject::Find("Launcher")->GetComponent<Launcher>();
    EXPECT_EQ(launcher->watchdog(), nullptr);
    // Set before the second launcher is added, so that it finds the switch on in its first frame.
    Launcher::s_EnableLuaMonitor = true;
    auto* second = engine::GameObject::Create("L2")->AddComponent<Launcher>();
    Frames(1);
    EXPECT_TRUE(second->_checkLuaEndlessRunning());
    // The launcher with the watchdog is destroyed before the switch goes back off.
    engine::DestroyImmediate(second->gameObject());
    Launcher::s_EnableLuaMonitor = false;
    // The quit event reaches the start-up manager through the router.
    ASSERT_TRUE(static_cast<bool>(VexaWrap::quitSteps.destroyGameManager));
    // Earlier steps may have logged the same line, so the log is emptied to tie the next check to
    // this call.
    log.Clear();
    VexaWrap::quitSteps.destroyGameManager();
    EXPECT_TRUE(log.Contains("NetworkManager was destroy"));
}

}  // namespace
}  // namespace corva
