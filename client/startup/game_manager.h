#pragma once
// The start-up manager: brings the client from the entry component's first frame to the
// scripts' "Main". It caps the screen resolution, shows the splash, runs the start-up
// routine (engine settings, the native managers in order), then the content checks one
// after the other (expansion file on Android, base content, Lua engine) through real-time
// delayed calls. It also lends its name to the registration of per-frame work.
//
// A start-up that cannot go on (no package list, no expansion folder, scripts that did not
// start) ends with an error line and is kept as failed(), so a host can stop with an error
// instead of waiting on a screen that never moves. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/update_registration.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"

namespace lua {
class Module;
}

namespace engine {
class AssetBundle;
}

namespace corva {
struct ZipFileList;
}

namespace corva::startup {

// The splash overlay "Update/SplashUI" under "UI/Canvas".
class SplashUI {
  public:
    static constexpr std::string_view kTemplate = "Update/SplashUI";
    bool Open();
    void Close();
    engine::GameObject* gameObject() const { return _go.get(); }

  private:
    engine::Ref<engine::GameObject> _go;
};

// The dialog for a missing device permission: confirm opens the settings page and polls
// every 2 s until the permission is granted, then start-up resumes; close quits.
class ExitGameUI {
  public:
    static constexpr std::string_view kTemplate = "Update/ExitGameUI";
    bool Open(const std::string& text);
    void Close();
    void Confirm();
    engine::Routine GetLimits();
    void CheckLimits();

    // A click on the panel's buttons: "Button_close" closes, "Button_sure" confirms. Until
    // the toolkit brings real buttons, a click reaches only a button the dialog has.
    void ClickClose();
    void ClickSure();

    bool flag = false;
    bool isGetLimits = false;
    engine::GameObject* gameObject() const { return _go.get(); }
    // The text shown on "Bg/Text".
    const std::string& text() const { return tiptext_; }

  private:
    engine::GameObject* Button(std::string_view name) const;

    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::GameObject> barPanel;
    std::string tiptext_;
};

class GameManager : public UpdateRegistration {
  public:
    static GameManager* GetInstance();
    // Drops the instance and the start-up outcome (tests).
    static void ResetInstance();

    static inline bool resourceCheck = false;
    static inline float camaraScale = 1;
    static inline int screenWidth = 1440;
    static inline int screenHeight = 0;

    SplashUI splashUI;

    // Caps the resolution at 1600 wide, then 900 high, keeping the aspect, and sets how each
    // canvas scaler matches the screen. A screen without a size is left as it is.
    void SetResolution(const std::vector<engine::GameObject*>& canvases);
    void ShowSplash();
    // The start-up routine, run on the entry component.
    engine::Routine Start();

    void DelayedCheckBaseResource();
    void CheckBaseResource();

    void ShowProgress(float progress);
    void ShowDownloadObbProgress(float progress, int64_t allSize);
    void ShowVerifyObbProgress(float progress);

    // Closes every network link; may run more than once.
    void OnDestroy();
    void OnUpdate() {}

    // The start-up stopped for good: the reason was logged as an error.
    static bool failed() { return !sFailure.empty(); }
    static const std::string& failure() { return sFailure; }
    // Whether the Lua engine was asked to start.
    static bool luaEngineStarted() { return sLuaEngineStarted; }

    static void Bind(lua::Module& m);

  private:
    GameManager() = default;
    friend struct std::default_delete<GameManager>;

    void CheckObbRes();
    // The web runtime's content step: the loader switched to web requests, the script
    // bundle and the data bundles fetched, then the scripts started.
    engine::Routine _PredownloadWebGL();
    void OnShippedList(const ZipFileList* list);
    engine::Routine VerifyLocalObbFile(std::string path, std::string sourceMd5, bool isFileExist,
                                       std::function<void(bool)> callback);
    // Starts the scripts; `scripts` is the bundle holding them, when they come in one.
    void InitLuaEngine(engine::AssetBundle* scripts = nullptr);
    void Fail(const std::string& reason);

    static inline std::string sFailure;
    static inline bool sLuaEngineStarted = false;
};

}  // namespace corva::startup
