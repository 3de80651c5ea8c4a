/*
 * Turns colliders into plain world-space shapes and does the geometry on them: closest points,
 * swept spheres, penetration depths and overlaps. ShapeOf reads the collider and its transform;
 * the functions after it work on the Shape alone and keep no state. A sphere is stored as a
 * capsule whose ends coincide, so both share one path. Sweeps expect to start outside the shape,
 * which leaves a starting contact to Overlaps. Sweep directions must have unit length, since the
 * ray parameter is used as the distance.
 */
#include "engine/physics/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/character_controller.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/scene/transform.h"

namespace engine::shapes {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float MaxAbs(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}

// Keeps the capsule round under uneven scale: the radius takes the larger scale of the two cross
// axes, the height that of its own axis.
void CapsuleAround(const Transform* t, Vector3 center, float radius, float height, int direction,
                   Shape& s) {
    const Vector3 scale = t->lossyScale();
    // dir indexes the scale and the unit vector, so a value out of range is brought to the nearest
    // axis.
    const int dir = std::clamp(direction, 0, 2);
    const float along = std::abs(scale[dir]);
    const float across = MaxAbs(scale[(dir + 1) % 3], scale[(dir + 2) % 3]);
    Vector3 local;
    local[dir] = 1.0f;
    const Vector3 axis = t->TransformDirection(local).normalized();
    s.kind = Kind::Capsule;
    s.center = t->TransformPoint(center);
    s.radius = radius * across;
    // The segment joins the centres of the two caps. Height 2 and radius 0.5 at scale 1 give 1 -
    // 0.5 = 0.5 each way; a height below the diameter clamps to 0 and leaves a sphere.
    const float halfSegment = std::max(0.0f, height * along * 0.5f - s.radius);
    s.a = s.center - axis * halfSegment;
    s.b = s.center + axis * halfSegment;
}

void BoxAround(const Transform* t, Vector3 center, Vector3 size, Shape& s) {
    const Vector3 scale = t->lossyScale();
    s.kind = Kind::Box;
    s.center = t->TransformPoint(center);
    const Vector3 units[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    for (int i = 0; i < 3; ++i) {
        s.axis[i] = t->TransformDirection(units[i]).normalized();
        // The absolute value lets a mirrored scale or a negative size give the same box: size 2 at
        // scale -3 makes a half extent of 3.
        s.half[i] = std::abs(size[i] * scale[i]) * 0.5f;
    }
}

// Dot products can stand in for an inverse only because the axes are unit length and square to
// each other. The result stays in world units, as the scale is already in s.half.
Vector3 ToLocal(const Shape& s, Vector3 p) {
    const Vector3 d = p - s.center;
    return {Vector3::Dot(d, s.axis[0]), Vector3::Dot(d, s.axis[1]), Vector3::Dot(d, s.axis[2])};
}

Vector3 ToWorld(const Shape& s, Vector3 l) {
    return s.center + s.axis[0] * l.x + s.axis[1] * l.y + s.axis[2] * l.z;
}

// Ray (unit direction) against a sphere, from outside; false when o lies inside.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t) {
    const Vector3 oc = o - c;
    const float b = Vector3::Dot(oc, d);
    const float cc = Vector3::Dot(oc, oc) - r * r;
    if (cc <= 0.0f) return false;
    // From outside, a ray heading away from the centre can't meet the sphere.
    if (b > 0.0f) return false;
    const float disc = b * b - cc;
    if (disc < 0.0f) return false;
    // The nearer root is the entry: from 5 away, straight at a sphere of radius 1, b = -5, cc = 24
    // and disc = 1, so t = 4.
    t = -b - std::sqrt(disc);
    return t >= 0.0f;
}

// Ray against the side of the cylinder of radius r around segment [a, b], from outside.
bool RayCylinder(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r, float& t) {
    const Vector3 ab = b - a, m = o - a;
    const float dd = Vector3::Dot(ab, ab);
    // A segment without length has no side; the end spheres in RayCapsule answer for it.
    if (dd <= 0.0f) return false;
    const float md = Vector3::Dot(m, ab), nd = Vector3::Dot(d, ab);
    const float mn = Vector3::Dot(m, d);
    // The quadratic is multiplied through by dd, which saves normalising ab. With a = (0, 0, 0), b
    // = (0, 2, 0), r = 0.5 and a ray from (-3, 1, 0) along x: A = 4, B = -12, c = 35, disc = 4, so
    // tt = 10/4 = 2.5.
    const float A = dd - nd * nd;
    if (A <= 1e-9f * dd) return false;  // parallel to the axis: the end caps answer
    const float k = Vector3::Dot(m, m) - r * r;
    const float c = dd * k - md * md;
    const float B = dd * mn - nd * md;
    const float disc = B * B - A * c;
    if (disc < 0.0f) return false;
    const float tt = (-B - std::sqrt(disc)) / A;
    if (tt < 0.0f) return false;
    // The place along the axis, scaled so that the segment runs from 0 to dd. A crossing past
    // either end belongs to the end spheres.
    const float along = md + tt * nd;
    if (along < 0.0f || along > dd) return false;
    t = tt;
    return true;
}

// A swept sphere against a capsule of radius r around [a, b], from outside.
bool RayCapsule(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r, float maxDistance,
                Sweep& hit) {
    // The capsule is the union of a cylinder side and two end spheres, so the earliest of the
    // three entries is its surface.
    float best = kInf, t = 0.0f;
    if (RayCylinder(o, d, a, b, r, t) && t < best) best = t;
    if (RaySphere(o, d, a, r, t) && t < best) best = t;
    if (RaySphere(o, d, b, r, t) && t < best) best = t;
    if (!(best <= maxDistance)) return false;
    const Vector3 at = o + d * best;
    const Vector3 q = ClosestOnSegment(a, b, at);
    Vector3 n = at - q;
    // The offset from the axis has no direction when it is zero, as with a zero radius, so the
    // normal then faces back along the ray.
    n = n.sqrMagnitude() > 0.0f ? n.normalized() : -d;
    hit.distance = best;
    hit.normal = n;
    // This point lies on the segment, not on the surface. SphereSweep moves it out by the
    // collider's radius; SweepBox keeps it, because there the segment is the box's own edge.
    hit.point = q;
    return true;
}

// Treats the sphere as a point against the box grown by r on each side, then corrects for that
// grown box having square edges where the true swept shape is rounded. A flat-face entry is taken
// directly; otherwise the edges are tested as capsules.
bool SweepBox(const Shape& s, Vector3 o, float r, Vector3 d, float maxDistance, Sweep& hit) {
    const Vector3 ol = ToLocal(s, o);
    const Vector3 dl{Vector3::Dot(d, s.axis[0]), Vector3::Dot(d, s.axis[1]),
                     Vector3::Dot(d, s.axis[2])};
    // tNear is the latest entry into the three slabs and tFar the earliest exit; once they cross,
    // the ray misses.
    float tNear = -kInf, tFar = kInf;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float e = s.half[i] + r;
        // A ray parallel to this slab stays in it or out of it for its whole length, and dividing
        // by dl[i] would be meaningless.
        if (std::abs(dl[i]) < 1e-12f) {
            if (ol[i] < -e || ol[i] > e) return false;
            continue;
        }
        float t1 = (-e - ol[i]) / dl[i], t2 = (e - ol[i]) / dl[i];
        // Moving up the axis, the ray enters by the lower face, whose outward normal is negative;
        // a swap means the upper face. With half 1, r 0.5, ol -4 and dl 1, t1 = 2.5, t2 = 5.5 and
        // the sign is -1.
        float sg = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            sg = 1.0f;
        }
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
            sign = sg;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (tFar < 0.0f || tNear > maxDistance) return false;
    if (tNear >= 0.0f && axis >= 0) {
        const Vector3 p = ol + dl * tNear;
        // Counts the axes on which the sphere's centre is beyond the real box. One means it meets
        // a flat face; two or more, such as (-1.5, 1.2, 0) against half 1, put it by an edge or
        // corner. The tolerance keeps rounding from counting a point on the surface.
        int outside = 0;
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i]) > s.half[i] * (1.0f + 1e-6f) + 1e-6f) ++outside;
        if (outside <= 1) {
            Vector3 face = p;
            // Pulls the centre back onto the box itself, so the point is the contact and not a
            // spot on the grown box.
            for (int i = 0; i < 3; ++i) face[i] = std::clamp(face[i], -s.half[i], s.half[i]);
            hit.distance = tNear;
            hit.normal = s.axis[axis] * sign;
            hit.point = ToWorld(s, face);
            return true;
        }
    }
    // Without a radius nothing is rounded, and the slab test above was the whole answer.
    if (r <= 0.0f) return false;
    // The rounded edges and corners: capsules of radius r along the twelve edges.
    bool found = false;
    Sweep best;
    best.distance = kInf;
    for (int i = 0; i < 3; ++i) {
        // For the edges along axis i, the signs sj and sk pick the four parallel ones. The
        // capsules' round ends also cover the corners.
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (int sj = -1; sj <= 1; sj += 2) {
            for (int sk = -1; sk <= 1; sk += 2) {
                Vector3 la, lb;
                la[i] = -s.half[i];
                lb[i] = s.half[i];
                la[j] = lb[j] = s.half[j] * static_cast<float>(sj);
                la[k] = lb[k] = s.half[k] * static_cast<float>(sk);
                Sweep h;
                if (RayCapsule(o, d, ToWorld(s, la), ToWorld(s, lb), r, maxDistance, h) &&
                    h.distance < best.distance) {
                    best = h;
                    found = true;
                }
            }
        }
    }
    if (found) hit = best;
    return found;
}

