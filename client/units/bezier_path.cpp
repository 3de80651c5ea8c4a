#include "client/units/bezier_path.h"

#include <cstdint>
#include <string>

#include "engine/core/log.h"

namespace corva {

using engine::Vector3;

namespace {

// Beyond this many steps a float t no longer reaches 1 by repeated addition.
constexpr int64_t kMaxSteps = int64_t{1} << 24;

// De Casteljau in place over `work` (a copy of the control points).
Vector3 Casteljau(std::vector<Vector3>& work, float t) {
    for (size_t remaining = work.size(); remaining > 1; --remaining)
        for (size_t i = 0; i + 1 < remaining; ++i) work[i] = Vector3::Lerp(work[i], work[i + 1], t);
    return work.front();
}

}  // namespace

Vector3 BezierPath::UnlimitBezierCurve(const std::vector<Vector3>& vecs, float t) {
    if (vecs.empty()) return Vector3::zero();
    std::vector<Vector3> work(vecs);
    return Casteljau(work, t);
}

std::optional<std::vector<Vector3>> BezierPath::GetBezierPath(const std::vector<Vector3>& points,
                                                              int resolution) {
    if (points.empty()) {
        engine::Log::Error("GetBezierPath: no control points");
        return std::nullopt;
    }
    if (resolution < 0) {
        engine::Log::Error("resolution should not be negative!");
        return std::nullopt;
    }
    const int64_t steps = int64_t{resolution} * static_cast<int64_t>(points.size());
    if (steps > kMaxSteps) {
        engine::Log::Error("GetBezierPath: resolution " + std::to_string(resolution) +
                           " is too fine for " + std::to_string(points.size()) + " points");
        return std::nullopt;
    }
    // Resolution 0 makes the step infinite: one sample at t = 0.
    const float step = 1.0f / static_cast<float>(steps);
    std::vector<Vector3> out;
    out.reserve(static_cast<size_t>(steps) + 2);
    std::vector<Vector3> work;
    work.reserve(points.size());
    // At most steps + 1 samples: float rounding may drop the one at t = 1, never add one.
    for (float t = 0.0f; t <= 1.0f && out.size() <= static_cast<size_t>(steps); t += step) {
        work.assign(points.begin(), points.end());
        out.push_back(Casteljau(work, t));
    }
    out.push_back(points.back());
    return out;
}

std::optional<std::vector<Vector3>> BezierPath::GetBezierPath(int resolution) const {
    if (resolution <= 0) {
        engine::Log::Error("resolution should not be 0!");
        return std::nullopt;
    }
    std::vector<Vector3> points;
    points.reserve(transformList.size());
    for (const auto& t : transformList)
        if (t) points.push_back(t->position());
    return GetBezierPath(points, resolution);
}

}  // namespace corva
