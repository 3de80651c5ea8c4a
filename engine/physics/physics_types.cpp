#include "engine/physics/physics_types.h"

#include "engine/assets/component_types.h"
#include "engine/physics/physics.h"

namespace engine {

void RegisterPhysicsTypes() {
    ComponentTypes::Register<SphereCollider>();
    ComponentTypes::Register<BoxCollider>();
}

}  // namespace engine
