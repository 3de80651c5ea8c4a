#pragma once
// The one shared pseudo-random source. Main thread only (not locked).

#include <cstdint>
#include <memory>
#include <random>
#include <span>

namespace corva {

// A seedable source: the same seed gives the same sequence of calls' results.
class Random {
  public:
    explicit Random(int seed);

    // [0, INT32_MAX).
    int Next();
    // [0, maxValue); 0 when maxValue is 0. std::out_of_range when maxValue < 0.
    int Next(int maxValue);
    // [minValue, maxValue); minValue when they are equal. std::out_of_range when
    // minValue > maxValue.
    int Next(int minValue, int maxValue);
    void NextBytes(std::span<uint8_t> buffer);
    // [0, 1).
    double NextDouble();

  private:
    std::mt19937_64 engine_;
};

struct RandomHelper {
    // Replaces the shared source with one seeded with `seed`.
    static void SetSeed(int seed);
    static int Next() { return random->Next(); }
    static int Next(int maxValue) { return random->Next(maxValue); }
    static int Next(int minValue, int maxValue) { return random->Next(minValue, maxValue); }
    static void NextBytes(std::span<uint8_t> buffer) { random->NextBytes(buffer); }
    static double NextDouble() { return random->NextDouble(); }

    // Seeded from the clock when the program starts.
    static std::unique_ptr<Random> random;
};

}  // namespace corva
