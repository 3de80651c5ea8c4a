#pragma once
// A renderer that draws a strip through a list of points. Nothing is drawn here: the points
// and the two end widths are the state game code sets and tests read.

#include <span>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/renderer.h"

namespace engine {

class LineRenderer : public Renderer {
  public:
    LineRenderer() = default;
    LineRenderer(const LineRenderer&) = default;
    static constexpr std::string_view kTypeName = "LineRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Growing keeps the points there and adds zero points; a negative count is zero.
    void SetPositionCount(int count);
    // Replaces the points and the count.
    void SetPositions(std::span<const Vector3> points) {
        positions_.assign(points.begin(), points.end());
    }
    // Out of range: zero for a read, ignored for a write.
    Vector3 GetPosition(int index) const;
    void SetPosition(int index, Vector3 point);
    const std::vector<Vector3>& positions() const { return positions_; }

    float startWidth = 1.0f;
    float endWidth = 1.0f;
    bool useWorldSpace = true;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Renderer>();
        d.ScriptProperty("positionCount", &LineRenderer::positionCount,
                         &LineRenderer::SetPositionCount);
        d.Field("startWidth", &LineRenderer::startWidth);
        d.Field("endWidth", &LineRenderer::endWidth);
        d.Field("useWorldSpace", &LineRenderer::useWorldSpace);
        d.Method("SetPositions", [](LineRenderer& l, const std::vector<Vector3>& points) {
            l.SetPositions(points);
        });
        d.Method("GetPosition", &LineRenderer::GetPosition);
        d.Method("SetPosition", &LineRenderer::SetPosition);
    }

  private:
    std::vector<Vector3> positions_;
};

}  // namespace engine
