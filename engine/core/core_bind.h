#pragma once
// The engine's statics as the scripts see them (core_bind.cpp, in corva_engine_bind): Time,
// Application, Screen, RuntimePlatform, NetworkReachability and Debug.

namespace lua {
class Module;
}

namespace engine {

void BindCoreTypes(lua::Module& m);

}  // namespace engine
