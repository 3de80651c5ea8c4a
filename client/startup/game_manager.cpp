/*
 * Takes the client from the first splash to a running Lua engine, and offers the same steps to
 * scripts. Start opens the progress screen and sets up the services, then splits: the web runtime
 * downloads its scripts and data, while other platforms check the Android expansion file and
 * unpack the base content. Both branches end in InitLuaEngine, which starts the scripts and closes
 * the screen. The steps are chained by callbacks, short delayed calls and routines run on the game
 * client, so a client must exist before Start. A step that cannot go on reports to Fail, which
 * keeps the first reason. The permission dialog joins the chain at CheckBaseResource.
 */
#include "client/startup/game_manager.h"
#include "client/core/service_slot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "client/audio/audio_manager.h"
#include "client/combat/skill_manager.h"
#include "client/content/bundle_download_handler.h"
#include "client/content/content_game_helper.h"
#include "client/content/obb_folder.h"
#include "client/content/packages/assets_util.h"
#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/zip.h"
#include "client/content/packages/zip_file_list.h"
#include "client/content/path_utils.h"
#include "client/content/resource_helper.h"
#include "client/content/text_maps.h"
#include "client/core/core_helper.h"
#include "client/core/corva_main.h"
#include "client/core/game_client.h"
#include "client/core/lua_const.h"
#include "client/net/network_manager.h"
#include "client/platform/sdk_interface.h"
#include "client/scripting/lua_client.h"
#include "client/startup/game_main.h"
#include "client/startup/startup_seams.h"
#include "client/units/controller_manager.h"
#include "engine/assets/asset_bundle.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/web/web_request.h"
#include "lua/binder.h"

