/*
 * Defines small value types for positions, directions and grid cells, with their arithmetic
 * written inline and the longer algorithms left to the source file. Float vectors share two
 * tolerances, one for normalising and one for ==, while integer vectors stay exact and have no
 * normalisation. Operators and static functions take their operands by value and return new
 * vectors; compound assignments, Set, Normalize and Clamp change the object itself. Conversions
 * between dimensions and from int to float are explicit, so losing a component takes a visible
 * cast. Smoothing and OrthoNormalize also write results through reference parameters.
 */
#pragma once
// 2-, 3- and 4-component vectors, float and int. Plain aggregates: Vector3{1, 2, 3}.
// == and != compare approximately, as the engine does: squared distance below 1e-10 (that is,
// closer than 1e-5). Equals() compares exactly. Int vectors compare exactly.
// normalized() of a vector of magnitude <= 1e-5 is zero.

#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/mathf.h"

namespace engine {

// Vector2 declares a conversion to Vector3 before that type is defined. A declaration accepts an
// incomplete return type; only the body needs the full one.
struct Vector3;
struct Vector4;

// Below this magnitude a vector normalises to zero.
inline constexpr float kNormalizeEpsilon = 1e-5f;
// Squared distance under which two vectors compare equal.
inline constexpr float kVectorEqualSqr = 1e-5f * 1e-5f;

// Brace initialisation fills the members in declaration order, so reordering them or adding a
// constructor would change or break existing Vector2{a, b} uses.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    // The constants are functions because a class cannot hold a constexpr static member of its own
    // type while it is still incomplete.
    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    // Index 0 is x and 1 is y; any other value throws std::out_of_range. The reference allows v[1]
    // = 3, while the const overload returns a copy.
    float& operator[](int i);
    float operator[](int i) const;

    // Cheaper than magnitude() and enough for comparing lengths, provided the other side is
    // squared too.
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const;
    // Changes this vector in place; normalized() leaves it alone and returns the result.
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny) { x = nx, y = ny; }
    // Unlike ==, this tells apart vectors that differ by one rounding step. It treats 0 and -0 as
    // equal, and NaN as unequal even to itself.
    bool Equals(const Vector2& o) const { return x == o.x && y == o.y; }
    // Keeps x and y; z = 0.
    explicit operator Vector3() const;

    // Equals the product of the lengths and the cosine of the angle: positive when the vectors
    // point the same way, 0 when perpendicular, negative when opposed.
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b);
    static float SqrMagnitude(Vector2 v) { return v.sqrMagnitude(); }
    // t is clamped to 0..1, so the result stays between a and b; LerpUnclamped carries on beyond
    // them.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
    // The step is a length, not a fraction as in Lerp, so repeated calls arrive: 10 units at 3 per
    // call pass 3, 6 and 9, then land exactly on target.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Works per component, so the result may be neither argument: Min of (1, 5) and (3, 2) is (1,
    // 2).
    static Vector2 Min(Vector2 a, Vector2 b);
    static Vector2 Max(Vector2 a, Vector2 b);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    static Vector2 Reflect(Vector2 inDirection, Vector2 inNormal);
    // A quarter turn counter-clockwise that keeps the length: (1, 0) becomes (0, 1).
    static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    // Unsigned angle in degrees; 0 when either vector is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to);
    // Counter-clockwise positive.
    static float SignedAngle(Vector2 from, Vector2 to);
    // currentVelocity carries the motion from one call to the next. Keep one variable per smoothed
    // value, pass it to each call and let only this function change it in between.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);

    // The comma operators run left to right and yield *this. Taking o by value keeps v -= v
    // correct, since x changes before y is computed.
    constexpr Vector2& operator+=(Vector2 o) { return x += o.x, y += o.y, *this; }
    constexpr Vector2& operator-=(Vector2 o) { return x -= o.x, y -= o.y, *this; }
    constexpr Vector2& operator*=(float s) { return x *= s, y *= s, *this; }
    // s is a copy, so v /= v.x divides both components by the original x.
    constexpr Vector2& operator/=(float s) { return x /= s, y /= s, *this; }
    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    // Multiplies component by component, the same as Scale; use Dot for the scalar product.
    friend constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // There is no zero check: floating-point division by 0 gives infinities or NaN, so callers
    // test s when it can be zero.
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    friend constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
    friend bool operator==(Vector2 a, Vector2 b) {
        // The limit applies to the whole distance, not to each component. A difference of (6e-6,
        // 6e-6) has a squared length of 7.2e-11 and is equal; (8e-6, 8e-6) has 1.28e-10 and is
        // not. Equality therefore does not chain: a == b and b == c do not imply a == c.
        return (a - b).sqrMagnitude() < kVectorEqualSqr;
    }
};

