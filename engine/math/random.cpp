#include "engine/math/random.h"

#include <random>

namespace engine {

namespace {
std::mt19937& Source() {
    static std::mt19937 source(Random::kDefaultSeed);
    return source;
}
}  // namespace

void Random::InitState(uint32_t seed) {
    Source().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range gives its start; a distribution over it would be undefined.
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    std::uniform_int_distribution<uint32_t> d(0, span - 1);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + d(Source()));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (!(maxInclusive > minInclusive)) return minInclusive;
    // 2^24 + 1 evenly spaced steps, so both ends can come out.
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    const float t = static_cast<float>(d(Source())) / static_cast<float>(1u << 24);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

float Random::value() {
    return Range(0.0f, 1.0f);
}

}  // namespace engine
