/*
 * Builds, combines, inverts and applies 4x4 transforms that act on column vectors, with elements
 * stored column by column and the translation in the last column. TRS and LookAt start from
 * Rotate, while the projection builders fill the elements directly. The accessors share one bounds
 * check in operator[]; the row accessors add their own. The results then go through the Multiply
 * functions or operator*, which differ in how they treat translation and the perspective divide.
 */
#include "engine/math/matrix.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

namespace engine {

// The index runs down the columns: 0 to 3 is the first column and 12 to 14 hold the translation.
// It throws std::out_of_range rather than reach past the array.
float& Matrix4x4::operator[](int index) {
    if (index < 0 || index >= 16)
        throw std::out_of_range("matrix index out of range: " + std::to_string(index));
    return m[static_cast<size_t>(index)];
}

float Matrix4x4::operator[](int index) const {
    // Reuses the checked overload. The cast does no harm because that overload only returns a
    // reference, which is read here and never written.
    return const_cast<Matrix4x4&>(*this)[index];
}

Vector4 Matrix4x4::GetColumn(int col) const {
    // No check of its own is needed: column 4 starts at index 16 and column -1 at -4, and
    // operator[] rejects both.
    return {(*this)[col * 4], (*this)[col * 4 + 1], (*this)[col * 4 + 2], (*this)[col * 4 + 3]};
}

Vector4 Matrix4x4::GetRow(int row) const {
    if (row < 0 || row >= 4)
        throw std::out_of_range("matrix row out of range: " + std::to_string(row));
    return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)};
}

// A bad column throws on the first write, before any element has changed.
void Matrix4x4::SetColumn(int col, Vector4 v) {
    (*this)[col * 4] = v.x;
    (*this)[col * 4 + 1] = v.y;
    (*this)[col * 4 + 2] = v.z;
    (*this)[col * 4 + 3] = v.w;
}

void Matrix4x4::SetRow(int row, Vector4 v) {
    if (row < 0 || row >= 4)
        throw std::out_of_range("matrix row out of range: " + std::to_string(row));
    (*this)(row, 0) = v.x;
    (*this)(row, 1) = v.y;
    (*this)(row, 2) = v.z;
    (*this)(row, 3) = v.w;
}

// Equals Translate * Rotate * Scale without the two full products, so a point is scaled first,
// then rotated, then moved. With no rotation, scale 2 and position x = 5, the point x = 1 lands at
// 7.
Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s) {
    Matrix4x4 r = Rotate(q);
    // Scaling whole columns puts the scale before the rotation, along the object's own axes.
    // Scaling rows would apply it afterwards, along the parent's axes.
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r(0, 3) = pos.x;
    r(1, 3) = pos.y;
    r(2, 3) = pos.z;
    return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
    Matrix4x4 r = identity();
    r(0, 3) = v.x;
    r(1, 3) = v.y;
    r(2, 3) = v.z;
    return r;
}

// Expects a unit quaternion; nothing here normalizes it, and another length would distort the
// result. For 90 degrees about z, z and w are about 0.7071, so zz and wz are both 1: r(0, 0) is 0,
// r(1, 0) is 1, and the x axis turns onto y.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 r = identity();
    r(0, 0) = 1.0f - (yy + zz);
    r(0, 1) = xy - wz;
    r(0, 2) = xz + wy;
    r(1, 0) = xy + wz;
    r(1, 1) = 1.0f - (xx + zz);
    r(1, 2) = yz - wx;
    r(2, 0) = xz - wy;
    r(2, 1) = yz + wx;
    r(2, 2) = 1.0f - (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
    Matrix4x4 r = identity();
    r(0, 0) = v.x;
    r(1, 1) = v.y;
    r(2, 2) = v.z;
    return r;
}

// fov is the full vertical angle in degrees. The view looks down -z and depth maps to -1 at zNear
// and 1 at zFar. With planes 1 and 3 the depth row is -2 and -3: z = -1 gives -1 over w = 1, and z
// = -3 gives 3 over w = 3. Equal planes or a zero aspect divide by zero.
Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
    float depth = zNear - zFar;
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (zFar + zNear) / depth;
    r(2, 3) = 2.0f * zFar * zNear / depth;
    // Copies -z into w, so the later divide by w shrinks distant points. The elements not set here
    // must be zero from default construction.
    r(3, 2) = -1.0f;
    return r;
}

