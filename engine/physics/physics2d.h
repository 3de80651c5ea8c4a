#pragma once
// The least 2D physics: box and circle colliders beside the polygon one, in an object's
// local x, y (the transform carries them into the world's x, y), and one ray query against
// every active collider. Objects on the "Ignore Raycast" layer (2) are left out, as the
// engine's default layers do.

#include <optional>
#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

class BoxCollider2D : public Component {
  public:
    static constexpr std::string_view kTypeName = "BoxCollider2D";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("size", &BoxCollider2D::size);
        d.Field("offset", &BoxCollider2D::offset);
    }
    Vector2 size{1, 1};
    Vector2 offset;
};

class CircleCollider2D : public Component {
  public:
    static constexpr std::string_view kTypeName = "CircleCollider2D";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("radius", &CircleCollider2D::radius);
        d.Field("offset", &CircleCollider2D::offset);
    }
    float radius = 0.5f;
    Vector2 offset;
};

struct RaycastHit2D {
    Vector2 point;
    float distance = 0;
    Component* collider = nullptr;  // valid within the call that got it
};

struct Physics2D {
    static constexpr int kIgnoreRaycastLayer = 2;
    // The nearest collider the ray from `origin` along `direction` meets, without a length
    // limit; a ray that starts inside a collider hits it at the origin. A zero direction
    // meets nothing.
    static std::optional<RaycastHit2D> Raycast(Vector2 origin, Vector2 direction);
};

}  // namespace engine
