/*
 * Implements the scalar helpers too long for the header: saturating conversion, easing, wrapping,
 * angles, damping, powers of two and sRGB curves. They keep no state; SmoothDamp's velocity
 * belongs to the caller, who passes it back each step. The angle functions build on Repeat through
 * DeltaAngle, then reuse the plain scalar versions.
 */
#include "engine/math/mathf.h"

#include <climits>

namespace engine {

int Mathf::SaturateToInt(float f) {
    if (std::isnan(f)) return 0;
    // The bound is 2^31, exact as a float, whereas INT_MAX is not. What passes both tests fits an
    // int, and the cast truncates toward zero.
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(f);
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
    // Returning target itself avoids overshoot and rounding drift. A negative maxDelta moves away
    // from target.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

bool Mathf::Approximately(float a, float b) {
    // The absolute floor lets 0 match 0, where the relative part is 0 and the comparison is
    // strict.
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Mathf::Repeat(float t, float length) {
    // floor makes negatives wrap upward: t = -1, length = 3 gives 2. Clamp absorbs rounding at the
    // ends.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    // From 10 to 350, Repeat gives 340, which becomes -20.
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float Mathf::LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Within reach the result is target as given: 350 toward 10 by 30 returns 10, not 370. By 5 it
    // returns 355.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
    if (deltaTime <= 0.0f) return current;  // no time passed: no move, and no division by 0
    // Exponential decay of a critically damped spring, with a cubic approximation of exp.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float originalTarget = target;
    // Limits the distance chased, which caps the speed; Infinity leaves it unlimited.
    float maxChange = maxSpeed * smoothTime;
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never pass the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
    // Moves target to the nearest equivalent angle, so 350 toward 10 aims at 370 and the result
    // may leave 0 to 360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

bool Mathf::IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

int Mathf::NextPowerOfTwo(int value) {
    if (value <= 0) return 0;
    if (value > (1 << 30)) return 1 << 30;  // the largest int power of two
    // Subtracting 1 first keeps exact powers: 8 becomes 7, fills to 7, returns 8; 9 becomes 8,
    // fills to 15, returns 16.
    unsigned v = static_cast<unsigned>(value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

int Mathf::ClosestPowerOfTwo(int value) {
    if (value <= 1) return 1;
    int next = NextPowerOfTwo(value);
    int prev = next >> 1;
    if (next == (1 << 30) && value > next) return next;
    // Ties go down: 6 lies 2 from both 8 and 4 and gives 4.
    return (next - value) < (value - prev) ? next : prev;
}

float Mathf::GammaToLinearSpace(float value) {
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float Mathf::LinearToGammaSpace(float value) {
    if (value <= 0.0031308f) return value * 12.92f;
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

}  // namespace engine
