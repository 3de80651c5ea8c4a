#pragma once
// Ray and sphere casts and overlap queries against simple colliders (spheres, capsules, boxes,
// ground planes). Each scene has a physics world of its own: a collider takes part in the world
// of its object's scene while its component is enabled on an active object; the nearest hit
// along the ray wins. Main thread only.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/math/ray.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"

namespace engine {

class Collider;
class PhysicsWorld;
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

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;  // the world it takes part in, while enabled
    uint64_t enabledSeq_ = 0;        // orders hits at equal distance across worlds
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

// A capsule along one local axis (0 x, 1 y, 2 z): height end to end, caps included.
class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider&) = default;
    static constexpr std::string_view kTypeName = "CapsuleCollider";
    std::string_view TypeName() const override { return kTypeName; }

    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Collider>();
        d.Field("center", &CapsuleCollider::center);
        d.Field("radius", &CapsuleCollider::radius);
        d.Field("height", &CapsuleCollider::height);
        d.Field("direction", &CapsuleCollider::direction);
    }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

// Flat ground without edges: the plane through the object's position square to its up axis;
// everything below it is solid, so nothing falls through at any speed.
class PlaneCollider : public Collider {
  public:
    PlaneCollider() = default;
    PlaneCollider(const PlaneCollider&) = default;
    static constexpr std::string_view kTypeName = "PlaneCollider";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Collider>();
    }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
};

namespace Physics {
// Layer 2 ("Ignore Raycast") is left out by default.
inline constexpr int IgnoreRaycastLayer = 1 << 2;
inline constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
inline constexpr int AllLayers = ~0;
}  // namespace Physics

// One scene's colliders. A collider whose object has moved to another scene (a new parent,
// DontDestroyOnLoad) moves to that scene's world at the next query.
class PhysicsWorld : public SceneData {
  public:
    explicit PhysicsWorld(Scene& scene) : scene_(&scene) {}
    ~PhysicsWorld() override;
    static PhysicsWorld& Of(Scene& scene) { return scene.Data<PhysicsWorld>(); }

    // Every hit in this world, nearest first (see Physics::RaycastAll).
    std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       int layerMask = Physics::DefaultRaycastLayers,
                                       bool queryTriggers = true);
    bool Raycast(const Ray& ray, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 int layerMask = Physics::DefaultRaycastLayers, bool queryTriggers = true);
    // Enabled colliders on active objects of this scene, in the order they became so.
    const std::vector<Collider*>& colliders();
    // Nearest first; at equal distance the collider enabled first.
    static void SortHits(std::vector<RaycastHit>& hits);
    // Appends this world's hits of a sphere swept from origin (unit direction, or zero for an
    // overlap test), unsorted; colliders the sphere touches at its start come at distance 0.
    void CollectSphere(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                       int layerMask, bool queryTriggers, std::vector<RaycastHit>& hits);
    // Appends this world's hits, unsorted.
    void Collect(const Ray& ray, float maxDistance, int layerMask, bool queryTriggers,
                 std::vector<RaycastHit>& hits);

  private:
    friend class Collider;
    void Add(Collider* c);
    void Remove(Collider* c);
    void Settle();
    static void SettleAll();
    void CollectSettled(const Ray& ray, float maxDistance, int layerMask, bool queryTriggers,
                        std::vector<RaycastHit>& hits) const;

    Scene* scene_;
    std::vector<Collider*> colliders_;
};

namespace Physics {
// The nearest hit, over the worlds of all loaded scenes, of a collider whose object's layer
// is in the mask. Triggers count unless queryTriggers is false.
bool Raycast(const Ray& ray, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(),
             int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(),
             int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
// Every hit in the worlds of all loaded scenes, nearest first.
std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                   float maxDistance = std::numeric_limits<float>::infinity(),
                                   int layerMask = DefaultRaycastLayers, bool queryTriggers = true);

// A sphere of the radius swept along the direction. Colliders that the sphere already touches
// at the origin are hits at distance 0 (point: the collider's point nearest the origin,
// normal: against the direction). A zero radius sweeps a ray; a zero direction or a zero
// distance leaves only those start overlaps; a negative or NaN radius or distance finds nothing.
bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                float maxDistance = std::numeric_limits<float>::infinity(),
                int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
// Every hit, nearest first; at equal distance the collider enabled first.
std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      int layerMask = DefaultRaycastLayers,
                                      bool queryTriggers = true);
// SphereCastAll into a caller's list (cleared first, its storage reused); returns the count.
int SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction,
                       std::vector<RaycastHit>& results,
                       float maxDistance = std::numeric_limits<float>::infinity(),
                       int layerMask = DefaultRaycastLayers, bool queryTriggers = true);
// Colliders touching the sphere, in the order they became enabled.
std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                     bool queryTriggers = true);
bool CheckSphere(Vector3 position, float radius, int layerMask = AllLayers,
                 bool queryTriggers = true);
}  // namespace Physics

}  // namespace engine
