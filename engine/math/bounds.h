#pragma once
// Axis-aligned box stored as centre and extents (half the size). Constructed, like the
// engine's, from centre and full size. == compares centre and extents approximately.

#include <iosfwd>

#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    static Bounds FromMinMax(Vector3 min, Vector3 max);

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetSize(Vector3 s) { extents = s * 0.5f; }
    void SetMinMax(Vector3 min, Vector3 max);
    void SetMin(Vector3 v) { SetMinMax(v, max()); }
    void SetMax(Vector3 v) { SetMinMax(min(), v); }

    // Grows the box to include the point or box.
    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& b);
    // Grows the size by `amount` (half of it on each side).
    void Expand(float amount) { extents += Vector3::one() * (amount * 0.5f); }
    void Expand(Vector3 amount) { extents += amount * 0.5f; }

    // Faces inclusive.
    bool Contains(Vector3 point) const;
    // Touching boxes intersect.
    bool Intersects(const Bounds& b) const;
    bool IntersectRay(const Ray& ray) const;
    // Distance along the ray to the first face hit; 0 when the origin is inside.
    bool IntersectRay(const Ray& ray, float& distance) const;
    // The point itself when inside.
    Vector3 ClosestPoint(Vector3 point) const;
    float SqrDistance(Vector3 point) const;
};

inline bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}

std::ostream& operator<<(std::ostream& os, const Bounds& b);

}  // namespace engine
