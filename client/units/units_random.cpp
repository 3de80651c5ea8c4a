/*
 * Gives repeatable draws: one shared generator starts from a fixed seed.
 */
#include "client/units/units_random.h"

#include <random>

namespace corva {

float UnitsRandom01() {
    static std::mt19937 rng(0x5eed);
    // The remainder runs from 0 to 16777216, so exactly 1 can come out.
    return static_cast<float>(rng() % 16777217u) / 16777216.0f;
}

}  // namespace corva
