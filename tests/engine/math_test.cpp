// The maths conventions later code relies on, checked against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math.h"

namespace engine {
namespace {

// Pins down the behaviour of the engine's vector, quaternion, matrix, colour, rectangle, box, ray,
// plane and scalar helpers by comparing results with small values worked out by hand. Tables of
// cases feed loops, and SCOPED_TRACE or a streamed input names the failing row. Vector results go
// through ExpectNear, and rotations through ExpectSameRotation, which accepts either sign of a
// quaternion. Where a test uses Equals or EXPECT_EQ instead of a tolerance, the exact result is
// part of the contract. The tests share no state, so they can run in any order.
constexpr float kS2 = 0.70710678f;  // sqrt(2) / 2
constexpr float kS3 = 0.86602540f;  // sqrt(3) / 2

// The tolerance applies to x, y and z separately, not to the distance between the vectors.
// EXPECT_NEAR does not stop the test, so one bad vector can report up to three failures.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

// Same rotation, whatever the sign of the quaternion.
void ExpectSameRotation(Quaternion a, Quaternion b, float degrees = 1e-2f) {
    // From the chord between the unit quaternions, which stays exact for tiny angles.
    auto chord = [&](float sign) {
        // With sign = -1 this measures the distance to -b, which stands for the same rotation as
        // b. The differences are held in double so that squaring very small ones keeps its
        // precision.
        double dx = a.x - sign * b.x, dy = a.y - sign * b.y, dz = a.z - sign * b.z,
               dw = a.w - sign * b.w;
        return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    };
    double d = std::min(chord(1.0f), chord(-1.0f));
    // Two unit quaternions whose rotations differ by an angle t lie 2 sin(t/4) apart, hence 4
    // asin(d/2). Identity against a 90 degree yaw gives d = 0.7654, asin(0.3827) = 22.5 degrees,
    // times 4 = 90. The min keeps asin inside its domain. It also turns a NaN chord into 1, which
    // reads as 360 degrees and fails the check. A wrong length lengthens the chord too, so a
    // scaled quaternion does not pass.
    double angle = 4.0 * std::asin(std::min(1.0, d / 2.0)) * 180.0 / 3.141592653589793;
    EXPECT_LT(angle, degrees) << a << " vs " << b;
}

// ---- Euler order: Z, then X, then Y ----

struct EulerCase {
    Vector3 euler;
    Vector3 in;
    Vector3 out;
};

TEST(QuaternionEuler, TurnsAxesInZThenXThenYOrder) {
    const Vector3 R = Vector3::right(), U = Vector3::up(), F = Vector3::forward();
    // The two-angle rows are the ones that fix the order. For {90, 0, 90} on right, roll first
    // gives up and pitch then gives forward; pitch first would leave right alone and roll would
    // end at up.
    const EulerCase cases[] = {
        {{0, 90, 0}, F, R},    // yaw right
        {{0, -90, 0}, F, -R},  //
        {{0, 180, 0}, F, -F},  //
        {{0, 90, 0}, R, -F},   //
        {{90, 0, 0}, F, -U},   // positive pitch looks down
        {{-90, 0, 0}, F, U},   //
        {{90, 0, 0}, U, F},    //
        {{0, 0, 90}, R, U},    // roll
        {{90, 90, 0}, F, -U},  // X then Y: down stays down
        {{90, 0, 90}, R, F},   // Z then X: right -> up -> forward
        {{0, 90, 90}, R, U},   // Z then Y: right -> up, and up stays
        {{0, 90, 90}, U, F},   // up -> left (roll) -> forward (yaw)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler" << c.euler << " * " << c.in);
        ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
    }
}

TEST(QuaternionEuler, CombinedAnglesMatchHandComputedMatrix) {
    // R = Ry(45) Rx(30) Rz(60); its columns are the images of right, up and forward:
    //   right   -> (cy cz + sy sx sz, cx sz, -sy cz + cy sx sz)
    //   up      -> (-cy sz + sy sx cz, cx cz, sy sz + cy sx cz)
    //   forward -> (sy cx, -sx, cy cx)
    // with sx = 1/2, cx = s3, sy = cy = s2, sz = s3, cz = 1/2.
    Quaternion q = Quaternion::Euler(30, 45, 60);
    // These are the columns from the formula above with numbers put in: x is 0.35355 + 0.30619 =
    // 0.65974 and z is -0.35355 + 0.30619 = -0.04737.
    Vector3 right{kS2 * 0.5f + kS2 * 0.5f * kS3, kS3 * kS3, -kS2 * 0.5f + kS2 * 0.5f * kS3};
    Vector3 up{-kS2 * kS3 + kS2 * 0.25f, kS3 * 0.5f, kS2 * kS3 + kS2 * 0.25f};
    Vector3 forward{kS2 * kS3, -0.5f, kS2 * kS3};
    ExpectNear(q * Vector3::right(), right);
    ExpectNear(q * Vector3::up(), up);
    ExpectNear(q * Vector3::forward(), forward);
    // Compares the hand formula with plain decimals and does not touch the quaternion, so a slip
    // in the expected values shows up separately from an engine fault.
    ExpectNear(right, {0.6597396f, 0.75f, -0.0473672f});

    // The matrix built from the quaternion must send the axes to the same images, which are its
    // first three columns. This ties the quaternion and matrix conventions together.
    Matrix4x4 m = Matrix4x4::Rotate(q);
    ExpectNear(Vector3(m.GetColumn(0)), right);
    ExpectNear(Vector3(m.GetColumn(1)), up);
    ExpectNear(Vector3(m.GetColumn(2)), forward);
}

struct ReadBackCase {
    Vector3 set;
    Vector3 read;
};

TEST(QuaternionEuler, ReadsBackInZeroTo360) {
    // At pitch 90 just yaw minus roll matters, so {90, 30, 20} reads as yaw 30 - 20 = 10 with roll
    // 0. At 270 it is the sum, 30 + 20 = 50. Pitch 120 becomes 60 with yaw and roll both turned by
    // 180.
    const ReadBackCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 45, 60}, {30, 45, 60}},
        {{0, -90, 0}, {0, 270, 0}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{10, 370, -20}, {10, 10, 340}},
        {{45, -30, 5}, {45, 330, 5}},
        {{89.5f, 10, 20}, {89.5f, 10, 20}},
        {{120, 0, 0}, {60, 180, 180}},  // pitch past 90 reads as the equivalent triple
        {{90, 30, 20}, {90, 10, 0}},    // gimbal lock: yaw and roll share an axis
        {{270, 30, 20}, {270, 50, 0}},
        {{0, 0, -0.0001f}, {0, 0, 359.9999f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler" << c.set);
        Quaternion q = Quaternion::Euler(c.set);
        Vector3 e = q.eulerAngles();
        // The range is half open. Adding 360 to a tiny negative angle can round to exactly 360 in
        // float, so the upper bound needs its own check.
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // DeltaAngle compares around the circle, so 359.9999 and 0 count as neighbours instead of
        // lying a full turn apart.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.read[i]), 0.0f, 2e-3f);
        // The angles read back may differ from those set, but they must rebuild the same rotation.
        // This is what makes the gimbal lock and past-90 rows valid answers.
        ExpectSameRotation(Quaternion::Euler(e), q);
    }
}

TEST(QuaternionEuler, FullTurnReadsAsZero) {
    // Rounding in the sine of a half turn can leave the yaw slightly to either side of zero, so
    // both the range and the wrapped distance from zero are checked.
    Vector3 e = Quaternion::Euler(0, 360, 0).eulerAngles();
    EXPECT_GE(e.y, 0.0f);
    EXPECT_LT(e.y, 360.0f);
    EXPECT_NEAR(Mathf::DeltaAngle(e.y, 0.0f), 0.0f, 1e-3f);
}

// ---- LookRotation, FromToRotation, AngleAxis ----

TEST(QuaternionLook, ZeroForwardIsIdentity) {
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()).Equals(Quaternion::identity()));
    // A forward this short counts as zero, in line with the length threshold that normalized() is
    // held to in TinyVectorsBecomeZero.
    EXPECT_TRUE(Quaternion::LookRotation({1e-7f, 0, 0}).Equals(Quaternion::identity()));
}

