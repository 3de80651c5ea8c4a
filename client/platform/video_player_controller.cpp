/*
 * Gives a game object a video player and the display component chosen by _displayType, then passes
 * open and listener requests on to that player. Awake must run first: it creates the player and
 * stores it in _mediaPlayer, where the other methods look it up. While that reference gives null
 * they do nothing, and OpenMedia answers false.
 */
#include "client/platform/video_player_controller.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace corva {

using namespace engine::device;

void VideoPlayerController::Awake() {
    MediaPlayer* player = gameObject()->AddComponent<MediaPlayer>();
    player->autoOpen = false;
    _mediaPlayer = player;
    switch (_displayType) {
        case DisplayType::UGui: {
            auto* display = gameObject()->AddComponent<DisplayUGUI>();
            display->player = player;
            display->defaultToBlack = false;
            display->displayInEditor = false;
            display->scaleToFill = true;
            break;
        }
        case DisplayType::MGui:
            gameObject()->AddComponent<DisplayIMGUI>();
            break;
        case DisplayType::ApplyToMesh:
            gameObject()->AddComponent<engine::device::ApplyToMesh>();
            break;
        case DisplayType::ApplyToMaterial:
            gameObject()->AddComponent<engine::device::ApplyToMaterial>();
            break;
    }
}

bool VideoPlayerController::OpenMedia(const std::string& path, int type, bool autoPlay) {
    MediaPlayer* player = _mediaPlayer.get();
    if (!player) return false;
    // Checked before the cast, as the number comes from the caller: 0 and 4 pass, while -1 and 5
    // are logged and give false.
    if (type < 0 || type > 4) {
        engine::Log::Error("OpenMedia: unknown media location " + std::to_string(type));
        return false;
    }
    return player->OpenMedia(static_cast<MediaLocation>(type), path, autoPlay);
}

void VideoPlayerController::AddListener(Callback callback) {
    MediaPlayer* player = _mediaPlayer.get();
    if (!player) return;
    // Id 0 means that no listener was added here yet, so there is nothing to take off.
    if (lastCallbackId_ != 0) player->RemoveListener(lastCallbackId_);
    lastCallbackId_ = player->AddListener(std::move(callback));
}

void VideoPlayerController::RemoveAllListeners() {
    if (MediaPlayer* player = _mediaPlayer.get()) player->RemoveAllListeners();
}

}  // namespace corva