// The points of segments [p1, q1] and [p2, q2] nearest each other.
void ClosestSegments(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2, Vector3& c1, Vector3& c2) {
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
    float s = 0.0f, t = 0.0f;
    // Near-zero lengths are handled apart because a and e are divisors below; spheres arrive here
    // as such points.
    if (a <= 1e-12f && e <= 1e-12f) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Vector3::Dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Vector3::Dot(d1, d2);
            const float denom = a * e - b * b;
            // Best s on the endless lines, clamped to the first segment. Parallel lines have denom
            // 0 and no single best s, so 0 serves and t follows from it.
            s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t moves the target to an end of the second segment, so s has to be worked
            // out again for that end; the old s belonged to the unclamped t.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

float PlaneDistance(const Shape& s, Vector3 p) {
    return Vector3::Dot(p - s.center, s.normal);
}

// The box's deepest point below a plane of normal n.
Vector3 BoxSupport(const Shape& box, Vector3 n) {
    Vector3 p = box.center;
    // Steps along each axis in the sense that goes against n, ending at a corner. An axis square
    // to n may go either way, as both corners are equally deep.
    for (int i = 0; i < 3; ++i)
        p -= box.axis[i] * (box.half[i] * (Vector3::Dot(box.axis[i], n) >= 0.0f ? 1.0f : -1.0f));
    return p;
}

// Separating axis test: two boxes are apart exactly when their projections leave a gap on a face
// normal of either or on a cross product of their edges, 3 + 3 + 9 = 15 axes at most.
bool BoxesOverlap(const Shape& x, const Shape& y) {
    Vector3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = x.axis[i];
    for (int i = 0; i < 3; ++i) axes[n++] = y.axis[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vector3 c = Vector3::Cross(x.axis[i], y.axis[j]);
            // Parallel edges give a cross product near zero, which has no usable direction; the
            // face normals already cover that case.
            if (c.sqrMagnitude() > 1e-10f) axes[n++] = c.normalized();
        }
    const Vector3 d = y.center - x.center;
    for (int k = 0; k < n; ++k) {
        const Vector3 a = axes[k];
        float rx = 0.0f, ry = 0.0f;
        for (int i = 0; i < 3; ++i) {
            rx += x.half[i] * std::abs(Vector3::Dot(x.axis[i], a));
            ry += y.half[i] * std::abs(Vector3::Dot(y.axis[i], a));
        }
        // rx and ry are the boxes' half widths along a. Aligned boxes of half 1 with centres 2.5
        // apart fail here, as 2.5 > 2; at exactly 2 they touch and count as overlapping.
        if (std::abs(Vector3::Dot(d, a)) > rx + ry) return false;
    }
    return true;
}

}  // namespace

