#pragma once
// The legacy clip player: named clips on an object, one playing at a time. Nothing animates
// here; the playing clip, its time and the samples taken are the state that game code sets
// and tests read.

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/clips.h"
#include "engine/scene/component.h"

namespace engine {

class Animation : public Component {
  public:
    Animation() = default;
    Animation(const Animation& o) : Component(), clips(o.clips) {}
    static constexpr std::string_view kTypeName = "Animation";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<Ref<AnimationClip>> clips;

    // Null when no live clip has that name.
    AnimationClip* GetClip(std::string_view name) const;
    // Starts the named clip from its beginning; false when there is no such clip.
    bool Play(std::string_view name);
    bool IsPlaying(std::string_view name) const { return !playing_.empty() && playing_ == name; }
    bool isPlaying() const { return !playing_.empty(); }
    void Stop() { playing_.clear(); }
    // The playing clip's time; setting it moves the clip there (no effect while stopped).
    float time() const { return time_; }
    void SetTime(float t) {
        if (isPlaying()) time_ = t;
    }
    // Applies the clip at its current time.
    void Sample() { ++samples_; }
    const std::string& playing() const { return playing_; }
    int samples() const { return samples_; }
    const std::string& lastPlayed() const { return lastPlayed_; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("clips", &Animation::clips);
        d.Property("isPlaying", &Animation::isPlaying);
        d.Method("Play", [](Animation& a, const std::string& name) { return a.Play(name); });
        d.Method("IsPlaying",
                 [](const Animation& a, const std::string& name) { return a.IsPlaying(name); });
        d.Method("GetClip",
                 [](const Animation& a, const std::string& name) { return a.GetClip(name); });
        d.Method("Stop", &Animation::Stop);
        d.Method("Sample", &Animation::Sample);
    }

  private:
    std::string playing_;
    std::string lastPlayed_;
    float time_ = 0;
    int samples_ = 0;
};

}  // namespace engine
