#pragma once
// Audio and animation clips are data holders here: no sound or pose data is decoded. An
// animation clip keeps its events, which the animator dispatches when its time crosses them.

#include <string>
#include <vector>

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

// A named call placed at a time of a clip, with one argument of each kind.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    int intParameter = 0;
    float floatParameter = 0;
    std::string stringParameter;
};

class AnimationClip : public Asset {
  public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "AnimationClip"; }

    float length = 0;
    float frameRate = 30;
    bool loop = false;
    std::vector<AnimationEvent> events;  // in time order
};

}  // namespace engine
