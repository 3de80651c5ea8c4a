/*
 * Keeps keys sorted by time, one per time, and blends between neighbours. Evaluate relies on that
 * order for its binary search and on distinct times for a non-zero divisor.
 */
#include "engine/math/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::span<const Keyframe> keys) {
    for (const Keyframe& k : keys) {
        auto it = std::lower_bound(keys_.begin(), keys_.end(), k.time,
                                   [](const Keyframe& a, float t) { return a.time < t; });
        // A repeated time overwrites the earlier key here, whereas AddKey refuses it.
        if (it != keys_.end() && it->time == k.time)
            *it = k;
        else
            keys_.insert(it, k);
    }
}

int AnimationCurve::AddKey(Keyframe key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& a, float t) { return a.time < t; });
    if (it != keys_.end() && it->time == key.time) return -1;
    const auto at = keys_.insert(it, key);
    return static_cast<int>(at - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < length()) keys_.erase(keys_.begin() + index);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    // NaN would fail both end checks below and leave upper_bound at end(), which is then
    // dereferenced.
    if (std::isnan(time)) return keys_.front().value;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The end checks leave time strictly inside the keys, so both hi - 1 and hi are valid.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(hi - 1);
    const Keyframe& b = *hi;
    // An infinite tangent is a step: the value holds until the next key.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Tangents are slopes per unit of time, hence the dt factor. Halfway, the weights are 0.5,
    // 0.125, 0.5 and -0.125.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
