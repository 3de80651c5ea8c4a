/*
 * Implements the vector operations that the header only declares: checked indexing, interpolation,
 * stepping toward a target, projection, angles, spring smoothing and text output. Code that
 * divides by a vector's length first tests for a vector too short to have a direction and takes a
 * fallback, such as zero, a plain lerp or the unchanged input. The functions that rotate split
 * each vector into unit direction and magnitude, get an axis from the cross product, turn the
 * direction with one shared helper and then scale it back. No state is kept between calls; the
 * smoothing velocity belongs to the caller.
 */
#include "engine/math/vector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <stdexcept>

namespace engine {

namespace {

// Being noreturn lets the indexers end with this call and no return statement after it.
[[noreturn]] void BadIndex(int i) {
    throw std::out_of_range("vector index out of range: " + std::to_string(i));
}

std::string Format(std::initializer_list<float> values, int decimals) {
    std::string out = "(";
    char buf[64];
    bool first = true;
    for (float v : values) {
        // snprintf cuts text that is too long instead of overrunning buf. The largest float has 39
        // digits before the point, so with a sign, the point and seven decimals it takes 48
        // characters and fits.
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
        // -0.01 at one decimal prints "0.0", not "-0.0".
        const char* text = buf;
        // The sign goes only when nothing but zeros and the point follow it. For "-0.0" strspn
        // matches all three remaining characters; for "-0.1" it matches two of three and for
        // "-inf" none, so those keep their sign.
        if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1)) ++text;
        if (!first) out += ", ";
        out += text;
        first = false;
    }
    return out + ")";
}

}  // namespace

// ---- Vector2 ----

float& Vector2::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
    }
    BadIndex(i);
}

float Vector2::operator[](int i) const {
    // The cast only reaches the switch in the non-const overload. The element is read and returned
    // by value, so the const object is not written.
    return const_cast<Vector2&>(*this)[i];
}

Vector2 Vector2::normalized() const {
    float mag = magnitude();
    // Testing before dividing keeps a zero vector from becoming 0/0. A NaN magnitude fails the
    // comparison too, so it also gives zero.
    return mag > kNormalizeEpsilon ? *this / mag : zero();
}

float Vector2::Distance(Vector2 a, Vector2 b) {
    return (a - b).magnitude();
}
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
    // At t = 0 this is exactly a. Values outside 0..1 extrapolate: from 0 to 10, t = 1.5 gives 15.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 to = target - current;
    float sqr = to.sqrMagnitude();
    // The zero test prevents a division by zero below. The sign test is needed because squaring
    // hides a negative step, which must move away from the target instead of landing on it.
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
        return target;
    // From (0, 0) to (3, 4) with a step of 2, the direction is (0.6, 0.8) and the result (1.2,
    // 1.6). A step of -2 gives (-1.2, -1.6).
    return current + to / std::sqrt(sqr) * maxDistanceDelta;
}

Vector2 Vector2::Min(Vector2 a, Vector2 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}
Vector2 Vector2::Max(Vector2 a, Vector2 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sqr = v.sqrMagnitude();
    // Squares are compared so that the root is taken only when shortening is needed: (3, 4)
    // limited to 2.5 has 25 > 6.25 and becomes (1.5, 2).
    if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
    return v;
}

Vector2 Vector2::Reflect(Vector2 inDirection, Vector2 inNormal) {
    // inNormal must have unit length, since nothing here divides by it. (1, -1) on the normal (0,
    // 1) has a dot of -1, so 2 * (0, 1) is added, giving (1, 1).
    return -2.0f * Dot(inNormal, inDirection) * inNormal + inDirection;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the quotient of parallel vectors slightly past 1, where acos returns NaN;
    // the clamp prevents that.
    float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // The sign comes from the z component of the 3D cross product. From (1, 0) to (0, 1) it is 1,
    // so the result is +90; swapping the arguments gives -90.
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // Runs the 3D spring in the z = 0 plane. Every term in z starts at zero and stays there, so
    // dropping it afterwards loses nothing.
    Vector3 v{currentVelocity.x, currentVelocity.y, 0.0f};
    Vector3 r =
        Vector3::SmoothDamp(Vector3(current), Vector3(target), v, smoothTime, maxSpeed, deltaTime);
    // The 3D call updated the local v, so the new velocity has to be copied back for the caller's
    // next step.
    currentVelocity = Vector2(v);
    return Vector2(r);
}

// ---- Vector2Int ----

int& Vector2Int::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
    }
    BadIndex(i);
}

int Vector2Int::operator[](int i) const {
    return const_cast<Vector2Int&>(*this)[i];
}

Vector2Int Vector2Int::Min(Vector2Int a, Vector2Int b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}
Vector2Int Vector2Int::Max(Vector2Int a, Vector2Int b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}
Vector2Int Vector2Int::FloorToInt(Vector2 v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)};
}
Vector2Int Vector2Int::CeilToInt(Vector2 v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)};
}
Vector2Int Vector2Int::RoundToInt(Vector2 v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)};
}

