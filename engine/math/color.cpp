/*
 * Converts colours between linear and gamma space, RGB and HSV, and float and byte channels, and
 * formats them as text. The clamped blends limit t and then share the unclamped versions, and both
 * Color32 paths go through small per-channel helpers that keep results within a byte.
 */
#include "engine/math/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace engine {

float& Color::operator[](int i) {
    switch (i) {
        case 0:
            return r;
        case 1:
            return g;
        case 2:
            return b;
        case 3:
            return a;
    }
    throw std::out_of_range("colour index out of range: " + std::to_string(i));
}

// The cast only lets this share the switch and its range check; the channel is read and returned
// by value.
float Color::operator[](int i) const {
    return const_cast<Color&>(*this)[i];
}

float Color::maxColorComponent() const {
    return std::max({r, g, b});
}

Color Color::linear() const {
    return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g),
            Mathf::GammaToLinearSpace(b), a};
}

Color Color::gamma() const {
    return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g),
            Mathf::LinearToGammaSpace(b), a};
}

Color Color::Lerp(Color x, Color y, float t) {
    return LerpUnclamped(x, y, Mathf::Clamp01(t));
}

Color Color::LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// Hue is measured in sixths of the wheel from the largest channel. For (1, 0.5, 0) delta is 1 and
// sector 0.5, so h is about 0.083, with s and v both 1.
void Color::RGBToHSV(Color rgb, float& h, float& s, float& v) {
    float mx = rgb.maxColorComponent();
    float mn = std::min({rgb.r, rgb.g, rgb.b});
    float delta = mx - mn;
    v = mx;
    s = mx > 0.0f ? delta / mx : 0.0f;
    // Greys have no hue and would divide by zero below, so they report 0.
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    float sector;
    if (mx == rgb.r)
        sector = (rgb.g - rgb.b) / delta;
    else if (mx == rgb.g)
        sector = 2.0f + (rgb.b - rgb.r) / delta;
    else
        sector = 4.0f + (rgb.r - rgb.g) / delta;
    h = sector / 6.0f;
    // A red maximum with more blue than green gives a negative sector: (1, 0, 0.5) yields -0.083,
    // wrapped to 0.917.
    if (h < 0.0f) h += 1.0f;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    if (s <= 0.0f) {
        float c = hdr ? v : Mathf::Clamp01(v);
        return {c, c, c, 1.0f};
    }
    float hh = (h - std::floor(h)) * 6.0f;  // hue wraps
    // A tiny negative hue can round up to exactly 6 after wrapping; the modulo brings it back to
    // sector 0.
    int sector = static_cast<int>(hh) % 6;
    float f = hh - static_cast<float>(static_cast<int>(hh));
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.5 with s and v at 1
    // gives sector 3, f 0, p 0 and q 1, so cyan.
    float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    Color c;
    switch (sector) {
        case 0:
            c = {v, t, p, 1};
            break;
        case 1:
            c = {q, v, p, 1};
            break;
        case 2:
            c = {p, v, t, 1};
            break;
        case 3:
            c = {p, q, v, 1};
            break;
        case 4:
            c = {t, p, v, 1};
            break;
        default:
            c = {v, p, q, 1};
            break;
    }
    if (!hdr) c = {Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), 1.0f};
    return c;
}

namespace {
// NaN becomes 0 before the cast, which would otherwise be undefined. 0.5 gives 127.5, which rounds
// to the even 128.
uint8_t ToByte(float f) {
    return static_cast<uint8_t>(std::nearbyint(Mathf::Clamp01(std::isnan(f) ? 0.0f : f) * 255.0f));
}
// b - a is computed as int, so falling channels work. From 0 to 255 at t 0.5 gives 127, and the
// clamp holds results in range when t lies outside 0..1.
uint8_t LerpByte(uint8_t a, uint8_t b, float t) {
    float v = static_cast<float>(a) + static_cast<float>(b - a) * t;
    return static_cast<uint8_t>(Mathf::Clamp(std::trunc(v), 0.0f, 255.0f));
}
}  // namespace

Color32 Color32::From(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) {
    return LerpUnclamped(x, y, Mathf::Clamp01(t));
}

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
    return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t),
            LerpByte(x.a, y.a, t)};
}

std::string ToString(Color c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r),
                  static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a));
    return buf;
}

std::string ToString(Color32 c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "RGBA(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return buf;
}

std::ostream& operator<<(std::ostream& os, Color c) {
    return os << ToString(c);
}
std::ostream& operator<<(std::ostream& os, Color32 c) {
    return os << ToString(c);
}

}  // namespace engine
