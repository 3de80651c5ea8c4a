#pragma once
// Native phone tools for the scripts: photos and album pictures (with the permission
// requests they need), gallery saves, a small picture cache under the persistent folder
// "ImageBuffer", the notch width, the soft keyboard, quit, the debug console switch, and
// focus and pause callbacks. The Android side answers through PrivateToolsCom. Main thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/platform/sdk_interface.h"

namespace engine {
class Texture2D;
}
namespace lua {
class Module;
}

namespace corva {

class PrivateTools : public AndroidBehaviour {
  public:
    enum class CheckPermissionResultType { Granted = 0, Denied = 1, DeniedNeverAsk = 2 };

    static inline const std::vector<std::string> getPhotoImagePermissions1 = {
        "android.permission.WRITE_EXTERNAL_STORAGE"};
    static inline const std::vector<std::string> getPhotoImagePermissionsByOS131 = {};
    static inline const std::vector<std::string> getPhotoImagePermissions = {
        "android.permission.CAMERA", "android.permission.WRITE_EXTERNAL_STORAGE"};
    static inline const std::vector<std::string> getPhotoImagePermissionsByOS13 = {
        "android.permission.CAMERA"};

    static PrivateTools* GetInstance();
    // Forgets the singleton and its callbacks (tests).
    static void Reset();

    std::function<void(bool)> onApplicationFocusCallback;
    std::function<void(bool)> onApplicationPauseCallback;
    std::function<void(engine::Texture2D*)> onPhotoImageCallback;
    std::string _type;

    // "photo" takes one with the camera, "image" picks one from the album. `result` hears
    // a CheckPermissionResultType only when permissions stand in the way.
    void GetPhotoImage(const std::string& type, bool edit, std::function<void(int)> result);
    void MeeeageToLua(engine::Texture2D* texture);
    void onApplicationFocusToLua(bool focus);
    void onApplicationPauseToLua(bool pause);
    void QuitGame();
    void ShowAppinput();
    std::string GetDeviceinfo(const std::string& key);
    bool ServerImgPhoto(const std::string& path, bool rotate);
    void SaveImageToLocal(engine::Texture2D* texture, const std::string& name);
    // Cache names are plain file names: a name that could leave the folder is refused.
    void AddImageBuffer(engine::Texture2D* texture, const JString& name);
    engine::Texture2D* LoadImageBuffer(const JString& name);
    bool IsFileExistTexture(const std::string& imagePath);
    int GetNotchWidth();
    void ShowDebug(bool isshow);
    void OpenURL(const std::string&) {}
    void SetiOSImageToPhotosAlbumCallback(std::function<void(std::string)>) {}

    static std::string ImageBufferFolder();
    // No separators, no "..", no NUL or ":", not empty.
    static bool IsSafeFileName(std::string_view name);

    static void Bind(lua::Module& m);

  private:
    void _OpenPicker(const std::string& type, bool edit);
};

}  // namespace corva
