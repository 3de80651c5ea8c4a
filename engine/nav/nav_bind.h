#pragma once
// Script bindings of the navigation values.

namespace lua {
class Module;
}

namespace engine {

// NavMeshHit, a value the scripts read by its members, and the agent and obstacle settings.
void BindNavTypes(lua::Module& m);

}  // namespace engine
