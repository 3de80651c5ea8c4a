/*
 * Brings the client up and keeps its frame statistics and error log. Start sets the engine-wide
 * values, resets the debug switches, loads the service identifiers and then hands over to
 * InitGame, which shows the splash and runs the game manager, and to InitSDKAsync, which sets up
 * the outside services over several frames. The release flags travel from this component to
 * LuaConst in InitGame, so they must be final before it runs. Describe exposes the settings and a
 * few of the methods to the scripts.
 */
#include "client/startup/game_main.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "client/content/path_utils.h"
#include "client/content/resource_helper.h"
#include "client/core/debug.h"
#include "client/core/debug_clock.h"
#include "client/core/lua_const.h"
#include "client/core/main_thread_action_queue.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/device.h"
#include "client/platform/platform_settings.h"
#include "client/platform/private_tools.h"
#include "client/platform/private_tools_com.h"
#include "client/platform/sdk_interface.h"
#include "client/platform/sign_in_helpers.h"
#include "client/startup/game_manager.h"
#include "client/startup/startup_seams.h"
#include "engine/core/application.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/device/attribution.h"
#include "engine/device/crash_report.h"
#include "engine/device/customer_service.h"
#include "engine/device/event_analytics.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

namespace {

constexpr const char* kUIShader = "Custom/UI/Default(DIY)";
constexpr const char* kConsentKey = "FirebaseAnalytics_SetConsent";

// A function placed in StartupSeams::sdkCall replaces the real SDK interface, which is then not
// even asked for its instance. Both routes receive the same argument.
void SdkCall(std::string_view name) {
    const startup::StartupSeams::JString empty = std::string();
    if (startup::StartupSeams::sdkCall) {
        startup::StartupSeams::sdkCall(name, empty);
    } else {
        SDKInterface::GetInstance()->SDKCall(name, empty);
    }
}

// One SDK step: a failing outside service is logged and the set-up goes on with the next.
template <class F>
void Guarded(F&& step) {
    engine::Guarded(engine::LogType::Log, "", step);
}

// For objects that must outlive the first scene: a scene load leaves them in place.
engine::GameObject* PersistentObject(const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::DontDestroyOnLoad(go);
    return go;
}

}  // namespace

GameMain::GameMain() {
    // The size is taken once, when the component is built. A later change of the screen does not
    // reach these two values unless someone sets them.
    deviceScreenW_ = static_cast<float>(engine::Screen::width);
    deviceScreenH_ = static_cast<float>(engine::Screen::height);
}

GameMain::~GameMain() {
    // The check matters when a second GameMain exists: destroying the older one must not clear the
    // pointer to the newer. It also covers an object destroyed without OnDestroy having run.
    if (instance == this) instance = nullptr;
}

void GameMain::Start() {
    engine::Log::Info("Start !!");
    // In seconds, so 20 fixed steps per second.
    engine::Time::fixedDeltaTime = 0.05f;
    // The material is shared and handed out by reference, so this one call changes the shader for
    // all users of the default material.
    engine::Canvas::GetDefaultCanvasMaterial().SetShaderName(kUIShader);
    // Outgoing TLS keeps the standard certificate checks: nothing here overrides them.

    skipTutorial = false;
    // The switches in this group are set on each start, after the authored values have been
    // applied, so a value authored for one of them does not last. Settings outside the group, such
    // as versionRoot, keep what was authored.
    debugLogin = false;
    debugSample = false;
    debugTutorial = false;
    closeTutorial = false;
    openAllFunction = false;
    closeFog = false;
    debugEvent = EventDebugType::None;
    debugLog = LogDebugType::None;
    enableHotUpdate = true;

    // Published before the set-up below, so code called from there can already reach this
    // component through either route.
    instance = this;
    GameClient::Set(this);

    // The services' identifiers ship with the build, beside the content; without the file
    // the services stay unset and say so when asked.
    const std::string platformFile = engine::Application::streamingAssetsPath + "/platform.json";
    // The overload with an error code does not throw: a path that cannot be examined counts as
    // absent and the load is skipped.
    if (std::error_code ec; std::filesystem::exists(platformFile, ec))
        PlatformSettings::LoadFile(platformFile);

    // Outside the editor the release resources and scripts are forced, whatever was authored. This
    // has to come before InitGame, which copies the two flags into LuaConst.
    if (!engine::Application::isEditor()) {
        useReleaseResource = true;
        useReleaseLua = true;
        LuaConst::useReleaseConfig = true;
        showDebuginfo = false;
    }
    // Called for its effect of bringing the helper into being at this point; the result is not
    // needed.
    ResourceHelper::GetInstance();
    engine::DontDestroyOnLoad(gameObject());
    if (engine::GameObject* es = engine::GameObject::Find("EventSystem"))
        engine::DontDestroyOnLoad(es);
    Core::Corva::Debug::GetInstance();
    if (IsWebGLRuntime) {
        Core::Corva::Debug::bDebug = true;
        PrivateTools::GetInstance()->ShowDebug(true);
    } else {
        Core::Corva::Debug::bDebug = false;
    }
    engine::tween::Tweens::Init(engine::tween::TweenSettings{false, true, true});
    engine::tween::Tweens::SetCapacity(500, 200);

    engine::Log::Info("InitGame !!");
    // InitGame comes first so that the splash is asked for before the SDK work begins. Its early
    // return on a missing canvas does not end Start: the SDK routine is started all the same.
    InitGame();
    engine::Log::Info("InitSDKAsync !!");
    StartRoutine(InitSDKAsync());
}

