/*
 * Maps a tween's progress to an eased value by pure arithmetic, with no state. Evaluate picks the
 * equation; the bounce and elastic curves have helpers, which the InOut forms reuse at half scale
 * for each half of the range. The other InOut forms double t, use the "in" curve below 1 and shift
 * t for the "out" curve above it.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace engine::tween {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2.0f;

float OutBounce(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Elastic with amplitude a (at least 1) and period p.
float InElastic(float t, float a, float p) {
    // The formula only comes near 0 here, as 2^-10 is about 0.001, so the ends are returned
    // exactly.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    float s;
    // asin(1/a) needs a to be at least 1. The shift p/4 is what the other branch gives for a = 1,
    // where asin(1) is a quarter turn.
    if (a < 1.0f) {
        a = 1.0f;
        s = p / 4.0f;
    } else {
        // The shift makes the sine equal 1/a at the end of the curve, so that a times it lands on
        // 1 for any amplitude.
        s = p / (2.0f * kPi) * std::asin(1.0f / a);
    }
    t -= 1.0f;
    return -(a * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * (2.0f * kPi) / p));
}

// The same shift makes the swing start at -1, and the added 1 brings that to 0. The swing then
// decays around 1, but about a * 2^-10 of it can be left at the end, hence the exact return.
float OutElastic(float t, float a, float p) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    float s;
    if (a < 1.0f) {
        a = 1.0f;
        s = p / 4.0f;
    } else {
        s = p / (2.0f * kPi) * std::asin(1.0f / a);
    }
    return a * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * kPi) / p) + 1.0f;
}

}  // namespace

// t is not clamped here, so callers keep it in range. The result may leave 0 to 1 for the Back and
// Elastic eases.
float Evaluate(Ease ease, float t, float overshoot, float period) {
    const float s = overshoot;
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2.0f);
        case Ease::InOutQuad:
            // For t = 0.25 this doubles to 0.5 and gives 0.125. For t = 0.75 it becomes 1.5, then
            // 0.5, and gives 0.875, the mirror image.
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t;
            t -= 1.0f;
            return -0.5f * (t * (t - 2.0f) - 1.0f);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            t -= 1.0f;
            return t * t * t + 1.0f;
        case Ease::InOutCubic:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t;
            // Taking off 2 makes the second half run from -1 to 0: t = 0.75 becomes -0.5 and gives
            // 0.5 * (-0.125 + 2) = 0.9375.
            t -= 2.0f;
            return 0.5f * (t * t * t + 2.0f);
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            t -= 1.0f;
            return -(t * t * t * t - 1.0f);
        case Ease::InOutQuart:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t * t;
            t -= 2.0f;
            return -0.5f * (t * t * t * t - 2.0f);
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            t -= 1.0f;
            return t * t * t * t * t + 1.0f;
        case Ease::InOutQuint:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t * t * t;
            t -= 2.0f;
            return 0.5f * (t * t * t * t * t + 2.0f);
        case Ease::InExpo:
            // Without the test the curve would start at 2^-10 instead of 0; OutExpo has the same
            // gap at its other end.
            return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo:
            return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t <= 0.0f) return 0.0f;
            if (t >= 1.0f) return 1.0f;
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * std::pow(2.0f, 10.0f * (t - 1.0f));
            return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (t - 1.0f)));
        case Ease::InCirc:
            // Rounding can push t slightly past 1, and the square root of a negative number would
            // be NaN.
            return -(std::sqrt(std::max(0.0f, 1.0f - t * t)) - 1.0f);
        case Ease::OutCirc:
            t -= 1.0f;
            return std::sqrt(std::max(0.0f, 1.0f - t * t));
        case Ease::InOutCirc:
            t *= 2.0f;
            if (t < 1.0f) return -0.5f * (std::sqrt(std::max(0.0f, 1.0f - t * t)) - 1.0f);
            t -= 2.0f;
            return 0.5f * (std::sqrt(std::max(0.0f, 1.0f - t * t)) + 1.0f);
        case Ease::InElastic:
            return InElastic(t, s, period > 0.0f ? period : 0.3f);
        case Ease::OutElastic:
            return OutElastic(t, s, period > 0.0f ? period : 0.3f);
        case Ease::InOutElastic: {
            float p = period > 0.0f ? period : 0.45f;
            // The halves meet at 0.5: the first ends at 0.5 * 1, the second starts at 0.5 * 0 +
            // 0.5.
            if (t < 0.5f) return 0.5f * InElastic(t * 2.0f, s, p);
            return 0.5f * OutElastic(t * 2.0f - 1.0f, s, p) + 0.5f;
        }
        case Ease::InBack:
            // The value first dips below 0: with the default overshoot, t = 0.5 gives about
            // -0.088.
            return t * t * ((s + 1.0f) * t - s);
        case Ease::OutBack:
            t -= 1.0f;
            return t * t * ((s + 1.0f) * t + s) + 1.0f;
        case Ease::InOutBack: {
            // Each half is drawn at half height, so the overshoot is enlarged; the default becomes
            // about 2.595.
            float s2 = s * 1.525f;
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * (t * t * ((s2 + 1.0f) * t - s2));
            t -= 2.0f;
            return 0.5f * (t * t * ((s2 + 1.0f) * t + s2) + 2.0f);
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return 0.5f * (1.0f - OutBounce(1.0f - t * 2.0f));
            return 0.5f * OutBounce(t * 2.0f - 1.0f) + 0.5f;
    }
    // A number outside the enum, as stored data might hold, behaves as Linear.
    return t;
}

std::string_view ToString(Ease ease) {
    // Indexed by the enum's number, so the order must follow the enum exactly.
    static constexpr std::string_view kNames[] = {
        "Unset",      "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",
        "OutQuad",    "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",
        "OutQuart",   "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",
        "OutExpo",    "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic",
        "OutElastic", "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",
        "OutBounce",  "InOutBounce"};
    auto i = static_cast<size_t>(ease);
    // A negative value turns into a huge size_t and also gives "?".
    return i < std::size(kNames) ? kNames[i] : "?";
}

}  // namespace engine::tween