namespace corva::startup {

namespace fs = std::filesystem;

namespace {

// Holds the manager that GetInstance hands out. ResetInstance empties it, so a pointer kept from
// before a reset must not be used afterwards.
ServiceSlot<GameManager> sInstance;

// Seconds between chained start-up steps. A path through DelayedCheckBaseResource and then
// CheckBaseResource waits twice, about 0.1 s in all, before scripts start or unpacking begins.
constexpr float kStepDelay = 0.05f;
// A double, so the sizes shown during a download keep their fraction of a mebibyte.
constexpr double kMiB = 1048576.0;

// Takes both strings by value because it lowers them in place; "3FA0" and "3fa0" match. The cast
// to unsigned char is needed because std::tolower is undefined for negative char values.
bool SameDigest(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

// Reads the list stored with the installed content. A file that cannot be opened gives nullopt,
// which OnShippedList treats as "nothing known to be installed" and not as a failure.
std::optional<ZipFileList> ReadPersistentList() {
    const std::string path =
        engine::Application::persistentDataPath + "/" + LuaConst::osDir + "/zip.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return ZipFileList::TryFromJson(text.str());
}

// Gives the progress screen, opening it first if needed, so a progress callback can draw without
// knowing whether an earlier step opened it.
DecompressedUI& Screen() {
    auto& ui = DecompressedUI::GetInstance();
    if (!ui.isOpen()) ui.Open();
    return ui;
}

// Start-up routines run on the game client's component, since the manager does not run them
// itself. With no client the routine is dropped and only an error is logged, so whatever that
// routine would have called next does not happen.
void RunOnClient(engine::Routine routine) {
    if (IGameClient* client = GameClient::Get()) {
        client->StartRoutine(std::move(routine));
    } else {
        engine::Log::Error("GameManager: no client to run the start-up routine on");
    }
}

}  // namespace

// ---- splash ----

bool SplashUI::Open() {
    // The splash hangs under "UI/Canvas", while the permission dialog looks for "Canvas"; renaming
    // either object in the scene makes the matching Open return false.
    engine::GameObject* canvas = engine::GameObject::Find("UI/Canvas");
    if (!canvas) {
        engine::Log::Error("Can not find Canvas Object");
        return false;
    }
    engine::GameObject* go = ContentGameHelper::LoadGOFromResource(kTemplate);
    if (!go) {
        engine::Log::Error("Can not find SplashUI Resource");
        return false;
    }
    go->transform()->SetParent(canvas->transform(), false);
    _go = go;
    return true;
}

// Fine to call when Open failed or the splash is already gone: the reference is then empty and
// nothing is destroyed. Start relies on this, as it closes the splash without asking whether it
// opened.
void SplashUI::Close() {
    if (engine::GameObject* go = _go.get()) engine::Destroy(go);
    _go.Reset();
    engine::Log::Info("SplashUI:Close");
}

// ---- permission dialog ----

bool ExitGameUI::Open(const std::string& text) {
    engine::GameObject* canvas = engine::GameObject::Find("Canvas");
    if (!canvas) {
        engine::Log::Error("Can not find Canvas Object");
        return false;
    }
    engine::GameObject* go = ContentGameHelper::LoadGOFromResource(kTemplate);
    if (!go) {
        engine::Log::Error("Can not find ExitGameUI Resource");
        return false;
    }
    go->transform()->SetParent(canvas->transform(), false);
    _go = go;
    engine::Transform* panel = go->transform()->Find("Bg");
    barPanel = engine::Ref<engine::GameObject>(panel ? panel->gameObject() : nullptr);
    tiptext_.clear();
    // The text is kept only when the panel has a "Text" child to show it; otherwise tiptext_ stays
    // empty, although Open still returns true.
    if (panel && panel->Find("Text")) tiptext_ = text;
    return true;
}

// Finds a button by its name under the "Bg" panel. It returns null once the dialog or its panel is
// gone, so a late click does nothing.
engine::GameObject* ExitGameUI::Button(std::string_view name) const {
    engine::GameObject* panel = barPanel.get();
    if (!panel || !_go) return nullptr;
    engine::Transform* t = panel->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}

void ExitGameUI::ClickClose() {
    if (Button("Button_close")) Close();
}

void ExitGameUI::ClickSure() {
    if (Button("Button_sure")) Confirm();
}

// Refusing the permission ends the game: this asks the client to quit and does not remove the
// dialog itself.
void ExitGameUI::Close() {
    engine::Log::Error("没有权限");
    if (IGameClient* client = GameClient::Get()) client->QuitGame();
}

// Sends the player to the settings through the native SDK, then starts polling, because the answer
// is read back with GetPermission and not returned by this call.
void ExitGameUI::Confirm() {
    SDKInterface::GetInstance()->GetMantrel("GoToSetting", std::string("{}"));
    // One poll at a time, however often the player confirms.
    if (!isGetLimits) RunOnClient(GetLimits());
}

// Sets isGetLimits in its first step, which is what stops Confirm from starting a second poll. It
// then waits two seconds before each check and ends once CheckLimits has set flag.
engine::Routine ExitGameUI::GetLimits() {
    isGetLimits = true;
    while (!flag) {
        co_await engine::WaitSeconds{2.0f};
        CheckLimits();
    }
}

// Goes on as soon as the SDK's answer for "all" is anything but "0". flag is set before start-up
// continues, so a further call returns at once and CheckBaseResource is not started twice from
// here.
void ExitGameUI::CheckLimits() {
    if (flag) return;
    if (SDKInterface::GetInstance()->GetPermission("all") == "0") return;
    flag = true;
    GameManager::GetInstance()->CheckBaseResource();
    if (engine::GameObject* go = _go.get()) engine::Destroy(go);
    _go.Reset();
}

// ---- manager ----

GameManager* GameManager::GetInstance() {
    return sInstance.Get([] { return std::unique_ptr<GameManager>(new GameManager()); });
}

// The failure text, the Lua flag and the screen size are static and outlive the instance, so they
// are put back by hand. A new static that start-up changes needs a line here too.
void GameManager::ResetInstance() {
    sInstance.Reset();
    sFailure.clear();
    sLuaEngineStarted = false;
    screenWidth = 1440;
    screenHeight = 0;
}

// Fits the render size within 1600 by 900 at the device's aspect, then sets each canvas to scale
// by width or by height. Smaller screens are not enlarged: 1280x720 stays as it is.
void GameManager::SetResolution(const std::vector<engine::GameObject*>& canvases) {
    const int deviceW = engine::Screen::width;
    const int deviceH = engine::Screen::height;
    // The device size is recorded before the check below, so the client gets the real values even
    // when they are zero and nothing else is changed.
    if (IGameClient* client = GameClient::Get()) {
        client->SetDeviceScreenW(static_cast<float>(deviceW));
        client->SetDeviceScreenH(static_cast<float>(deviceH));
    }
    if (deviceW <= 0 || deviceH <= 0) {
        // A minimised or headless screen has no aspect to keep.
        engine::Log::Warning("SetResolution: the screen is " + std::to_string(deviceW) + "x" +
                             std::to_string(deviceH) +
                             "; resolution and canvases left as they are");
        return;
    }
    screenWidth = deviceW;
    screenHeight = deviceH;
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // Width is limited first, then height, and the width is worked out again from the final
    // height. A 2400x1080 screen becomes 1600x720. A 2048x1536 screen first becomes 1600x1200, is
    // then cut to a height of 900, and ends at 1200x900. The aspect comes from the device size, so
    // rounding in the first step does not build up.
    if (screenWidth > 1600) {
        screenHeight = std::max(1, static_cast<int>(std::floor(1600.0f / aspect + 0.5f)));
        screenWidth = 1600;
    }
    screenHeight = std::min(screenHeight, 900);
    // At least one pixel, so the next aspect is defined.
    screenWidth =
        std::max(1, static_cast<int>(std::floor(0.5f + aspect * static_cast<float>(screenHeight))));
    engine::Log::Info(std::to_string(screenWidth) + ":" + std::to_string(screenHeight) + "分辨率");
    engine::Screen::SetResolution(screenWidth, screenHeight, true);

    // The whole-number aspect is what the art's layouts were made against: 1 from 1:1 up to
    // 2:1, 2 up to 3:1.
    const int q = screenWidth / screenHeight;
    // Each canvas compares its reference aspect with q. At 1600x720 q is 2, so a 1920x1080
    // reference (about 1.78) gets match 1 and follows the height; at 1200x900 q is 1 and the same
    // canvas gets match 0 and follows the width. A reference aspect equal to q leaves the scaler
    // untouched, and a reference height of 0 is skipped to avoid the division.
    for (engine::GameObject* canvas : canvases) {
        if (!canvas) continue;
        auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
        if (!scaler || scaler->referenceResolution.y == 0) continue;
        const float r = scaler->referenceResolution.x / scaler->referenceResolution.y;
        if (r < static_cast<float>(q)) {
            scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
            scaler->matchWidthOrHeight = 1;
        } else if (r > static_cast<float>(q)) {
            scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
            scaler->matchWidthOrHeight = 0;
        }
    }
}

void GameManager::ShowSplash() {
    engine::Log::Info("Begin ShowSplash");
    // The result is ignored: a missing canvas or template is logged by Open and is not recorded as
    // a start-up failure.
    splashUI.Open();
    engine::Log::Info("End ShowSplash");
}

// Shows the splash for 1.5 s of real time, swaps it for the progress screen, sets up the services
// and then picks the web or the expansion-file branch. It only launches that branch; start-up goes
// on after this routine has ended, and errors raised later in those steps are outside this try.
engine::Routine GameManager::Start() {
    // A start-up step that throws ends start-up as failed, not as a hang.
    try {
        engine::Time::timeScale = 1;
        engine::Application::targetFrameRate = 60;
        engine::Application::runInBackground = true;
        engine::Screen::sleepTimeout = engine::Screen::NeverSleep;
        co_await engine::WaitRealtime{1.5f};

        splashUI.Close();
        auto& ui = DecompressedUI::GetInstance();
        if (!ui.isOpen()) ui.Open();
        ui.UpdateProgress(0.01f, ui.Text("VerifyObbState"), "");
        // Gives the new screen a frame to appear before the service set-up below, which runs
        // without yielding.
        co_await engine::NextFrame{};

        CorvaMain::Instance();
        AudioManager::GetInstance()->Init();
        NetworkManager::GetInstance()->Init();
        ControllerManager::GetInstance()->Init();
        SkillManager::GetInstance()->Init();
        if (GameMain::IsWebGLRuntime)
            RunOnClient(_PredownloadWebGL());
        else
            CheckObbRes();
        co_await engine::NextFrame{};

        co_await engine::NextFrame{};
    } catch (const std::exception& e) {
        Fail(std::string("the start-up routine failed: ") + e.what());
    }
}

// The web branch: fetches the script bundle, then the data files, and starts Lua once the data is
// in. It takes the place of both CheckObbRes and CheckBaseResource, so nothing is unpacked here.
engine::Routine GameManager::_PredownloadWebGL() {
    const std::string web = engine::Application::streamingAssetsPath + "/WebGL/";
    PathUtils::SetVersoinRoot(web);
    ResourceHelper* loader = ResourceHelper::Instance();
    // The web loading mode is chosen before Setup runs, so that Setup already sees it, as it does
    // the version root set above.
    loader->UseWebReqLoad = true;
    loader->Setup();
    co_await engine::NextFrame{};

    const std::string url = web + "lua.corva3d";
    std::unique_ptr<engine::web::WebRequest> request = engine::web::WebRequest::Get(url);
    request->SetDownloadHandler(std::make_unique<BundleDownloadHandler>("lua"));
    request->SetTimeout(10);
    auto op = request->SendWebRequest();
    engine::Log::Error("_PredownloadWebGL:Start:" + url);
    co_await engine::NextFrame{};
    while (!op->isDone()) {
        const float p = request->downloadProgress();
        engine::Log::Info("_PredownloadWebGL:Progress:" + url + ":" + FormatText("{0}", {p}));
        // The script download fills only the first fifth of the bar: half downloaded shows as 0.1.
        Screen().UpdateProgress(p / 5);
        co_await engine::NextFrame{};
    }
    engine::Log::Info("_PredownloadWebGL:End:" + url);
    engine::Ref<engine::AssetBundle> scripts;
    if (CoreHelper::IsWebRequestError(request.get())) {
        // A failed bundle download is only logged. scripts stays empty, the data is still loaded,
        // and InitLuaEngine then receives a null bundle; only a data error calls Fail in this
        // branch.
        engine::Log::Error("Load:" + url + " error:" + request->error());
    } else if (auto* h = dynamic_cast<BundleDownloadHandler*>(request->downloadHandler())) {
        scripts = engine::Ref<engine::AssetBundle>(h->assetBundle());
    }
    // The download handler belongs to the request, so the bundle has to be taken from it before
    // this reset.
    request.reset();
    co_await engine::NextFrame{};

    TextMaps::Instance()->InitDataAsync(
        web + "Data/index.json",
        [](int count, int maxCount, float progress) {
            // The guard avoids dividing by zero when no files are counted. The float progress
            // makes the whole expression floating point, so 5 files done of 10 with the next one
            // half loaded gives 0.55 * 4 / 5 = 0.44.
            if (maxCount > 0) Screen().UpdateProgress((count + progress) / maxCount * 4 / 5);
        },
        [this, scripts](bool error) {
            engine::Log::Info("Load Data End!");
            Screen().UpdateProgress(1);
            if (error) {
                engine::Log::Error("Load Data Error!");
                Fail("the web runtime's data could not be loaded");
                return;
            }
            InitLuaEngine(scripts.get());
        });
}

// Only an Android device has an expansion file to check; the editor and other platforms go
// straight to the base content.
void GameManager::CheckObbRes() {
    if (engine::Application::isEditor() ||
        engine::Application::platform != engine::RuntimePlatform::Android) {
        DelayedCheckBaseResource();
        return;
    }
    const std::string url = PathUtils::ConvertToStreamingURL("zip.json");
    engine::Log::Info("zipPath:-------" + url);
    RunOnClient(Zip::GetZipFileInfo(url, [this](const ZipFileList* list) { OnShippedList(list); }));
}

// Decides between going on, verifying and failing. Start-up goes on at once if the stored list
// matches and its expansion file is present, or if the shipped list names no such file. A named
// file without a folder to hold it is a failure. Everything else goes to VerifyLocalObbFile, which
// also covers a first start.
void GameManager::OnShippedList(const ZipFileList* list) {
    if (!list) {
        Fail("the shipped zip.json could not be read");
        return;
    }
    // Copied because the callbacks below run after this call has returned and must not depend on
    // the caller's list.
    const ZipFileList shipped = *list;
    const auto stored = ReadPersistentList();
    // The same folder the unpacking reads the expansion file from.
    const std::optional<std::string> folder = ObbFolder::Get();
    const bool haveFolder = folder.has_value();
    const std::string obbFile = haveFolder ? *folder + "/" + shipped.obbName : std::string();
    std::error_code ec;
    // This comparison is exact, unlike the file check in VerifyLocalObbFile. Lists that differ
    // only in letter case fall through to verification, which costs time but no download if the
    // file is good.
    if (stored && stored->md5 == shipped.md5) {
        // Same content as installed; the expansion file must still be there, since a cleared
        // expansion folder would leave the content incomplete.
        if (shipped.obbName.empty() || (haveFolder && fs::exists(obbFile, ec))) {
            DelayedCheckBaseResource();
            return;
        }
    }
    if (shipped.obbName.empty()) {
        engine::Log::Info("---------_zipFileInfo.obbName------" + shipped.obbName);
        DelayedCheckBaseResource();
        return;
    }
    if (!haveFolder) {
        Fail("the device reports no folder for the expansion file " + shipped.obbName);
        return;
    }
    // The error_code overload reports a file-system error as "not there" instead of throwing,
    // which leads to a download.
    const bool exists = fs::exists(obbFile, ec);
    RunOnClient(
        VerifyLocalObbFile(obbFile, shipped.md5, exists, [this, shipped, obbFile](bool download) {
            if (!download) {
                engine::Log::Info("---------存在--------------data：------" + obbFile);
                DelayedCheckBaseResource();
                return;
            }
            engine::Log::Info("---------------obb下载地址---------------------" + shipped.obbUrl);
            const int64_t allSize = shipped.allCompressSize;
            // Captures the size by value, since the download reports progress after this lambda
            // and its locals are gone.
            auto progress = [this, allSize](float p) { ShowDownloadObbProgress(p, allSize); };
            auto done = [this] { DelayedCheckBaseResource(); };
            // When the loadObb seam is set it replaces the real download and gets the same
            // arguments, so the steps before and after it stay the same.
            RunOnClient(
                StartupSeams::loadObb
                    ? StartupSeams::loadObb(shipped.obbUrl, obbFile, shipped.md5, progress, done)
                    : AssetsUtil::LoadObbAsset(shipped.obbUrl, obbFile, shipped.md5, progress,
                                               done));
        }));
}

// Tells the callback whether a download is needed: true for a missing, unreadable or mismatching
// file, false only when the digest matches. The parameters are taken by value because the routine
// outlives the call that created it.
engine::Routine GameManager::VerifyLocalObbFile(std::string path, std::string sourceMd5,
                                                bool isFileExist,
                                                std::function<void(bool)> callback) {
    if (!isFileExist) {
        callback(true);
        co_return;
    }
    ShowVerifyObbProgress(0.01f);
    // Lets the verifying text reach the screen first; the digest below reads the whole file
    // without yielding.
    co_await engine::WaitRealtime{0.1f};
    // Starts as true so that a file that cannot be opened, or a read that throws, counts as bad.
    bool download = true;
    try {
        std::ifstream in(path, std::ios::binary);
        // Digests compare without regard to letter case: an upper-case list must not cost a
        // good file.
        if (in) download = !SameDigest(CoreHelper::GetMD5(in), sourceMd5);
    } catch (const std::exception& e) {
        engine::Log::Error("Cannot read " + path + ": " + e.what());
    }
    if (download) {
        std::error_code ec;
        // The stream was local to the try block and is closed by now. A failed delete is logged,
        // and the callback still asks for the download.
        fs::remove(path, ec);
        if (ec) engine::Log::Error("Cannot delete " + path + ": " + ec.message());
    }
    ShowVerifyObbProgress(1);
    callback(download);
}

void GameManager::DelayedCheckBaseResource() {
    engine::tween::Tweens::DelayedCall(
        kStepDelay, [this] { CheckBaseResource(); }, true);
}

// Where the Android, other-platform and permission-dialog paths meet. Base content is unpacked
// only when release resources are on and the client is not in the editor; with no settings at all,
// unpacking is skipped.
void GameManager::CheckBaseResource() {
    IGameSetting* setting = GameClient::Setting();
    const bool skip = !setting || !setting->UseReleaseResource() || engine::Application::isEditor();
    engine::tween::Tweens::DelayedCall(
        kStepDelay,
        [this, skip] {
            if (skip) {
                InitLuaEngine();
            } else {
                AssetsUtil::Decompress([this] { InitLuaEngine(); });
            }
        },
        true);
}

void GameManager::InitLuaEngine(engine::AssetBundle* scripts) {
    engine::Log::Info("InitLuaEngine!");
    // Marks that this step was reached, not that it worked: it is set before the engine is created
    // and stays true if the checks below fail.
    sLuaEngineStarted = true;
    // The Lua client is expected to exist as soon as this returns, because the check below follows
    // directly. Whatever listens for this event must create it during the call.
    CorvaMain::Instance()->Notify(HubEvents::Logic_InitLuaEngine, scripts);
    // A game whose scripts did not start is dead: say so instead of closing the screen onto
    // nothing.
    if (!LuaClient::IsCreated()) {
        Fail("the Lua engine was not created");
    } else if (!LuaClient::Instance()->started()) {
        std::string why = "the scripts' Main did not run";
        try {
            // Throws the stored error again just to read its message. If nothing is thrown, the
            // general sentence alone is reported.
            LuaClient::Instance()->RethrowStartFailure();
        } catch (const std::exception& e) {
            why += ": " + std::string(e.what());
        }
        Fail(why);
    }
    // Closed after a failed "Main" too: the failure is logged and ends a headless run.
    engine::tween::Tweens::DelayedCall(
        kStepDelay,
        [] {
            auto& ui = DecompressedUI::GetInstance();
            if (ui.isOpen()) {
                ui.Close();
                engine::Log::Info("Splash close!!");
            }
        },
        true);
}

// Records and logs, but stops nothing by itself, so callers must return where they should not go
// on. Later failures are logged while sFailure keeps the first reason, which is usually nearest
// the cause.
void GameManager::Fail(const std::string& reason) {
    if (sFailure.empty()) sFailure = reason;
    engine::Log::Error("Start-up stopped: " + reason);
}

void GameManager::ShowProgress(float progress) {
    Screen().UpdateProgress(progress);
}

void GameManager::ShowVerifyObbProgress(float progress) {
    auto& ui = Screen();
    ui.UpdateProgress(progress, ui.Text("VerifyObbState"), "");
}

// progress is a fraction and allSize a byte count. For 0.25 of 209715200 bytes the text receives
// 0.25, 50 and 200, the last two in mebibytes.
void GameManager::ShowDownloadObbProgress(float progress, int64_t allSize) {
    auto& ui = Screen();
    const double size = static_cast<double>(allSize);
    const std::string detail =
        FormatText(ui.Text("DownloadObbProgress"), {progress, progress * size / kMiB, size / kMiB});
    ui.UpdateProgress(progress, ui.Text("DownloadObbState"), detail);
}

void GameManager::OnDestroy() {
    NetworkManager::GetInstance()->OnDestroy();
}

namespace {
// A Lua function as an action; two made from one Lua function compare equal, so a script
// removes with the function it added.
Action FromLua(const lua::Function<void()>& f) {
    // An empty function is refused while the script is making the call, so it gets the error there
    // and no empty action reaches the update lists.
    if (!f) throw lua::Error("a function is expected");
    return Action(f);
}
}  // namespace

// The delegate functions are bound twice because a colon call passes the manager as its first
// argument; the method form takes it, ignores it and calls the same static function.
void GameManager::Bind(lua::Module& m) {
    using F = const lua::Function<void()>&;
    lua::Class<GameManager>(m, "GameManager")
        .Static("GetInstance", &GameManager::GetInstance)
        .Static("resourceCheck", &GameManager::resourceCheck)
        .Static("camaraScale", &GameManager::camaraScale)
        .Static("screenWidth", &GameManager::screenWidth)
        .Static("screenHeight", &GameManager::screenHeight)
        // Both GameManager.AddUpdateDelegate(f) and GameManager.GetInstance():AddUpdateDelegate(f).
        .Static("AddUpdateDelegate", [](F f) { AddUpdateDelegate(FromLua(f)); })
        .Method("AddUpdateDelegate", [](GameManager&, F f) { AddUpdateDelegate(FromLua(f)); })
        .Static("RemoveUpdateDelegate", [](F f) { RemoveUpdateDelegate(FromLua(f)); })
        .Method("RemoveUpdateDelegate", [](GameManager&, F f) { RemoveUpdateDelegate(FromLua(f)); })
        .Static("AddLateUpdateDelegate", [](F f) { AddLateUpdateDelegate(FromLua(f)); })
        .Method("AddLateUpdateDelegate",
                [](GameManager&, F f) { AddLateUpdateDelegate(FromLua(f)); })
        .Static("RemoveLateUpdateDelegate", [](F f) { RemoveLateUpdateDelegate(FromLua(f)); })
        .Method("RemoveLateUpdateDelegate",
                [](GameManager&, F f) { RemoveLateUpdateDelegate(FromLua(f)); })
        .Static("AddFixedUpdateDelegate", [](F f) { AddFixedUpdateDelegate(FromLua(f)); })
        .Method("AddFixedUpdateDelegate",
                [](GameManager&, F f) { AddFixedUpdateDelegate(FromLua(f)); })
        .Static("RemoveFixedUpdateDelegate", [](F f) { RemoveFixedUpdateDelegate(FromLua(f)); })
        .Method("RemoveFixedUpdateDelegate",
                [](GameManager&, F f) { RemoveFixedUpdateDelegate(FromLua(f)); })
        // Nothing for a missing list of canvases.
        .Method(
            "SetResolution",
            [](GameManager& self, const std::optional<std::vector<engine::GameObject*>>& canvases) {
                if (canvases) self.SetResolution(*canvases);
            })
        // The start-up routine, run on the entry component as at launch.
        .Method("Start", [](GameManager& self) { RunOnClient(self.Start()); })
        .Method("ShowSplash", &GameManager::ShowSplash)
        .Method("DelayedCheckBaseResource", &GameManager::DelayedCheckBaseResource)
        .Method("CheckBaseResource", &GameManager::CheckBaseResource)
        .Method("ShowProgress", &GameManager::ShowProgress)
        .Method("ShowDownloadObbProgress", &GameManager::ShowDownloadObbProgress)
        .Method("ShowVerifyObbProgress", &GameManager::ShowVerifyObbProgress)
        .Method("OnDestroy", &GameManager::OnDestroy)
        .Method("OnUpdate", &GameManager::OnUpdate);
}

}  // namespace corva::startup
