/*
 * Builds, blends and takes apart rotations held as quaternions. The builders work from half angles
 * or from an orthonormal basis, and the blends end in Normalize, which keeps rounding from
 * building up and turns unusable input into the identity. Slerp, Lerp and RotateTowards settle
 * their fraction first and then share the unclamped forms. Angles are degrees at the interface and
 * radians inside.
 */
#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace engine {

namespace {

// Dot products above this count as equal. In Angle, where the dot is the cosine of half the angle,
// that is about 0.16 degrees.
constexpr float kDotEqual = 1.0f - 1e-6f;

Quaternion Negated(Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

// Rotation with the given orthonormal columns (right, up, forward).
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Divide by the largest of the four candidates for stability.
    if (trace > 0.0f) {
        // The trace of a rotation matrix is 4w^2 - 1, so s is 4|w| and the off-diagonal
        // differences divided by s give x, y and z. For the identity the trace is 3, s is 4 and w
        // is 1.
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // Here s is 4|x|. A half turn about X has diagonal (1, -1, -1), so s is 4, x is 1 and w is
        // 0, a case where dividing by w would fail.
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

// Degrees in radians (double) to [0, 360) in float.
float WrapDegrees(double radians) {
    float deg = static_cast<float>(radians * (180.0 / 3.14159265358979323846));
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 on the next line.
    deg = std::fmod(deg, 360.0f);
    if (deg < 0.0f) deg += 360.0f;
    if (deg >= 360.0f) deg -= 360.0f;  // -tiny + 360 rounds to 360
    return deg;
}

// Expects a unit vector. The cross product with right vanishes when v lies along X, and up is then
// certain to be perpendicular.
Vector3 AnyPerpendicular(Vector3 v) {
    Vector3 p = Vector3::Cross(v, Vector3::right());
    if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::up());
    return p.normalized();
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    float hx = x * Mathf::Deg2Rad * 0.5f;
    float hy = y * Mathf::Deg2Rad * 0.5f;
    float hz = z * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    Quaternion qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    Quaternion qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
    Vector3 n = axis.normalized();
    // Tested after normalising, so any axis that normalized() reduces to zero also gives the
    // identity.
    if (n.sqrMagnitude() == 0.0f) return identity();
    float h = angle * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(upwards, f).normalized();
    if (r.sqrMagnitude() == 0.0f) return FromToRotation(Vector3::forward(), f);
    // f and r are already perpendicular unit vectors, so u needs no normalising.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    float d = Vector3::Dot(a, b);
    if (d >= kDotEqual) return identity();
    // For opposite directions both the cross product and 1 + d approach zero and no axis is left
    // to read, so any perpendicular serves for the half turn.
    if (d <= -kDotEqual) return AngleAxis(180.0f, AnyPerpendicular(a));
    // Half-way quaternion: (a x b, 1 + a.b) normalised has half the angle between a and b.
    Vector3 c = Vector3::Cross(a, b);
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

// Conjugate divided by the squared length, so it also inverts quaternions that are not unit: (0,
// 0, 0, 2) gives w = 2 / 4 = 0.5.
Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (n <= 0.0f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The cap at 1 keeps rounding from pushing acos out of its domain, which would give NaN.
    float dot = std::min(std::fabs(Dot(a, b)), 1.0f);
    return dot > kDotEqual ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float dot = Dot(a, b);
    if (dot < 0.0f) {
        // Negating all four components leaves the rotation unchanged but picks the shorter arc. At
        // t = 1 the result can therefore be -b, which == treats as different from b.
        b = Negated(b);
        dot = -dot;
    }
    if (dot > 0.9995f) return LerpUnclamped(a, b, t);  // nearly equal: sin(theta) ~ 0
    float theta = std::acos(std::min(dot, 1.0f));
    float s = std::sin(theta);
    // The weights keep the turning speed even. For rotations 90 degrees apart theta is 45 degrees,
    // and t = 0.5 gives both weights sin(22.5) / sin(45), about 0.541. A t outside 0..1 carries on
    // along the same arc.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Normalize(
        {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    // Align signs so the blend takes the short way round.
    if (Dot(a, b) < 0.0f) b = Negated(b);
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Arrival gives the target exactly, so callers can compare against it.
    if (angle == 0.0f || maxDegreesDelta >= angle) return to;
    // The fraction is the share of the remaining angle: 30 of 90 degrees gives t = 1/3. A negative
    // maxDegreesDelta gives a negative t and turns away from the target.
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float mag = std::sqrt(Dot(q, q));
    // An infinite or NaN length also falls back to the identity, so bad components don't spread
    // through later products.
    if (mag < Mathf::Epsilon || !std::isfinite(mag)) return identity();
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Vector3 Quaternion::eulerAngles() const {
    // Decompose R = Ry * Rx * Rz in double: the matrix entries used are
    //   m12 = -sin x, m02 = sin y cos x, m22 = cos y cos x, m10 = cos x sin z, m11 = cos x cos z.
    double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (n == 0.0) return Vector3::zero();
    double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    double m02 = 2.0 * (qx * qz + qw * qy);
    double m10 = 2.0 * (qx * qy + qw * qz);
    double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    double m12 = 2.0 * (qy * qz - qw * qx);
    double m20 = 2.0 * (qx * qz - qw * qy);
    double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    // Never negative, so pitch comes out within -90..90 before wrapping. Angles beyond that read
    // back as an equivalent triple: Euler(120, 0, 0) returns about (60, 180, 180).
    double cosX = std::sqrt(m02 * m02 + m22 * m22);
    double ex = std::atan2(-m12, cosX);
    double ey, ez;
    // Within about 0.03 degrees of straight up or down, m02, m22, m10 and m11 all shrink toward
    // zero and atan2 would read mostly rounding error.
    if (cosX > 5e-4) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Pitch at +-90: yaw and roll turn about the same axis; put it all in yaw.
        ey = std::atan2(-m20, m00);
        ez = 0.0;
    }
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    float w1 = Mathf::Clamp(q.w, -1.0f, 1.0f);
    angle = 2.0f * std::acos(w1) * Mathf::Rad2Deg;
    // This is the sine of the half angle, the length of the vector part. Near zero there is no
    // axis to recover, so right stands in; w near -1 still reports about 360 degrees.
    float s = std::sqrt(std::max(0.0f, 1.0f - w1 * w1));
    if (s < 1e-6f) {
        axis = Vector3::right();
        return;
    }
    axis = Vector3{q.x / s, q.y / s, q.z / s}.normalized();
}

float& Quaternion::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return w;
    }
    throw std::out_of_range("quaternion index out of range: " + std::to_string(i));
}

float Quaternion::operator[](int i) const {
    // The cast only reuses the index check; the value is read and returned by copy, so nothing is
    // written through it.
    return const_cast<Quaternion&>(*this)[i];
}

// Expands q into its rotation matrix and applies it without normalising, so q must be unit length.
// A 90 degree turn about Y has yy = wy = 1, which takes (0, 0, 1) to (1, 0, 0).
Vector3 operator*(Quaternion q, Vector3 v) {
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

std::string ToString(Quaternion q, int decimals) {
    return ToString(Vector4{q.x, q.y, q.z, q.w}, decimals);
}
std::string ToString(Quaternion q) {
    return ToString(q, 1);
}
std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << ToString(q, 7);
}

}  // namespace engine
