#pragma once
// The units module's component types and script-visible classes.

namespace lua {
class Module;
}

namespace corva {

// Registers the component types with ComponentTypes; called at start-up, and by tests.
void RegisterUnitsTypes();
// Binds the curve classes for the scripts; the engine's Component is bound first.
void BindUnitsTypes(lua::Module& m);

}  // namespace corva