TEST(QuaternionLook, FacesForwardWithUpInThePlane) {
    const Vector3 dirs[] = {{0, 0, 1},  {1, 0, 0},     {0, 0, -1},
                            {1, -1, 1}, {-3, 2, 0.5f}, {0, -1, 0.01f}};
    for (Vector3 d : dirs) {
        SCOPED_TRACE(testing::Message() << "forward " << d);
        Quaternion q = Quaternion::LookRotation(d);
        ExpectNear(q * Vector3::forward(), d.normalized());
        Vector3 up = q * Vector3::up();
        EXPECT_GT(up.y, 0.0f);
        // The cross product is perpendicular to the plane holding world up and d, so a zero dot
        // product means the rotated up lies in that plane and there is no roll. The check on up.y
        // above rules out the upside-down solution. No direction in the table is vertical, because
        // the cross product would then vanish.
        EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(Vector3::up(), d).normalized()), 0.0f, 1e-5f);
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-6f);
    }
    ExpectSameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
    ExpectSameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0));
}

TEST(QuaternionLook, ForwardParallelToUpIsDefined) {
    // With forward along up, the usual right axis, up cross forward, is zero and roll is
    // undetermined. The loop asks just for the right forward and no NaN; the line after it also
    // fixes the roll for straight down.
    for (Vector3 d : {Vector3::up(), Vector3::down(), Vector3{0, 5, 0}}) {
        Quaternion q = Quaternion::LookRotation(d, Vector3::up());
        ExpectNear(q * Vector3::forward(), d.normalized());
        EXPECT_FALSE(std::isnan(q.x + q.y + q.z + q.w));
    }
    ExpectSameRotation(Quaternion::LookRotation(Vector3::down()), Quaternion::Euler(90, 0, 0));
}

