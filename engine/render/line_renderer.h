#pragma once
// A renderer that draws a strip through a list of points. Nothing is drawn here: the points,
// the two end widths and colours are the state game code sets and tests read; BakeMesh makes
// the strip's triangles for code that draws the line itself (the UI bakes lines so).

#include <span>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"

namespace engine {

class Camera;
class Mesh;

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
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool useWorldSpace = true;

    // The strip as a mesh, facing `camera` (null: the viewer looks along +Z): two vertices
    // per point, across the line by the width at that point (start to end width along the
    // length), coloured from start to end colour, two triangles per segment. Points are
    // taken as they are, or carried through the object's transform when useTransform is set
    // and the line is not in world space. Fewer than two points give an empty mesh.
    void BakeMesh(Mesh& mesh, const Camera* camera, bool useTransform) const;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Renderer>();
        d.ScriptProperty("positionCount", &LineRenderer::positionCount,
                         &LineRenderer::SetPositionCount);
        d.Field("startWidth", &LineRenderer::startWidth);
        d.Field("endWidth", &LineRenderer::endWidth);
        d.Field("startColor", &LineRenderer::startColor);
        d.Field("endColor", &LineRenderer::endColor);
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
