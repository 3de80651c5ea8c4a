#pragma once
// Smooth two-dimensional gradient noise with values in 0..1 (0.5 at whole coordinates), the
// kind the engine's maths library offers for shaking and wobbling.

namespace engine {

float PerlinNoise(float x, float y);

}  // namespace engine