TEST(QuaternionLook, FromToRotationTurnsFromOntoTo) {
    // The opposite pair {0, 0, 1} to {0, 0, -1} has a zero cross product, so a turning axis has to
    // be picked. Many axes would do, which is why the loop checks where the vector lands and not
    // the quaternion itself.
    const std::pair<Vector3, Vector3> cases[] = {{{0, 0, 1}, {1, 0, 0}},
                                                 {{1, 2, 3}, {-2, 0, 1}},
                                                 {{0, 0, 1}, {0, 0, -1}},
                                                 {{0, 1, 0}, {0, 1, 0}}};
    for (auto [from, to] : cases) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        ExpectNear(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized());
    }
    EXPECT_TRUE(
        Quaternion::FromToRotation(Vector3::zero(), Vector3::up()).Equals(Quaternion::identity()));
}

TEST(QuaternionAxis, AngleAxisRoundTripsAndMatchesEuler) {
    ExpectSameRotation(Quaternion::AngleAxis(90, Vector3::up()), Quaternion::Euler(0, 90, 0));
    ExpectSameRotation(Quaternion::AngleAxis(30, Vector3::right()), Quaternion::Euler(30, 0, 0));
    float angle;
    Vector3 axis;
    // The axis passed in has length sqrt(2). It comes back as a unit vector, and the angle must
    // still be 120, so the input length must not leak into the rotation.
    Quaternion::AngleAxis(120, Vector3{1, 1, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    ExpectNear(axis, Vector3{kS2, kS2, 0});
    // A zero turn has no meaningful axis, so the angle alone is checked here.
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(Quaternion::AngleAxis(45, Vector3::zero()).Equals(Quaternion::identity()));
}

// ---- Interpolation and algebra ----

TEST(QuaternionBlend, SlerpAndLerpMidpointTakeTheShortWay) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::Euler(0, 90, 0);
    // negB is the same rotation as b, but its dot product with a is negative. A blend that did not
    // flip the sign would go the long way, through 270 degrees, and miss the 45 degree midpoint.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    Quaternion half = Quaternion::Euler(0, 45, 0);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), half, 1e-3f);
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), half, 1e-3f);
    ExpectSameRotation(Quaternion::Lerp(a, negB, 0.5f), half, 1e-3f);
    ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b, 1e-3f);  // clamped
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0), 1e-2f);
    // Blending components cuts across the sphere: at 0.3 towards a 170 degree yaw the raw length
    // is about 0.785. The result must be scaled back to 1 to remain a pure rotation.
    Quaternion l = Quaternion::Lerp(a, Quaternion::Euler(0, 170, 0), 0.3f);
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-6f);
}

TEST(QuaternionBlend, RotateTowardsStepsByAtMostTheDelta) {
    Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
    Quaternion step = Quaternion::RotateTowards(from, to, 30);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 1e-2f);
    ExpectSameRotation(step, Quaternion::Euler(0, 30, 0));
    // The step of 120 exceeds the 90 degrees left, so the target itself comes back, bit for bit,
    // without overshoot or rounding from a blend.
    EXPECT_TRUE(Quaternion::RotateTowards(from, to, 120).Equals(to));
}

TEST(QuaternionAlgebra, ProductInverseAngleAndEquality) {
    Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 5, 70);
    Vector3 v{1, 2, 3};
    // In a product the right-hand rotation acts first: a * b turns by b and then by a.
    ExpectNear((a * b) * v, a * (b * v), 1e-5f);
    EXPECT_TRUE(Quaternion::Inverse(a) * a == Quaternion::identity());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 60, 0)), 60.0f,
                1e-3f);
    Quaternion negA{-a.x, -a.y, -a.z, -a.w};
    EXPECT_FALSE(a == negA);  // same rotation, but the engine's == is not sign-blind
    EXPECT_EQ(Quaternion::Angle(a, negA), 0.0f);
    EXPECT_TRUE(Quaternion::Normalize({0, 0, 0, 0}).Equals(Quaternion::identity()));
    ExpectSameRotation(Quaternion::Normalize({0, 2, 0, 2}), Quaternion::Euler(0, 90, 0));
}

