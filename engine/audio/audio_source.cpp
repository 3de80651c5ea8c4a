/*
 * Simulates playback as counters instead of sound: a position for the main clip and a remaining
 * time for each one-shot voice. Update passes the unscaled frame time to Advance, which moves both
 * on and ends what has run out. One pause flag covers clip and voices together.
 */
#include "engine/audio/audio_source.h"

#include <cmath>

#include "engine/core/time.h"

namespace engine {

float AudioSource::unscaledFrameTime() {
    return Time::unscaledDeltaTime;
}

void AudioSource::SetClip(AudioClip* clip) {
    // Setting the same clip again leaves playback and position alone.
    if (clip_.get() == clip) return;
    playing_ = false;
    paused_ = false;
    time_ = 0;
    clip_ = Ref<AudioClip>(clip);
}

void AudioSource::SetCustomCurve(AudioSourceCurveType type, const AnimationCurve& curve) {
    // Only these two curve types are stored; others are ignored, and GetCustomCurve answers them
    // with the rolloff curve.
    if (type == AudioSourceCurveType::CustomRolloff)
        customRolloff_ = curve;
    else if (type == AudioSourceCurveType::SpatialBlend)
        spatialCurve_ = curve;
}

const AnimationCurve& AudioSource::GetCustomCurve(AudioSourceCurveType type) const {
    return type == AudioSourceCurveType::SpatialBlend ? spatialCurve_ : customRolloff_;
}

void AudioSource::Play() {
    paused_ = false;
    time_ = 0;
    playing_ = static_cast<bool>(clip_);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
}

void AudioSource::Pause() {
    // With nothing sounding the flag stays clear.
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(AudioClip* clip, float) {
    if (!clip) return;
    paused_ = false;
    ++oneShotsPlayed_;
    oneShots_.push_back(Voice{clip->length});
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    return (playing_ && clip_) || !oneShots_.empty();
}

void AudioSource::Advance(float dt) {
    if (paused_ || dt <= 0) return;
    if (playing_) {
        AudioClip* c = clip_.get();
        if (!c) {
            playing_ = false;
        } else {
            time_ += dt;
            if (time_ >= c->length) {
                if (loop && c->length > 0) {
                    // Carries the overshoot into the next round: length 2, position 1.9 and a step
                    // of 0.3 give 2.2, then 0.2. The length check above keeps fmod from dividing
                    // by zero.
                    time_ = std::fmod(time_, c->length);
                } else {
                    playing_ = false;
                    time_ = 0;
                }
            }
        }
    }
    // Packs surviving voices to the front in order; kept never passes the voice being read.
    size_t kept = 0;
    for (Voice& v : oneShots_) {
        v.left -= dt;
        if (v.left > 0) oneShots_[kept++] = v;
    }
    oneShots_.resize(kept);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
    // An inactive source is silent, as in the engine.
    Stop();
}

}  // namespace engine
