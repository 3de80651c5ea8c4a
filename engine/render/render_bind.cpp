/*
 * Exposes the render components to Lua scripts by adding each type to the module it is given.
 * Renderer goes in ahead of the shadow mode enum and the concrete renderers, and nothing is kept
 * here between calls.
 */
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "lua/describe.h"

namespace engine {

void BindRenderTypes(lua::Module& m) {
    lua::BindType<Renderer>(m);
    lua::Enum(m, "ShadowCastingMode",
              {{"Off", ShadowCastingMode::Off},
               {"On", ShadowCastingMode::On},
               {"TwoSided", ShadowCastingMode::TwoSided},
               {"ShadowsOnly", ShadowCastingMode::ShadowsOnly}});
    lua::BindType<MeshFilter>(m);
    lua::BindType<MeshRenderer>(m);
    lua::BindType<SpriteRenderer>(m);
    lua::BindType<TrailRenderer>(m);
    lua::BindType<SkinnedMeshRenderer>(m);
    lua::BindType<Light>(m);
    lua::BindType<Camera>(m);
    lua::BindType<LineRenderer>(m);
}

}  // namespace engine