// Exact integer counterpart, suited to cells and pixel coordinates. Its arithmetic is plain int
// arithmetic, so results must fit in an int.
struct Vector2Int {
    int x = 0;
    int y = 0;

    static constexpr Vector2Int zero() { return {0, 0}; }
    static constexpr Vector2Int one() { return {1, 1}; }
    static constexpr Vector2Int up() { return {0, 1}; }
    static constexpr Vector2Int down() { return {0, -1}; }
    static constexpr Vector2Int left() { return {-1, 0}; }
    static constexpr Vector2Int right() { return {1, 0}; }

    int& operator[](int i);
    int operator[](int i) const;

    // The sum is formed in int, which bounds the components: 46340 squared still fits in 32 bits,
    // 46341 squared does not.
    int sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    // Floats hold whole numbers exactly only up to 2^24 = 16777216; larger components may be
    // rounded.
    explicit operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    static float Distance(Vector2Int a, Vector2Int b) {
        // Subtracts in int and then uses magnitude(), so the squared distance must fit in an int.
        return Vector2Int{a.x - b.x, a.y - b.y}.magnitude();
    }
    static Vector2Int Min(Vector2Int a, Vector2Int b);
    static Vector2Int Max(Vector2Int a, Vector2Int b);
    static Vector2Int Scale(Vector2Int a, Vector2Int b) { return {a.x * b.x, a.y * b.y}; }
    // Each component is converted separately by the Mathf function of the same name, which sets
    // the rounding rule.
    static Vector2Int FloorToInt(Vector2 v);
    static Vector2Int CeilToInt(Vector2 v);
    static Vector2Int RoundToInt(Vector2 v);
    // Each component clamped into [min, max].
    void Clamp(Vector2Int min, Vector2Int max);

    // Compares member by member with no tolerance. The compiler derives != from it, as it does for
    // the float types.
    friend constexpr bool operator==(Vector2Int, Vector2Int) = default;
    constexpr Vector2Int& operator+=(Vector2Int o) { return x += o.x, y += o.y, *this; }
    constexpr Vector2Int& operator-=(Vector2Int o) { return x -= o.x, y -= o.y, *this; }
    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
        return {a.x + b.x, a.y + b.y};
    }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
        return {a.x - b.x, a.y - b.y};
    }
    friend constexpr Vector2Int operator-(Vector2Int a) { return {-a.x, -a.y}; }
    friend constexpr Vector2Int operator*(Vector2Int a, int s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2Int operator*(int s, Vector2Int a) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2Int operator*(Vector2Int a, Vector2Int b) {
        return {a.x * b.x, a.y * b.y};
    }
    // Rounds toward zero, not down: (-3, 3) / 2 is (-1, 1). For cells with negative coordinates,
    // that puts -1 / 2 in cell 0. s must not be 0.
    friend constexpr Vector2Int operator/(Vector2Int a, int s) { return {a.x / s, a.y / s}; }
};

