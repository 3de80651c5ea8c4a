// The curve helpers: point lists, the any-degree sampler against the closed-form Bernstein
// polynomials, and the two line drawers.

#include <gmock/gmock.h>

#include <cmath>
#include <random>
#include <vector>

#include "client/units/bezier_line.h"
#include "client/units/bezier_path.h"
#include "client/units/bezier_utils.h"
#include "engine/render/line_renderer.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;

// Checks curve maths against independent reference values, then checks the components that pass
// curve points to a line renderer. Bernstein supplies the reference for the degree sweep, while
// the other maths tests use hand-worked points, compared per axis within an absolute tolerance.
// The component tests build scene objects through the engine fixture and read positions back from
// the renderer. Refused input is checked twice over: by an empty result and by the message in the
// fixture's captured log.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// sum over i of C(n, i) (1 - t)^(n - i) t^i p_i, in double.
Vector3 Bernstein(const std::vector<Vector3>& p, double t) {
    // The degree is one less than the number of points. An empty list gives n = -1, so the loop
    // never runs and the result is the zero point.
    const int n = static_cast<int>(p.size()) - 1;
    double x = 0, y = 0, z = 0;
    double binom = 1;
    for (int i = 0; i <= n; ++i) {
        // std::pow(0, 0) is 1, so t = 0 gives the first point a weight of 1 and t = 1 does the
        // same for the last; neither end needs a special case.
        const double w = binom * std::pow(1 - t, n - i) * std::pow(t, i);
        x += w * p[static_cast<size_t>(i)].x;
        y += w * p[static_cast<size_t>(i)].y;
        z += w * p[static_cast<size_t>(i)].z;
        // Steps C(n, i) to C(n, i + 1) without factorials. For n = 3 the values run 1, 3, 3, 1,
        // and the final step multiplies by zero after the last use.
        binom = binom * (n - i) / (i + 1);
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

class CurvesTest : public testing::EngineTest {};

TEST_F(CurvesTest, PointListsLeaveOutTheStartAndEndOnTheEndPoint) {
    const Vector3 a{0, 0, 0}, c{1, 1, 0}, b{2, 0, 0};
    // The middle argument is the control point. Four segments sample t = 0.25, 0.5, 0.75 and 1; at
    // 0.25, x = 2 * 0.75 * 0.25 * 1 + 0.0625 * 2 = 0.5 and y = 0.375.
    auto quad = BezierUtils::GetCubicBeizerList(a, c, b, 4);
    ASSERT_EQ(quad.size(), 4u);
    ExpectNear(quad[0], {0.5f, 0.375f, 0});
    ExpectNear(quad[1], {1, 0.5f, 0});
    ExpectNear(quad[2], {1.5f, 0.375f, 0});
    ExpectNear(quad[3], b);

    auto line = BezierUtils::GetLineBeizerList(a, b, 1);
    ASSERT_EQ(line.size(), 1u);
    ExpectNear(line[0], b);

    // At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8, so x = 1.125 + 0.375 = 1.5 and y = 1.125 +
    // 1.125 = 2.25.
    auto cubic = BezierUtils::GetThreePowerBeizerList(a, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, 2);
    ASSERT_EQ(cubic.size(), 2u);
    ExpectNear(cubic[0], {1.5f, 2.25f, 0});
    ExpectNear(cubic[1], {3, 0, 0});
    EXPECT_TRUE(log.Contains(engine::ToString(cubic[0]))) << "each point goes to the log";

    // Zero segments is a plain empty list; the next test covers negative counts, which are also
    // logged.
    EXPECT_TRUE(BezierUtils::GetCubicBeizerList(a, c, b, 0).empty());
    EXPECT_TRUE(BezierUtils::GetLineBeizerList(a, b, 0).empty());
    EXPECT_TRUE(BezierUtils::GetThreePowerBeizerList(a, a, b, b, 0).empty());
}

TEST_F(CurvesTest, ANegativeSegmentCountIsAnErrorAndNoPoints) {
    EXPECT_TRUE(BezierUtils::GetLineBeizerList({}, {1, 0, 0}, -3).empty());
    EXPECT_TRUE(BezierUtils::GetCubicBeizerList({}, {}, {1, 0, 0}, -1).empty());
    EXPECT_TRUE(BezierUtils::GetThreePowerBeizerList({}, {}, {}, {1, 0, 0}, -2).empty());
    EXPECT_TRUE(log.Contains("segmentNum should not be negative: -3"));
}

TEST_F(CurvesTest, EveryDegreeAgreesWithTheBernsteinPolynomials) {
    // The fixed seed repeats the same control points on each run, so a failing degree and t can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-100, 100);
    for (int degree = 1; degree <= 9; ++degree) {
        std::vector<Vector3> p(static_cast<size_t>(degree + 1));
        for (auto& v : p) v = {coord(rng), coord(rng), coord(rng)};
        for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "degree " << degree << " t " << t);
            const Vector3 want = Bernstein(p, t);
            // The tolerance is wider than the default because coordinates reach 100 and the
            // sampler's result is in float, while the reference is summed in double.
            ExpectNear(BezierPath::UnlimitBezierCurve(p, t), want, 1e-3f);
            if (degree == 1)
                ExpectNear(BezierUtils::CalculateLineBezierPoint(t, p[0], p[1]), want, 1e-3f);
            if (degree == 2)
                ExpectNear(BezierUtils::CalculateCubicBezierPoint(t, p[0], p[1], p[2]), want,
                           1e-3f);
            if (degree == 3)
                ExpectNear(BezierUtils::CalculateThreePowerBezierPoint(t, p[0], p[1], p[2], p[3]),
                           want, 1e-3f);
        }
    }
    // t is clamped; no points is the zero point.
    const std::vector<Vector3> two{{0, 0, 0}, {4, 0, 0}};
    // Without the clamp, t = 2 would run on to x = 8 and t = -1 back to x = -4.
    ExpectNear(BezierPath::UnlimitBezierCurve(two, 2.0f), {4, 0, 0});
    ExpectNear(BezierPath::UnlimitBezierCurve(two, -1.0f), {0, 0, 0});
    ExpectNear(BezierPath::UnlimitBezierCurve({}, 0.5f), {0, 0, 0});
}

