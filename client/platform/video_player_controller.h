#pragma once
// A video inside the UI: puts the video package's media player on its object with the
// display component its type asks for, and offers open, listen and stop-listening for
// bindings set up in the editor. Not visible to the scripts. Main thread.

#include <functional>
#include <string>
#include <string_view>

#include "engine/device/media_player.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva {

class VideoPlayerController : public engine::Component {
  public:
    enum class DisplayType { UGui = 0, MGui = 1, ApplyToMesh = 2, ApplyToMaterial = 3 };
    using Callback = engine::device::MediaPlayer::Listener;

    static constexpr std::string_view kTypeName = "VideoPlayerController";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("_displayType", &VideoPlayerController::_displayType);
    }
    VideoPlayerController() = default;
    VideoPlayerController(const VideoPlayerController& other)
        : engine::Component(), _displayType(other._displayType) {}

    DisplayType _displayType = DisplayType::UGui;

    void Awake() override;
    engine::device::MediaPlayer* GetPlayer() const { return _mediaPlayer.get(); }
    // `type` is the package's location number (0 to 4).
    bool OpenMedia(const std::string& path, int type, bool autoPlay);
    // At most one listener added this way at a time: the previous one is removed first.
    void AddListener(Callback callback);
    // Every listener of the player's event goes; the last added stays remembered.
    void RemoveAllListeners();
    bool hasLastCallback() const { return lastCallbackId_ != 0; }

  private:
    engine::Ref<engine::device::MediaPlayer> _mediaPlayer;
    int lastCallbackId_ = 0;
};

}  // namespace corva
