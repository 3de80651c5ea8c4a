#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "lua/describe.h"

namespace engine {

void BindPhysicsTypes(lua::Module& m) {
    lua::BindType<Collider>(m);
    lua::BindType<SphereCollider>(m);
    lua::BindType<BoxCollider>(m);
}

}  // namespace engine