TEST_F(CurvesTest, TheSamplerCountsItsStepsInFloat) {
    const std::vector<Vector3> two{{0, 0, 0}, {4, 0, 0}};
    // The step is 1 / (points * resolution), here 1/4. That samples t = 0, 0.25, 0.5, 0.75 and 1,
    // and the last control point is then appended, so the end appears twice.
    auto path = BezierPath::GetBezierPath(two, 2);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->size(), 6u);
    for (int i = 0; i < 5; ++i) ExpectNear((*path)[static_cast<size_t>(i)], {float(i), 0, 0});
    ExpectNear((*path)[5], {4, 0, 0});

    // A step of 1/10 reaches 1.0000001 after ten float additions, so t = 1 is not sampled.
    std::vector<Vector3> five{{0, 0, 0}, {1, 2, 0}, {2, -1, 0}, {3, 2, 0}, {4, 0, 0}};
    auto ten = BezierPath::GetBezierPath(five, 2);
    ASSERT_TRUE(ten);
    // Ten samples from t = 0 to about 0.9, plus the appended last point. The end is therefore
    // present once here, not twice as with the step of 1/4.
    EXPECT_EQ(ten->size(), 11u);
    ExpectNear(ten->back(), {4, 0, 0});

    // Resolution 0: the step is infinite, one sample and the last point.
    auto zero = BezierPath::GetBezierPath(two, 0);
    ASSERT_TRUE(zero);
    ASSERT_EQ(zero->size(), 2u);
    ExpectNear((*zero)[0], {0, 0, 0});
    ExpectNear((*zero)[1], {4, 0, 0});
}

TEST_F(CurvesTest, TheSamplerRefusesInputThatWouldNeverEnd) {
    const std::vector<Vector3> two{{0, 0, 0}, {4, 0, 0}};
    EXPECT_FALSE(BezierPath::GetBezierPath({}, 2));
    EXPECT_TRUE(log.Contains("GetBezierPath: no control points"));
    EXPECT_FALSE(BezierPath::GetBezierPath(two, -1));
    EXPECT_TRUE(log.Contains("resolution should not be negative!"));
    // Two points at this resolution give a step of 2^-25. From 0.5 upward neighbouring floats are
    // 2^-24 apart, so adding the step rounds back to 0.5 and t would never reach 1.
    EXPECT_FALSE(BezierPath::GetBezierPath(two, 1 << 24));
    EXPECT_TRUE(log.Contains("is too fine for 2 points"));
}

TEST_F(CurvesTest, TheComponentSamplesItsTransformsAndRefusesAZeroResolution) {
    auto* go = engine::GameObject::Create("Path");
    auto* path = go->AddComponent<BezierPath>();
    auto* a = engine::GameObject::Create("A");
    auto* gone = engine::GameObject::Create("Gone");
    auto* b = engine::GameObject::Create("B");
    a->transform()->SetPosition({0, 0, 0});
    b->transform()->SetPosition({0, 0, 8});
    for (auto* o : {a, gone, b}) path->transformList.emplace_back(o->transform());
    // Destroyed after it was listed, so the list holds a dead reference between two live ones. The
    // sampler has to leave it out of both the curve and the point count.
    engine::DestroyImmediate(gone);

    auto points = path->GetBezierPath(1);
    // Two live transforms at resolution 1 give a step of 1/2, hence the four points; counting the
    // dead entry would make the step 1/3.
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 4u) << "t = 0, 0.5, 1 and the last point again";
    ExpectNear((*points)[1], {0, 0, 4});

    // The member overload refuses zero, whereas the static one accepts it and returns two points.
    EXPECT_FALSE(path->GetBezierPath(0));
    EXPECT_TRUE(log.Contains("resolution should not be 0!"));
    EXPECT_FALSE(path->GetBezierPath(-2));
}