// Returns false for a collider type it doesn't know or a mesh without bounds. Only the fields that
// the kind uses are written, so the rest of s keeps what it held.
bool ShapeOf(const Collider& c, Shape& s) {
    const Transform* t = c.transform();
    if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
        CapsuleAround(t, cc->center, cc->radius, cc->height, 1, s);
        return true;
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        const Vector3 scale = t->lossyScale();
        s.kind = Kind::Sphere;
        s.center = t->TransformPoint(sphere->center);
        s.radius =
            sphere->radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        s.a = s.b = s.center;
        return true;
    }
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        CapsuleAround(t, capsule->center, capsule->radius, capsule->height, capsule->direction, s);
        return true;
    }
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        BoxAround(t, box->center, box->size, s);
        return true;
    }
    if (dynamic_cast<const PlaneCollider*>(&c)) {
        s.kind = Kind::Plane;
        s.center = t->position();
        s.normal = t->up().normalized();
        return true;
    }
    // A mesh is stood in for by the box of its world bounds. The axes aren't written here, so s
    // must arrive with the world axes in place.
    if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        Vector3 lo, hi;
        if (!mesh->WorldBounds(lo, hi)) return false;
        s.kind = Kind::Box;
        s.center = (lo + hi) * 0.5f;
        s.half = (hi - lo) * 0.5f;
        return true;
    }
    return false;
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    const Vector3 ab = b - a;
    const float dd = Vector3::Dot(ab, ab);
    if (dd <= 0.0f) return a;
    // The clamp keeps the foot of the perpendicular on the segment: for (0, 0, 0) to (4, 0, 0) and
    // p = (6, 1, 0), 24/16 = 1.5 becomes 1, which is b.
    return a + ab * std::clamp(Vector3::Dot(p - a, ab) / dd, 0.0f, 1.0f);
}