// ---- Vectors ----

TEST(VectorNormalize, TinyVectorsBecomeZero) {
    const std::pair<Vector3, Vector3> cases[] = {
        {{1e-6f, 0, 0}, {0, 0, 0}},
        {{1e-5f, 0, 0}, {0, 0, 0}},  // magnitude exactly at the
                                     // threshold
        {{2e-5f, 0, 0}, {1, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    // The copying and the in-place forms must agree on both sides of the threshold: 1e-5 collapses
    // to zero, while 2e-5 becomes a full unit vector.
    for (auto [in, out] : cases) {
        EXPECT_TRUE(in.normalized() == out) << in;
        Vector3 v = in;
        v.Normalize();
        EXPECT_TRUE(v == out) << in;
    }
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_TRUE((Vector2{0, 1e-6f}.normalized().Equals(Vector2::zero())));
    EXPECT_TRUE((Vector4{0, 0, 0, 1e-6f}.normalized().Equals(Vector4::zero())));
}

TEST(VectorEquality, IsWithinOneInOneHundredThousand) {
    Vector3 a{1, 2, 3};
    EXPECT_TRUE(a == (Vector3{1, 2, 3.000009f}));
    EXPECT_FALSE(a == (Vector3{1, 2, 3.00002f}));
    EXPECT_TRUE(a != (Vector3{1, 2, 3.00002f}));
    // Equals is exact where == has a tolerance: the same 0.000009 difference passes == above and
    // fails here.
    EXPECT_FALSE(a.Equals({1, 2, 3.000009f}));
    EXPECT_TRUE((Vector2{1, 1}) == (Vector2{1.000005f, 1}));
    EXPECT_TRUE((Vector3Int{1, 2, 3}) == (Vector3Int{1, 2, 3}));
}

TEST(VectorHelpers, HandWorkedValues) {
    EXPECT_TRUE(Vector3::Cross(Vector3::up(), Vector3::forward()).Equals(Vector3::right()));
    EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {1, 1, 0}), 45.0f);
    EXPECT_EQ(Vector3::Angle({0, 0, 0}, {1, 0, 0}), 0.0f);
    // Positive means the same sense as a positive yaw: forward to right about up is +90, and
    // forward to left is -90.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()),
                    90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()),
                    -90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
    // The axis need not be unit length: the dot product 6 over the squared length 4 gives 1.5,
    // times {0, 2, 0} is {0, 3, 0}.
    ExpectNear(Vector3::Project({2, 3, 4}, {0, 2, 0}), {0, 3, 0});
    ExpectNear(Vector3::ProjectOnPlane({2, 3, 4}, {0, 2, 0}), {2, 0, 4});
    EXPECT_TRUE(Vector3::Project({2, 3, 4}, Vector3::zero()).Equals(Vector3::zero()));
    ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0});
    ExpectNear(Vector3::ClampMagnitude({3, 0, 4}, 2.5f), {1.5f, 0, 2});
    ExpectNear(Vector3::ClampMagnitude({3, 0, 4}, 10), {3, 0, 4});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {3, 0, 4}, 1), {0.6f, 0, 0.8f});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {3, 0, 4}, 6), {3, 0, 4});
    ExpectNear(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), {2, 4, 6});
    ExpectNear(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, 1.5f), {3, 6, 9});
    ExpectNear(Vector3::Scale({1, 2, 3}, {2, 3, 4}), {2, 6, 12});
    ExpectNear(Vector3::Min({1, 5, 3}, {2, 4, 6}), {1, 4, 3});
    // Direction and length are blended separately: the direction goes halfway, to 45 degrees, and
    // the length goes from 2 to 4, giving 3. A straight Lerp would give {1, 0, 2}.
    ExpectNear(Vector3::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f), Vector3{kS2, 0, kS2} * 3.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    Vector3 n{0, 2, 0}, t{1, 1, 0};
    // Both arguments are changed in place. The first keeps its direction; the second loses its
    // part along the first, so {1, 1, 0} becomes {1, 0, 0}.
    Vector3::OrthoNormalize(n, t);
    ExpectNear(n, Vector3::up());
    ExpectNear(t, Vector3::right());
}

TEST(VectorText, DefaultFormIsOneDecimal) {
    EXPECT_EQ(ToString(Vector3{1, 2.26f, -3}), "(1.0, 2.3, -3.0)");
    EXPECT_EQ(ToString(Vector2{0.5f, 10}), "(0.5, 10.0)");
    EXPECT_EQ(ToString(Vector3Int{1, -2, 3}), "(1, -2, 3)");
    EXPECT_EQ(ToString(Vector3{1, 2, 3}, 2), "(1.00, 2.00, 3.00)");
    // A value that rounds to zero must print without a minus sign, which ordinary float formatting
    // would keep as -0.0. -0.06 rounds to -0.1 and keeps its sign.
    EXPECT_EQ(ToString(Vector3{-0.01f, -0.0f, -0.06f}), "(0.0, 0.0, -0.1)");
}

