/*
 * Turns a list of points into a flat ribbon mesh, and guards indexed access to those points.
 * BakeMesh copies the points, optionally transforms them, measures the length up to each one, then
 * emits two vertices per point and two triangles per segment. The distance fraction t drives
 * width, colour and the u coordinate together. The points themselves are never changed by baking.
 */
#include "engine/render/line_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/scene/transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    // The clamp comes before the cast, because a negative int cast to size_t would ask for a huge
    // allocation.
    positions_.resize(static_cast<size_t>(std::max(count, 0)));
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3::zero();
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 point) {
    if (index < 0 || index >= positionCount()) return;
    positions_[static_cast<size_t>(index)] = point;
}

void LineRenderer::BakeMesh(Mesh& mesh, const Camera* camera, bool useTransform) const {
    // Old triangles must go first: SetVertices refuses a count that existing triangles reach past,
    // so rebaking a shorter line would fail.
    mesh.Clear();
    const size_t n = positions_.size();
    if (n < 2) return;
    std::vector<Vector3> points(positions_);
    if (useTransform && !useWorldSpace)
        for (Vector3& p : points) p = transform()->TransformPoint(p);
    const Vector3 view = camera ? camera->transform()->forward() : Vector3::forward();
    std::vector<float> along(n, 0.0f);
    // Running length: points at x = 0, 1 and 4 give 0, 1 and 4, so t below is 0, 0.25 and 1.
    for (size_t i = 1; i < n; ++i)
        along[i] = along[i - 1] + Vector3::Distance(points[i - 1], points[i]);
    const float total = along[n - 1];
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    vertices.reserve(2 * n);
    colors.reserve(2 * n);
    uvs.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point is that of its segments together, so joints bend evenly.
        const Vector3 in = i > 0 ? points[i] - points[i - 1] : Vector3::zero();
        const Vector3 out = i + 1 < n ? points[i + 1] - points[i] : Vector3::zero();
        const Vector3 dir = (in.normalized() + out.normalized()).normalized();
        // When all points coincide the total is 0, so t falls back to the point's index instead of
        // dividing by zero.
        const float t =
            total > 0 ? along[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
        const float width = startWidth + (endWidth - startWidth) * t;
        // With view +Z and a line along +X, side points to +Y, so the first vertex of each pair is
        // the upper edge, with v = 1.
        const Vector3 side = Vector3::Cross(view, dir).normalized() * (width * 0.5f);
        const Color c = Color::Lerp(startColor, endColor, t);
        vertices.push_back(points[i] + side);
        vertices.push_back(points[i] - side);
        colors.push_back(c);
        colors.push_back(c);
        uvs.push_back({t, 1});
        uvs.push_back({t, 0});
    }
    std::vector<int> triangles;
    triangles.reserve(6 * (n - 1));
    for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
        const int a = 2 * i;
        triangles.insert(triangles.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    // 32-bit indices: the caller decides what a long strip may be.
    mesh.SetIndexFormat(IndexFormat::UInt32);
    mesh.SetVertices(vertices);
    mesh.SetColors(colors);
    mesh.SetUVs(0, uvs);
    mesh.SetTriangles(triangles, 0);
}

}  // namespace engine
