#pragma once
// A curve through keys (time, value, in and out tangents): cubic Hermite between two keys,
// held at the first and last key's value outside them.

#include <span>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    // Keys are sorted by time; of several keys at one time the last given stays.
    explicit AnimationCurve(std::span<const Keyframe> keys);
    AnimationCurve(std::initializer_list<Keyframe> keys)
        : AnimationCurve(std::span<const Keyframe>(keys.begin(), keys.size())) {}

    // 0 without keys; the one key's value with one.
    float Evaluate(float time) const;

    // Inserts in time order; -1 (nothing added) when a key already sits at that time.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    void RemoveKey(int index);

    std::span<const Keyframe> keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }

  private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
