#pragma once
// A half-line. The direction is kept unit length (normalised on every set).

#include <iosfwd>

#include "engine/math/vector.h"

namespace engine {

class Ray {
  public:
    Ray() = default;
    Ray(Vector3 origin, Vector3 direction) : origin_(origin), direction_(direction.normalized()) {}

    Vector3 origin() const { return origin_; }
    Vector3 direction() const { return direction_; }
    void SetOrigin(Vector3 v) { origin_ = v; }
    void SetDirection(Vector3 v) { direction_ = v.normalized(); }
    Vector3 GetPoint(float distance) const { return origin_ + direction_ * distance; }

  private:
    Vector3 origin_;
    Vector3 direction_ = Vector3::forward();
};

std::ostream& operator<<(std::ostream& os, const Ray& r);

}  // namespace engine
