#pragma once
// Unit quaternions for rotations, in the engine's left-handed, Y-up frame: a positive angle
// about an axis turns clockwise when looking along the axis (Euler(0, 90, 0) turns forward
// to right).
// Euler angles are applied Z, then X, then Y: Euler(x, y, z) = AngleAxis(y, up) *
// AngleAxis(x, right) * AngleAxis(z, forward); eulerAngles() reads them back in [0, 360).
// == compares approximately: Dot(a, b) > 1 - 1e-6, so q and -q (the same rotation) compare
// unequal, as in the engine. Equals() compares exactly.

#include <iosfwd>
#include <string>

#include "engine/math/vector.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Angles in degrees.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
    // Identity for a zero axis.
    static Quaternion AngleAxis(float angle, Vector3 axis);
    // A rotation whose forward is `forward` and whose up lies in the plane of forward and
    // `upwards`. Identity for a zero forward. When forward is parallel to upwards the result is
    // FromToRotation(Vector3::forward(), forward).
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    // Shortest rotation taking the direction `from` to `to`; identity if either is zero.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Inverse(Quaternion q);
    static float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations (from |dot|, so q and -q are 0 apart).
    static float Angle(Quaternion a, Quaternion b);
    // Interpolations take the short way round; t clamped except in the Unclamped forms.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Component-wise, sign-aligned and normalised.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // Turns `from` toward `to` by at most maxDegreesDelta; `to` itself once within reach.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // Identity for a (nearly) zero quaternion.
    static Quaternion Normalize(Quaternion q);

    Vector3 eulerAngles() const;
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    // Angle in degrees [0, 360] and unit axis; axis (1, 0, 0) for the identity.
    void ToAngleAxis(float& angle, Vector3& axis) const;
    void Set(float nx, float ny, float nz, float nw) { x = nx, y = ny, z = nz, w = nw; }
    bool Equals(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    float& operator[](int i);
    float operator[](int i) const;
};

// a * b applies b first, then a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Vector3 operator*(Quaternion q, Vector3 v);
inline bool operator==(Quaternion a, Quaternion b) {
    return Quaternion::Dot(a, b) > 1.0f - 1e-6f;
}

// "(x.x, y.y, z.z, w.w)" with one decimal, and with a fixed number of decimals.
std::string ToString(Quaternion q);
std::string ToString(Quaternion q, int decimals);
std::ostream& operator<<(std::ostream& os, Quaternion q);

}  // namespace engine
