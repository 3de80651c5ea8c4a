#pragma once
// The engine's random source, seedable for tests. Main thread only.

#include <cstdint>

namespace engine {

struct Random {
    static constexpr uint32_t kDefaultSeed = 0x5eed;

    static void InitState(uint32_t seed);
    // Back to the start-up seed (tests).
    static void Reset() { InitState(kDefaultSeed); }
    // [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // [min, max], both ends included; min when max <= min.
    static float Range(float minInclusive, float maxInclusive);
    // [0, 1].
    static float value();
};

}  // namespace engine
