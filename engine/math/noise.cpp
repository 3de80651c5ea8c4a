/*
 * Computes two-dimensional gradient noise that depends on nothing but x and y. PerlinNoise finds
 * the unit cell holding the point, hashes its four corners through the fixed Permutation table,
 * and Grad turns each hash into a slope measured from that corner. Fade eases the position inside
 * the cell, and Lerp blends the corner values along x, then along y.
 */
#include "engine/math/noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// A fixed shuffle of 0..255, repeated, so the noise is the same in every run.
const std::array<uint8_t, 512>& Permutation() {
    static const std::array<uint8_t, 512> table = [] {
        std::array<uint8_t, 256> p{};
        for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
        uint32_t state = 0x2545F491u;
        for (int i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            const int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
            std::swap(p[i], p[j]);
        }
        std::array<uint8_t, 512> t{};
        // The second copy lets PerlinNoise index past 255 without wrapping: its largest index is
        // 255 + 255 + 1 = 511.
        for (int i = 0; i < 512; ++i) t[i] = p[i & 255];
        return t;
    }();
    return table;
}

// The slope is zero at t = 0 and t = 1, so neighbouring cells join without a crease; Fade(0.5) is
// 0.5.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x;
        case 5:
            return -x;
        case 6:
            return y;
        default:
            return -y;
    }
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

float PerlinNoise(float x, float y) {
    const auto& p = Permutation();
    const float fx = std::floor(x), fy = std::floor(y);
    // Flooring before the mask keeps negatives in order: x = -0.25 gives fx = -1, xi = 255 and dx
    // = 0.75. The pattern repeats every 256 units.
    const int xi = static_cast<int>(static_cast<int64_t>(fx) & 255);
    const int yi = static_cast<int>(static_cast<int64_t>(fy) & 255);
    const float dx = x - fx, dy = y - fy;
    const float u = Fade(dx), v = Fade(dy);
    const int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
    const int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    const float n = Lerp(Lerp(Grad(aa, dx, dy), Grad(ba, dx - 1, dy), u),
                         Lerp(Grad(ab, dx, dy - 1), Grad(bb, dx - 1, dy - 1), u), v);
    // n lies within about -1..1.
    const float out = (n + 1) * 0.5f;
    return out < 0 ? 0 : out > 1 ? 1 : out;
}

}  // namespace engine
