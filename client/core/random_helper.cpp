/*
 * Wraps a 64-bit Mersenne Twister as a seedable source and keeps one shared instance behind
 * RandomHelper. Each drawing method advances the same engine, so the order and kind of calls
 * decide what later calls return.
 */
#include "client/core/random_helper.h"

#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>

namespace corva {

namespace {

int TimeSeed() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    // Folds the high half of the clock count into the low half, so both affect the 32-bit seed.
    return static_cast<int>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32));
}

}  // namespace

std::unique_ptr<Random> RandomHelper::random = std::make_unique<Random>(TimeSeed());

// Going through uint32_t keeps a negative seed from being sign-extended: -1 seeds with 4294967295.
Random::Random(int seed) : engine_(static_cast<uint64_t>(static_cast<uint32_t>(seed))) {}

int Random::Next() {
    return Next(0, std::numeric_limits<int>::max());
}

int Random::Next(int maxValue) {
    if (maxValue < 0)
        throw std::out_of_range("Random.Next: maxValue " + std::to_string(maxValue) +
                                " is negative");
    return Next(0, maxValue);
}

int Random::Next(int minValue, int maxValue) {
    if (minValue > maxValue)
        throw std::out_of_range("Random.Next: minValue " + std::to_string(minValue) +
                                " is greater than maxValue " + std::to_string(maxValue));
    // An empty range must not reach the distribution, whose upper bound would fall below its lower
    // one. No engine draw is used.
    if (minValue == maxValue) return minValue;
    // The span of two ints fits an int64 even from INT_MIN to INT_MAX.
    std::uniform_int_distribution<int64_t> dist(minValue, static_cast<int64_t>(maxValue) - 1);
    return static_cast<int>(dist(engine_));
}

void Random::NextBytes(std::span<uint8_t> buffer) {
    size_t i = 0;
    while (i < buffer.size()) {
        uint64_t bits = engine_();
        // One draw fills up to eight bytes, lowest first. A 10-byte buffer takes two draws and
        // drops the last six bytes of the second.
        for (int b = 0; b < 8 && i < buffer.size(); ++b, bits >>= 8)
            buffer[i++] = static_cast<uint8_t>(bits);
    }
}

double Random::NextDouble() {
    // The top 53 bits: every value a multiple of 2^-53 below 1.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

void RandomHelper::SetSeed(int seed) {
    random = std::make_unique<Random>(seed);
}

}  // namespace corva
