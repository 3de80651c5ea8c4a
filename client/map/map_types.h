#pragma once
// The world map's component types and script bindings.

namespace lua {
class Module;
}

namespace corva {

// Registers the map's component types with ComponentTypes; called at start-up.
void RegisterMapTypes();
// Binds every map class the scripts reach (after the engine's types).
void BindMap(lua::Module& m);

}  // namespace corva
