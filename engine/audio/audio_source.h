#pragma once
// Audio sources as state without sound: a clip, play, pause, stop and one-shot voices, with
// the playback time advanced by the frame clock so a clip that does not loop ends after its
// length. Volume, loop and the spatial settings are data. Main thread only.

#include <string_view>
#include <vector>

#include "engine/assets/clips.h"
#include "engine/math/animation_curve.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };
enum class AudioSourceCurveType {
    CustomRolloff = 0,
    SpatialBlend = 1,
    ReverbZoneMix = 2,
    Spread = 3
};

class AudioSource : public Component {
  public:
    static constexpr std::string_view kTypeName = "AudioSource";
    std::string_view TypeName() const override { return kTypeName; }

    AudioClip* clip() const { return clip_.get(); }
    // Changing the clip stops what played.
    void SetClip(AudioClip* clip);

    float volume = 1;
    bool loop = false;
    bool playOnAwake = true;
    float spatialBlend = 0;  // 0 flat, 1 positional
    float minDistance = 1;
    float maxDistance = 500;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    void SetCustomCurve(AudioSourceCurveType type, const AnimationCurve& curve);
    const AnimationCurve& GetCustomCurve(AudioSourceCurveType type) const;

    // From the start of the clip; nothing plays without a clip.
    void Play();
    // Stops the clip and every one-shot voice.
    void Stop();
    void Pause();
    void UnPause();
    // A voice of its own over the clip, which stays as it was.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1);

    // The clip or a one-shot voice is sounding (a paused source is not).
    bool isPlaying() const;
    // Position in the clip, seconds.
    float time() const { return time_; }
    void SetTime(float t) { time_ = t; }
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
    // One-shots asked for since the source was made, sounding or not.
    int oneShotsPlayed() const { return oneShotsPlayed_; }

    // Playback advances with the unscaled frame time, as sound does not follow the time
    // scale.
    void Update() override { Advance(unscaledFrameTime()); }
    void Advance(float dt);
    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        using A = AudioSource;
        d.template Base<Component>();
        d.Property("clip", &A::clip, &A::SetClip);
        d.Field("volume", &A::volume);
        d.Field("loop", &A::loop);
        d.Field("playOnAwake", &A::playOnAwake);
        d.Field("spatialBlend", &A::spatialBlend);
        d.Field("minDistance", &A::minDistance);
        d.Field("maxDistance", &A::maxDistance);
        d.Field("rolloffMode", &A::rolloffMode);
        d.Property("isPlaying", &A::isPlaying);
        d.Property("time", &A::time, &A::SetTime);
        d.Method("Play", &A::Play);
        d.Method("Stop", &A::Stop);
        d.Method("Pause", &A::Pause);
        d.Method("UnPause", &A::UnPause);
        d.Method("PlayOneShot", [](A& a, AudioClip* c) { a.PlayOneShot(c); });
    }

  private:
    static float unscaledFrameTime();

    struct Voice {
        float left = 0;
    };
    Ref<AudioClip> clip_;
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    std::vector<Voice> oneShots_;
    int oneShotsPlayed_ = 0;
    AnimationCurve customRolloff_;
    AnimationCurve spatialCurve_;
};

}  // namespace engine