// A point inside the solid comes back unchanged, so its distance is 0 and Overlaps holds for it at
// any radius from zero up.
Vector3 ClosestPoint(const Shape& s, Vector3 p) {
    switch (s.kind) {
        case Kind::Sphere:
        case Kind::Capsule: {
            const Vector3 q = ClosestOnSegment(s.a, s.b, p);
            const Vector3 d = p - q;
            if (d.sqrMagnitude() <= s.radius * s.radius) return p;
            return q + d.normalized() * s.radius;
        }
        case Kind::Box: {
            Vector3 l = ToLocal(s, p);
            for (int i = 0; i < 3; ++i) l[i] = std::clamp(l[i], -s.half[i], s.half[i]);
            return ToWorld(s, l);
        }
        case Kind::Plane: {
            const float h = PlaneDistance(s, p);
            return h <= 0.0f ? p : p - s.normal * h;
        }
    }
    return p;
}

bool Overlaps(const Shape& s, Vector3 c, float r) {
    if (s.kind == Kind::Plane) return PlaneDistance(s, c) <= r;
    // Touching counts as overlap. Squaring loses the sign of r, so a negative radius has to be
    // turned away before this call.
    return (ClosestPoint(s, c) - c).sqrMagnitude() <= r * r;
}

bool SphereSweep(const Shape& s, Vector3 o, float r, Vector3 d, float maxDistance, Sweep& hit) {
    // Written negated so that NaN is turned away along with negative distances.
    if (!(maxDistance >= 0.0f)) return false;
    switch (s.kind) {
        case Kind::Sphere:
        case Kind::Capsule: {
            // Growing the collider by r lets the sphere travel as a point. Head on from 5 away,
            // radii 1 and 0.5 meet at distance 3.5, and the point below ends 1 from the centre.
            if (!RayCapsule(o, d, s.a, s.b, s.radius + r, maxDistance, hit)) return false;
            // The contact lies on the collider's surface, not on the inflated one.
            hit.point = hit.point + hit.normal * s.radius;
            return true;
        }
        case Kind::Box:
            return SweepBox(s, o, r, d, maxDistance, hit);
        case Kind::Plane: {
            // The gap between the sphere's lowest point and the plane. Each unit of travel closes
            // it by into, so a gap of 2 at 45 degrees takes 2 / 0.707, about 2.83.
            const float h = PlaneDistance(s, o) - r;
            if (h <= 0.0f) return false;
            const float into = -Vector3::Dot(d, s.normal);
            if (into <= 0.0f) return false;
            const float t = h / into;
            if (t > maxDistance) return false;
            hit.distance = t;
            hit.normal = s.normal;
            hit.point = o + d * t - s.normal * r;
            return true;
        }
    }
    return false;
}

