#pragma once
// The scene classes as the scripts see them (scene_bind.cpp, in corva_engine_bind): Object,
// GameObject, Component (also as Behaviour), Transform, RectTransform, Space and
// WaitForSeconds. Bound before any component type, which names Component as its base.

namespace lua {
class Module;
}

namespace engine {

void BindSceneTypes(lua::Module& m);

}  // namespace engine
