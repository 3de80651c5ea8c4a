#pragma once
// The client's root component, on the object "GameMain" of the first scene. Its first frame
// prepares the engine and the client services and hands over to the start-up manager; in
// the same frame it starts the native SDKs' set-up, one step per frame. For the rest of the
// run it is the client facade: frame rate, pause and focus to the scripts, quitting, the
// routines of other subsystems, and about sixty authored settings the scripts read.

#include <string>
#include <vector>

#include "client/core/game_client.h"
#include "engine/core/log.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace lua {
class Module;
}

namespace corva {

class GameMain : public engine::Component, public IGameClient, public IGameSetting {
  public:
    enum class EventDebugType : int {
        None = 0,
        SkipAllEvent = 1,
        ShowAllEvent = 2,
        SkipPVEFight = 4,
        SkipVornGroup = 8
    };
    enum class LogDebugType : int {
        None = 0,
        Console = 1,
        File = 2,
        Table = 4,
        ConsoleToFile = 8,
        UI = 16,
        Network = 32
    };

    static inline GameMain* instance = nullptr;
    static inline bool IsWebGLRuntime = false;

    GameMain();
    ~GameMain() override;
    static constexpr std::string_view kTypeName = "GameMain";
    std::string_view TypeName() const override { return kTypeName; }

    static GameMain* Get() { return instance; }

    // ---- settings, in authoring order ----
    bool useReleaseResource = false;
    std::string versionRoot;
    bool useReleaseLua = false;
    bool showDebuginfo = false;
    bool showNavTarget = false;
    bool debugLogin = false;
    bool debugSample = false;
    bool debugPing = false;
    bool forceNotch = false;
    bool debugTutorial = false;
    bool closeTutorial = false;
    bool openAllFunction = false;
    bool closeBattleOpenNormalTutorial = false;
    bool openBarrageLevel = false;
    bool openMonopolyDebug = false;
    bool skipTutorial = true;
    EventDebugType debugEvent = EventDebugType::None;
    LogDebugType debugLog = LogDebugType::None;
    bool debugAllianceBuilding = false;
    bool closeFog = false;
    bool enableHotUpdate = false;
    bool alwaysShowRssSpot = false;
    bool alwaysShowMonster = false;
    engine::Vector2 mapIconDelay{};
    float mapIconTime = 0.3f;
    bool closeMapEffect = false;
    bool disableDayAndNight = false;
    bool openNewFTE = false;
    bool AwaysNight = false;
    bool newCityDayAndNight = false;
    bool isNewWorldMap = false;
    bool OpenUIFog = false;
    bool ShowItemID = false;
    bool disableInllegalWordsCheck = false;
    float pveCameraY = 36;
    bool useNewMaze = false;
    bool parchmentRotation = false;
    bool fogClientSide = false;
    bool chatSDK = false;
    bool notLimitMazeChanllge = false;
    bool dynamicSortOrder = false;
    bool exportCityData = false;
    bool exportDebugMode = false;
    bool bindUC = false;
    std::string ucenterAddress;
    bool changeGameServer = false;
    std::string ipAddress;
    int portAddress = 0;
    bool debugBindAccount = false;
    std::vector<engine::Color> fireStages;
    std::vector<float> fireStageTime;
    float normalFadeFovStart = 12;
    float normalFadeFovPercent = 0.5f;
    float normalFadeEndY = 200;
    bool isTestCameraParam = false;
    engine::Vector3 worldCameraYRange{};
    engine::Vector3 cityExploreFov{};
    engine::Vector3 cityFov{};

    int DebugEventType() const { return static_cast<int>(debugEvent); }
    void SetDebugEventType(int v) { debugEvent = static_cast<EventDebugType>(v); }
    int DebugLogType() const { return static_cast<int>(debugLog); }
    void SetDebugLogType(int v) { debugLog = static_cast<LogDebugType>(v); }

    // The second half of the first frame: release flags, content root, canvases, then the
    // start-up manager.
    void InitGame();
    // The native SDKs' set-up, one step per frame.
    engine::Routine InitSDKAsync();
    // Attribution set-up with the consent rules of the main edition.
    void _InitAF(const std::string& devKey, const std::string& appID, bool enableDMA,
                 bool setAndroidID);

    // ---- engine steps ----
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    // The destruction step; public, so other code may run it too.
    void OnDestroy() override;

    // The engine-log hook: on the web runtime the line goes to the diagnostics console;
    // elsewhere errors, assertions and exceptions are appended to the error log file, when
    // one is named. Nothing attaches it to the engine's log.
    void OnLogMessageReceived(std::string_view logMessage, std::string_view stackTrace,
                              engine::LogType logType);
    static void OnLog(std::string_view logMessage, std::string_view stackTrace,
                      engine::LogType logType);

    // ---- IGameClient ----
    float FPS() const override { return fps_; }
    void SetFPS(float v) override { fps_ = v; }
    float LowFPS() const override { return lowFps_; }
    void SetLowFPS(float v) override { lowFps_ = v; }
    float RealTimeFrame() const override { return realTimeFrame_; }
    void SetRealTimeFrame(float v) override { realTimeFrame_ = v; }
    float DeviceScreenW() const override { return deviceScreenW_; }
    void SetDeviceScreenW(float v) override { deviceScreenW_ = v; }
    float DeviceScreenH() const override { return deviceScreenH_; }
    void SetDeviceScreenH(float v) override { deviceScreenH_ = v; }
    engine::GameObject* clientObject() const override { return gameObject(); }
    void QuitGame() override;
    engine::RoutineHandle StartRoutine(engine::Routine routine) override;
    engine::RoutineHandle StartRoutine(std::string_view methodName) override;
    engine::RoutineHandle StartRoutine(std::string_view methodName, std::any value) override;
    engine::RoutineHandle StartRoutineAuto(engine::Routine routine) override;
    void StopRoutine(engine::RoutineHandle handle) override;
    void StopRoutine(std::string_view methodName) override;
    void StopRoutine(const engine::Routine& routine) override;

    // ---- IGameSetting ----
    bool SkipTutorial() const override { return skipTutorial; }
    void SetSkipTutorial(bool v) override { skipTutorial = v; }
    bool CloseTutorial() const override { return closeTutorial; }
    void SetCloseTutorial(bool v) override { closeTutorial = v; }
    bool DisableInllegalWordsCheck() const override { return disableInllegalWordsCheck; }
    void SetDisableInllegalWordsCheck(bool v) override { disableInllegalWordsCheck = v; }
    bool DynamicSortOrder() const override { return dynamicSortOrder; }
    void SetDynamicSortOrder(bool v) override { dynamicSortOrder = v; }
    bool UseReleaseResource() const override { return useReleaseResource; }
    void SetUseReleaseResource(bool v) override { useReleaseResource = v; }

    // Its script members (game_main.cpp); its settings are authored on the start-up scene.
    template <class D>
    static void Describe(D& d);
    static void Bind(lua::Module& m);

  private:
    void MeasureFrameRate();

    float fps_ = 0;
    float lowFps_ = 0;
    float realTimeFrame_ = 0;
    float deviceScreenW_ = 0;
    float deviceScreenH_ = 0;
    float _deltaTime = 0;
    float _lastFreshLowFPS = 0;
    std::string errorLogPath;
};

}  // namespace corva
