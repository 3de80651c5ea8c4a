#pragma once
// RGBA colours: float channels (Color, nominally 0..1) and bytes (Color32).
// Color{r, g, b} is opaque (a defaults to 1). Color == compares like Vector4 (squared
// distance below 1e-10); Equals() compares exactly.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "engine/math/vector.h"

namespace engine {

struct Color32;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    float& operator[](int i);
    float operator[](int i) const;

    // Luma of the sRGB primaries.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const;
    // Channels through the sRGB curves; alpha unchanged.
    Color linear() const;
    Color gamma() const;
    bool Equals(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    explicit operator Vector4() const { return {r, g, b, a}; }
    static constexpr Color From(Vector4 v) { return {v.x, v.y, v.z, v.w}; }

    static Color Lerp(Color a, Color b, float t);
    static Color LerpUnclamped(Color a, Color b, float t);
    // Hue, saturation and value in 0..1.
    static void RGBToHSV(Color rgb, float& h, float& s, float& v);
    // Opaque; hdr = false clamps the channels to 0..1.
    static Color HSVToRGB(float h, float s, float v, bool hdr = true);
    friend constexpr Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr Color operator-(Color x, Color y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend constexpr Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend constexpr Color operator*(Color x, float s) {
        return {x.r * s, x.g * s, x.b * s, x.a * s};
    }
    friend constexpr Color operator*(float s, Color x) {
        return {x.r * s, x.g * s, x.b * s, x.a * s};
    }
    friend constexpr Color operator/(Color x, float s) {
        return {x.r / s, x.g / s, x.b / s, x.a / s};
    }
    friend bool operator==(Color x, Color y) { return Vector4(x) == Vector4(y); }
};

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    // Channels clamped to 0..1, times 255, rounded half to even.
    static Color32 From(Color c);
    operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    // Each channel a + (b - a) * t, truncated; t clamped.
    static Color32 Lerp(Color32 a, Color32 b, float t);
    static Color32 LerpUnclamped(Color32 a, Color32 b, float t);

    friend constexpr bool operator==(Color32, Color32) = default;
};

// "RGBA(1.000, 0.500, 0.000, 1.000)" and "RGBA(255, 128, 0, 255)".
std::string ToString(Color c);
std::string ToString(Color32 c);
std::ostream& operator<<(std::ostream& os, Color c);
std::ostream& operator<<(std::ostream& os, Color32 c);

}  // namespace engine