// Returns how far the sphere reaches into the shape, negative for a gap. Moving the sphere along
// pushNormal by a positive depth brings it to touching; both outputs are also set when there is a
// gap.
float SphereDepth(const Shape& s, Vector3 c, float r, Vector3& pushNormal, Vector3& point) {
    switch (s.kind) {
        case Kind::Sphere:
        case Kind::Capsule: {
            const Vector3 q = ClosestOnSegment(s.a, s.b, c);
            const Vector3 d = c - q;
            const float len = d.magnitude();
            // A centre on the axis has no way out of its own, so up is chosen to keep the normal
            // at unit length.
            pushNormal = len > 1e-6f ? d / len : Vector3::up();
            point = q + pushNormal * s.radius;
            return r + s.radius - len;
        }
        case Kind::Box: {
            const Vector3 l = ToLocal(s, c);
            Vector3 clamped = l;
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                clamped[i] = std::clamp(l[i], -s.half[i], s.half[i]);
                if (clamped[i] != l[i]) inside = false;
            }
            if (!inside) {
                point = ToWorld(s, clamped);
                const Vector3 d = c - point;
                const float len = d.magnitude();
                pushNormal = len > 1e-6f ? d / len : Vector3::up();
                return r - len;
            }
            // Inside: out through the nearest face.
            int best = 0;
            float pen = kInf;
            for (int i = 0; i < 3; ++i) {
                // The distance to the nearer face on this axis; the smallest one gives the
                // shortest way out. With half 1, l 0.8 and r 0.5, pen is 0.2 and the depth 0.7,
                // which carries the whole sphere past the face.
                const float p = s.half[i] - std::abs(l[i]);
                if (p < pen) {
                    pen = p;
                    best = i;
                }
            }
            const float sg = l[best] >= 0.0f ? 1.0f : -1.0f;
            pushNormal = s.axis[best] * sg;
            Vector3 face = l;
            face[best] = s.half[best] * sg;
            point = ToWorld(s, face);
            return r + pen;
        }
        case Kind::Plane: {
            const float h = PlaneDistance(s, c);
            pushNormal = s.normal;
            point = c - s.normal * h;
            return r - h;
        }
    }
    return -kInf;
}

