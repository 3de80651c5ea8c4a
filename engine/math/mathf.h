#pragma once
// Scalar helpers with the engine's semantics, in single precision.

#include <cmath>
#include <limits>

namespace engine::Mathf {

inline constexpr float PI = 3.14159274f;
inline constexpr float Deg2Rad = PI * 2.0f / 360.0f;
inline constexpr float Rad2Deg = 1.0f / Deg2Rad;
// The smallest positive float (a denormal), as the engine defines it.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

inline float Abs(float f) { return std::fabs(f); }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline constexpr float Min(float a, float b) { return a < b ? a : b; }
inline constexpr float Max(float a, float b) { return a > b ? a : b; }
inline constexpr int Min(int a, int b) { return a < b ? a : b; }
inline constexpr int Max(int a, int b) { return a > b ? a : b; }
inline float Sqrt(float f) { return std::sqrt(f); }
inline float Pow(float f, float p) { return std::pow(f, p); }
inline float Exp(float f) { return std::exp(f); }
inline float Log(float f) { return std::log(f); }
inline float Log(float f, float base) { return std::log(f) / std::log(base); }
inline float Log10(float f) { return std::log10(f); }
inline float Sin(float f) { return std::sin(f); }
inline float Cos(float f) { return std::cos(f); }
inline float Tan(float f) { return std::tan(f); }
inline float Asin(float f) { return std::asin(f); }
inline float Acos(float f) { return std::acos(f); }
inline float Atan(float f) { return std::atan(f); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Floor(float f) { return std::floor(f); }
inline float Ceil(float f) { return std::ceil(f); }
// Half to even, as the engine rounds (2.5 -> 2, 3.5 -> 4).
inline float Round(float f) { return std::nearbyint(f); }

// Float to int with saturation at the int range; NaN gives 0 (a plain cast would be UB).
int SaturateToInt(float f);
inline int FloorToInt(float f) { return SaturateToInt(std::floor(f)); }
inline int CeilToInt(float f) { return SaturateToInt(std::ceil(f)); }
inline int RoundToInt(float f) { return SaturateToInt(std::nearbyint(f)); }

// 1 for zero and positive values, -1 for negative ones.
inline constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

inline constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

inline constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// 0 when a == b.
inline constexpr float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
float MoveTowards(float current, float target, float maxDelta);
// Hermite ease between from and to; t clamped.
float SmoothStep(float from, float to, float t);

// Relative tolerance of 1e-6 with a floor of 8 * Epsilon.
bool Approximately(float a, float b);

// t wrapped into [0, length].
float Repeat(float t, float length);
// t bounced between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Lerp of angles along the shortest way round; t clamped.
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);

// Critically damped spring toward target that never overshoots. Unlike the engine there is
// no global clock here: pass the frame's delta time, and Infinity when speed is unlimited.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime);
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                      float maxSpeed, float deltaTime);

bool IsPowerOfTwo(int value);
int NextPowerOfTwo(int value);
int ClosestPowerOfTwo(int value);

// sRGB transfer curves.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

}  // namespace engine::Mathf
