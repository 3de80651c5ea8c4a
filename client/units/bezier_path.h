#pragma once
// One Bezier curve of any degree through a list of control points (it passes through the
// first and the last only), sampled evenly in t. Main thread only.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace corva {

class BezierPath : public engine::Component {
  public:
    using Vector3 = engine::Vector3;

    BezierPath() = default;
    BezierPath(const BezierPath&) = default;
    static constexpr std::string_view kTypeName = "BezierPath";
    std::string_view TypeName() const override { return kTypeName; }

    // The control points, authored; destroyed entries are skipped.
    std::vector<engine::Ref<engine::Transform>> transformList;

    // The sampler over the world positions of transformList; resolution <= 0 is an error
    // line and none.
    std::optional<std::vector<Vector3>> GetBezierPath(int resolution) const;

    // Samples at t = 0, step, 2 step, ... while t <= 1, with step = 1 / (resolution x count)
    // accumulated in float, then the last control point once more. Resolution 0 gives the
    // first point and the last control point. No points, a negative resolution or a step too
    // small to reach 1 in float are an error line and none.
    static std::optional<std::vector<Vector3>> GetBezierPath(const std::vector<Vector3>& points,
                                                             int resolution);
    // The point at t (clamped to 0..1) by repeated linear interpolation; zero for no points.
    static Vector3 UnlimitBezierCurve(const std::vector<Vector3>& vecs, float t);

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("transformList", &BezierPath::transformList);
        d.Method("GetBezierPath",
                 [](const BezierPath& p, int resolution) { return p.GetBezierPath(resolution); });
        d.Static("GetBezierPath", [](const std::vector<Vector3>& points, int resolution) {
            return GetBezierPath(points, resolution);
        });
        d.Static("UnlimitBezierCurve", &BezierPath::UnlimitBezierCurve);
    }
};

}  // namespace corva