void GameMain::InitGame() {
    // From here on code that reads LuaConst sees these copies. Changing the component's fields
    // later has no effect there until InitGame runs again.
    LuaConst::useReleaseResource = useReleaseResource;
    LuaConst::useReleaseLua = useReleaseLua;
    // A version root is an editor setting; in a build the value is ignored even if one was
    // authored.
    if (engine::Application::isEditor() && !versionRoot.empty())
        PathUtils::SetVersoinRoot(versionRoot);

    engine::GameObject* canvas = engine::GameObject::Find("UI/Canvas");
    engine::GameObject* canvasForward = engine::GameObject::Find("UI/CanvasForward");
    // Both canvases are needed. If either is missing, the error is logged and neither the splash
    // nor the manager's routine is started.
    if (!canvas || !canvasForward) {
        engine::Log::Error("Can't find UICanvas");
        return;
    }
    auto* manager = startup::GameManager::GetInstance();
    // The order counts: the canvases get their resolution first, then the splash is shown on them,
    // and the long-running start routine follows with the splash already up.
    manager->SetResolution({canvas, canvasForward});
    manager->ShowSplash();
    StartRoutine(manager->Start());
}

// Spreads the set-up so that one frame does not carry all of it: DelayInit after the first wait,
// the chat SDK after the second, crash reports after the third, the helper objects after the
// fourth, and analytics, attribution and customer service together after the fifth. The waits
// stand outside the guarded lambdas because a co_await inside one would make that lambda a
// coroutine of its own instead of pausing this one.
engine::Routine GameMain::InitSDKAsync() {
    co_await engine::NextFrame{};

    Guarded([] { SdkCall("DelayInit"); });
    co_await engine::NextFrame{};

    Guarded([] { SdkCall("InitChatSDK"); });
    co_await engine::NextFrame{};

    Guarded([] {
        auto& crash = engine::device::CrashReportService::Get();
        crash.SetDebugMode(false);
        crash.Init(PlatformSettings::crashReportAppId);
        crash.EnableExceptionHandler();
    });
    co_await engine::NextFrame{};

    Guarded([] {
        PersistentObject("IOSAlbumCamera")->AddComponent<IOSAlbumCameraCom>();
        engine::GameObject* receiver = PersistentObject("_PluginsMsgReceiver");
        receiver->AddComponent<PrivateToolsCom>();
        receiver->AddComponent<GoogleSignInHelper>();
        receiver->AddComponent<WechatHelper>();
    });
    co_await engine::NextFrame{};

    // Analytics must start before the attribution steps that follow, since the distinct id sent
    // along with attribution data is read from it. The clock is calibrated ahead of Start, before
    // tracking begins.
    Guarded([] {
        auto& analytics = engine::device::EventAnalyticsService::Get();
        analytics.CalibrateTimeWithNtp(PlatformSettings::eventAnalyticsNtpServer);
        analytics.Start(PlatformSettings::eventAnalyticsProjectId);
        analytics.EnableAutoTrackAll();
    });
    Guarded([this] {
        const std::string& identifier = engine::Application::identifier;
        const bool ios = engine::Application::platform == engine::RuntimePlatform::IPhonePlayer;
        // The test for an empty setting is needed because without a platform file the setting may
        // be unset, and an empty identifier would then count as a match.
        const bool asia = !PlatformSettings::asiaAppIdentifier.empty() &&
                          identifier == PlatformSettings::asiaAppIdentifier;
        std::string appId = identifier;
        // On iOS the attribution service gets a store id, elsewhere the application identifier
        // itself. An iOS build whose identifier equals asiaAppIdentifier gets the Asia id; any
        // other iOS build gets the main one.
        if (ios) {
            appId = asia ? PlatformSettings::attributionIosStoreIdAsia
                         : PlatformSettings::attributionIosStoreIdMain;
        }
        const bool mainEdition = !PlatformSettings::mainAppIdentifier.empty() &&
                                 identifier == PlatformSettings::mainAppIdentifier;
        // The main edition goes through the consent handling; other editions start without it. The
        // last argument leaves the Android id unset.
        _InitAF(PlatformSettings::attributionDevKey, appId, mainEdition, false);
    });
    Guarded([] {
        DataReportUtils::AFAdditionalData(
            "ta_distinct_id", engine::device::EventAnalyticsService::Get().GetDistinctId());
    });
    Guarded([] {
        auto& service = engine::device::CustomerService::Get();
        // Registered before Init, so a callback that comes at once is not missed.
        service.SetInitCallback([] {
            // May come on the SDK's own thread.
            MainThreadActionQueue::Add([] { engine::Log::Info("AIhelpInitCallback is called"); });
        });
        service.Init(PlatformSettings::customerServiceAppId,
                     PlatformSettings::customerServiceDomain,
                     PlatformSettings::customerServiceAppKey);
    });
}

