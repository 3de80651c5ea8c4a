/*
 * Registers the physics component types by class and adds the contact step, Physics::Simulate,
 * after the fixed update. A repeated call registers the types again but leaves the frame alone, so
 * the step doesn't run twice.
 */
#include "engine/physics/physics_types.h"

#include "engine/assets/component_types.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/scene/player.h"

namespace engine {

void RegisterPhysicsTypes() {
    // Collider itself is absent: its Raycast is pure virtual, so no instance of it could be
    // created.
    ComponentTypes::Register<SphereCollider>();
    ComponentTypes::Register<BoxCollider>();
    ComponentTypes::Register<CapsuleCollider>();
    ComponentTypes::Register<PlaneCollider>();
    ComponentTypes::Register<CharacterController>();
    ComponentTypes::Register<PolygonCollider2D>();
    ComponentTypes::Register<BoxCollider2D>();
    ComponentTypes::Register<CircleCollider2D>();
    ComponentTypes::Register<MeshCollider>();
    ComponentTypes::Register<Rigidbody>();
    // Frame systems outlive the state resets: the contact step is added once per process.
    static bool systemAdded = false;
    if (!systemAdded) {
        systemAdded = true;
        Player::AddSystem(Player::Phase::AfterFixedUpdate, [] { Physics::Simulate(); });
    }
}

}  // namespace engine
