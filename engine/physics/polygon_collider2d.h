#pragma once
// A 2D polygon outline on an object, in its local x, y, for point hit tests: OverlapPoint
// takes a world point (its x, y after the object's transform).

#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

class PolygonCollider2D : public Component {
  public:
    static constexpr std::string_view kTypeName = "PolygonCollider2D";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("points", &PolygonCollider2D::points);
        d.Field("offset", &PolygonCollider2D::offset);
    }

    std::vector<Vector2> points;
    Vector2 offset;

    // Even-odd rule: inside a concave outline's notch is outside. Fewer than three points
    // hold nothing.
    bool OverlapPoint(Vector2 worldPoint) const;
    static bool Contains(const std::vector<Vector2>& polygon, Vector2 p);
};

}  // namespace engine
