/*
 * Gives the scripts photo picking, gallery saves, a picture cache on disk and some device calls
 * through one shared object. A photo request first passes the permission checks and then starts
 * the picker of the current Android activity; the picture arrives later through MeeeageToLua,
 * which hands it to the script's callback. Picture names are checked by IsSafeFileName before they
 * are joined to a folder. File lookups use error codes, so a failed lookup gives a plain "no" and
 * does not throw.
 */
#include "client/platform/private_tools.h"
#include "client/core/service_slot.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "client/core/corva_main.h"
#include "client/core/game_client.h"
#include "client/platform/device.h"
#include "client/platform/platform_events.h"
#include "engine/assets/asset.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/device/device_info.h"
#include "engine/device/permissions.h"
#include "engine/render/texture2d.h"
#include "lua/binder.h"

namespace corva {

namespace fs = std::filesystem;
using engine::device::PermissionService;
using engine::device::PermissionState;

namespace {

ServiceSlot<PrivateTools> sInstance;

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    // A file that cannot be opened gives zero bytes, the same as an empty one, so the caller has
    // to judge the contents.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The current activity's method with the given arguments; nothing without an activity.
void CallActivity(std::string_view method, std::vector<engine::device::JValue> args = {}) {
    engine::device::JavaRef activity = engine::device::CurrentActivity();
    if (!activity) return;
    engine::device::CallObject<void>(activity.get(), method, std::move(args));
}

}  // namespace

PrivateTools* PrivateTools::GetInstance() {
    return sInstance.Get();
}

void PrivateTools::Reset() {
    sInstance.Reset();
}

std::string PrivateTools::ImageBufferFolder() {
    return engine::Application::persistentDataPath + "/ImageBuffer/";
}

bool PrivateTools::IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Refuses the two dots anywhere in the name, so "a..b" fails while "a.b" passes. The colon is
    // barred below because Windows reads it as a drive or stream mark, and NUL because it ends a C
    // string early.
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

// ---- photos ----

void PrivateTools::GetPhotoImage(const std::string& type, bool edit,
                                 std::function<void(int)> result) {
    engine::Log::Info("GetPhotoImage type:" + type);
    const int v = GameUtil::Device::_GetBuildVersion();
    // From build version 33 on, the album has an empty permission list, so the picker can open at
    // once.
    if (v >= 33 && type == "image") {
        _OpenPicker(type, edit);
        return;
    }
    // The list depends on type and version: "photo" needs camera and storage on version 30 but
    // only the camera on 33. Another type needs storage on 30 and nothing on 33, where the loop
    // below has no turns and control falls through to _OpenPicker.
    const std::vector<std::string>& permissions =
        type == "photo" ? (v <= 32 ? getPhotoImagePermissions : getPhotoImagePermissionsByOS13)
                        : (v <= 32 ? getPhotoImagePermissions1 : getPhotoImagePermissionsByOS131);
    auto& service = PermissionService::Get();
    // Stops at the first permission that is not granted, so at most one request is sent. That
    // request names the whole list, including entries already granted.
    for (const std::string& p : permissions) {
        const PermissionState state = service.Check(p);
        if (state == PermissionState::Granted) continue;
        // A denial already on record is not asked about again. The caller hears DeniedNeverAsk
        // (2), or, when it gave no callback, the settings are opened so that the user can change
        // it there.
        if (state == PermissionState::Denied) {
            if (result)
                result(static_cast<int>(CheckPermissionResultType::DeniedNeverAsk));
            else
                service.OpenSettings();
            return;
        }
        // The answer may come after this call has returned, so type, edit and result are captured
        // as copies. The object itself is captured as a bare pointer and has to outlive the
        // request.
        service.Request(
            permissions, [this, type, edit, result](const std::vector<PermissionState>& answers) {
                // The first refusal decides and keeps the picker closed. Answers of Granted, then
                // ShouldAsk report Denied (1), meaning that asking again is possible; a Denied
                // answer reports DeniedNeverAsk (2).
                for (PermissionState a : answers) {
                    if (a == PermissionState::Granted) continue;
                    if (result)
                        result(static_cast<int>(a == PermissionState::ShouldAsk
                                                    ? CheckPermissionResultType::Denied
                                                    : CheckPermissionResultType::DeniedNeverAsk));
                    return;
                }
                _OpenPicker(type, edit);
            });
        return;
    }
    _OpenPicker(type, edit);
}

// A type other than "photo" or "image" is remembered in _type but opens nothing.
void PrivateTools::_OpenPicker(const std::string& type, bool edit) {
    _type = type;
    if (type == "photo")
        CallActivity("TakePhoto", {std::string("takePhoto"), edit});
    else if (type == "image")
        CallActivity("TakePhoto", {std::string("takeImage"), edit});
}

// A null texture is passed on as well: it tells the script that no picture came, so the callback
// has to accept null.
void PrivateTools::MeeeageToLua(engine::Texture2D* texture) {
    if (!onPhotoImageCallback) return;
    engine::Log::Info("MeeeageToLua= texture");
    onPhotoImageCallback(texture);
}

void PrivateTools::onApplicationFocusToLua(bool focus) {
    if (onApplicationFocusCallback) onApplicationFocusCallback(focus);
}

void PrivateTools::onApplicationPauseToLua(bool pause) {
    if (onApplicationPauseCallback) onApplicationPauseCallback(pause);
}

void PrivateTools::QuitGame() {
    CallActivity("QuitGame");
}
void PrivateTools::ShowAppinput() {
    CallActivity("ShowInput");
}

std::string PrivateTools::GetDeviceinfo(const std::string& key) {
    engine::Log::Info("GetDeviceinfo:" + key);
    // This one key is answered from the engine's device facts; other keys go to the Android
    // bridge.
    if (key == "corva_id") return engine::DeviceInfo::facts.deviceUniqueIdentifier;
    return AndroidSanalyze::GetDeviceInfoByKey(key);
}

// ---- gallery and cache ----

bool PrivateTools::ServerImgPhoto(const std::string& path, bool) {
    engine::Log::Info("ServerImgPhoto:" + path);
    std::error_code ec;
    // The bridge is given existing regular files only. The second argument has no effect here.
    if (!fs::is_regular_file(path, ec)) return false;
    return AndroidSanalyze::ServerImgPhoto(path);
}

void PrivateTools::SaveImageToLocal(engine::Texture2D* texture, const std::string& name) {
    if (!texture) return;
    if (!IsSafeFileName(name)) {
        engine::Log::Error("SaveImageToLocal: refused picture name \"" + name + "\"");
        return;
    }
    const std::string folder = GameUtil::Device::GetSDCardSelfPath();
    std::error_code ec;
    // An existing folder is fine here, and a folder that cannot be made shows up as a failed write
    // below.
    fs::create_directories(folder, ec);
    // Nothing is put between folder and name, so the folder path has to end with its own
    // separator.
    const std::string file = folder + name + ".png";
    engine::Log::Info("SaveImageToLocal:" + file);
    if (!WriteFile(file, texture->EncodeToPNG())) {
        engine::Log::Error("SaveImageToLocal: cannot write " + file);
        return;
    }
    // Has to come after the write, since ServerImgPhoto turns away a path with no file behind it.
    ServerImgPhoto(file, false);
}

void PrivateTools::AddImageBuffer(engine::Texture2D* texture, const JString& name) {
    if (!name || !texture) return;
    if (!IsSafeFileName(*name)) {
        engine::Log::Error("AddImageBuffer: refused picture name \"" + *name + "\"");
        return;
    }
    const std::string folder = ImageBufferFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder + *name;
    // The first picture stored under a name stays: a later one with the same name is not written.
    // The name is used as given, with no extension added.
    if (fs::exists(file, ec)) return;
    if (!WriteFile(file, texture->EncodeToPNG()))
        engine::Log::Error("AddImageBuffer: cannot write " + file.string());
}

engine::Texture2D* PrivateTools::LoadImageBuffer(const JString& name) {
    if (!name) return nullptr;
    if (!IsSafeFileName(*name)) {
        engine::Log::Error("LoadImageBuffer: refused picture name \"" + *name + "\"");
        return nullptr;
    }
    const fs::path file = ImageBufferFolder() + *name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    std::vector<uint8_t> bytes = ReadFile(file);
    auto* texture = engine::NewAsset<engine::Texture2D>(1, 1);
    std::string error;
    // Each call decodes the file again into a new texture, which goes to the caller. After a
    // failure nobody else holds the pointer, so it is destroyed here.
    if (!texture->LoadImage(bytes, &error)) {
        engine::Log::Error("LoadImageBuffer: " + file.string() + ": " + error);
        engine::DestroyAsset(texture);
        return nullptr;
    }
    return texture;
}

bool PrivateTools::IsFileExistTexture(const std::string& imagePath) {
    std::error_code ec;
    return fs::exists(imagePath, ec);
}

// Converts the notch from device pixels to the current screen width. A notch of 80 on a device
// 2400 wide, drawn at a width of 1200, gives 1200 / 2400 * 80 = 40. Without a game client the
// screen width stands for the device width and the notch keeps its size.
int PrivateTools::GetNotchWidth() {
    const int n = AndroidSanalyze::GetNotchWidth();
    IGameClient* client = GameClient::Get();
    const float deviceW =
        client ? client->DeviceScreenW() : static_cast<float>(engine::Screen::width);
    // Without a device width there is nothing to scale by.
    if (!(deviceW > 0)) return 0;
    const float scaled =
        static_cast<float>(engine::Screen::width) / deviceW * static_cast<float>(n);
    if (!std::isfinite(scaled)) return 0;
    // Casting a float outside the int range is undefined, hence the clamps. The largest int
    // becomes 2147483648 as a float, one too many, so equality has to be caught too.
    if (scaled >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (scaled <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(scaled);
}

void PrivateTools::ShowDebug(bool isshow) {
    CorvaMain::Instance()->Notify(HubEvents::Debug_ShowDebug, isshow);
}

// ---- scripts ----

void PrivateTools::Bind(lua::Module& m) {
    // The quoted names are what the scripts call, so they have to stay the same when a C++ method
    // is renamed.
    lua::Class<PrivateTools>(m, "PrivateTools")
        .Static("GetInstance", &PrivateTools::GetInstance)
        .Enum("CheckPermissionResultType",
              {{"Granted", CheckPermissionResultType::Granted},
               {"Denied", CheckPermissionResultType::Denied},
               {"DeniedNeverAsk", CheckPermissionResultType::DeniedNeverAsk}})
        .Field("onApplicationFocusCallback", &PrivateTools::onApplicationFocusCallback)
        .Field("onApplicationPauseCallback", &PrivateTools::onApplicationPauseCallback)
        .Field("onPhotoImageCallback", &PrivateTools::onPhotoImageCallback)
        .Method("GetPhotoImage", &PrivateTools::GetPhotoImage)
        .Method("MeeeageToLua", &PrivateTools::MeeeageToLua)
        .Method("onApplicationFocusToLua", &PrivateTools::onApplicationFocusToLua)
        .Method("onApplicationPauseToLua", &PrivateTools::onApplicationPauseToLua)
        .Method("QuitGame", &PrivateTools::QuitGame)
        .Method("ShowAppinput", &PrivateTools::ShowAppinput)
        .Method("GetDeviceinfo", &PrivateTools::GetDeviceinfo)
        .Method("ServerImgPhoto", &PrivateTools::ServerImgPhoto)
        .Method("SaveImageToLocal", &PrivateTools::SaveImageToLocal)
        .Method("AddImageBuffer", &PrivateTools::AddImageBuffer)
        .Method("LoadImageBuffer", &PrivateTools::LoadImageBuffer)
        .Method("IsFileExistTexture", &PrivateTools::IsFileExistTexture)
        .Method("GetNotchWidth", &PrivateTools::GetNotchWidth)
        .Method("ShowDebug", &PrivateTools::ShowDebug)
        .Method("OpenURL", &PrivateTools::OpenURL)
        .Method("SetiOSImageToPhotosAlbumCallback",
                &PrivateTools::SetiOSImageToPhotosAlbumCallback);
}

}  // namespace corva
