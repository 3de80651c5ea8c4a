/*
 * Tests a world point against a polygon by taking it into the object's local space and flipping a
 * flag at each edge crossed to its right.
 */
#include "engine/physics/polygon_collider2d.h"

#include "engine/scene/transform.h"

namespace engine {

bool PolygonCollider2D::Contains(const std::vector<Vector2>& poly, Vector2 p) {
    if (poly.size() < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vector2 a = poly[i], b = poly[j];
        // One end strictly above and the other not: a vertex level with p keeps the parity right,
        // and b.y - a.y can't be zero below.
        if ((a.y > p.y) != (b.y > p.y)) {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

bool PolygonCollider2D::OverlapPoint(Vector2 worldPoint) const {
    const Vector3 local =
        transform()->InverseTransformPoint({worldPoint.x, worldPoint.y, transform()->position().z});
    return Contains(points, Vector2{local.x, local.y} - offset);
}

}  // namespace engine