TEST_F(CurvesTest, RoundedPolylinesKeepTheirEndsAndLiftEveryPoint) {
    auto* go = engine::GameObject::Create("Line");
    auto* line = go->AddComponent<BaziserLine>();
    const std::vector<Vector3> three{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};

    line->SetLinePositions(three);
    EXPECT_EQ(line->positions.size(), 3u) << "kept without a renderer";

    auto* lr = go->AddComponent<engine::LineRenderer>();
    line->lineRender = engine::Ref<engine::LineRenderer>(lr);
    line->SetLinePositions(three);
    // One interior point makes one rounded corner: the start, 20 corner samples and the end.
    ASSERT_EQ(lr->positionCount(), 22);
    ExpectNear(lr->GetPosition(0), {0, 0.1f, 0});
    // The corner starts at the midpoint; half way round it at t = 0.5.
    ExpectNear(lr->GetPosition(1), {5, 0.1f, 0});
    // The corner is a quadratic curve from (5, 0, 0) to (10, 0, 5) with (10, 0, 0) as its control
    // point. At t = 0.5, x = 1.25 + 5 + 2.5 = 8.75 and z = 0.25 * 5 = 1.25; y is the lift of 0.1.
    ExpectNear(lr->GetPosition(11), {8.75f, 0.1f, 1.25f});
    ExpectNear(lr->GetPosition(21), {10, 0.1f, 10});

    const std::vector<Vector3> four{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}};
    line->SetLinePositions(four);
    // Each of the two interior points adds its own 20 samples between the shared start and end.
    EXPECT_EQ(lr->positionCount(), 2 + 20 * 2);

    line->SetLinePositions({{1, 2, 3}, {4, 5, 6}});
    // With no interior point there is no corner to sample, and the 42 earlier positions must not
    // linger.
    ASSERT_EQ(lr->positionCount(), 2);
    ExpectNear(lr->GetPosition(0), {1, 2, 3});  // two points are not lifted
    ExpectNear(lr->GetPosition(1), {4, 5, 6});

    ExpectNear(BaziserLine::GetLerpCurve({0, 0, 0}, {1, 1, 0}, {2, 0, 0}, 0.5f), {1, 0.5f, 0});
}

TEST_F(CurvesTest, TheDrawnLineFollowsItsObject) {
    auto* go = engine::GameObject::Create("Arc");
    auto* lr = go->AddComponent<engine::LineRenderer>();
    BezierLine arc;
    arc.SetWidth(1, 2);  // nothing to set yet
    // Drawing before an object is set must do nothing rather than reach through an empty renderer
    // reference.
    arc.DrawStraightLine({}, {1, 0, 0});
    arc.SetGameObject(go);
    ASSERT_EQ(arc.lineRenderer.get(), lr);

    arc.SetWidth(0.5f, 0.25f);
    EXPECT_EQ(lr->startWidth, 0.5f);
    EXPECT_EQ(lr->endWidth, 0.25f);
    arc.DrawCubicBeizerLine({0, 0, 0}, {1, 1, 0}, {2, 0, 0}, 4);
    // The drawn curve uses the point list as it is, so the start point is missing and the fourth
    // position is the end.
    ASSERT_EQ(lr->positionCount(), 4);
    EXPECT_EQ(arc.pointList.size(), 4u);
    ExpectNear(lr->GetPosition(3), {2, 0, 0});
    arc.DrawStraightLine({1, 1, 1}, {2, 2, 2});
    // A straight line draws both of its ends and replaces the four curve positions.
    ASSERT_EQ(lr->positionCount(), 2);
    ExpectNear(lr->GetPosition(1), {2, 2, 2});

    arc.Show();
    EXPECT_TRUE(go->activeSelf()) << "showing an active line changes nothing";
    arc.Hide();
    EXPECT_FALSE(go->activeSelf());
    arc.Show();
    EXPECT_TRUE(go->activeSelf());

    // The Ref does not keep the object alive; it tests false once the object is destroyed, which
    // is how the check below sees it.
    engine::Ref<engine::GameObject> held(go);
    arc.Destroy();
    Frames(1);
    EXPECT_FALSE(held) << "destroyed";
    EXPECT_FALSE(arc._go);
    arc.Show();  // forgotten: nothing happens
    arc.Destroy();
}

}  // namespace
}  // namespace corva
