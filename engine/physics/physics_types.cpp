#include "engine/physics/physics_types.h"

#include "engine/assets/component_types.h"
#include "engine/physics/physics.h"
#include "engine/physics/polygon_collider2d.h"

namespace engine {

void RegisterPhysicsTypes() {
    ComponentTypes::Register<SphereCollider>();
    ComponentTypes::Register<BoxCollider>();
    ComponentTypes::Register<PolygonCollider2D>();
}

}  // namespace engine
