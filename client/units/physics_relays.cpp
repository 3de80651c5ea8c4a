/*
 * Passes physics contacts on to callbacks and keeps a collider shaped like an animated mesh.
 * CollisionListener funnels its six events through Relay into one callback that tells them apart
 * by key, while PhysicEventConnector has a separate handler for each. Events with no callback set
 * are dropped. SkinnedMeshCollider stands apart: it creates a mesh on waking, rebakes it on update
 * and destroys it at the end.
 */
#include "client/units/physics_relays.h"

#include "engine/assets/asset.h"
#include "engine/scene/game_object.h"

namespace corva {

void CollisionListener::SetEnabledCollision(bool b) {
    enableCollision = b;
    gameObject()->SetActive(b);
}

// The callback takes a std::string, so the keys are built once and reused rather than created per
// contact. The comparison is by text, and a key outside the list calls nothing.
void CollisionListener::Relay(const char* key, engine::GameObject* other) {
    if (!callback) return;
    static const std::string keys[] = {"CollisionEnter", "CollisionStay", "CollisionExit",
                                       "TriggerEnter",   "TriggerStay",   "TriggerExit"};
    for (const std::string& k : keys)
        if (k == key) return callback(k, other);
}

void CollisionListener::OnTriggerEnter(engine::Collider& o) {
    Relay("TriggerEnter", o.gameObject());
}
void CollisionListener::OnTriggerStay(engine::Collider& o) {
    Relay("TriggerStay", o.gameObject());
}
void CollisionListener::OnTriggerExit(engine::Collider& o) {
    Relay("TriggerExit", o.gameObject());
}
void CollisionListener::OnCollisionEnter(const engine::Collision& c) {
    Relay("CollisionEnter", c.gameObject);
}
void CollisionListener::OnCollisionStay(const engine::Collision& c) {
    Relay("CollisionStay", c.gameObject);
}
void CollisionListener::OnCollisionExit(const engine::Collision& c) {
    Relay("CollisionExit", c.gameObject);
}

// Passing the connector itself lets one handler serve several objects and tell which of them was
// touched.
void PhysicEventConnector::OnTriggerEnter(engine::Collider& o) {
    if (OnTriggerEnterHandler) OnTriggerEnterHandler(this, &o);
}
void PhysicEventConnector::OnTriggerStay(engine::Collider& o) {
    if (OnTriggerStayHandler) OnTriggerStayHandler(this, &o);
}
void PhysicEventConnector::OnTriggerExit(engine::Collider& o) {
    if (OnTriggerExitHandler) OnTriggerExitHandler(this, &o);
}
void PhysicEventConnector::OnCollisionEnter(const engine::Collision& c) {
    if (OnCollisionEnterHandler) OnCollisionEnterHandler(this, c);
}
void PhysicEventConnector::OnCollisionStay(const engine::Collision& c) {
    if (OnCollisionStayHandler) OnCollisionStayHandler(this, c);
}
void PhysicEventConnector::OnCollisionExit(const engine::Collision& c) {
    if (OnCollisionExitHandler) OnCollisionExitHandler(this, c);
}

// Emptying the handlers also lets go of whatever they hold, such as script functions.
void PhysicEventConnector::OnDestroy() {
    OnTriggerEnterHandler = OnTriggerStayHandler = OnTriggerExitHandler = nullptr;
    OnCollisionEnterHandler = OnCollisionStayHandler = OnCollisionExitHandler = nullptr;
}

// The renderer and collider are looked up once, here. If either is missing at this point, Update
// keeps skipping unless the reference is set later.
void SkinnedMeshCollider::Awake() {
    auto* m = engine::NewAsset<engine::Mesh>("SkinnedMeshCollider_" + gameObject()->name());
    m->hideFlags = engine::HideFlags::HideAndDontSave;
    mesh = m;
    meshRenderer = gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    meshCollider = gameObject()->GetComponent<engine::MeshCollider>();
}

void SkinnedMeshCollider::Update() {
    // Without both the bake has nowhere to come from or go to.
    if (!mesh || !meshRenderer || !meshCollider) return;
    meshRenderer->BakeMesh(mesh.get());
    // Follows the bake, so the collider gets this update's pose and not the previous one.
    meshCollider->SetSharedMesh(mesh.get());
}

// The mesh was created by Awake for this component alone, so it is destroyed here and not left to
// another owner.
void SkinnedMeshCollider::OnDestroy() {
    if (mesh) engine::DestroyAsset(mesh.get());
    mesh.Reset();
}

}  // namespace corva