// Sets up attribution and decides whether it may start now. The rule kept on each path is that
// consent data is set before Start is called. Without enableDMA the user counts as outside the
// GDPR; with it, a stored answer decides, and if there is none the region is looked up first.
void GameMain::_InitAF(const std::string& devKey, const std::string& appID, bool enableDMA,
                       bool setAndroidID) {
    using engine::device::AttributionConsent;
    auto attribution = engine::device::AttributionService::Shared();
    // The SDK's own debug output carries identifiers: developer builds only.
    attribution->SetIsDebug(engine::Application::isEditor());
    if (setAndroidID) {
        const std::string androidId = GameUtil::Device::GetAndroidID();
        // The id goes through RedactSecret before it is logged, while the service receives the
        // full value.
        engine::Log::Info("setAndroidIdData " + RedactSecret(androidId) + "  ");
        attribution->SetAndroidId(androidId);
    }
    attribution->Init(devKey, appID);
    if (!enableDMA) {
        attribution->SetConsentData(AttributionConsent::ForNonGdprUser());
        attribution->Start();
        return;
    }
    // Zero means that no answer is stored. Otherwise bit 2 gives the first consent and bit 4 the
    // second: 6 grants both, 2 the first alone, and 1 grants neither but still counts as an
    // answer, so the region is not looked up.
    const int bits = engine::Prefs::GetInt(kConsentKey, 0);
    if (bits != 0) {
        attribution->SetConsentData(
            AttributionConsent::ForGdprUser((bits & 2) != 0, (bits & 4) != 0));
        attribution->Start();
        return;
    }
    // The service is captured by value because the answer can arrive after this function has
    // returned. For an EU user without a stored answer both consents are refused and Start is not
    // called; once the key holds an answer, a later run takes the branch above. Other users start
    // right away.
    auto decide = [attribution](bool isEU) {
        if (isEU) {
            attribution->SetConsentData(AttributionConsent::ForGdprUser(false, false));
            return;
        }
        attribution->SetConsentData(AttributionConsent::ForNonGdprUser());
        attribution->Start();
    };
    // A check placed in StartupSeams takes the place of the real region lookup. Either one yields
    // a routine that reports through decide.
    StartRoutine(startup::StartupSeams::checkIsEU ? startup::StartupSeams::checkIsEU(decide)
                                                  : GameUtil::Device::CheckISEU(decide));
}

