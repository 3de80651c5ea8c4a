#pragma once
// Audio and animation clips are data holders here: no sound or pose data is decoded.

#include <string>

#include "engine/assets/asset.h"

namespace engine {

class AudioClip : public Asset {
  public:
    AudioClip() = default;
    explicit AudioClip(std::string name) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "AudioClip"; }

    float length = 0;
    int frequency = 44100;
    int channels = 2;
};

class AnimationClip : public Asset {
  public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "AnimationClip"; }

    float length = 0;
    float frameRate = 30;
    bool loop = false;
};

}  // namespace engine
