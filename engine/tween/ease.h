#pragma once
// The classic easing equations (sine, power, expo, circ, elastic, back, bounce). The
// numbering is fixed: scripts and data store eases as these numbers.

#include <string_view>

namespace engine::tween {

enum class Ease {
    Unset = 0,  // the manager's default ease
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
};

inline constexpr float kDefaultOvershoot = 1.70158f;

// t in [0, 1]. overshoot: the Back eases' overshoot, or the Elastic eases' amplitude;
// period: the Elastic eases' period (0 picks the usual 0.3, 0.45 for InOut).
// Unset evaluates as Linear. Ends are 0 and 1 up to rounding; tweens snap them exactly.
float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0.0f);

std::string_view ToString(Ease ease);

}  // namespace engine::tween