// Truncating division, as integer division in C++.

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    // forward is +z and up is +y, with right as +x; code that builds rotations or axes depends on
    // this choice.
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }
    // A starting value for a running Min, since any finite point replaces it. Test for it with
    // Equals: == subtracts first, and infinity minus infinity is NaN, which never compares as
    // equal.
    static constexpr Vector3 positiveInfinity() {
        return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    }
    // The matching start for a running Max.
    static constexpr Vector3 negativeInfinity() {
        return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
    }

    // Valid indices are 0 to 2 for x, y and z; others throw std::out_of_range.
    float& operator[](int i);
    float operator[](int i) const;

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny, float nz) { x = nx, y = ny, z = nz; }
    bool Equals(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    // Drops z.
    explicit operator Vector2() const { return {x, y}; }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The usual formula; in the left-handed frame Cross(up, forward) = right.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        // Order matters: Cross(right, up) is forward, while Cross(up, right) is back. The length
        // is the product of both lengths and the sine of the angle, so parallel vectors give zero,
        // and unit inputs give a unit result only when perpendicular.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b);
    static float Magnitude(Vector3 v) { return v.magnitude(); }
    static float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
    // Returns a normalised copy and leaves its argument alone, unlike the member Normalize()
    // without parameters.
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    // Spherical interpolation of direction with linear interpolation of magnitude.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // Outside 0..1 the direction keeps turning in the same plane past a or b, and the magnitude
    // extrapolates as well.
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // Turns current toward target by at most maxRadiansDelta and changes its magnitude by at
    // most maxMagnitudeDelta.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                                 float maxMagnitudeDelta);
    // Vector3 has no operator* for two vectors, so this is the way to multiply component by
    // component.
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // Zero when onNormal is zero.
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // Removes the part of v along planeNormal, which need not be unit: (3, 4, 0) with (0, 2, 0)
    // gives (3, 0, 0).
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Expects a unit inNormal; another length changes the size of the result too.
    static Vector3 Reflect(Vector3 inDirection, Vector3 inNormal);
    // Unsigned angle in degrees; 0 when either vector is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to);
    // Angle with the sign of Dot(axis, Cross(from, to)) (positive when it is 0).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // smoothTime is roughly the time to reach the target, and smaller values are stiffer. maxSpeed
    // limits the speed of the whole vector, not each axis, so diagonal motion is no faster. Pass
    // the same currentVelocity on each call.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);
    // Normalises normal and makes tangent unit and perpendicular to it.
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);

    constexpr Vector3& operator+=(Vector3 o) { return x += o.x, y += o.y, z += o.z, *this; }
    constexpr Vector3& operator-=(Vector3 o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
    constexpr Vector3& operator*=(float s) { return x *= s, y *= s, z *= s, *this; }
    constexpr Vector3& operator/=(float s) { return x /= s, y /= s, z /= s, *this; }
    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    // Uses the squared length of the difference over all three axes, against the same limit as
    // Vector2.
    friend bool operator==(Vector3 a, Vector3 b) {
        return (a - b).sqrMagnitude() < kVectorEqualSqr;
    }
};

// Defined after Vector3 because the body builds one. inline lets several source files include this
// header without duplicate definitions.
inline Vector2::operator Vector3() const {
    return {x, y, 0.0f};
}

// Three-component integer vector, with the same exact comparison and int range limits as
// Vector2Int.
struct Vector3Int {
    int x = 0;
    int y = 0;
    int z = 0;

    static constexpr Vector3Int zero() { return {0, 0, 0}; }
    static constexpr Vector3Int one() { return {1, 1, 1}; }
    static constexpr Vector3Int up() { return {0, 1, 0}; }
    static constexpr Vector3Int down() { return {0, -1, 0}; }
    static constexpr Vector3Int left() { return {-1, 0, 0}; }
    static constexpr Vector3Int right() { return {1, 0, 0}; }
    static constexpr Vector3Int forward() { return {0, 0, 1}; }
    static constexpr Vector3Int back() { return {0, 0, -1}; }

    int& operator[](int i);
    int operator[](int i) const;

