/*
 * Evaluates Bezier curves of degree one, two and three as weighted sums of their points, and
 * samples them into lists. Each list method checks the count, then turns i into t and calls the
 * matching point method. Nothing is stored between calls. The point methods do not clamp t, so a
 * value outside 0 to 1 extends the curve beyond its ends.
 */
#include "client/units/bezier_utils.h"

#include <string>

#include "engine/core/log.h"
#include "lua/binder.h"

namespace corva {

using engine::Vector3;

namespace {

bool CountIsValid(int segmentNum) {
    if (segmentNum >= 0) return true;
    engine::Log::Error("segmentNum should not be negative: " + std::to_string(segmentNum));
    return false;
}

// Needs segmentNum above 0, which holds because the callers' loops do not run for 0. The last i
// gives exactly 1, so the other weights vanish and the list ends on the end point.
float SampleT(int i, int segmentNum) {
    return static_cast<float>(i) / static_cast<float>(segmentNum);
}

}  // namespace

Vector3 BezierUtils::CalculateLineBezierPoint(float t, Vector3 p0, Vector3 p1) {
    const float u = 1.0f - t;
    return u * p0 + t * p1;
}

Vector3 BezierUtils::CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2) {
    const float u = 1.0f - t;
    // The weights add up to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, halfway between p1 and the
    // middle of p0 and p2.
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

Vector3 BezierUtils::CalculateThreePowerBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2,
                                                    Vector3 p3) {
    const float u = 1.0f - t;
    // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
    return u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
}

std::vector<Vector3> BezierUtils::GetLineBeizerList(Vector3 startPoint, Vector3 endPoint,
                                                    int segmentNum) {
    std::vector<Vector3> out;
    if (!CountIsValid(segmentNum)) return out;
    // Must follow the check: a negative count cast to size_t would ask for an enormous amount of
    // memory.
    out.reserve(static_cast<size_t>(segmentNum));
    for (int i = 1; i <= segmentNum; ++i)
        out.push_back(CalculateLineBezierPoint(SampleT(i, segmentNum), startPoint, endPoint));
    return out;
}

std::vector<Vector3> BezierUtils::GetCubicBeizerList(Vector3 startPoint, Vector3 controlPoint,
                                                     Vector3 endPoint, int segmentNum) {
    std::vector<Vector3> out;
    if (!CountIsValid(segmentNum)) return out;
    out.reserve(static_cast<size_t>(segmentNum));
    // With 4 segments t is 0.25, 0.5, 0.75 and 1, so lists joined end to end do not repeat the
    // joint.
    for (int i = 1; i <= segmentNum; ++i)
        out.push_back(
            CalculateCubicBezierPoint(SampleT(i, segmentNum), startPoint, controlPoint, endPoint));
    return out;
}

std::vector<Vector3> BezierUtils::GetThreePowerBeizerList(Vector3 startPoint, Vector3 controlPoint1,
                                                          Vector3 controlPoint2, Vector3 endPoint,
                                                          int segmentNum) {
    std::vector<Vector3> out;
    if (!CountIsValid(segmentNum)) return out;
    out.reserve(static_cast<size_t>(segmentNum));
    for (int i = 1; i <= segmentNum; ++i) {
        out.push_back(CalculateThreePowerBezierPoint(SampleT(i, segmentNum), startPoint,
                                                     controlPoint1, controlPoint2, endPoint));
        engine::Log::Info(engine::ToString(out.back()));
    }
    return out;
}

void BezierUtils::Bind(lua::Module& m) {
    lua::Class<BezierUtils>(m, "BezierUtils")
        .Static("CalculateLineBezierPoint", &BezierUtils::CalculateLineBezierPoint)
        .Static("CalculateCubicBezierPoint", &BezierUtils::CalculateCubicBezierPoint)
        .Static("CalculateThreePowerBezierPoint", &BezierUtils::CalculateThreePowerBezierPoint)
        .Static("GetLineBeizerList", &BezierUtils::GetLineBeizerList)
        .Static("GetCubicBeizerList", &BezierUtils::GetCubicBeizerList)
        .Static("GetThreePowerBeizerList", &BezierUtils::GetThreePowerBeizerList);
}

}  // namespace corva
