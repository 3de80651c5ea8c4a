#pragma once
// A plane: the points p with Dot(normal, p) + distance == 0. The normal is kept unit length.

#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace engine {

class Plane {
  public:
    Plane() = default;
    // Through `point` with the given normal.
    Plane(Vector3 normal, Vector3 point);
    Plane(Vector3 normal, float distance) : normal_(normal.normalized()), distance_(distance) {}
    // Through three points; normal = Cross(b - a, c - a) normalised.
    Plane(Vector3 a, Vector3 b, Vector3 c);

    Vector3 normal() const { return normal_; }
    float distance() const { return distance_; }
    void SetNormal(Vector3 n) { normal_ = n.normalized(); }
    void SetDistance(float d) { distance_ = d; }
    void SetNormalAndPosition(Vector3 normal, Vector3 point);
    void Set3Points(Vector3 a, Vector3 b, Vector3 c);

    Plane flipped() const { return Plane(-normal_, -distance_); }
    void Flip() { *this = flipped(); }
    void Translate(Vector3 translation) { distance_ += Vector3::Dot(normal_, translation); }

    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal_, p) + distance_; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
    bool SameSide(Vector3 a, Vector3 b) const;
    Vector3 ClosestPointOnPlane(Vector3 p) const;

    // Distance along the ray to the plane in `enter`. True only for a hit in front of the
    // origin; a ray pointing away gets false with a negative enter; a parallel ray gets false
    // with enter 0.
    bool Raycast(const Ray& ray, float& enter) const;

  private:
    Vector3 normal_ = Vector3::up();
    float distance_ = 0.0f;
};

}  // namespace engine
