#include "engine/audio/audio_source.h"

namespace engine {

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    if (!c) return;
    oneShots_.push_back({Ref<AudioClip>(c), volumeScale});
}

}  // namespace engine