void Vector2Int::Clamp(Vector2Int min, Vector2Int max) {
    // The upper limit is applied first, so min wins if the limits are crossed: x = 5 with min 3
    // and max 1 goes to 1, then to 3.
    x = std::max(min.x, std::min(max.x, x));
    y = std::max(min.y, std::min(max.y, y));
}

// ---- Vector3 ----

float& Vector3::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
    }
    BadIndex(i);
}

float Vector3::operator[](int i) const {
    return const_cast<Vector3&>(*this)[i];
}

Vector3 Vector3::normalized() const {
    float mag = magnitude();
    return mag > kNormalizeEpsilon ? *this / mag : zero();
}

float Vector3::Distance(Vector3 a, Vector3 b) {
    return (a - b).magnitude();
}
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

namespace {

// Rotates v about the unit axis by angle radians (Rodrigues).
Vector3 RotateAbout(Vector3 v, Vector3 axis, float angle) {
    // The axis must be unit length or the result is scaled as well as turned. Rotating right about
    // forward by a quarter turn leaves only the cross term, which is up.
    float c = std::cos(angle), s = std::sin(angle);
    return v * c + Vector3::Cross(axis, v) * s + axis * (Vector3::Dot(axis, v) * (1.0f - c));
}

// Any unit vector perpendicular to v (v unit).
Vector3 AnyPerpendicular(Vector3 v) {
    // The cross product shrinks toward zero as v nears the x axis, so below a sine of about 0.001
    // the y axis is used instead. One unit vector cannot be close to both, so the final
    // normalisation has a usable length.
    Vector3 p = Vector3::Cross(v, Vector3::right());
    if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::up());
    return p.normalized();
}

}  // namespace

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    float magA = a.magnitude(), magB = b.magnitude();
    // A vector this short has no direction to rotate, so both ends are blended linearly.
    if (magA <= kNormalizeEpsilon || magB <= kNormalizeEpsilon) return LerpUnclamped(a, b, t);
    Vector3 da = a / magA, db = b / magB;
    float dot = Mathf::Clamp(Dot(da, db), -1.0f, 1.0f);
    // For a = (2, 0, 0), b = (0, 4, 0) and t = 0.5, the angle is 90 degrees and the axis +z. The
    // direction turns by 45 degrees and the magnitude is 3, giving about (2.12, 2.12, 0).
    float angle = std::acos(dot);
    Vector3 axis = Cross(da, db);
    // The cross product of unit vectors has the sine of their angle as its length. Near zero it
    // gives no reliable axis, and the sign of dot tells parallel from opposite.
    if (axis.sqrMagnitude() < 1e-12f) {
        if (dot > 0.0f) return LerpUnclamped(a, b, t);  // same direction
        axis = AnyPerpendicular(da);                    // opposite: any great circle will do
    } else {
        axis = axis.normalized();
    }
    return RotateAbout(da, axis, angle * t) * Mathf::LerpUnclamped(magA, magB, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 to = target - current;
    float sqr = to.sqrMagnitude();
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + to / std::sqrt(sqr) * maxDistanceDelta;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    float magC = current.magnitude(), magT = target.magnitude();
    if (magC <= kNormalizeEpsilon || magT <= kNormalizeEpsilon)
        return MoveTowards(current, target, maxMagnitudeDelta);
    Vector3 dc = current / magC, dt = target / magT;
    // The angle is in radians, like maxRadiansDelta, whereas Angle returns degrees.
    float angle = std::acos(Mathf::Clamp(Dot(dc, dt), -1.0f, 1.0f));
    float mag = Mathf::MoveTowards(magC, magT, maxMagnitudeDelta);
    // Returning the target's own direction avoids rounding error and overshoot on the last step.
    // The zero test covers a negative maxRadiansDelta, which an angle of 0 would not satisfy.
    if (angle <= maxRadiansDelta || angle == 0.0f) return dt * mag;
    Vector3 axis = Cross(dc, dt);
    // Opposite directions have a vanishing cross product, so a perpendicular is picked to let the
    // turn start.
    axis = axis.sqrMagnitude() < 1e-12f ? AnyPerpendicular(dc) : axis.normalized();
    return RotateAbout(dc, axis, maxRadiansDelta) * mag;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3 Vector3::Max(Vector3 a, Vector3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sqr = v.sqrMagnitude();
    if (sqr > maxLength * maxLength) return v / std::sqrt(sqr) * maxLength;
    return v;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sqr = onNormal.sqrMagnitude();
    if (sqr < Mathf::Epsilon) return zero();
    // Dividing by the squared length means onNormal need not be unit: (3, 4, 0) onto (2, 0, 0)
    // gives 6 / 4 = 1.5 and so (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    float sqr = planeNormal.sqrMagnitude();
    // A normal this short defines no plane, so v comes back unchanged, unlike Project, which
    // returns zero.
    if (sqr < Mathf::Epsilon) return v;
    return v - planeNormal * (Dot(v, planeNormal) / sqr);
}

Vector3 Vector3::Reflect(Vector3 inDirection, Vector3 inNormal) {
    return -2.0f * Dot(inNormal, inDirection) * inNormal + inDirection;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    // Only the side that axis points to matters, not its length. From right to up the cross
    // product is forward, so axis forward gives +90 and back gives -90.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // Returning before any update leaves currentVelocity untouched on a paused frame and keeps
    // deltaTime from being a zero divisor later.
    if (deltaTime <= 0.0f) return current;
    // The scalar spring on the whole vector, with the speed limit on its length.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of exp(-x), cheap and always between 0 and 1 for positive x. At x =
    // 1 it is 1 / 2.715 = 0.3683, against 0.3679.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    // Kept because target is replaced below, while the overshoot test needs the real one.
    Vector3 originalTarget = target;
    // Limits how far away the spring believes the target is: maxSpeed 10 and smoothTime 0.5 allow
    // 5 units. An infinite maxSpeed leaves change as it is.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    // temp must be computed from the old velocity, before the next line overwrites it. With change
    // 10, no velocity, omega 2 and deltaTime 0.5, temp is 10, the new velocity about -7.37 and the
    // offset from target about 7.37.
    Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    Vector3 output = target + (change + temp) * decay;
    // Never pass the target.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        // output was just set to the target, so for finite values this is zero velocity and the
        // spring does not push past on the next call.
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
    normal = normal.normalized();
    // A unit normal is needed before the tangent is projected, so a degenerate one is replaced by
    // forward first.
    if (normal.sqrMagnitude() == 0.0f) normal = forward();
    tangent = ProjectOnPlane(tangent, normal).normalized();
    // The projection vanishes when the tangent was zero or parallel to the normal; a perpendicular
    // is then chosen.
    if (tangent.sqrMagnitude() == 0.0f) tangent = AnyPerpendicular(normal);
}

// ---- Vector3Int ----

int& Vector3Int::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
    }
    BadIndex(i);
}

