#pragma once
// The units module's component types (curves, step-driven displays, animation relays and
// parameter transfers, model data, role hooks, baked texture animation, the small
// animation components and the soldiers' curve), the state behaviour types controllers in bundles
// name, and the script bindings of every unit class.

namespace lua {
class Module;
}

namespace corva {

// Registers the component and state behaviour types; called at start-up, and by tests.
void RegisterUnitsTypes();
// Binds the unit classes for the scripts; the engine's types are bound first.
void BindUnitsTypes(lua::Module& m);

}  // namespace corva