    // Three squares share one int, so with equal components the limit is lower: 26754 in each
    // still fits, 26755 does not.
    int sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    explicit operator Vector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    static float Distance(Vector3Int a, Vector3Int b) {
        return Vector3Int{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude();
    }
    static Vector3Int Min(Vector3Int a, Vector3Int b);
    static Vector3Int Max(Vector3Int a, Vector3Int b);
    static Vector3Int Scale(Vector3Int a, Vector3Int b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static Vector3Int FloorToInt(Vector3 v);
    static Vector3Int CeilToInt(Vector3 v);
    static Vector3Int RoundToInt(Vector3 v);
    // Changes this vector in place, one axis at a time. If min exceeds max on an axis, min is the
    // result there.
    void Clamp(Vector3Int min, Vector3Int max);

    friend constexpr bool operator==(Vector3Int, Vector3Int) = default;
    constexpr Vector3Int& operator+=(Vector3Int o) { return x += o.x, y += o.y, z += o.z, *this; }
    constexpr Vector3Int& operator-=(Vector3Int o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
    friend constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3Int operator-(Vector3Int a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3Int operator*(Vector3Int a, int s) {
        return {a.x * s, a.y * s, a.z * s};
    }
    friend constexpr Vector3Int operator*(int s, Vector3Int a) {
        return {a.x * s, a.y * s, a.z * s};
    }
    friend constexpr Vector3Int operator*(Vector3Int a, Vector3Int b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    // Truncates toward zero on each axis, and s must not be 0.
    friend constexpr Vector3Int operator/(Vector3Int a, int s) {
        return {a.x / s, a.y / s, a.z / s};
    }
};

// Four floats in which w is an ordinary component: lengths, dot products, interpolation and
// comparison include it.
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    float& operator[](int i);
    float operator[](int i) const;

    // Includes w, so (0, 0, 0, 1) has length 1. Convert to Vector3 first to measure only x, y and
    // z.
    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector4 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float nx, float ny, float nz, float nw) { x = nx, y = ny, z = nz, w = nw; }
    bool Equals(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6). A caller that needs the
    // perspective divide does it first.
    explicit operator Vector3() const { return {x, y, z}; }
    explicit operator Vector2() const { return {x, y}; }
    // w = 0; a point wants {v.x, v.y, v.z, 1}.
    static constexpr Vector4 From(Vector3 v, float w = 0.0f) { return {v.x, v.y, v.z, w}; }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(Vector4 a, Vector4 b);
    static float SqrMagnitude(Vector4 v) { return v.sqrMagnitude(); }
    static Vector4 Lerp(Vector4 a, Vector4 b, float t);
    static Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
    static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
    // Component-wise product, w included; operator* here takes only a scalar.
    static Vector4 Scale(Vector4 a, Vector4 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static Vector4 Min(Vector4 a, Vector4 b);
    static Vector4 Max(Vector4 a, Vector4 b);
    // The part of a that lies along b, which need not be unit. A b of almost no length gives zero.
    static Vector4 Project(Vector4 a, Vector4 b);

    constexpr Vector4& operator+=(Vector4 o) {
        return x += o.x, y += o.y, z += o.z, w += o.w, *this;
    }
    constexpr Vector4& operator-=(Vector4 o) {
        return x -= o.x, y -= o.y, z -= o.z, w -= o.w, *this;
    }
    constexpr Vector4& operator*=(float s) { return x *= s, y *= s, z *= s, w *= s, *this; }
    constexpr Vector4& operator/=(float s) { return x /= s, y /= s, z /= s, w /= s, *this; }
    friend constexpr Vector4 operator+(Vector4 a, Vector4 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
    friend constexpr Vector4 operator*(Vector4 a, float s) {
        return {a.x * s, a.y * s, a.z * s, a.w * s};
    }
    friend constexpr Vector4 operator*(float s, Vector4 a) {
        return {a.x * s, a.y * s, a.z * s, a.w * s};
    }
    friend constexpr Vector4 operator/(Vector4 a, float s) {
        return {a.x / s, a.y / s, a.z / s, a.w / s};
    }
    // A difference in w alone is enough to make two vectors unequal.
    friend bool operator==(Vector4 a, Vector4 b) {
        return (a - b).sqrMagnitude() < kVectorEqualSqr;
    }
};

// The engine's default text forms: one decimal, "(1.0, 2.5, -3.0)"; ints plainly "(1, 2)".
std::string ToString(Vector2 v);
std::string ToString(Vector3 v);
std::string ToString(Vector4 v);
std::string ToString(Vector2Int v);
std::string ToString(Vector3Int v);
// With a fixed number of decimals.
std::string ToString(Vector2 v, int decimals);
// decimals counts digits after the point, not significant digits, so tiny values may print as
// zero, without a minus sign.
std::string ToString(Vector3 v, int decimals);
std::string ToString(Vector4 v, int decimals);

// Full precision, for test failure messages.
std::ostream& operator<<(std::ostream& os, Vector2 v);
// Only <iosfwd> is included here, so code that streams a vector must include <ostream> or another
// full stream header itself.
std::ostream& operator<<(std::ostream& os, Vector3 v);
std::ostream& operator<<(std::ostream& os, Vector4 v);
std::ostream& operator<<(std::ostream& os, Vector2Int v);
std::ostream& operator<<(std::ostream& os, Vector3Int v);

}  // namespace engine
