#pragma once
// Contacts between colliders, reported per fixed step after the components' FixedUpdate:
// a pair's Enter once when it starts to overlap, Stay at every step while it does, Exit once
// when it stops. A pair is a trigger when either collider is one, and reports only when one
// side has a rigidbody (a collision needs one that is not kinematic). A disabled collider or
// an inactive object reports nothing: its pairs end without an Exit, and a pair that
// overlaps again starts with a new Enter. Each event goes to every component on the
// collider's object that receives contacts, enabled or not. Main thread only.

#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"

namespace engine {

class GameObject;

// The body that makes a collider's pairs report; gravity and mass are not simulated.
class Rigidbody : public Component {
  public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& other)
        : Component(), useGravity(other.useGravity), isKinematic(other.isKinematic) {}
    static constexpr std::string_view kTypeName = "Rigidbody";
    std::string_view TypeName() const override { return kTypeName; }

    bool useGravity = true;
    bool isKinematic = false;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("useGravity", &Rigidbody::useGravity);
        d.Field("isKinematic", &Rigidbody::isKinematic);
    }
};

// A collider over a mesh, taken as the box around its vertices.
class MeshCollider : public Collider {
  public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& other) : Collider(other), sharedMesh_(other.sharedMesh_) {}
    static constexpr std::string_view kTypeName = "MeshCollider";
    std::string_view TypeName() const override { return kTypeName; }

    Mesh* sharedMesh() const { return sharedMesh_.get(); }
    void SetSharedMesh(Mesh* mesh) {
        sharedMesh_ = Ref<Mesh>(mesh);
        ++meshAssignments_;
    }
    // How often a mesh was assigned (bakes count here).
    int meshAssignments() const { return meshAssignments_; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Collider>();
    }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
    // The world box around the mesh's vertices; false without a mesh or vertices.
    bool WorldBounds(Vector3& lo, Vector3& hi) const;

  private:
    Ref<Mesh> sharedMesh_;
    int meshAssignments_ = 0;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // from the other collider toward this one
};

// What a collision event tells one side about the other.
struct Collision {
    GameObject* gameObject = nullptr;
    Collider* collider = nullptr;
    std::vector<ContactPoint> contacts;
};

enum class ContactEvent {
    CollisionEnter,
    CollisionStay,
    CollisionExit,
    TriggerEnter,
    TriggerStay,
    TriggerExit
};

// Components that hear contacts derive from this beside Component.
class ContactReceiver {
  public:
    virtual ~ContactReceiver() = default;
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
};

namespace Physics {
// One contact step over the worlds of all loaded scenes (the frame runs it after each fixed
// step's FixedUpdate).
void Simulate();
// Delivers one event to the components of self's object as a step would (nothing for a
// disabled collider or an inactive object); for tests of the receivers.
void DispatchContact(ContactEvent event, Collider& self, Collider& other);
// The rigidbody on the collider's object or its nearest ancestor, or null.
Rigidbody* AttachedRigidbody(const Collider& c);
}  // namespace Physics

// Forgets the pairs of every world (state reset).
void ResetPhysicsState();

}  // namespace engine
