#pragma once
// The animation module's component types (Animator, Animation, ParticleSystem), the
// controller kinds of bundles, and their script bindings.

namespace lua {
class Module;
}

namespace engine {

// Registers the types with ComponentTypes and the controller kinds with the bundle loader;
// called at start-up, and by tests that need them.
void RegisterAnimTypes();
// Binds the module's classes for the scripts (anim_bind.cpp, in corva_engine_bind); the
// scene and asset classes (Component, Object) are bound first.
void BindAnimTypes(lua::Module& m);

}  // namespace engine