TEST(VectorIndex, OutOfRangeThrows) {
    Vector3 v{1, 2, 3};
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_THROW(v[3], std::out_of_range);
    EXPECT_THROW((Vector2Int{}[-1]), std::out_of_range);
}

// ---- Mathf ----

struct Fn3Case {
    float a, b, out;
};

TEST(Mathf, RepeatPingPongAndAngles) {
    // Negative input wraps upwards: -0.5 with length 2 gives 1.5, where fmod would give -0.5. An
    // exact multiple such as 4 gives 0, not the length.
    const Fn3Case repeat[] = {{5.5f, 2, 1.5f}, {-0.5f, 2, 1.5f}, {4, 2, 0}, {0, 3, 0}};
    for (auto c : repeat) EXPECT_FLOAT_EQ(Mathf::Repeat(c.a, c.b), c.out) << c.a;
    const Fn3Case pingpong[] = {{0.5f, 1, 0.5f}, {1.5f, 1, 0.5f}, {2.25f, 1, 0.25f}, {3, 1, 1}};
    for (auto c : pingpong) EXPECT_FLOAT_EQ(Mathf::PingPong(c.a, c.b), c.out) << c.a;
    // Results lie above -180 and up to 180 inclusive. From 0 to 190 the short way is 190 - 360 =
    // -170, and a half turn reads as +180.
    const Fn3Case delta[] = {
        {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 190, -170}, {720, 30, 30}};
    for (auto c : delta) EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.a, c.b), c.out) << c.a << " " << c.b;
    // The result is not wrapped back into 0 to 360: 350 plus half of the short way, 20, gives 360.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10, 350, 2.0f), -10.0f);  // t clamped
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
}

TEST(Mathf, RoundingIsHalfToEvenAndSaturates) {
    const std::pair<float, int> round[] = {
        {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.49f, 0}, {-1.5f, -2}};
    for (auto [in, out] : round) EXPECT_EQ(Mathf::RoundToInt(in), out) << in;
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    // Converting an out-of-range float to int is undefined in C++, so the helpers must clamp to
    // the int limits first, and NaN must map to 0.
    EXPECT_EQ(Mathf::FloorToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
    EXPECT_FLOAT_EQ(Mathf::Round(2.5f), 2.0f);
}

TEST(Mathf, ClampLerpAndFriends) {
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(-1), 0);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    // Equal ends would mean dividing by zero; the agreed answer is 0.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 3), 0);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 1, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -1, 5), -1);
    EXPECT_EQ(Mathf::Sign(0), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_EQ(Mathf::NextPowerOfTwo(100), 128);
    // 100 is 36 above 64 and 28 below 128, so it goes up; 90 is 26 above 64 and 38 below 128, so
    // it goes down.
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(100), 128);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(90), 64);
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
    EXPECT_NEAR(Mathf::GammaToLinearSpace(0.5f), 0.2140411f, 1e-6f);
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(0.7f)), 0.7f, 1e-6f);
}

TEST(Mathf, SmoothDampReachesTargetWithoutOvershoot) {
    float x = 0, v = 0, prev = 0;
    for (int i = 0; i < 120; ++i) {
        // The velocity v is both input and output, so the same variable has to be passed on from
        // step to step. 120 steps of 1/30 make 4 seconds, over 13 times the smoothing time.
        x = Mathf::SmoothDamp(x, 10, v, 0.3f, Mathf::Infinity, 1.0f / 30);
        EXPECT_LE(x, 10.0f);
        EXPECT_GE(x, prev);
        prev = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);

    // The speed limit caps each step.
    x = 0, v = 0;
    for (int i = 0; i < 10; ++i) {
        float before = x;
        x = Mathf::SmoothDamp(x, 100, v, 0.5f, 2.0f, 0.1f);
        // The limit of 2 a second over 0.1 seconds is 0.2 a step; the factor 1.5 leaves slack, up
        // to 0.3. Ten such steps reach 3 at the very most, which is the bound checked after the
        // loop.
        EXPECT_LE(x - before, 2.0f * 0.1f * 1.5f);
    }
    EXPECT_LT(x, 3.0f);

    // No time passed: no move and no NaN.
    v = 1;
    // Velocity is a change divided by the time step, so a zero step needs care to avoid 0 / 0
    // reaching v, which would spoil later calls.
    EXPECT_EQ(Mathf::SmoothDamp(5, 10, v, 0.3f, Mathf::Infinity, 0), 5.0f);
    EXPECT_FALSE(std::isnan(v));

    Vector3 p{0, 0, 0}, pv{};
    for (int i = 0; i < 120; ++i)
        p = Vector3::SmoothDamp(p, {3, 0, 4}, pv, 0.2f, Mathf::Infinity, 1.0f / 30);
    ExpectNear(p, {3, 0, 4}, 1e-3f);
    float a = 350, av = 0;
    for (int i = 0; i < 120; ++i)
        a = Mathf::SmoothDampAngle(a, 10, av, 0.2f, Mathf::Infinity, 1.0f / 30);
    EXPECT_NEAR(Mathf::DeltaAngle(a, 10), 0.0f, 1e-2f);
    EXPECT_GT(a, 350.0f);  // went up through 360, not down through 180
}

