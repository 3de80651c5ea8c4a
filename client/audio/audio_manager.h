#pragma once
// Music, speech and sound playback: two music channels with fades, a speech channel, 2D
// one-shot, loop and override channels, three positional city ambience channels, and pooled
// positional one-shots limited per clip and by a running count. Volumes arrive in percent
// and are kept as fractions. Clips load by resource path; each channel holds the reference
// of the clip it last got and gives it back when the next one arrives. Main thread only.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/delegate.h"
#include "client/core/object_pool.h"
#include "client/core/singleton.h"
#include "engine/audio/audio_source.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"

namespace lua {
class Module;
}

namespace corva {

enum class HitAudioType {
    Default = 0,
    Sword = 1,
    Axe = 2,
    Hammer = 3,
    Spear = 4,
    NumOfType = 5,
    None = 1000
};
enum class HitMatType { Hard = 0, Soft = 1, Metal = 2, NumOfType = 3 };

// A delayed positional sound of a skill effect or bullet.
struct Audio {
    float delayTime = 0;
    std::string audioPath;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("Audio");
        d.Field("delayTime", &Audio::delayTime);
        d.Field("audioPath", &Audio::audioPath);
    }
};

// One positional one-shot while it runs.
struct RunningAudio {
    engine::Ref<engine::AudioSource> source;
    std::string path;
    int logicGroup = -1;
    bool clipHeld = false;  // the play took a clip reference to give back
};

class AudioManager : public Singleton<AudioManager> {
  public:
    using LengthCallback = Delegate<void(float)>;

    static AudioManager* GetInstance() { return Instance(); }

    // Builds the channel objects and registers Update, once; later calls do nothing.
    void Init();
    // Per-frame release of finished positional sounds.
    void Update();

    void SetMusicVolume(float percent);
    // The volume of music channel 0 now (a fraction, scale and fade included).
    float GetMusicVolume() const;
    void SetEffectVolume(float percent);

    void PlayBGM(int index, const std::string& path, LengthCallback nextBgmCall = nullptr);
    void _PlayBGM(int index, const std::string& path, LengthCallback nextBgmCall);
    void FadeInBGM(int index, LengthCallback callback = nullptr);
    void FadeOutBGM(int index, Action callback = nullptr);
    void PauseBGM(int index, const std::string& path);
    void UnPauseBGM(int index, const std::string& path);
    void StopBGM();
    void PlayCGBGM(const std::string& path);
    void StopCGBGM();

    void PlayAudioSpeech(const std::string& path, float volume);
    void StopSpeech();
    void PlayAudio2D(const std::string& path, float volume);
    void PlayAudioOverride2D(const std::string& path, float volume);
    void StopAudioOverride2D();
    int PlayLoopAudio(const std::string& path, float volume);
    void StopLoopAudio(int id);

    void PlayCityFallAndRiverAudio(const std::string& pathFall, engine::Vector3 positionFall,
                                   const std::string& pathRiver, engine::Vector3 positionRiver,
                                   float volume);
    void PlayCityFallAudio(const std::string& pathFall, engine::Vector3 positionFall, bool loop);
    void PlayCityRiverAudio(const std::string& pathRiver, engine::Vector3 positionRiver, bool loop);
    void PlayVornAudio3D(const std::string& path, engine::Vector3 position, bool loop);
    void StopCityFallAndRiverAudio();
    void StopCityFallAudio();
    void StopRiverAudio();
    void StopVornAudio3D();

    // The playing source, or null when refused (no Init, the clip's limit, the group limit).
    engine::AudioSource* PlayAudio3D(const std::string& path, engine::Vector3 position,
                                     bool isLoop = false, int logicGroup = -1);
    void PlayHitAudio(engine::Vector3 point, HitAudioType hitType, HitMatType matType) {}

    engine::AudioSource* audio2D() const { return _audio2D.get(); }

    int maxCountPerClip = 2;
    int maxRunningAudio = 12;
    int minDistance = 15;
    int maxDistance = 100;
    int cityFallMinDistance = 50;
    int cityFallMaxDistance = 70;
    int cityRiverMinDistance = 50;
    int cityRiverMaxDistance = 70;
    int cityVornMinDistance = 1;
    int cityVornMaxDistance = 400;
    float volumeScaleBGM = 0.75f;
    float volumeScale2D = 1;
    float volumeScale3D = 1;
    float volumeSettingBGM = 1;
    float volumeSetting2D = 1;
    float volumeSetting3D = 1;
    std::string bgmPath;
    std::string refMusicName;
    bool pauseUpdate = false;