// Maps the box to -1..1 on each axis with no perspective, as w stays 1. For left = 0 and right =
// 10 the scale is 0.2 and the offset -1, so x = 0 gives -1 and x = 10 gives 1. Opposite sides must
// differ.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
    Matrix4x4 r = identity();
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear,
                             float zFar) {
    Matrix4x4 r;
    r(0, 0) = 2.0f * zNear / (right - left);
    // The off-centre shift sits in the z column, not the translation column, because it must grow
    // with distance to survive the divide by w. It is 0 when left = -right.
    r(0, 2) = (right + left) / (right - left);
    r(1, 1) = 2.0f * zNear / (top - bottom);
    r(1, 2) = (top + bottom) / (top - bottom);
    r(2, 2) = -(zFar + zNear) / (zFar - zNear);
    r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    r(3, 2) = -1.0f;
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    // This places an object at from with its forward axis toward to. It is not a view matrix,
    // which would map world space the other way.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion in double: TRS inverses of large worlds keep their precision.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m[static_cast<size_t>(i)];
    double inv[16];
    // inv receives the transposed cofactors, in the same column order as a. They are not yet
    // divided by the determinant.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors just computed, expanding along the first column of a.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A singular matrix gives the zero matrix instead of infinities, so callers can detect failure
    // by comparing with zero(). The test is for exact zero: a nearly singular matrix is still
    // inverted, with large elements.
    if (det == 0.0 || !std::isfinite(det)) return zero();
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i) r.m[static_cast<size_t>(i)] = static_cast<float>(inv[i] / det);
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

float Matrix4x4::determinant() const {
    const auto& a = *this;
    // Determinant of the 3x3 minor picked by three rows and three columns. The return below
    // expands along row 0 with alternating signs. This works in float, unlike inverse(), so near
    // zero the two may disagree about singularity.
    auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return a(r0, c0) * (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) -
               a(r0, c1) * (a(r1, c0) * a(r2, c2) - a(r1, c2) * a(r2, c0)) +
               a(r0, c2) * (a(r1, c0) * a(r2, c1) - a(r1, c1) * a(r2, c0));
    };
    return a(0, 0) * det3(1, 2, 3, 1, 2, 3) - a(0, 1) * det3(1, 2, 3, 0, 2, 3) +
           a(0, 2) * det3(1, 2, 3, 0, 1, 3) - a(0, 3) * det3(1, 2, 3, 0, 1, 2);
}

bool Matrix4x4::isIdentity() const {
    // Compares the stored elements with no tolerance, so a product that only rounds close to
    // identity is not accepted.
    return m == identity().m;
}

// Reads the z column as forward and the y column as up. The x column is ignored, so a mirrored x
// axis leaves no trace in the result.
Quaternion Matrix4x4::rotation() const {
    Vector3 f{m[8], m[9], m[10]};
    Vector3 u{m[4], m[5], m[6]};
    return Quaternion::LookRotation(f, u);
}

// Column lengths are never negative, so the sign of a scale is lost: Scale of (-2, 1, 1) reports
// (2, 1, 1).
Vector3 Matrix4x4::lossyScale() const {
    return {Vector3{m[0], m[1], m[2]}.magnitude(), Vector3{m[4], m[5], m[6]}.magnitude(),
            Vector3{m[8], m[9], m[10]}.magnitude()};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const auto& a = *this;
    float x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
    float y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
    float z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
    float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    // The perspective divide. For affine matrices w is 1 and this changes nothing; a point with w
    // = 0 gives infinities or NaN.
    w = 1.0f / w;
    return {x * w, y * w, z * w};
}

// Skips the bottom row and the divide, so it matches MultiplyPoint only when that row is (0, 0, 0,
// 1), as TRS produces. Projections need MultiplyPoint.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    const auto& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// Leaves out the translation column, as directions have no position. Scale still applies, so the
// length can change, and surface normals under uneven scale need the inverse transpose instead.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    const auto& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

// In a * b, b acts on the vector first, so parent * child takes child space to parent space. The
// result is built in a separate matrix, so m = m * n reads only old elements.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) +
                          a(row, 3) * b(3, col);
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

// Goes through Vector4 equality column by column, so it follows that operator's idea of equal,
// whereas isIdentity compares raw elements.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int c = 0; c < 4; ++c)
        if (!(a.GetColumn(c) == b.GetColumn(c))) return false;
    return true;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    char buf[160];
    for (int row = 0; row < 4; ++row) {
        // The newline goes before every row but the first, so the text has no trailing line break.
        std::snprintf(buf, sizeof buf, "%s%.6f\t%.6f\t%.6f\t%.6f", row ? "\n" : "",
                      static_cast<double>(m(row, 0)), static_cast<double>(m(row, 1)),
                      static_cast<double>(m(row, 2)), static_cast<double>(m(row, 3)));
        os << buf;
    }
    return os;
}

}  // namespace engine
