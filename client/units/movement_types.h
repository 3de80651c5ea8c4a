#pragma once
// The movement side of the units module: physics relays, node tags, road networks, grid
// searches and the navigation members of the scripting API.

namespace lua {
class Module;
}

namespace corva {

// Registers the component types; called by RegisterUnitsTypes.
void RegisterMovementTypes();
// Binds the classes for the scripts; called by BindUnitsTypes after the engine's types.
void BindMovementTypes(lua::Module& m);
// The searches' working sets and the route cap back to their start (state reset).
void ResetMovementState();

}  // namespace corva
