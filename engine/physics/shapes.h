#pragma once
// World-space forms of the colliders and the geometry the queries, the contact step and the
// character controller share: closest points, ray and swept-sphere hits, sphere and capsule
// penetration. Internal to the physics module.

#include "engine/math/vector.h"

namespace engine {

class Collider;

namespace shapes {

enum class Kind { Sphere, Capsule, Box, Plane };

struct Shape {
    Kind kind = Kind::Sphere;
    Vector3 center;  // sphere and box centre; a point of the plane
    float radius = 0.0f;
    Vector3 a, b;                                                             // capsule segment
    Vector3 axis[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};  // box axes
    Vector3 half;    // box half extents along its axes
    Vector3 normal;  // plane normal (the solid lies below it)
};

// The collider's form in world space; false for a collider without one (an empty mesh).
bool ShapeOf(const Collider& c, Shape& s);

// The point of the shape nearest p (p itself when p lies inside).
Vector3 ClosestPoint(const Shape& s, Vector3 p);
// The point of segment [a, b] nearest p.
Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p);

// A hit of a ray (or of a sphere of radius r swept along it): distance along the unit
// direction, the surface normal at the contact and the contact point on the shape.
struct Sweep {
    float distance = 0.0f;
    Vector3 normal;
    Vector3 point;
};

// A sphere of radius r (0 for a ray) swept from o along the unit direction d, up to maxDistance.
// A sphere that already overlaps the shape at o is not a sweep hit (see Overlaps).
bool SphereSweep(const Shape& s, Vector3 o, float r, Vector3 d, float maxDistance, Sweep& hit);
// Whether a sphere at c of radius r touches the shape.
bool Overlaps(const Shape& s, Vector3 c, float r);

// How far a sphere at c of radius r reaches into the shape (negative: the gap), with the
// direction that pushes it out and the shape's point nearest the centre.
float SphereDepth(const Shape& s, Vector3 c, float r, Vector3& pushNormal, Vector3& point);
// The same for a capsule of segment [a, b]; segmentPoint is the segment's point nearest the
// shape.
float CapsuleDepth(const Shape& s, Vector3 a, Vector3 b, float r, Vector3& pushNormal,
                   Vector3& point, Vector3& segmentPoint);
// Whether two shapes touch, with a point between them.
bool ShapesOverlap(const Shape& x, const Shape& y, Vector3& point);

}  // namespace shapes
}  // namespace engine
