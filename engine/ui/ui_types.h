#pragma once
// The UI module's component types and their script bindings.

namespace lua {
class Module;
}

namespace engine {

// Registers the types with ComponentTypes, and once the canvas update after LateUpdate;
// called at start-up, and by tests that need them.
void RegisterUiTypes();
// Binds the module's classes for the scripts (ui_bind.cpp, in corva_engine_bind); the scene
// classes (Component) are bound first.
void BindUiTypes(lua::Module& m);

}  // namespace engine