int Vector3Int::operator[](int i) const {
    return const_cast<Vector3Int&>(*this)[i];
}

Vector3Int Vector3Int::Min(Vector3Int a, Vector3Int b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3Int Vector3Int::Max(Vector3Int a, Vector3Int b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
Vector3Int Vector3Int::FloorToInt(Vector3 v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
}
Vector3Int Vector3Int::CeilToInt(Vector3 v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
}
Vector3Int Vector3Int::RoundToInt(Vector3 v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
}

void Vector3Int::Clamp(Vector3Int min, Vector3Int max) {
    x = std::max(min.x, std::min(max.x, x));
    y = std::max(min.y, std::min(max.y, y));
    z = std::max(min.z, std::min(max.z, z));
}

// ---- Vector4 ----

float& Vector4::operator[](int i) {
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
    BadIndex(i);
}

float Vector4::operator[](int i) const {
    return const_cast<Vector4&>(*this)[i];
}

Vector4 Vector4::normalized() const {
    float mag = magnitude();
    return mag > kNormalizeEpsilon ? *this / mag : zero();
}

float Vector4::Distance(Vector4 a, Vector4 b) {
    return (a - b).magnitude();
}
Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) {
    // w is blended like the other components, so it is not held at 0 or 1.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
}

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
    Vector4 to = target - current;
    float sqr = to.sqrMagnitude();
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + to / std::sqrt(sqr) * maxDistanceDelta;
}

Vector4 Vector4::Min(Vector4 a, Vector4 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}
Vector4 Vector4::Max(Vector4 a, Vector4 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

Vector4 Vector4::Project(Vector4 a, Vector4 b) {
    float sqr = b.sqrMagnitude();
    if (sqr < Mathf::Epsilon) return zero();
    return b * (Dot(a, b) / sqr);
}

// ---- text ----

std::string ToString(Vector2 v, int decimals) {
    return Format({v.x, v.y}, decimals);
}
std::string ToString(Vector3 v, int decimals) {
    return Format({v.x, v.y, v.z}, decimals);
}
std::string ToString(Vector4 v, int decimals) {
    return Format({v.x, v.y, v.z, v.w}, decimals);
}
std::string ToString(Vector2 v) {
    return ToString(v, 1);
}
std::string ToString(Vector3 v) {
    return ToString(v, 1);
}
std::string ToString(Vector4 v) {
    return ToString(v, 1);
}
std::string ToString(Vector2Int v) {
    // Integers need neither decimals nor the negative zero handling, so they bypass Format.
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}
std::string ToString(Vector3Int v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

std::ostream& operator<<(std::ostream& os, Vector2 v) {
    // Seven decimals show differences near the 1e-5 limit of ==. 1.00002 prints as 1.0000200 here,
    // but as 1.0 in the default form.
    return os << ToString(v, 7);
}
std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << ToString(v, 7);
}
std::ostream& operator<<(std::ostream& os, Vector4 v) {
    return os << ToString(v, 7);
}
std::ostream& operator<<(std::ostream& os, Vector2Int v) {
    return os << ToString(v);
}
std::ostream& operator<<(std::ostream& os, Vector3Int v) {
    return os << ToString(v);
}

}  // namespace engine
