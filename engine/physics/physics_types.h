#pragma once
// The physics module's component types (colliders, rigidbodies) and their script bindings;
// registering them also adds the contact step to the frame.

namespace lua {
class Module;
}

namespace engine {

// Registers the types with ComponentTypes; called at start-up, and by tests that need them.
void RegisterPhysicsTypes();
// Binds the module's classes for the scripts (physics_bind.cpp, in corva_engine_bind); the
// scene classes (Component) are bound first.
void BindPhysicsTypes(lua::Module& m);

}  // namespace engine
