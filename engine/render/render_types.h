#pragma once
// The render module's component types (Renderer, MeshFilter, MeshRenderer, SpriteRenderer,
// Light, LineRenderer, the legacy Animation) and their script bindings.

namespace lua {
class Module;
}

namespace engine {

// Registers the types with ComponentTypes; called at start-up, and by tests that need them.
void RegisterRenderTypes();
// Binds the module's components for the scripts (render_bind.cpp, in corva_engine_bind);
// the scene classes (Component) are bound first.
void BindRenderTypes(lua::Module& m);
// Texture2D, Sprite, Shader and Material (render_assets_bind.cpp).
void BindRenderAssets(lua::Module& m);

}  // namespace engine
