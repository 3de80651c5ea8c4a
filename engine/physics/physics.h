#pragma once
// Ray casts against simple colliders (spheres and boxes). A collider takes part while its
// component is enabled on an active object; the nearest hit along the ray wins. Main thread
// only. Later physics work (triggers, sphere casts, bodies) builds on these types.

#include <limits>
#include <string_view>
#include <vector>

#include "engine/math/ray.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

class Collider;
class Transform;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    // The collider's transform, or null without a hit.
    Transform* transform() const;
};

class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& other) : Component(), isTrigger(other.isTrigger) {}
    static constexpr std::string_view kTypeName = "Collider";
    std::string_view TypeName() const override { return kTypeName; }

    bool isTrigger = false;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("isTrigger", &Collider::isTrigger);
    }

    // The first crossing of the ray within maxDistance, in world units.
    virtual bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;

    // Enabled colliders on active objects, in the order they became so.
    static const std::vector<Collider*>& All();

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

class SphereCollider : public Collider {
  public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;
    static constexpr std::string_view kTypeName = "SphereCollider";
    std::string_view TypeName() const override { return kTypeName; }

    Vector3 center;
    float radius = 0.5f;  // scaled by the largest axis of the world scale

    template <class D>
    static void Describe(D& d) {
        d.template Base<Collider>();
        d.Field("center", &SphereCollider::center);
        d.Field("radius", &SphereCollider::radius);
    }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

class BoxCollider : public Collider {
  public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;
    static constexpr std::string_view kTypeName = "BoxCollider";
    std::string_view TypeName() const override { return kTypeName; }

    Vector3 center;
    Vector3 size = Vector3::one();  // in the object's local space

    template <class D>
    static void Describe(D& d) {
        d.template Base<Collider>();
        d.Field("center", &BoxCollider::center);
        d.Field("size", &BoxCollider::size);
    }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

namespace Physics {
// Layer 2 ("Ignore Raycast") is left out by default.
inline constexpr int IgnoreRaycastLayer = 1 << 2;
inline constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
inline constexpr int AllLayers = ~0;

// The nearest hit of a collider whose object's layer is in the mask. Triggers count unless
// queryTriggers is false.
bool Raycast(const Ray& ray, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(),
             int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(),
             int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                   float maxDistance = std::numeric_limits<float>::infinity(),
                                   int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
}  // namespace Physics

}  // namespace engine
