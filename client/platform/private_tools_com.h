#pragma once
// Receivers of the native side's answers, addressed by object name: PrivateToolsCom on
// "_PluginsMsgReceiver" (photo answers; it also ties the app's life cycle to the device
// facade) and IOSAlbumCameraCom on "IOSAlbumCamera".

#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class Texture2D;
}
namespace lua {
class Module;
}

namespace corva {

// The JSON of the Android photo answer; file_name "0" means no picture.
struct sdk_json {
    std::string messgae_type;
    std::string full_path;
    std::string file_name;
};

class PrivateToolsCom final : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PrivateToolsCom";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    PrivateToolsCom();
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void callback_android_GetPhotoImage_msg(const std::string& text);
    void callback_PickImage_With_Base64(const std::string& text);
    void callback_imageSavedToAlbum(const std::string&) {}

    engine::Texture2D* texture = nullptr;  // nothing sets it
    sdk_json s_json;

  private:
    engine::Routine _LoadPhoto(std::string url);
};

class IOSAlbumCameraCom final : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "IOSAlbumCameraCom";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    static inline engine::Ref<IOSAlbumCameraCom> instance;
    std::function<void(std::string)> CallBack_PickImage_With_Base64;
    std::function<void(std::string)> CallBack_ImageSavedToAlbum;

    IOSAlbumCameraCom();
    static IOSAlbumCameraCom* GetInstance() { return instance.get(); }
    void Start() override { instance = this; }

    void PickImageCallBack_Base64(const std::string& text);
    void SaveImageToPhotosAlbumCallBack(const std::string& text);
    void iosOpenPhotoLibrary(bool) {}
    void iosOpenPhotoAlbums(bool) {}
    void iosOpenCamera(bool) {}
    void iosSaveImageToPhotosAlbum(const std::string&, bool) {}

    // A picture from standard Base64 text; null (and an error line) when the text or the
    // picture cannot be read, so that a broken answer never passes as a picture.
    static engine::Texture2D* Base64StringToTexture2D(const std::string& base64);
};

}  // namespace corva
