#pragma once
// An audio source as a recorder: the clip it holds, its volume, and every one-shot it was
// asked to play (clip and volume), which tests and diagnostics read. No sound is made.

#include <string_view>
#include <vector>

#include "engine/assets/clips.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSource : public Component {
  public:
    static constexpr std::string_view kTypeName = "AudioSource";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("clip", &AudioSource::clip);
        d.Field("volume", &AudioSource::volume);
    }

    struct OneShot {
        Ref<AudioClip> clip;
        float volumeScale;
    };

    Ref<AudioClip> clip;
    float volume = 1;
    // A null clip plays nothing.
    void PlayOneShot(AudioClip* c, float volumeScale = 1);
    const std::vector<OneShot>& oneShots() const { return oneShots_; }

  private:
    std::vector<OneShot> oneShots_;
};

}  // namespace engine