    bool initialized() const { return static_cast<bool>(_transPool); }
    engine::GameObject* root() const { return root_.get(); }
    engine::AudioSource* bgmChannel(int index) const;
    engine::AudioSource* speechChannel() const { return _audioSpeech.get(); }
    engine::AudioSource* loopChannel() const { return _loopAudio2D.get(); }
    engine::AudioSource* overrideChannel() const { return _overrideaudio2D.get(); }
    engine::AudioSource* cityFallChannel() const { return _cityFallAudio3D.get(); }
    engine::AudioSource* cityRiverChannel() const { return _cityRiverAudio3D.get(); }
    engine::AudioSource* cityVornChannel() const { return _cityVornAudio3D.get(); }
    engine::AudioSource* template3D() const { return _audio3D.get(); }
    size_t runningCount() const { return runningAudio.size(); }
    int ClipRunningCount(const std::string& path) const;
    int GroupRunningCount(int group) const;
    // The path a channel last got (empty for none).
    std::string PlayingPath(const engine::AudioSource* channel) const;

    static void Bind(lua::Module& m);

  protected:
    friend class Singleton<AudioManager>;
    AudioManager();
    void OnDispose() override;

  private:
    engine::AudioSource* MakeChannel(const char* name, engine::Transform* parent);
    void CacheNewPlayingPath(engine::AudioSource* channel, const std::string& path);
    static void ReleaseClip(const std::string& path);
    void SetMusicChannelVolume(int index, float fade);
    // Loads a clip for a channel; a newer request on the same channel makes the older
    // arrival stale, so it is dropped (and its reference given back).
    void LoadForChannel(engine::AudioSource* channel, const std::string& path,
                        std::function<void(engine::AudioClip*)> onClip);
    void PlayAmbience(engine::AudioSource* channel, const std::string& path, engine::Vector3 pos,
                      bool loop, float volume);
    static void StopAndClear(engine::AudioSource* channel);

    std::array<engine::Ref<engine::AudioSource>, 2> _audioBGM;
    engine::Ref<engine::AudioSource> _audioSpeech, _audio2D, _loopAudio2D, _overrideaudio2D;
    engine::Ref<engine::AudioSource> _cityFallAudio3D, _cityRiverAudio3D, _cityVornAudio3D;
    engine::Ref<engine::AudioSource> _audio3D;
    engine::Ref<engine::Transform> _trans3d;
    std::array<engine::tween::Tween, 2> tweenerBGM;

    std::vector<std::unique_ptr<RunningAudio>> runningAudio;
    std::unordered_map<std::string, int> clipRunningCount;
    std::map<int, int> groupRunningCount;
    Core::ObjectPool<std::unique_ptr<RunningAudio>> audioPool;

    struct ChannelState {
        std::string path;      // the clip reference the channel holds
        uint64_t request = 0;  // the newest load asked for
        bool loading = false;  // that load has not arrived yet
        std::string pending;   // its path
    };
    void CancelLoad(engine::AudioSource* channel);
    std::vector<std::string> staleClips_;  // references of unwanted arrivals, given back next frame
    std::unordered_map<const engine::AudioSource*, ChannelState> audioSourcePlayingPath;

    static inline engine::Ref<engine::GameObject> _sourcePrefab;
    // The pool's transform: its presence means Init has run.
    static inline engine::Ref<engine::Transform> _transPool;
    engine::Ref<engine::GameObject> root_;
};

// A scene's ambience: starts its city channel when the component starts and stops that
// channel when destroyed.
class Audio3DSource : public engine::Component {
  public:
    enum class AudioSourceType { River = 0, Fall = 1, Vorn = 2 };
    static constexpr std::string_view kTypeName = "Audio3DSource";
    std::string_view TypeName() const override { return kTypeName; }

    AudioSourceType sourceType = AudioSourceType::River;
    std::string audioPath;
    engine::Ref<engine::GameObject> audioRoot;
    bool loop = false;

    void Start() override;
    void OnDestroy() override;
    void PlayAudio();
    void StopAudio();

    template <class D>
    static void Describe(D& d) {
        using A = Audio3DSource;
        d.ScriptName("Modules.GamePlay.Manager.Audio3DSource");
        d.template Base<engine::Component>();
        d.Field("sourceType", &A::sourceType);
        d.Field("audioPath", &A::audioPath);
        d.Property(
            "audioRoot", [](const A& a) { return a.audioRoot.get(); },
            [](A& a, engine::GameObject* g) { a.audioRoot = g; });
        d.Field("loop", &A::loop);
        d.Method("PlayAudio", &A::PlayAudio);
        d.Method("StopAudio", &A::StopAudio);
        d.Enum("AudioSourceType", {{"River", AudioSourceType::River},
                                   {"Fall", AudioSourceType::Fall},
                                   {"Vorn", AudioSourceType::Vorn}});
    }
};

// Registers the audio component types.
void RegisterAudioTypes();
// The scripts' view of the audio classes.
void BindAudio(lua::Module& m);

}  // namespace corva
