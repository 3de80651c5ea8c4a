/*
 * Finds the nearest collider a 2D ray meets by testing the live, enabled components one by one and
 * keeping the smallest distance. Raycast brings the direction to unit length first, so the ray
 * parameter t is a distance in world units. Hit carries a collider's outline into world x, y and
 * hands it to the polygon or circle test; both give 0 for an origin inside and nothing on a miss.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/polygon_collider2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

Vector2 ToWorld(const Transform& t, Vector2 local) {
    // The outline lies at local z 0 and the world z is dropped, so a tilted object is tested by
    // its flattened projection.
    const Vector3 w = t.TransformPoint({local.x, local.y, 0});
    return {w.x, w.y};
}

// Distance along the unit ray to the outline, 0 when the origin is inside; none on a miss.
std::optional<float> RayPolygon(Vector2 o, Vector2 d, const std::vector<Vector2>& poly) {
    if (poly.size() < 3) return std::nullopt;
    if (PolygonCollider2D::Contains(poly, o)) return 0.0f;
    std::optional<float> best;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const Vector2 e{b.x - a.x, b.y - a.y};
        const float denom = Cross(d, e);
        if (denom == 0) continue;  // parallel
        const Vector2 ao{a.x - o.x, a.y - o.y};
        // Solves o + d*t = a + e*u: crossing with e removes u, crossing with d removes t. From (0,
        // 0) along (1, 0), the edge (2, -1) to (2, 1) gives denom 2, t = 4/2 = 2 and u = 1/2.
        const float t = Cross(ao, e) / denom;
        const float u = Cross(ao, d) / denom;
        if (t >= 0 && u >= 0 && u <= 1 && (!best || t < *best)) best = t;
    }
    return best;
}

std::optional<float> RayCircle(Vector2 o, Vector2 d, Vector2 c, float r) {
    const Vector2 oc{o.x - c.x, o.y - c.y};
    const float cc = oc.x * oc.x + oc.y * oc.y - r * r;
    if (cc <= 0) return 0.0f;
    const float b = oc.x * d.x + oc.y * d.y;
    const float disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    // The smaller root is the entry. With the origin outside, both roots share a sign, so a
    // negative one means the circle lies behind.
    const float t = -b - std::sqrt(disc);
    if (t < 0) return std::nullopt;
    return t;
}

std::optional<float> Hit(Component* c, Vector2 o, Vector2 d) {
    const Transform& t = *c->transform();
    if (auto* box = dynamic_cast<BoxCollider2D*>(c)) {
        const Vector2 h{box->size.x / 2, box->size.y / 2}, m = box->offset;
        const std::vector<Vector2> corners = {
            ToWorld(t, {m.x - h.x, m.y - h.y}), ToWorld(t, {m.x + h.x, m.y - h.y}),
            ToWorld(t, {m.x + h.x, m.y + h.y}), ToWorld(t, {m.x - h.x, m.y + h.y})};
        return RayPolygon(o, d, corners);
    }
    if (auto* circle = dynamic_cast<CircleCollider2D*>(c)) {
        const Vector3 s = t.lossyScale();
        // A circle stays round under uneven scale: scale (2, -3) turns radius 0.5 into 1.5.
        const float scale = std::max(std::fabs(s.x), std::fabs(s.y));
        return RayCircle(o, d, ToWorld(t, circle->offset), circle->radius * scale);
    }
    if (auto* polygon = dynamic_cast<PolygonCollider2D*>(c)) {
        std::vector<Vector2> world;
        world.reserve(polygon->points.size());
        for (Vector2 p : polygon->points)
            world.push_back(ToWorld(t, {p.x + polygon->offset.x, p.y + polygon->offset.y}));
        return RayPolygon(o, d, world);
    }
    return std::nullopt;
}

}  // namespace

std::optional<RaycastHit2D> Physics2D::Raycast(Vector2 origin, Vector2 direction) {
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // The negated test turns away NaN as well as zero.
    if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
    const Vector2 d{direction.x / len, direction.y / len};
    std::optional<RaycastHit2D> best;
    // A hit's callback could change the scene: walk a copy.
    const std::vector<Component*> all = detail::World::Get().components;
    for (Component* c : all) {
        if (!c || !c->alive() || !c->isActiveAndEnabled()) continue;
        if (c->gameObject()->layer() == kIgnoreRaycastLayer) continue;
        const std::optional<float> t = Hit(c, origin, d);
        if (!t || (best && *t >= best->distance)) continue;
        best = RaycastHit2D{{origin.x + d.x * *t, origin.y + d.y * *t}, *t, c};
    }
    return best;
}

}  // namespace engine