// Finds the point of the capsule's segment that lies deepest in the shape, then measures a sphere
// of radius r there. The depth and outputs thus mean the same as in SphereDepth, and segmentPoint
// tells where along the capsule they apply.
float CapsuleDepth(const Shape& s, Vector3 a, Vector3 b, float r, Vector3& pushNormal,
                   Vector3& point, Vector3& segmentPoint) {
    switch (s.kind) {
        case Kind::Sphere:
        case Kind::Capsule: {
            Vector3 mine, theirs;
            ClosestSegments(a, b, s.a, s.b, mine, theirs);
            segmentPoint = mine;
            return SphereDepth(s, mine, r, pushNormal, point);
        }
        case Kind::Plane:
            // Height over a plane changes evenly along the segment, so the lowest point is an end;
            // a level capsule takes a.
            segmentPoint = PlaneDistance(s, a) <= PlaneDistance(s, b) ? a : b;
            return SphereDepth(s, segmentPoint, r, pushNormal, point);
        case Kind::Box: {
            // The depth along the segment is concave (the box is convex): a ternary search
            // finds the deepest point.
            float lo = 0.0f, hi = 1.0f;
            Vector3 n, p;
            // Each round keeps two thirds of the range, so 28 rounds narrow it to about 0.00001 of
            // the segment's length. n and p are scratch here; the last call sets the real outputs.
            for (int it = 0; it < 28; ++it) {
                const float m1 = lo + (hi - lo) / 3.0f, m2 = hi - (hi - lo) / 3.0f;
                const float d1 = SphereDepth(s, a + (b - a) * m1, r, n, p);
                const float d2 = SphereDepth(s, a + (b - a) * m2, r, n, p);
                if (d1 < d2)
                    lo = m1;
                else
                    hi = m2;
            }
            segmentPoint = a + (b - a) * ((lo + hi) * 0.5f);
            return SphereDepth(s, segmentPoint, r, pushNormal, point);
        }
    }
    return -kInf;
}

bool ShapesOverlap(const Shape& x, const Shape& y, Vector3& point) {
    if (x.kind == Kind::Plane && y.kind == Kind::Plane) return false;
    // Puts the plane first, so the cases below handle it in x alone. The swapped call can't swap
    // again, as its y is no plane.
    if (y.kind == Kind::Plane && x.kind != Kind::Plane) return ShapesOverlap(y, x, point);
    Vector3 n, p, seg;
    if (x.kind == Kind::Plane) {
        if (y.kind == Kind::Box) {
            // If the deepest corner is above the plane, the whole box is.
            const Vector3 deep = BoxSupport(y, x.normal);
            if (PlaneDistance(x, deep) > 0.0f) return false;
            point = deep;
            return true;
        }
        if (CapsuleDepth(x, y.a, y.b, y.radius, n, p, seg) < 0.0f) return false;
        point = p;
        return true;
    }
    if (x.kind == Kind::Box && y.kind == Kind::Box) {
        if (!BoxesOverlap(x, y)) return false;
        // The midpoint of the centres is a rough contact place; it need not lie on either surface.
        point = (x.center + y.center) * 0.5f;
        return true;
    }
    if (x.kind == Kind::Box || y.kind == Kind::Box) {
        const Shape& box = x.kind == Kind::Box ? x : y;
        const Shape& round = x.kind == Kind::Box ? y : x;
        // A depth of 0 is a touch and counts as overlap. The point comes from the box's surface.
        if (CapsuleDepth(box, round.a, round.b, round.radius, n, p, seg) < 0.0f) return false;
        point = p;
        return true;
    }
    Vector3 cx, cy;
    // Two round shapes overlap when their axes come within the summed radii: with radii 1 and 0.5
    // and a gap of 1.4, 1.96 stays under 2.25. The point reported is midway between the axes.
    ClosestSegments(x.a, x.b, y.a, y.b, cx, cy);
    const float r = x.radius + y.radius;
    if ((cx - cy).sqrMagnitude() > r * r) return false;
    point = (cx + cy) * 0.5f;
    return true;
}

}  // namespace engine::shapes
