/*
 * Feeds points to line renderers, either sampled along one curve or built by rounding a polyline.
 * BezierLine needs SetGameObject before its drawing has an effect, and Destroy returns it to that
 * empty state. BaziserLine works on the renderer in its own field and applies the same quadratic
 * formula to each corner.
 */
#include "client/units/bezier_line.h"

#include "client/units/bezier_utils.h"
#include "lua/binder.h"

namespace corva {

using engine::Vector3;

void BezierLine::SetGameObject(engine::GameObject* go) {
    _go = engine::Ref<engine::GameObject>(go);
    lineRenderer =
        engine::Ref<engine::LineRenderer>(go ? go->GetComponent<engine::LineRenderer>() : nullptr);
}

void BezierLine::SetWidth(float start, float end) {
    if (!lineRenderer) return;
    lineRenderer->startWidth = start;
    lineRenderer->endWidth = end;
}

void BezierLine::DrawCubicBeizerLine(Vector3 startPoint, Vector3 controlPoint, Vector3 endPoint,
                                     int segmentNum) {
    // The points are kept even without a renderer, so pointList can still be read. A segmentNum of
    // 2 gives the middle and the end of the arc.
    pointList = BezierUtils::GetCubicBeizerList(startPoint, controlPoint, endPoint, segmentNum);
    if (lineRenderer) lineRenderer->SetPositions(pointList);
}

void BezierLine::DrawStraightLine(Vector3 startPoint, Vector3 endPoint) {
    const Vector3 points[] = {startPoint, endPoint};
    if (lineRenderer) lineRenderer->SetPositions(points);
}

void BezierLine::Show() {
    if (_go && !_go->activeSelf()) _go->SetActive(true);
}

void BezierLine::Hide() {
    if (_go && _go->activeSelf()) _go->SetActive(false);
}

void BezierLine::Destroy() {
    if (_go) engine::Destroy(_go.get());
    // With both references empty, later calls find nothing to act on until SetGameObject is called
    // again.
    _go = {};
    lineRenderer = {};
}

void BezierLine::Bind(lua::Module& m) {
    lua::Class<BezierLine>(m, "BezierLine")
        .Ctor<>()
        .Method("SetGameObject", &BezierLine::SetGameObject)
        .Method("SetWidth", &BezierLine::SetWidth)
        .Method("DrawCubicBeizerLine", &BezierLine::DrawCubicBeizerLine)
        .Method("DrawStraightLine", &BezierLine::DrawStraightLine)
        .Method("Show", &BezierLine::Show)
        .Method("Hide", &BezierLine::Hide)
        .Method("Destroy", &BezierLine::Destroy)
        .Field("pointList", &BezierLine::pointList);
}

Vector3 BaziserLine::GetLerpCurve(Vector3 p1, Vector3 p2, Vector3 c, float t) {
    return BezierUtils::CalculateCubicBezierPoint(t, p1, p2, c);
}

void BaziserLine::SetLinePositions(const std::vector<Vector3>& points) {
    positions = points;
    if (!lineRender) return;
    const size_t n = positions.size();
    if (n < 3) {
        lineRender->SetPositions(positions);
        return;
    }
    const Vector3 lift{0.0f, 0.1f, 0.0f};
    drawn_.clear();
    drawn_.push_back(positions[0] + lift);
    // Each interior point gets sampleCount samples, so 4 points at 20 samples give 1 + 2 * 20 + 1
    // = 42.
    for (size_t i = 0; i + 2 < n; ++i) {
        const Vector3 m0 = (positions[i] + positions[i + 1]) * 0.5f;
        const Vector3 m1 = (positions[i + 1] + positions[i + 2]) * 0.5f;
        for (int j = 0; j < sampleCount; ++j) {
            // t stops at 0.95 for 20 samples, because the midpoint at t = 1 is the first sample of
            // the next corner and would appear twice.
            const float t = static_cast<float>(j) / static_cast<float>(sampleCount);
            drawn_.push_back(GetLerpCurve(m0, positions[i + 1], m1, t) + lift);
        }
    }
    drawn_.push_back(positions[n - 1] + lift);
    lineRender->SetPositions(drawn_);
}

}  // namespace corva
