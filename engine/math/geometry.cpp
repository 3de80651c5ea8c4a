// Bounds, Ray and Plane.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/math/bounds.h"
#include "engine/math/plane.h"
#include "engine/math/ray.h"

namespace engine {

std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Origin: " << r.origin() << ", Dir: " << r.direction();
}

// ---- Plane ----

Plane::Plane(Vector3 normal, Vector3 point) {
    SetNormalAndPosition(normal, point);
}

Plane::Plane(Vector3 a, Vector3 b, Vector3 c) {
    Set3Points(a, b, c);
}

// Points on the plane satisfy dot(normal, p) + distance = 0. The normal is normalized first so
// that distance_ is in world units: normal (0, 2, 0) through (0, 3, 0) stores (0, 1, 0) and -3.
void Plane::SetNormalAndPosition(Vector3 normal, Vector3 point) {
    normal_ = normal.normalized();
    distance_ = -Vector3::Dot(normal_, point);
}

// The order of the points sets the facing: swapping b and c flips the normal and the sign of the
// distance.
void Plane::Set3Points(Vector3 a, Vector3 b, Vector3 c) {
    normal_ = Vector3::Cross(b - a, c - a).normalized();
    distance_ = -Vector3::Dot(normal_, a);
}

// A point exactly on the plane counts with the negative side, so it is not on the same side as a
// point in front.
bool Plane::SameSide(Vector3 a, Vector3 b) const {
    float da = GetDistanceToPoint(a), db = GetDistanceToPoint(b);
    return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

Vector3 Plane::ClosestPointOnPlane(Vector3 p) const {
    return p - normal_ * GetDistanceToPoint(p);
}

// From (0, 5, 0) pointing down at the plane y = 0, along is -1 and toPlane is -5, so enter is 5. A
// plane behind the origin returns false but leaves the negative distance in enter; a parallel ray
// leaves 0.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = Vector3::Dot(ray.direction(), normal_);
    float toPlane = -Vector3::Dot(ray.origin(), normal_) - distance_;
    if (Mathf::Approximately(along, 0.0f)) {
        enter = 0.0f;
        return false;
    }
    enter = toPlane / along;
    return enter > 0.0f;
}

// ---- Bounds ----

Bounds Bounds::FromMinMax(Vector3 min, Vector3 max) {
    Bounds b;
    b.SetMinMax(min, max);
    return b;
}

// The corners are not reordered, so a min above max gives negative extents.
void Bounds::SetMinMax(Vector3 mn, Vector3 mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
}

void Bounds::Encapsulate(Vector3 point) {
    SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
}

// Including two opposite corners is enough, since the box is axis-aligned.
void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    Vector3 mn = min(), mx = max(), omn = b.min(), omx = b.max();
    return mn.x <= omx.x && mx.x >= omn.x && mn.y <= omx.y && mx.y >= omn.y && mn.z <= omx.z &&
           mx.z >= omn.z;
}

bool Bounds::IntersectRay(const Ray& ray) const {
    float d;
    return IntersectRay(ray, d);
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slab test: the ray is inside the box between the largest entry and smallest exit.
    Vector3 o = ray.origin(), d = ray.direction(), mn = min(), mx = max();
    float tEnter = -Mathf::Infinity, tExit = Mathf::Infinity;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it misses unless its origin
        // lies between them. Dividing could also give 0 / 0, a NaN.
        if (d[i] == 0.0f) {
            if (o[i] < mn[i] || o[i] > mx[i]) {
                distance = 0.0f;
                return false;
            }
            continue;
        }
        float t0 = (mn[i] - o[i]) / d[i], t1 = (mx[i] - o[i]) / d[i];
        // A negative direction reaches the max face first.
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
    }
    // A negative exit means the whole box lies behind the origin.
    if (tEnter > tExit || tExit < 0.0f) {
        distance = 0.0f;
        return false;
    }
    // An origin inside the box has a negative entry, reported as 0.
    distance = std::max(tEnter, 0.0f);
    return true;
}

// Clamps each axis on its own, so an inside point comes back unchanged and SqrDistance gives 0 for
// it.
Vector3 Bounds::ClosestPoint(Vector3 p) const {
    return Vector3::Max(min(), Vector3::Min(max(), p));
}

float Bounds::SqrDistance(Vector3 p) const {
    return (ClosestPoint(p) - p).sqrMagnitude();
}

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "Center: " << b.center << ", Extents: " << b.extents;
}

}  // namespace engine