// ---- Matrices ----

TEST(Matrix, TRSAppliesScaleThenRotationThenTranslation) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // (1,0,0) -> scale (2,0,0) -> yaw 90 (0,0,-2) -> move (1,2,1)
    ExpectNear(m.MultiplyPoint3x4({1, 0, 0}), {1, 2, 1});
    ExpectNear(m.MultiplyPoint({1, 0, 0}), {1, 2, 1});
    // A direction is scaled and turned but not moved, so the translation {1, 2, 3} has no effect
    // here.
    ExpectNear(m.MultiplyVector({1, 0, 0}), {0, 0, -2});
    ExpectNear(m.GetPosition(), {1, 2, 3});
    ExpectNear(m.lossyScale(), {2, 2, 2});
    ExpectSameRotation(m.rotation(), Quaternion::Euler(0, 90, 0));
    // The determinant is the volume scale, 2 * 2 * 2 = 8; rotation and translation leave it
    // unchanged.
    EXPECT_NEAR(m.determinant(), 8.0f, 1e-4f);

    Matrix4x4 inv = m.inverse();
    ExpectNear(inv.MultiplyPoint3x4({1, 2, 1}), {1, 0, 0});
    EXPECT_TRUE(m * inv == Matrix4x4::identity());
    EXPECT_TRUE(inv * m == Matrix4x4::identity());
    // Flattening y makes the determinant zero, so no inverse exists. Callers get the zero matrix
    // instead of infinities.
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).inverse().Equals(Matrix4x4::zero()));

    // The product acts from right to left on a point, so scale stands last and translation first.
    Matrix4x4 composed = Matrix4x4::Translate({1, 2, 3}) *
                         Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0)) *
                         Matrix4x4::Scale({2, 2, 2});
    EXPECT_TRUE(composed == m);
    EXPECT_TRUE(m.transpose().transpose().Equals(m));
    EXPECT_FLOAT_EQ(m.transpose()(3, 0), 1.0f);
}

TEST(Matrix, ProjectionsMapNearAndFarToMinusOneAndOne) {
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 11);
    // The view looks down -Z, so the near distance 1 is z = -1 and the far distance 11 is z = -11.
    // MultiplyPoint has to divide by w for these to land on -1 and 1.
    ExpectNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1});
    ExpectNear(p.MultiplyPoint({0, 0, -11}), {0, 0, 1});
    ExpectNear(p.MultiplyPoint({2, 1, -1}), {1, 1, -1});  // fov 90: half height 1 at z = -1
    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0, 10);
    ExpectNear(o.MultiplyPoint({4, -2, 0}), {1, -1, -1});
    ExpectNear(o.MultiplyPoint({-4, 2, -10}), {-1, 1, 1});
    Matrix4x4 f = Matrix4x4::Frustum(-1, 3, -1, 1, 1, 5);
    ExpectNear(f.MultiplyPoint({3, 1, -1}), {1, 1, -1});
    // The side planes spread with depth: at the far distance 5 the left and bottom edges, -1 at
    // distance 1, lie at -5.
    ExpectNear(f.MultiplyPoint({-5, -5, -5}), {-1, -1, 1});
    Vector4 clip = p * Vector4{0, 0, -1, 1};
    EXPECT_FLOAT_EQ(clip.w, 1.0f);
}

TEST(Matrix, LookAtPutsPlusZTowardTheTarget) {
    // The result places an object in the world, unlike a view matrix that brings the world to the
    // camera: local {0, 0, 1} lands one unit from the eye towards the target.
    Matrix4x4 m = Matrix4x4::LookAt({1, 0, 0}, {1, 0, 5}, Vector3::up());
    ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), {1, 0, 1});
    m = Matrix4x4::LookAt({0, 0, 0}, {3, 0, 0}, Vector3::up());
    ExpectNear(m.MultiplyVector(Vector3::forward()), Vector3::right());
}

