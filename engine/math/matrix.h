#pragma once
// 4x4 float matrix, column-major as the engine stores it: m[col * 4 + row]. Points are
// columns: M * p. == compares column by column with the vector tolerance.
// Projections are OpenGL-style (clip z in [-w, w], camera looking down -Z).

#include <array>
#include <iosfwd>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

struct Matrix4x4 {
    std::array<float, 16> m{};

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() {
        return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    }

    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }
    // Flat column-major index 0..15; throws std::out_of_range.
    float& operator[](int index);
    float operator[](int index) const;

    Vector4 GetColumn(int col) const;
    Vector4 GetRow(int row) const;
    void SetColumn(int col, Vector4 v);
    void SetRow(int row, Vector4 v);
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s);
    static Matrix4x4 Translate(Vector3 v);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 v);
    // Vertical field of view in degrees.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar);
    static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear,
                             float zFar);
    // Object-to-world matrix of something at `from` whose +Z faces `to`: the engine's
    // LookAt is not a view matrix (a camera's world-to-camera matrix also flips Z).
    static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);

    // The zero matrix when singular.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const;
    // Rotation part of a TRS matrix (scale divided out).
    Quaternion rotation() const;
    // Lengths of the first three columns (the scale of a TRS matrix, signs lost).
    Vector3 lossyScale() const;

    // Full projective transform with the divide by w.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform: the bottom row is taken to be (0, 0, 0, 1).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Upper 3x3 only.
    Vector3 MultiplyVector(Vector3 v) const;

    bool Equals(const Matrix4x4& o) const { return m == o.m; }
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, Vector4 v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

}  // namespace engine
