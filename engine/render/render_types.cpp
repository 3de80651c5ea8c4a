/*
 * Registers the render component types with ComponentTypes, Renderer first and then the concrete
 * kinds, the same set that the script bindings cover. Nothing is registered until
 * RegisterRenderTypes is called.
 */
#include "engine/render/render_types.h"

#include "engine/assets/component_types.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"

namespace engine {

void RegisterRenderTypes() {
    ComponentTypes::Register<Renderer>();
    ComponentTypes::Register<MeshFilter>();
    ComponentTypes::Register<MeshRenderer>();
    ComponentTypes::Register<SpriteRenderer>();
    ComponentTypes::Register<TrailRenderer>();
    ComponentTypes::Register<SkinnedMeshRenderer>();
    ComponentTypes::Register<Light>();
    ComponentTypes::Register<Camera>();
    ComponentTypes::Register<LineRenderer>();
}

}  // namespace engine
