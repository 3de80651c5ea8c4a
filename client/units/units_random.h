#pragma once
// The random draws of the unit classes (points across a road, formation jitter).

namespace corva {

// Uniform in [0, 1], both ends included.
float UnitsRandom01();

}  // namespace corva
