/*
 * Resolves a media path against its location's folder, hands it to the installed decoder and
 * passes player events on to listeners. Opening and events are separate: OpenMedia returns the
 * decoder's answer and raises nothing itself; listeners hear only what Raise is given.
 */
#include "engine/device/media_player.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/application.h"

namespace engine::device {

namespace {

class DesktopVideoDecoder final : public VideoDecoder {
  public:
    // Nothing decodes here: a local file that exists is "opened", and never plays.
    bool Open(const std::string& path, bool) override {
        std::error_code ec;
        // With the error code, a failed lookup gives false instead of throwing; directories are
        // refused too.
        return std::filesystem::is_regular_file(path, ec);
    }
};

}  // namespace

std::shared_ptr<VideoDecoder> VideoDecoder::MakeDesktop() {
    return std::make_shared<DesktopVideoDecoder>();
}

std::string MediaPlayer::ResolvePath(MediaLocation location, const std::string& path) {
    switch (location) {
        case MediaLocation::RelativeToProjectFolder:
            // The project folder is the parent of dataPath: "/game/Assets" with "a.mp4" gives
            // "/game/a.mp4".
            return (std::filesystem::path(Application::dataPath).parent_path() / path).string();
        case MediaLocation::RelativeToStreamingAssetsFolder:
            return Application::streamingAssetsPath + "/" + path;
        case MediaLocation::RelativeToDataFolder:
            return Application::dataPath + "/" + path;
        case MediaLocation::RelativeToPersistentDataFolder:
            return Application::persistentDataPath + "/" + path;
        default:
            return path;
    }
}

bool MediaPlayer::OpenMedia(MediaLocation location, const std::string& path, bool autoPlay) {
    // Stored before opening, so mediaPath() names the last path tried even when the decoder
    // refuses it.
    path_ = ResolvePath(location, path);
    return VideoDecoder::Get().Open(path_, autoPlay);
}

int MediaPlayer::AddListener(Listener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    // Ids are not reused after a removal, so an old id cannot remove a newer listener.
    return nextId_++;
}

void MediaPlayer::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void MediaPlayer::RemoveAllListeners() {
    listeners_.clear();
}

void MediaPlayer::Raise(int eventType, int errorCode) {
    // Changes made during the call take effect from the next Raise; a listener removed midway is
    // still called this time.
    auto listeners = listeners_;  // a listener may add or remove others
    for (auto& [id, f] : listeners)
        if (f) f(this, eventType, errorCode);
}

}  // namespace engine::device