TEST(Matrix, IndexingIsColumnMajor) {
    Matrix4x4 m = Matrix4x4::Translate({7, 8, 9});
    // Four elements per column put the fourth column, the translation, at index 12, while the
    // two-argument form takes row and then column.
    EXPECT_EQ(m[12], 7.0f);
    EXPECT_EQ(m(0, 3), 7.0f);
    EXPECT_TRUE(m.GetRow(0) == (Vector4{1, 0, 0, 7}));
    EXPECT_THROW(m[16], std::out_of_range);
}

// ---- Colours ----

TEST(Color, LerpConversionsAndHsv) {
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.25f) ==
                (Color{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 2).Equals(Color::white()));
    EXPECT_EQ(Color{}.a, 1.0f);
    // Channels are clamped to 0..1 and then rounded: 0.5 * 255 = 127.5 goes to the even 128, 1.5
    // to 255 and -1 to 0.
    EXPECT_EQ(Color32::From(Color{0.5f, 1.5f, -1, 1}), (Color32{128, 255, 0, 255}));
    EXPECT_EQ(Color32::From(Color{126.5f / 255, 0, 0, 1}).r, 126);  // half to even
    EXPECT_TRUE(Color(Color32{255, 0, 51, 255}) == (Color{1, 0, 0.2f, 1}));
    // The byte blend drops the fraction, so 127.5 becomes 127 here, although From rounds the same
    // value to 128.
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 10, 100, 255}, 0.5f), (Color32{127, 5, 50, 127}));
    float h, s, v;
    Color::RGBToHSV({1, 0.5f, 0, 1}, h, s, v);
    // Hue runs from 0 to 1 for a full circle. For {1, 0.5, 0} it is (0.5 - 0) / 1 / 6 = 0.0833,
    // which is 30 degrees.
    EXPECT_NEAR(h, 30.0f / 360.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
    EXPECT_TRUE(Color::HSVToRGB(h, s, v) == (Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(Color::HSVToRGB(2.0f / 3, 1, 1) == Color::blue());
    EXPECT_EQ(ToString(Color::red()), "RGBA(1.000, 0.000, 0.000, 1.000)");
}

// ---- Rectangles, boxes, rays, planes ----

struct ContainsCase {
    Vector2 p;
    bool in;
};

TEST(Rect, ContainsHasInclusiveMinAndExclusiveMax) {
    Rect r{0, 0, 10, 5};
    const ContainsCase cases[] = {{{0, 0}, true},  {{9.99f, 4.99f}, true}, {{10, 1}, false},
                                  {{1, 5}, false}, {{-0.01f, 1}, false},   {{5, 2.5f}, true}};
    for (auto c : cases) EXPECT_EQ(r.Contains(c.p), c.in) << c.p;
    // Negative sizes make this cover x 0 to 10 and y 0 to 5 with its corner at the far end. Its
    // minimum then exceeds its maximum, so a plain Contains rejects the point unless inverted
    // rectangles are allowed.
    Rect inverted{10, 5, -10, -5};
    EXPECT_FALSE(inverted.Contains(Vector2{5, 2}));
    EXPECT_TRUE(inverted.Contains(Vector3{5, 2, 0}, true));
}

TEST(Rect, OverlapsIsStrictAndEdgesMove) {
    Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.Overlaps({9, 9, 5, 5}));
    EXPECT_FALSE(r.Overlaps({10, 0, 5, 5}));  // touching
    EXPECT_FALSE(r.Overlaps({0, 10, 5, 5}));
    EXPECT_TRUE(r.Overlaps({15, 5, -10, 2}, true));
    EXPECT_FALSE(r.Overlaps({15, 5, -10, 2}));
    EXPECT_TRUE(r.center() == (Vector2{5, 5}));
    // Moving the left edge keeps the right edge at 10, so the width shrinks from 10 to 8.
    r.SetXMin(2);
    EXPECT_EQ(r, (Rect{2, 0, 8, 10}));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(Rect::NormalizedToPoint(Rect{0, 0, 4, 2}, {0.5f, 0.5f}) == (Vector2{2, 1}));
    RectInt ri{0, 0, 3, 3};
    EXPECT_TRUE(ri.Contains({2, 2}));
    EXPECT_FALSE(ri.Contains({3, 0}));
    EXPECT_FALSE(ri.Overlaps({3, 0, 2, 2}));
    EXPECT_EQ(ToString(Rect{0, 0, 1, 2}), "(x:0.00, y:0.00, width:1.00, height:2.00)");
}

TEST(Bounds, ContainmentEncapsulationAndIntersection) {
    Bounds b({0, 0, 0}, {2, 4, 6});
    EXPECT_TRUE(b.extents == (Vector3{1, 2, 3}));
    EXPECT_TRUE(b.min() == (Vector3{-1, -2, -3}));
    // Unlike Rect, a box contains its faces on the maximum side as well, so both corners {1, 2, 3}
    // and {-1, -2, -3} are inside.
    const std::pair<Vector3, bool> cases[] = {{{0, 0, 0}, true},
                                              {{1, 2, 3}, true},
                                              {{-1, -2, -3}, true},
                                              {{1.01f, 0, 0}, false},
                                              {{0, 0, -3.1f}, false}};
    for (auto [p, in] : cases) EXPECT_EQ(b.Contains(p), in) << p;
    b.Encapsulate(Vector3{3, 0, 0});
    EXPECT_TRUE(b.min() == (Vector3{-1, -2, -3}));
    EXPECT_TRUE(b.max() == (Vector3{3, 2, 3}));
    // The box is stored by centre and extents, so growing x from -1..1 to -1..3 must move the
    // centre to 1 as well as widen it.
    EXPECT_TRUE(b.center == (Vector3{1, 0, 0}));
    b.Encapsulate(Bounds({0, 10, 0}, {1, 1, 1}));
    EXPECT_FLOAT_EQ(b.max().y, 10.5f);
    EXPECT_TRUE(Bounds({0, 0, 0}, {2, 2, 2}).Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching
    EXPECT_FALSE(Bounds({0, 0, 0}, {2, 2, 2}).Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));
    ExpectNear(Bounds({0, 0, 0}, {2, 2, 2}).ClosestPoint({5, 0.5f, -5}), {1, 0.5f, -1});
    // The nearest face is at x = 1, so the distance is 3 and its square 9.
    EXPECT_FLOAT_EQ(Bounds({0, 0, 0}, {2, 2, 2}).SqrDistance({4, 0, 0}), 9.0f);
}

TEST(Bounds, IntersectRay) {
    Bounds b({0, 0, 10}, {2, 2, 2});
    float d = -1;
    EXPECT_TRUE(b.IntersectRay(Ray({0, 0, 0}, {0, 0, 1}), d));
    EXPECT_FLOAT_EQ(d, 9.0f);
    // A ray starting inside reports distance 0, not the distance to the face where it leaves.
    EXPECT_TRUE(b.IntersectRay(Ray({0, 0, 10}, {1, 0, 0}), d));  // from inside
    EXPECT_EQ(d, 0.0f);
    EXPECT_FALSE(b.IntersectRay(Ray({0, 0, 0}, {0, 0, -1}), d));  // pointing away
    EXPECT_FALSE(b.IntersectRay(Ray({0, 5, 0}, {0, 0, 1})));      // parallel, outside the slab
    EXPECT_TRUE(b.IntersectRay(Ray({0, 0, 0}, {0.05f, 0, 1})));
}

TEST(Plane, RaycastAndDistances) {
    Plane ground(Vector3::up(), Vector3::zero());
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray({0, 5, 0}, {0, -1, 0}), enter));
    EXPECT_FLOAT_EQ(enter, 5.0f);
    EXPECT_TRUE(ground.Raycast(Ray({0, 3, 0}, {0, -1, 1}), enter));
    // The ray's direction is normalised, so enter is a true distance: falling 3 units at 45
    // degrees takes 3 * sqrt(2), not 3.
    EXPECT_NEAR(enter, 3.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter));  // away
    // A false result still writes enter: negative when the plane lies behind the origin, and 0
    // when the ray is parallel. The sign tells the two apart.
    EXPECT_LT(enter, 0.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter));  // parallel
    EXPECT_EQ(enter, 0.0f);
    Plane raised(Vector3{0, 2, 0}, Vector3{0, 3, 0});
    // The stored distance is minus the dot product of the unit normal and a point on the plane, so
    // a plane at height 3 facing up has -3. A point at height 1 then measures 1 - 3 = -2.
    EXPECT_FLOAT_EQ(raised.distance(), -3.0f);
    EXPECT_FLOAT_EQ(raised.GetDistanceToPoint({7, 1, 7}), -2.0f);
    EXPECT_FALSE(raised.GetSide({0, 1, 0}));
    ExpectNear(raised.ClosestPointOnPlane({1, 10, 2}), {1, 3, 2});
    // The order of the points picks the facing side: (second - first) cross (third - first) is
    // forward cross right, which is up. Swapping two points would turn the normal over.
    Plane three({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    ExpectNear(three.normal(), Vector3::up());
    Ray r({1, 2, 3}, {0, 0, 5});
    ExpectNear(r.direction(), Vector3::forward());
    // The direction {0, 0, 5} was normalised, so 2 units along gives z = 3 + 2 = 5 and not 13.
    ExpectNear(r.GetPoint(2), {1, 2, 5});
}

}  // namespace
}  // namespace engine