void GameMain::Update() {
    try {
        // An exception is logged and goes no further, so a failed measurement costs this frame's
        // figures and nothing else.
        MeasureFrameRate();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

void GameMain::MeasureFrameRate() {
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup);
    realTimeFrame_ = now;
    _deltaTime += (engine::Time::unscaledDeltaTime - _deltaTime) * 0.1f;
    // A frame of no time leaves the rate where it was rather than dividing by zero.
    if (_deltaTime > 0) fps_ = 1.0f / _deltaTime;
    // The lowest rate covers about ten seconds at a time. The reset to 300 is a high starting mark
    // that the comparison below lowers in the same frame: at a steady 60 the result is 60 straight
    // away. Rates above 300 are reported as 300.
    if (now - _lastFreshLowFPS > 10.0f) {
        lowFps_ = 300;
        _lastFreshLowFPS = now;
    }
    if (fps_ < lowFps_) lowFps_ = fps_;
}

void GameMain::OnApplicationPause(bool paused) {
    PrivateTools::GetInstance()->onApplicationPauseToLua(paused);
}

void GameMain::OnApplicationFocus(bool focused) {
    PrivateTools::GetInstance()->onApplicationFocusToLua(focused);
}

void GameMain::OnLog(std::string_view logMessage, std::string_view stackTrace,
                     engine::LogType logType) {
    // The views are copied into strings because they cannot be joined with + directly. Message and
    // stack trace form one entry, so they stay together in the log.
    const std::string text =
        "condition:" + std::string(logMessage) + "\n, stackTrace:" + std::string(stackTrace) + "\n";
    using Core::Corva::Debug;
    switch (logType) {
        case engine::LogType::Error:
        case engine::LogType::Exception:
            Debug::LogError(text);
            break;
        case engine::LogType::Warning:
            Debug::LogWarning(text);
            break;
        default:
            Debug::Log(text);
            break;
    }
}

void GameMain::OnLogMessageReceived(std::string_view logMessage, std::string_view stackTrace,
                                    engine::LogType logType) {
    if (IsWebGLRuntime) {
        OnLog(logMessage, stackTrace, logType);
        return;
    }
    // Plain messages and warnings do not reach the file; errors, asserts and exceptions do.
    if (logType != engine::LogType::Error && logType != engine::LogType::Assert &&
        logType != engine::LogType::Exception)
        return;
    // An empty path switches the error file off.
    if (errorLogPath.empty()) return;
    const LocalDateTime t = LocalClock::Now();
    char head[64];
    // The header takes 45 characters with a four-digit year, plus the terminator, so it fits the
    // 64 bytes. snprintf would cut a longer one off rather than write past the end.
    std::snprintf(head, sizeof head, "\n\n--------Error: %04d-%02d-%02d %02d:%02d:%02d--------\n",
                  t.year, t.month, t.day, t.hour, t.minute, t.second);
    // Opened for each entry and closed when the function returns, so an error is handed to the
    // system before a possible crash soon after. Append mode keeps earlier entries, and binary
    // mode writes line ends unchanged. If the file cannot be opened, the writes do nothing and no
    // exception is raised.
    std::ofstream out(errorLogPath, std::ios::binary | std::ios::app);
    out << head << logMessage << stackTrace;
}

void GameMain::OnDestroy() {
    std::error_code ec;
    // The path is relative to the working directory, so this applies when the process runs from a
    // folder that holds the script sources. An error while checking counts as "no".
    if (std::filesystem::is_directory("Assets/Lua", ec))
        LuaConst::SetLuaDir(engine::Application::dataPath + "/Lua");
    // The manager is taken down while instance still points here, so its teardown can still reach
    // this component. The pointer is cleared afterwards, and only if it is ours.
    startup::GameManager::GetInstance()->OnDestroy();
    if (instance == this) instance = nullptr;
}

void GameMain::QuitGame() {
    PrivateTools::GetInstance()->QuitGame();
    // Off the phone there is no activity to end the app: the frame loop ends after this frame.
    if (engine::Application::platform != engine::RuntimePlatform::Android)
        engine::Application::Quit();
}

engine::RoutineHandle GameMain::StartRoutine(engine::Routine routine) {
    // The Component:: prefix is essential in these wrappers: the class's own overloads hide the
    // base's, so without it the call would find this same function and never end. The routine is
    // moved along, which hands it over to the component.
    return Component::StartRoutine(std::move(routine));
}
engine::RoutineHandle GameMain::StartRoutine(std::string_view methodName) {
    return Component::StartRoutine(methodName);
}
engine::RoutineHandle GameMain::StartRoutine(std::string_view methodName, std::any value) {
    return Component::StartRoutine(methodName, std::move(value));
}
// Does the same as the overload that takes a routine, under a name with no overloads to choose
// between.
engine::RoutineHandle GameMain::StartRoutineAuto(engine::Routine routine) {
    return Component::StartRoutine(std::move(routine));
}
void GameMain::StopRoutine(engine::RoutineHandle handle) {
    Component::StopRoutine(handle);
}
void GameMain::StopRoutine(std::string_view methodName) {
    Component::StopRoutine(methodName);
}
void GameMain::StopRoutine(const engine::Routine& routine) {
    Component::StopRoutine(routine);
}

// The strings are the names scripts use, so changing one, even its spelling, breaks the scripts
// that read it, while the C++ member behind it can be renamed freely. The template's body is in
// this source file, so it must be instantiated here; Bind below hands the type to the binder.
template <class D>
void GameMain::Describe(D& d) {
    d.template Base<engine::Component>();
    d.Static("Get", &GameMain::Get);
    // Read through a function so that scripts get the current pointer at each access, and null
    // once the component is destroyed.
    d.StaticProperty("instance", [] { return GameMain::instance; });
    d.Static("IsWebGLRuntime", &GameMain::IsWebGLRuntime);
    d.Method("InitGame", &GameMain::InitGame);
    d.Method("QuitGame", &GameMain::QuitGame);
    d.Method("OnDestroy", &GameMain::OnDestroy);
    d.Property("FPS", &GameMain::FPS, &GameMain::SetFPS);
    d.Property("LowFPS", &GameMain::LowFPS, &GameMain::SetLowFPS);
    d.Property("RealTimeFrame", &GameMain::RealTimeFrame, &GameMain::SetRealTimeFrame);
    d.Property("DeviceScreenW", &GameMain::DeviceScreenW, &GameMain::SetDeviceScreenW);
    d.Property("DeviceScreenH", &GameMain::DeviceScreenH, &GameMain::SetDeviceScreenH);
    d.Property("DebugEventType", &GameMain::DebugEventType, &GameMain::SetDebugEventType);
    d.Property("DebugLogType", &GameMain::DebugLogType, &GameMain::SetDebugLogType);
    d.Property("SkipTutorial", &GameMain::SkipTutorial, &GameMain::SetSkipTutorial);
    d.Property("CloseTutorial", &GameMain::CloseTutorial, &GameMain::SetCloseTutorial);
    d.Property("DisableInllegalWordsCheck", &GameMain::DisableInllegalWordsCheck,
               &GameMain::SetDisableInllegalWordsCheck);
    d.Property("DynamicSortOrder", &GameMain::DynamicSortOrder, &GameMain::SetDynamicSortOrder);
    d.Property("UseReleaseResource", &GameMain::UseReleaseResource,
               &GameMain::SetUseReleaseResource);
    // Direct access to the members. Writing useReleaseResource or useReleaseLua this way does not
    // touch the copies in LuaConst, which InitGame makes.
    d.Field("useReleaseResource", &GameMain::useReleaseResource);
    d.Field("versionRoot", &GameMain::versionRoot);
    d.Field("useReleaseLua", &GameMain::useReleaseLua);
    d.Field("showDebuginfo", &GameMain::showDebuginfo);
    d.Field("showNavTarget", &GameMain::showNavTarget);
    d.Field("debugLogin", &GameMain::debugLogin);
    d.Field("debugSample", &GameMain::debugSample);
    d.Field("debugPing", &GameMain::debugPing);
    d.Field("forceNotch", &GameMain::forceNotch);
    d.Field("debugTutorial", &GameMain::debugTutorial);
    d.Field("closeTutorial", &GameMain::closeTutorial);
    d.Field("openAllFunction", &GameMain::openAllFunction);
    d.Field("closeBattleOpenNormalTutorial", &GameMain::closeBattleOpenNormalTutorial);
    d.Field("openBarrageLevel", &GameMain::openBarrageLevel);
    d.Field("openMonopolyDebug", &GameMain::openMonopolyDebug);
    d.Field("skipTutorial", &GameMain::skipTutorial);
    // The same accessors as DebugEventType above, offered under the field-style name as well; the
    // next line does this for DebugLogType.
    d.Property("debugEvent", &GameMain::DebugEventType, &GameMain::SetDebugEventType);
    d.Property("debugLog", &GameMain::DebugLogType, &GameMain::SetDebugLogType);
    d.Field("debugAllianceBuilding", &GameMain::debugAllianceBuilding);
    d.Field("closeFog", &GameMain::closeFog);
    d.Field("enableHotUpdate", &GameMain::enableHotUpdate);
    d.Field("alwaysShowRssSpot", &GameMain::alwaysShowRssSpot);
    d.Field("alwaysShowMonster", &GameMain::alwaysShowMonster);
    d.Field("mapIconDelay", &GameMain::mapIconDelay);
    d.Field("mapIconTime", &GameMain::mapIconTime);
    d.Field("closeMapEffect", &GameMain::closeMapEffect);
    d.Field("disableDayAndNight", &GameMain::disableDayAndNight);
    d.Field("openNewFTE", &GameMain::openNewFTE);
    d.Field("AwaysNight", &GameMain::AwaysNight);
    d.Field("newCityDayAndNight", &GameMain::newCityDayAndNight);
    d.Field("isNewWorldMap", &GameMain::isNewWorldMap);
    d.Field("OpenUIFog", &GameMain::OpenUIFog);
    d.Field("ShowItemID", &GameMain::ShowItemID);
    d.Field("disableInllegalWordsCheck", &GameMain::disableInllegalWordsCheck);
    d.Field("pveCameraY", &GameMain::pveCameraY);
    d.Field("useNewMaze", &GameMain::useNewMaze);
    d.Field("parchmentRotation", &GameMain::parchmentRotation);
    d.Field("fogClientSide", &GameMain::fogClientSide);
    d.Field("chatSDK", &GameMain::chatSDK);
    d.Field("notLimitMazeChanllge", &GameMain::notLimitMazeChanllge);
    d.Field("dynamicSortOrder", &GameMain::dynamicSortOrder);
    d.Field("exportCityData", &GameMain::exportCityData);
    d.Field("exportDebugMode", &GameMain::exportDebugMode);
    d.Field("bindUC", &GameMain::bindUC);
    d.Field("ucenterAddress", &GameMain::ucenterAddress);
    d.Field("changeGameServer", &GameMain::changeGameServer);
    d.Field("ipAddress", &GameMain::ipAddress);
    d.Field("portAddress", &GameMain::portAddress);
    d.Field("debugBindAccount", &GameMain::debugBindAccount);
    d.Field("fireStages", &GameMain::fireStages);
    d.Field("fireStageTime", &GameMain::fireStageTime);
    d.Field("normalFadeFovStart", &GameMain::normalFadeFovStart);
    d.Field("normalFadeFovPercent", &GameMain::normalFadeFovPercent);
    d.Field("normalFadeEndY", &GameMain::normalFadeEndY);
    d.Field("isTestCameraParam", &GameMain::isTestCameraParam);
    d.Field("worldCameraYRange", &GameMain::worldCameraYRange);
    d.Field("cityExploreFov", &GameMain::cityExploreFov);
    d.Field("cityFov", &GameMain::cityFov);
    // The numbers are written out by hand and must be kept equal to the C++ enum's. They are
    // powers of two, so values can be added without becoming ambiguous: 5 is SkipAllEvent with
    // SkipPVEFight.
    d.Enum("EventDebugType", {{"None", 0},
                              {"SkipAllEvent", 1},
                              {"ShowAllEvent", 2},
                              {"SkipPVEFight", 4},
                              {"SkipVornGroup", 8}});
    // Built the same way: 3 stands for Console with File, and a new entry needs the next unused
    // power of two, 64.
    d.Enum("LogDebugType", {{"None", 0},
                            {"Console", 1},
                            {"File", 2},
                            {"Table", 4},
                            {"ConsoleToFile", 8},
                            {"UI", 16},
                            {"Network", 32}});
}

void GameMain::Bind(lua::Module& m) {
    lua::BindType<GameMain>(m);
}

}  // namespace corva
