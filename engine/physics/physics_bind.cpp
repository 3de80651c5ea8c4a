/*
 * Hands the physics classes to the Lua binder. Component types go through BindType, with Collider
 * ahead of the colliders built on it, while the contact records spell out their members here.
 */
#include "engine/physics/character_controller.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace engine {

void BindPhysicsTypes(lua::Module& m) {
    lua::BindType<Collider>(m);
    lua::BindType<SphereCollider>(m);
    lua::BindType<BoxCollider>(m);
    lua::BindType<MeshCollider>(m);
    lua::BindType<CapsuleCollider>(m);
    lua::BindType<PlaneCollider>(m);
    lua::BindType<CharacterController>(m);
    // gameObject and transform are methods of the record, so they are exposed as computed
    // properties; each property here is given a getter alone.
    lua::Class<ControllerColliderHit>(m, "ControllerColliderHit")
        .Property("controller", [](const ControllerColliderHit& h) { return h.controller; })
        .Property("collider", [](const ControllerColliderHit& h) { return h.collider; })
        .Property("gameObject", [](const ControllerColliderHit& h) { return h.gameObject(); })
        .Property("transform", [](const ControllerColliderHit& h) { return h.transform(); })
        .Field("point", &ControllerColliderHit::point)
        .Field("normal", &ControllerColliderHit::normal)
        .Field("moveDirection", &ControllerColliderHit::moveDirection)
        .Field("moveLength", &ControllerColliderHit::moveLength);
    lua::BindType<Rigidbody>(m);
    lua::BindType<PolygonCollider2D>(m);
    lua::BindType<BoxCollider2D>(m);
    lua::BindType<CircleCollider2D>(m);
    lua::Class<ContactPoint>(m, "ContactPoint")
        .Inline()
        .Field("point", &ContactPoint::point)
        .Field("normal", &ContactPoint::normal);
    // These lambdas return by value, so each read of contacts gives the binder a copy of the
    // member, not a reference into the Collision.
    lua::Class<Collision>(m, "Collision")
        .Property("gameObject", [](const Collision& c) { return c.gameObject; })
        .Property("collider", [](const Collision& c) { return c.collider; })
        .Property("contacts", [](const Collision& c) { return c.contacts; });
}

}  // namespace engine
