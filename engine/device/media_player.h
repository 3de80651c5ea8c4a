#pragma once
// The video package's media player and its display components. Decoding is a phone (or
// desktop) service behind the player: this machine has none, so the desktop decoder only
// checks that the file is there and plays nothing; tests install a scripted one. The player
// raises one event (player, event type, error code) to its listeners. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/service.h"
#include "engine/scene/component.h"

namespace engine::device {

// Where OpenMedia looks for a path: the package's location numbers.
enum class MediaLocation {
    AbsolutePathOrURL = 0,
    RelativeToProjectFolder = 1,
    RelativeToStreamingAssetsFolder = 2,
    RelativeToDataFolder = 3,
    RelativeToPersistentDataFolder = 4
};

class VideoDecoder : public Service<VideoDecoder> {
  public:
    virtual ~VideoDecoder() = default;
    // Opens the resolved path; true when it can be played.
    virtual bool Open(const std::string& path, bool autoPlay) = 0;
    static std::shared_ptr<VideoDecoder> MakeDesktop();
};

class MediaPlayer : public Component {
  public:
    static constexpr std::string_view kTypeName = "MediaPlayer";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("autoOpen", &MediaPlayer::autoOpen);
    }
    using Listener = std::function<void(MediaPlayer*, int eventType, int errorCode)>;

    bool autoOpen = true;

    // The path against its location's folder, handed to the decoder.
    bool OpenMedia(MediaLocation location, const std::string& path, bool autoPlay);
    static std::string ResolvePath(MediaLocation location, const std::string& path);
    const std::string& mediaPath() const { return path_; }

    // The event: an id per listener added.
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void RemoveAllListeners();
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Raised by the decoder's side (tests call it).
    void Raise(int eventType, int errorCode);

  private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    std::string path_;
};

// The package's display components, added with their default settings.
class DisplayUGUI : public Component {
  public:
    static constexpr std::string_view kTypeName = "DisplayUGUI";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
    Ref<MediaPlayer> player;
    bool defaultToBlack = true;  // a fallback picture while nothing plays
    bool displayInEditor = true;
    bool scaleToFill = false;  // stretched over the whole rectangle
};

class DisplayIMGUI : public Component {
  public:
    static constexpr std::string_view kTypeName = "DisplayIMGUI";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
};

class ApplyToMesh : public Component {
  public:
    static constexpr std::string_view kTypeName = "ApplyToMesh";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
};

class ApplyToMaterial : public Component {
  public:
    static constexpr std::string_view kTypeName = "ApplyToMaterial";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
};

// A scripted decoder for tests: records what was opened and answers as told.
class FakeVideoDecoder final : public VideoDecoder {
  public:
    bool Open(const std::string& path, bool autoPlay) override {
        opened.push_back(path);
        autoPlays.push_back(autoPlay);
        return answer;
    }
    bool answer = true;
    std::vector<std::string> opened;
    std::vector<bool> autoPlays;
};

}  // namespace engine::device
