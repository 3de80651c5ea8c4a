// Hermite keys against hand-worked values; the scipy script checks the general case.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/animation_curve.h"

namespace {

using engine::AnimationCurve;
using engine::Keyframe;

TEST(AnimationCurveTest, HermiteBetweenKeysHeldOutside) {
    // Flat tangents from 0 to 1 over [0, 2]: smoothstep, 0.5 in the middle, 0.15625 at 0.5.
    AnimationCurve c{{0, 0, 0, 0}, {2, 1, 0, 0}};
    EXPECT_FLOAT_EQ(c.Evaluate(1), 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.15625f);
    EXPECT_EQ(c.Evaluate(-5), 0);
    EXPECT_EQ(c.Evaluate(9), 1);
    // Tangent 1 at both ends of a unit line is the line itself.
    AnimationCurve line{{0, 0, 1, 1}, {1, 1, 1, 1}};
    EXPECT_FLOAT_EQ(line.Evaluate(0.3f), 0.3f);
    // The left key's out tangent and the right key's in tangent shape a segment.
    AnimationCurve kink{{0, 0, 99, 0}, {1, 0, 4, 99}};
    EXPECT_FLOAT_EQ(kink.Evaluate(0.5f), -0.5f);  // h11(0.5) * 4 = -0.125 * 4
}

TEST(AnimationCurveTest, EdgeCases) {
    EXPECT_EQ(AnimationCurve{}.Evaluate(1), 0);
    EXPECT_EQ((AnimationCurve{{3, 7, 0, 0}}).Evaluate(-1), 7);
    // Unsorted input is sorted; a second key at one time replaces the first.
    AnimationCurve c{{2, 1, 0, 0}, {0, 0, 0, 0}, {2, 5, 0, 0}};
    ASSERT_EQ(c.length(), 2);
    EXPECT_EQ(c.keys()[1].value, 5);
    EXPECT_EQ(c.AddKey(2, 3), -1);
    EXPECT_EQ(c.AddKey(1, 3), 1);
    // An infinite tangent holds the value up to the next key.
    AnimationCurve step{{0, 1, 0, INFINITY}, {1, 2, 0, 0}};
    EXPECT_EQ(step.Evaluate(0.99f), 1);
    EXPECT_EQ(step.Evaluate(1), 2);
    EXPECT_EQ(step.Evaluate(NAN), 1);
}

}  // namespace
